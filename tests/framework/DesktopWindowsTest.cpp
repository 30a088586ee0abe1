// How windows behave on the desktop: where the keyboard focus goes when a window opens, where
// sheets and modal dialogs open, the native size limits, and menu shortcuts in a window that shows
// no menu bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

#include "framework/Canvas.h"
#include "framework/MenuBar.h"
#include "framework/MenuItem.h"
#include "framework/PushButton.h"
#include "framework/Screen.h"
#include "framework/StaticText.h"
#include "framework/Testing.h"
#include "framework/TextField.h"
#include "framework/Toolbar.h"
#include "framework/Window.h"

using namespace fw;

namespace {

// A dialog whose creation order differs from its tab order, with controls that cannot take the
// focus (a label, a canvas, a hidden and a disabled field) ahead of the first one that can.
struct FocusDialog {
  std::shared_ptr<Window> w = std::make_shared<Window>();
  std::shared_ptr<StaticText> label;
  std::shared_ptr<TextField> hidden, disabled, second, first;
  std::shared_ptr<PushButton> ok;

  FocusDialog() {
    w->SetBounds(200, 200, 300, 160);
    ok = w->Add<PushButton>("ok", 200, 120, 80, 22);
    ok->TabIndex(5);
    second = w->Add<TextField>("second", 20, 80, 200, 22);
    second->TabIndex(4);
    label = w->Add<StaticText>("label", 20, 10, 200, 20);
    label->TabIndex(0);
    auto canvas = w->Add<Canvas>("canvas", 250, 10, 20, 20);
    canvas->TabIndex(1);
    hidden = w->Add<TextField>("hidden", 20, 30, 200, 22);
    hidden->TabIndex(1);
    hidden->Visible(false);
    disabled = w->Add<TextField>("disabled", 20, 30, 200, 22);
    disabled->TabIndex(2);
    disabled->Enabled(false);
    first = w->Add<TextField>("first", 20, 50, 200, 22);
    first->TabIndex(3);
  }
};

QWidget* Focused(Window& w) { return w.NativeWindow()->focusWidget(); }

enum class Opening { Show, Modal, Sheet };

TEST(WindowFocus, OpeningFocusesTheFirstControlInTabOrderAndTabFollowsTheOrder) {
  for (Opening how : {Opening::Show, Opening::Modal, Opening::Sheet}) {
    SCOPED_TRACE(static_cast<int>(how));
    FocusDialog d;
    auto parent = std::make_shared<Window>();
    std::vector<QWidget*> seen;
    auto check = [&](Window& w) {
      seen.push_back(Focused(w));
      fw::testing::SendKey(w, "\t");
      seen.push_back(Focused(w));
      fw::testing::SendKey(w, "\t");
      seen.push_back(Focused(w));
      fw::testing::SendKey(w, "\t");
      seen.push_back(Focused(w));
    };
    if (how == Opening::Show) {
      d.w->Show();
      check(*d.w);
    } else {
      fw::testing::OnNextModal([&](Window& w) {
        check(w);
        w.Hide();
      });
      if (how == Opening::Modal) {
        d.w->ShowModal();
      } else {
        parent->Show();
        d.w->ShowModalWithin(parent.get());
      }
    }
    std::vector<QWidget*> expected{d.first->Widget(), d.second->Widget(), d.ok->Widget(), d.first->Widget()};
    EXPECT_EQ(seen, expected);
    // The content area is never in the focus chain.
    EXPECT_EQ(d.w->ContentWidget()->focusPolicy(), Qt::NoFocus);
    d.w->Close();
    parent->Close();
  }
}

TEST(WindowFocus, AControlFocusedByOpenKeepsTheFocus) {
  FocusDialog d;
  d.w->Open = [&] { d.second->SetFocus(); };
  QWidget* seen = nullptr;
  fw::testing::OnNextModal([&](Window& w) {
    seen = Focused(w);
    w.Hide();
  });
  d.w->ShowModal();
  EXPECT_EQ(seen, d.second->Widget());
}

TEST(WindowFocus, AWindowWithoutFocusableControlsGetsTheKeysItself) {
  auto w = std::make_shared<Window>();
  w->SetBounds(100, 100, 200, 100);
  auto label = w->Add<StaticText>("label", 10, 10, 100, 20);
  std::string keys;
  w->KeyDown = [&](const std::string& k) {
    keys += k;
    return true;
  };
  w->Show();
  fw::testing::ProcessEvents(20);
  EXPECT_EQ(Focused(*w), nullptr);
  fw::testing::SendKey(*w, "q");
  fw::testing::SendKey(*w, "\x1b");
  EXPECT_EQ(keys, "q\x1b");
  w->Close();
}

TEST(WindowFocus, AKeyTheFocusedControlLeavesAloneReachesTheWindowOnce) {
  auto w = std::make_shared<Window>();
  w->SetBounds(100, 100, 200, 100);
  auto button = w->Add<PushButton>("button", 10, 10, 80, 20);
  std::string keys;
  w->KeyDown = [&](const std::string& k) {
    keys += k;
    return false;  // not handled: the key goes on as the toolkit would send it
  };
  w->Show();
  fw::testing::ProcessEvents(20);
  ASSERT_EQ(Focused(*w), button->Widget());
  fw::testing::SendKey(*w, "q");
  fw::testing::SendKey(*w, "\x7f");
  EXPECT_EQ(keys, "q\x7f");
  w->Close();
}

// The sheet's content in screen coordinates, logical and native.
void ExpectPlaced(Window& w, int left, int top) {
  EXPECT_EQ(w.Left(), left);
  EXPECT_EQ(w.Top(), top);
  QPoint native = w.ContentWidget()->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(native.x(), left);
  EXPECT_EQ(native.y(), top);
}

// The desktop's frame around a shown window: its side and its title bar.
int Side(Window& w) { return w.NativeWindow()->geometry().x() - w.NativeWindow()->frameGeometry().x(); }
int TitleBar(Window& w) { return w.NativeWindow()->geometry().y() - w.NativeWindow()->frameGeometry().y(); }

std::shared_ptr<Window> Dialog(int width, int height) {
  auto w = std::make_shared<Window>();
  w->Title("Untitled");
  w->Resizeable(false);
  // A designed position that plays no part.
  w->SetBounds(200, 200, width, height);
  return w;
}

TEST(Sheets, ASheetOpensCentredBelowItsParentsToolbarWithItsTitleAndNestedSheetsFollow) {
  auto parent = std::make_shared<Window>();
  parent->Title("Orvanta - People");
  parent->SetBounds(150, 160, 600, 400);
  auto bar = parent->Add<Toolbar>("bar", 0, 0, 100, 32);
  auto item = std::make_shared<ToolButton>();
  item->Caption("Add");
  bar->Append(item);
  parent->Show();
  fw::testing::ProcessEvents(30);
  ASSERT_GT(fw::testing::FrameTopHeight(*parent), 0);  // the tool bar lies above the content

  auto sheet = Dialog(300, 120);
  auto inner = Dialog(100, 50);
  bool ranOuter = false, ranInner = false;
  fw::testing::OnNextModal([&](Window& s) {
    ranOuter = true;
    // The sheet's frame, title bar included, starts where the parent's content does.
    ExpectPlaced(s, 150 + (600 - 300) / 2, parent->Top() + TitleBar(*parent));
    EXPECT_EQ(s.NativeWindow()->windowTitle().toStdString(), "Orvanta - People");
    EXPECT_EQ(s.NativeWindow()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(s.NativeWindow()->parentWidget(), parent->NativeWindow());
    fw::testing::OnNextModal([&](Window& n) {
      ranInner = true;
      ExpectPlaced(n, s.Left() + (300 - 100) / 2, s.Top() + TitleBar(s));
      EXPECT_EQ(n.NativeWindow()->windowTitle().toStdString(), "Orvanta - People");
      EXPECT_EQ(n.NativeWindow()->parentWidget(), s.NativeWindow());
      n.Hide();
    });
    inner->ShowModalWithin(&s);
    s.Hide();
  });
  sheet->ShowModalWithin(parent.get());
  EXPECT_TRUE(ranOuter);
  EXPECT_TRUE(ranInner);
  // The designed title is the window's own again.
  EXPECT_EQ(sheet->Title(), "Untitled");
  EXPECT_EQ(sheet->NativeWindow()->windowTitle().toStdString(), "Untitled");
  parent->Close();
}

TEST(Sheets, ASheetThatWouldLeaveTheScreenIsMovedOntoIt) {
  ScreenPtr screen = GetScreen(0);
  ASSERT_TRUE(screen);
  const int right = screen->AvailableLeft() + screen->AvailableWidth();
  const int bottom = screen->AvailableTop() + screen->AvailableHeight();
  struct Case {
    const char* what;
    int parentLeft, parentTop;
    int left, top;  // -1: as over the parent; -2: at the right or bottom edge; -3: at the left edge
  };
  // Filled in from the first parent's frame: the whole frame of the sheet stays on the screen.
  int side = 0;
  const Case cases[] = {
      {"off the right edge", right - 250, 100, -2, -1},
      {"off the bottom edge", 100, bottom - 60, -1, -2},
      {"off the left edge", screen->AvailableLeft() - 500, 100, -3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The user moved the window partly off the screen (it would not open there).
    auto parent = std::make_shared<Window>();
    parent->Show();
    parent->SetBounds(c.parentLeft, c.parentTop, 600, 400);
    fw::testing::ProcessEvents(20);
    auto sheet = Dialog(300, 120);
    side = Side(*parent);
    fw::testing::OnNextModal([&](Window& s) {
      int left = c.left == -2 ? right - side - 300 : c.left == -3 ? screen->AvailableLeft() + side : parent->Left() + 150;
      int top = c.top == -2 ? bottom - side - 120 : parent->Top() + TitleBar(*parent);
      ExpectPlaced(s, left, top);
      s.Hide();
    });
    sheet->ShowModalWithin(parent.get());
    parent->Close();
  }
}

TEST(Sheets, AModalDialogOpensInTheMiddleOfTheScreenWhileNoWindowIsActive) {
  ScreenPtr screen = GetScreen(0);
  ASSERT_TRUE(screen);
  auto parent = std::make_shared<Window>();
  parent->SetBounds(20, 30, 300, 200);
  parent->Show();
  fw::testing::ProcessEvents(20);
  QApplication::setActiveWindow(nullptr);
  auto dialog = Dialog(301, 121);
  bool ran = false;
  fw::testing::OnNextModal([&](Window& d) {
    ran = true;
    ExpectPlaced(d, screen->AvailableLeft() + (screen->AvailableWidth() - 301) / 2,
                 screen->AvailableTop() + (screen->AvailableHeight() - 121) / 2);
    EXPECT_EQ(d.NativeWindow()->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(d.NativeWindow()->windowTitle().toStdString(), "Untitled");
    d.Hide();
  });
  dialog->ShowModal();
  EXPECT_TRUE(ran);
  parent->Close();
}

// Opened for the whole application, a dialog keeps its designed title, whatever its frame; only the
// placeholder "Untitled" shows the title of the window behind instead.
TEST(Sheets, ADialogOpenedForTheApplicationKeepsItsTitleUnlessItIsThePlaceholder) {
  auto main = std::make_shared<Window>();
  main->Title("Orvanta 1.0.0");
  main->SetBounds(20, 30, 300, 200);
  main->Show();
  struct Case {
    Window::FrameType frame;
    const char* designed;
    const char* shown;  // while it is open
  };
  for (const Case& c : {Case{Window::FrameType::Sheet, "Untitled", "Orvanta 1.0.0"},
                        Case{Window::FrameType::Document, "Untitled", "Orvanta 1.0.0"},
                        Case{Window::FrameType::Sheet, "Transaction", "Transaction"},
                        Case{Window::FrameType::MovableModal, "Open Database", "Open Database"}}) {
    SCOPED_TRACE(c.designed);
    fw::testing::Activate(*main);
    auto dialog = Dialog(200, 100);
    dialog->Frame(c.frame);
    dialog->Title(c.designed);
    std::string shown;
    fw::testing::OnNextModal([&](Window& d) {
      shown = d.NativeWindow()->windowTitle().toStdString();
      d.Hide();
    });
    dialog->ShowModal();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(dialog->NativeWindow()->windowTitle().toStdString(), c.designed);
  }
  main->Close();
}

MenuBarPtr BarWithNewTable(int& chosen) {
  auto bar = std::make_shared<MenuBar>();
  auto file = std::make_shared<MenuItem>();
  file->Name("FileMenu");
  file->Text("&File");
  bar->Append(file);
  auto item = std::make_shared<MenuItem>();
  item->Name("FIleNew");
  item->Text("New Table...");
  item->KeyboardShortcut("Cmd+Shift+N");
  item->Action = [&chosen] {
    ++chosen;
    return true;
  };
  file->Append(item);
  return bar;
}

TEST(WindowSizeLimits, TheNativeWindowCannotMakeTheContentSmallerOrLargerThanTheLimits) {
  int chosen = 0;
  auto w = std::make_shared<Window>();
  w->MenuBar(BarWithNewTable(chosen));
  w->SetBounds(100, 100, 400, 300);
  auto bar = w->Add<Toolbar>("bar", 0, 0, 100, 32);
  auto item = std::make_shared<ToolButton>();
  item->Caption("Add");
  bar->Append(item);
  w->Show();
  fw::testing::ProcessEvents(40);
  const int above = fw::testing::FrameTopHeight(*w);
  ASSERT_GT(above, 40);  // menu bar and tool bar
  QMainWindow* nw = w->NativeWindow();
  EXPECT_EQ(nw->minimumSize(), QSize(64, 64 + above));

  // The user drags the frame down to 100 x 130: the bars would leave the content less than 64.
  nw->resize(100, 130);
  fw::testing::ProcessEvents(80);
  EXPECT_GE(w->ContentWidget()->height(), 64);
  EXPECT_GE(w->Height(), 64);
  EXPECT_EQ(w->Width(), 100);

  // A size set in code on the shown window stays within the limits too.
  w->Height(30);
  EXPECT_EQ(w->Height(), 64);
  w->MaxWidth(500);
  w->MaxHeight(350);
  EXPECT_EQ(nw->maximumSize(), QSize(500, 350 + above));
  w->SetBounds(100, 100, 900, 700);
  EXPECT_EQ(w->Width(), 500);
  EXPECT_EQ(w->Height(), 350);
  w->MinWidth(200);
  EXPECT_EQ(nw->minimumSize().width(), 200);
  w->Close();
}

TEST(MenuShortcuts, AWindowWithoutAMenuBarPassesShortcutsToTheWindowThatShowsIt) {
  int chosen = 0;
  auto main = std::make_shared<Window>();
  main->MenuBar(BarWithNewTable(chosen));
  main->SetBounds(100, 100, 400, 300);
  main->Show();
  auto box = std::make_shared<Window>();
  box->MenuBar(main->MenuBar());
  box->MenuBarVisible(false);
  box->Resizeable(false);
  box->SetBounds(150, 150, 385, 171);
  box->Show();
  fw::testing::ProcessEvents(30);
  EXPECT_EQ(box->NativeWindow()->menuWidget(), nullptr);
  EXPECT_EQ(box->NativeWindow()->height(), 171);
  fw::testing::SendShortcut(*box, "Ctrl+Shift+N");
  EXPECT_EQ(chosen, 1);
  // The window that shows the bar answers its own shortcut once, as before.
  main->NativeWindow()->activateWindow();
  fw::testing::ProcessEvents(30);
  fw::testing::SendShortcut(*main, "Ctrl+Shift+N");
  EXPECT_EQ(chosen, 2);
  box->Close();
  main->Close();
}

}  // namespace
