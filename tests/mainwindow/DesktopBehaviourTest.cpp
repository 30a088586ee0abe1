// The main window and its dialogs on the desktop: the keyboard focus when they open, where the
// sheets open, the size limits, the place of Quit, and the About box without a menu bar.
#include <QApplication>
#include <QMainWindow>
#include <QWidget>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "editing/FieldEditor.h"
#include "editing/RecordEditor.h"
#include "app/Startup.h"
#include "editing/wTextEdit.h"
#include "framework/App.h"
#include "framework/Screen.h"
#include "mainwindow/InputBox.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/NewColumn.h"
#include "mainwindow/wAbout.h"
#include "mainwindow/wFieldList.h"
#include "transfer/wExport.h"

using mwtest::MainWindowTest;

namespace {

QWidget* Focused(fw::Window& w) { return w.NativeWindow()->focusWidget(); }

int TitleBar(fw::Window& w) { return w.NativeWindow()->geometry().y() - w.NativeWindow()->frameGeometry().y(); }

// The sheet lies centred across its parent, its frame starting at the parent's content top (just
// below the tool bar), and carries the parent's title.
void ExpectSheetOver(fw::Window& sheet, fw::Window& parent) {
  EXPECT_EQ(sheet.Left(), parent.Left() + (parent.Width() - sheet.Width()) / 2);
  EXPECT_EQ(sheet.Top(), parent.Top() + TitleBar(parent));
  EXPECT_EQ(sheet.ContentWidget()->mapToGlobal(QPoint(0, 0)), QPoint(sheet.Left(), sheet.Top()));
  EXPECT_EQ(sheet.NativeWindow()->windowTitle(), parent.NativeWindow()->windowTitle());
  EXPECT_EQ(sheet.NativeWindow()->windowModality(), Qt::WindowModal);
}

// The preferences file as the main window writes it, with these window bounds.
std::string StoredBounds(const std::vector<std::pair<std::string, int>>& bounds) {
  std::string keys;
  for (const auto& [key, value] : bounds)
    keys += "\t<key>" + key + "</key>\n\t<integer>" + std::to_string(value) + "</integer>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n" +
         keys + "</dict>\n</plist>\n";
}

// The main screen's area for windows.
QRect AvailableArea() {
  fw::ScreenPtr s = fw::GetScreen(0);
  return s ? QRect(s->AvailableLeft(), s->AvailableTop(), s->AvailableWidth(), s->AvailableHeight()) : QRect();
}

// Records where each window was when it was shown: where the desktop first maps it.
class ShownAt : public QObject {
 public:
  ShownAt() { qApp->installEventFilter(this); }
  ~ShownAt() override { qApp->removeEventFilter(this); }
  ShownAt(const ShownAt&) = delete;
  ShownAt& operator=(const ShownAt&) = delete;
  // The geometry at the window's first showing (a null rectangle when it was not shown).
  QRect First(const QWidget* window) const {
    for (const auto& [shown, where] : shown_)
      if (shown == window) return where;
    return {};
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (e->type() == QEvent::Show && widget && widget->isWindow()) shown_.emplace_back(widget, widget->geometry());
    return false;
  }

 private:
  std::vector<std::pair<const QWidget*, QRect>> shown_;
};

}  // namespace

TEST_F(MainWindowTest, TheGridHasTheFocusWhenTheWindowOpensAndTabFollowsTheDesignedOrder) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  Open();
  EXPECT_EQ(Focused(*w), w->lbItems->Widget());
  fw::testing::SendKey(*w, "\t");
  EXPECT_EQ(Focused(*w), w->lbSource->Widget());
}

TEST_F(MainWindowTest, TypingRightAfterTheNewTableShortcutNamesTheTable) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  Open();
  w->NativeWindow()->activateWindow();
  fw::testing::ProcessEvents(20);
  bool asked = false;
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto* box = dynamic_cast<InputBox*>(&win);
    asked = box != nullptr;
    if (!box) return;
    EXPECT_EQ(Focused(*box), box->efFieldName->Widget());
    ExpectSheetOver(*box, *w);
    for (const char* key : {"C", "a", "r", "s", "\r"}) fw::testing::SendKey(*box, key);
  });
  // A box the typing left open, or the store's complaint about a name typed elsewhere, fails here.
  std::vector<std::string> opened;
  mwtest::FailIfAnythingOpens(&opened);
  fw::testing::SendShortcut(*w, "Ctrl+Shift+N");
  EXPECT_TRUE(asked);
  EXPECT_EQ(opened, std::vector<std::string>{});
  fw::testing::ClearModalHooks();
  EXPECT_GE(SourceRowOf("Cars"), 0);
  EXPECT_EQ(w->stTable->Text(), "Cars");
}

// A double-click on Add Table or Add Row (a common habit) opens the dialog with its first click.
// The second press and release land on the main window, which the dialog blocks, and the platform
// makes the window a press lands on the active one. The dialog takes the keyboard all the same:
// what is typed next, Return and Escape are its own.
TEST_F(MainWindowTest, ADialogOpenedByADoubleClickTakesTheKeys) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  Open();
  struct Case {
    fw::ToolButton* item;
    std::vector<const char*> keys;  // typed into the dialog's first field
    const char* ending;             // Return or Escape, which closes the dialog
    std::function<std::string(fw::Window&)> field;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {w->Toolbar11->tiNewList.get(), {"Z", "e", "t", "a"}, "\r",
       [](fw::Window& d) { return dynamic_cast<InputBox&>(d).efFieldName->Text(); },
       [&] { EXPECT_GE(SourceRowOf("Zeta"), 0) << "Return did not create the list"; }},
      {w->Toolbar11->tiNewRow.get(), {"B", "o"}, "\x1b",
       [](fw::Window& d) { return dynamic_cast<RecordEditor&>(d).Containers.at(0)->efValue->Text(); },
       [&] { EXPECT_EQ(Column(0), std::vector<std::string>{"Ann"}) << "Escape saved the row"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item->Caption());
    Choose("People");
    fw::testing::Activate(*w);
    std::string typed;
    fw::testing::OnNextModal([&](fw::Window& win) {
      // What the second press brings on the desktop.
      fw::testing::Activate(*w);
      for (const char* key : c.keys) fw::testing::TypeKey(key);
      typed = c.field(win);
      fw::testing::TypeKey(c.ending);
      EXPECT_FALSE(win.Visible()) << "the closing key did not reach the dialog";
    });
    std::vector<std::string> opened;
    mwtest::FailIfAnythingOpens(&opened);
    ASSERT_TRUE(fw::testing::ClickToolItem(*w, *c.item, true));
    fw::testing::ClearModalHooks();
    EXPECT_EQ(typed, std::accumulate(c.keys.begin(), c.keys.end(), std::string()));
    c.check();
    EXPECT_EQ(opened, std::vector<std::string>{});
  }
}

TEST_F(MainWindowTest, EachSheetOpensOverItsParentWithItsFirstFieldFocused) {
  MakeDatabase({{"People", {{"Name", ""}, {"Notes", "Text"}}, {{"Ann", "tall"}}}});
  Open();
  Choose("People");
  int shown = 0;

  fw::testing::OnNextModal([&](fw::Window& win) {
    auto& dlg = dynamic_cast<NewColumn&>(win);
    ++shown;
    ExpectSheetOver(dlg, *w);
    EXPECT_EQ(Focused(dlg), dlg.txtColumnName->Widget());
    dlg.btnCancel->Push();
  });
  w->Toolbar11->tiAddColumn->Push();

  // The confirmation lies over the column list, which lies over the main window.
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto& list = dynamic_cast<wFieldList&>(win);
    ++shown;
    ExpectSheetOver(list, *w);
    EXPECT_EQ(Focused(list), list.lbFields->Widget());
    list.lbFields->ListIndex(0);
    fw::testing::OnNextModal([&](fw::Window& confirm) {
      ++shown;
      ExpectSheetOver(confirm, list);
      fw::testing::Push(confirm, "Cancel");
    });
    list.btnDelete->Push();
    list.btnCancel->Push();
  });
  w->Toolbar11->tiDeleteColumn->Push();

  // The long-text editor lies over the record editor, which lies over the main window.
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto& editor = dynamic_cast<RecordEditor&>(win);
    ++shown;
    ExpectSheetOver(editor, *w);
    EXPECT_EQ(Focused(editor), editor.Containers[0]->efValue->Widget());
    fw::testing::OnNextModal([&](fw::Window& text) {
      ++shown;
      ExpectSheetOver(text, editor);
      EXPECT_EQ(Focused(text), dynamic_cast<wTextEdit&>(text).TextArea1->Widget());
      fw::testing::Push(text, "Cancel");
    });
    fw::testing::Click(*editor.Containers[1]->PopupArrow1, 3, 3);
    fw::testing::Push(editor, "Cancel");
  });
  w->Toolbar11->tiNewRow->Push();
  EXPECT_EQ(shown, 5);
}

namespace {
// An application-modal dialog lies over the window the user works in: its frame centred over that
// window's frame, wholly on the screen, and it is modal to the whole program.
void ExpectOverTheActiveWindow(fw::Window& dialog, QWidget* active, bool centred) {
  ASSERT_NE(active, nullptr) << "no active window";
  EXPECT_NE(active, dialog.NativeWindow());
  const QRect frame = dialog.NativeWindow()->frameGeometry(), over = active->frameGeometry();
  if (centred) {
    EXPECT_LE(std::abs(frame.center().x() - over.center().x()), 1) << dialog.Title();
    EXPECT_LE(std::abs(frame.center().y() - over.center().y()), 1) << dialog.Title();
  }
  EXPECT_TRUE(AvailableArea().contains(frame)) << dialog.Title() << " lies off the screen";
  EXPECT_EQ(dialog.NativeWindow()->windowModality(), Qt::ApplicationModal);
}
}  // namespace

// Export, Add Password and a Date field's calendar, through their commands, with the main window
// moved away from the middle of the screen (and then partly off its right edge). Each keeps its
// own title unless it is the placeholder "Untitled".
TEST_F(MainWindowTest, EveryDialogOpensOverTheWindowTheUserWorksIn) {
  MakeDatabase({{"People", {{"Name", ""}, {"Born", "Date"}}, {{"Ann", "2001-02-03"}}}});
  Open();
  Choose("People");
  const std::string mainTitle = w->Title();
  fw::ScreenPtr screen = fw::GetScreen(0);
  ASSERT_TRUE(screen);
  struct Place {
    int left, top;
    bool centred;
  };
  for (const Place& place : {Place{screen->AvailableLeft() + 20, screen->AvailableTop() + 120, true},
                             Place{screen->AvailableLeft() + screen->AvailableWidth() - 200, 
                                   screen->AvailableTop() + 120, false}}) {
    SCOPED_TRACE(place.left);
    w->SetBounds(place.left, place.top, 420, 300);
    fw::testing::Activate(*w);
    fw::testing::ProcessEvents(60);
    int shown = 0;
    auto expect = [&](const std::string& title) {
      return [&, title](fw::Window& d) {
        ++shown;
        SCOPED_TRACE(typeid(d).name());
        ExpectOverTheActiveWindow(d, w->NativeWindow(), place.centred);
        EXPECT_EQ(d.NativeWindow()->windowTitle().toStdString(), title);
        fw::testing::CloseBox(d);
      };
    };
    fw::testing::OnNextModal(expect(mainTitle));
    EXPECT_TRUE(ChooseMenu(w->FileExport()));
    // Closed, the dialog gives the keyboard back to the main window, where the next command starts.
    fw::testing::ProcessEvents(20);
    fw::testing::OnNextModal(expect(mainTitle));
    EXPECT_TRUE(ChooseMenu(w->FileAddPassword()));
    EXPECT_EQ(shown, 2);
  }

  // The calendar opens over the record editor, the window the user works in then.
  w->SetBounds(screen->AvailableLeft() + 20, screen->AvailableTop() + 120, 420, 300);
  fw::testing::ProcessEvents(60);
  bool calendar = false;
  RecordEditor* editor = nullptr;
  fw::testing::OnNextModal([&](fw::Window& win) {
    editor = dynamic_cast<RecordEditor*>(&win);
    if (!editor) return;
    fw::testing::Activate(*editor);
    fw::testing::Click(*editor->Containers[1]->PopupArrow1, 3, 3);
    fw::testing::Push(*editor, "Cancel");
  });
  fw::testing::OnNextModal([&](fw::Window& cal) {
    calendar = true;
    ExpectOverTheActiveWindow(cal, editor ? editor->NativeWindow() : nullptr, true);
    EXPECT_EQ(cal.NativeWindow()->windowTitle().toStdString(), "Transaction");
    fw::testing::CloseBox(cal);
  });
  std::vector<std::string> opened;
  mwtest::FailIfAnythingOpens(&opened);
  w->Toolbar11->tiNewRow->Push();
  EXPECT_TRUE(calendar);
  EXPECT_EQ(opened, std::vector<std::string>{});
  fw::testing::ClearModalHooks();
}

// A dialog that opens the moment a sheet closes (the store refusing the name typed into New Table)
// lies over the main window too, though the desktop has not yet handed the activation back to it.
TEST_F(MainWindowTest, AMessageRightAfterASheetOpensOverTheWindowTheUserWorksIn) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  Open();
  fw::ScreenPtr screen = fw::GetScreen(0);
  ASSERT_TRUE(screen);
  w->SetBounds(screen->AvailableLeft() + screen->AvailableWidth() - 330, screen->AvailableTop() + 120, 300, 300);
  fw::testing::Activate(*w);
  fw::testing::ProcessEvents(60);
  bool named = false, told = false;
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto* box = dynamic_cast<InputBox*>(&win);
    if (!box) return;
    named = true;
    for (const char* key : {"P", "e", "o", "p", "l", "e", "\r"}) fw::testing::SendKey(*box, key);
  });
  fw::testing::OnNextModal([&](fw::Window& message) {
    told = true;
    ExpectOverTheActiveWindow(message, w->NativeWindow(), false);
    // Centred across the window as far as the screen lets it be, not in the screen's middle.
    const QRect frame = message.NativeWindow()->frameGeometry(), over = w->NativeWindow()->frameGeometry();
    const QRect area = AvailableArea();
    const int left = std::clamp(over.center().x() - frame.width() / 2, area.x(), area.right() + 1 - frame.width());
    EXPECT_LE(std::abs(frame.x() - left), 2) << "the message lies at " << frame.x() << " instead of " << left;
    fw::testing::CloseBox(message);
  });
  fw::testing::SendShortcut(*w, "Ctrl+Shift+N");
  EXPECT_TRUE(named);
  EXPECT_TRUE(told);
  fw::testing::ClearModalHooks();
}

TEST_F(MainWindowTest, TheContentNeverGetsSmallerThanItsLimits) {
  Open();
  fw::testing::ProcessEvents(40);
  const int above = fw::testing::FrameTopHeight(*w);
  ASSERT_GT(above, 40);  // menu bar and tool bar
  QMainWindow* nw = w->NativeWindow();
  EXPECT_EQ(nw->minimumSize(), QSize(64, 64 + above));
  EXPECT_EQ(nw->maximumSize(), QSize(32000, 32000 + above));
  nw->resize(100, 130);
  fw::testing::ProcessEvents(120);
  EXPECT_EQ(w->Width(), 100);
  EXPECT_GE(w->Height(), 64);
  EXPECT_GE(w->ContentWidget()->height(), 64);
}

TEST_F(MainWindowTest, AStoredSizeBelowTheLimitsOpensAtTheLimits) {
  orvtest::WriteFile(PrefsFile(), StoredBounds({{"Width", 40}, {"Height", 44}}));
  Open();
  EXPECT_EQ(w->Width(), 64);
  EXPECT_EQ(w->Height(), 64);
}

// Bounds stored on another, larger screen (or above the top of this one) would open the window
// where the user cannot reach its title bar: it opens on the screen instead, at the least distance,
// its size kept where it fits. Bounds on the screen are used exactly as stored.
TEST_F(MainWindowTest, AStoredWindowOpensWhereTheUserCanReachItsTitleBar) {
  const QRect area = AvailableArea();
  ASSERT_FALSE(area.isEmpty());
  // Where the frame is expected: as stored, in the area's bottom right corner with the stored size,
  // pushed down to the area's top with the stored size and left edge, or filling the area.
  enum class Expect { AsStored, InTheCorner, AtTheTop, FillingTheArea };
  struct Case {
    const char* name;
    int left, top, width, height;
    Expect expect;
  };
  for (const Case& c : {Case{"on the screen", area.left() + 40, area.top() + 150, 500, 300, Expect::AsStored},
                        Case{"from a larger screen", 1211, 861, 500, 300, Expect::InTheCorner},
                        Case{"title bar above the screen", area.left() + 40, area.top() + 10, 500, 300,
                             Expect::AtTheTop},
                        Case{"larger than the screen, off it", 1211, 861, 2000, 1500, Expect::FillingTheArea}}) {
    SCOPED_TRACE(c.name);
    orvtest::WriteFile(PrefsFile(),
                       StoredBounds({{"Left", c.left}, {"Top", c.top}, {"Width", c.width}, {"Height", c.height}}));
    Open();
    fw::testing::ProcessEvents(60);
    const QRect frame = w->NativeWindow()->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height();
    // What the window shows is where the window says it is.
    EXPECT_EQ(w->ContentWidget()->mapToGlobal(QPoint(0, 0)), QPoint(w->Left(), w->Top()));
    if (c.expect != Expect::FillingTheArea) {
      EXPECT_EQ(QSize(w->Width(), w->Height()), QSize(c.width, c.height));
    }
    switch (c.expect) {
      case Expect::AsStored: EXPECT_EQ(QPoint(w->Left(), w->Top()), QPoint(c.left, c.top)); break;
      case Expect::InTheCorner: EXPECT_EQ(frame.bottomRight(), area.bottomRight()); break;
      case Expect::AtTheTop:
        EXPECT_EQ(w->Left(), c.left);
        EXPECT_EQ(frame.top(), area.top());
        break;
      case Expect::FillingTheArea: EXPECT_EQ(frame, area); break;
    }
    CloseWindow();
  }
}

// Bounds stored off the screen are corrected before the window is first shown, not only once it is
// framed: the desktop maps a window where it is shown, so it never appears off the screen first.
TEST_F(MainWindowTest, AWindowStoredOffTheScreenIsShownOnItFromTheStart) {
  const QRect area = AvailableArea();
  ASSERT_FALSE(area.isEmpty());
  orvtest::WriteFile(PrefsFile(), StoredBounds({{"Left", area.right() + 400},
                                                {"Top", area.bottom() + 250},
                                                {"Width", 500},
                                                {"Height", 300}}));
  ShownAt shown;
  Open();
  const QRect first = shown.First(w->NativeWindow());
  ASSERT_FALSE(first.isNull()) << "the window was not shown";
  EXPECT_TRUE(area.contains(first)) << first.x() << "," << first.y() << " " << first.width() << "x"
                                    << first.height();
}

// At a real start the main window is the first window the desktop frames, so before it is shown
// its frame can only be guessed; once the desktop has framed it, the frame is checked again and a
// window moved onto the screen from bounds stored off it is brought wholly onto it, its frame's
// edges included. Run in a fresh process, as a real start is.
TEST_F(MainWindowTest, TheFirstWindowIsCheckedAgainOnceTheDesktopHasFramedIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const QRect area = AvailableArea();
        orvtest::WriteFile(PrefsFile(), StoredBounds({{"Left", area.right() + 400},
                                                      {"Top", area.bottom() + 250},
                                                      {"Width", 500},
                                                      {"Height", 300}}));
        Open();
        const bool inTheCorner = orvtest::ProcessEventsUntil(
            [&] { return w->NativeWindow()->frameGeometry().bottomRight() == area.bottomRight(); });
        const QRect frame = w->NativeWindow()->frameGeometry();
        std::fprintf(stderr, "frame %d,%d %dx%d in %d,%d %dx%d\n", frame.x(), frame.y(), frame.width(),
                     frame.height(), area.x(), area.y(), area.width(), area.height());
        std::error_code ec;
        std::filesystem::remove_all(dir.Path(), ec);
        _exit(inTheCorner && area.contains(frame) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The toolbar hidden and shown again from its right-click menu: the frame stays where it is (the
// content moves up by the bar while it is hidden), and after showing it the window is exactly
// where it was, however often the user does it.
TEST_F(MainWindowTest, HidingAndShowingTheToolbarLeavesTheWindowWhereItWas) {
  Open();
  fw::testing::ProcessEvents(40);
  QMainWindow* nw = w->NativeWindow();
  const QRect frame = nw->geometry();
  const int left = w->Left(), top = w->Top(), width = w->Width(), height = w->Height();
  const int above = fw::testing::FrameTopHeight(*w);
  for (int round = 0; round < 3; ++round) {
    fw::testing::RightClickFrame(*w, false, "Toolbar");
    fw::testing::ProcessEvents(80);
    ASSERT_FALSE(w->ToolbarVisible());
    const int bar = above - fw::testing::FrameTopHeight(*w);
    ASSERT_GT(bar, 20);
    EXPECT_EQ(nw->geometry().topLeft(), frame.topLeft()) << "round " << round;
    EXPECT_EQ(w->Top(), top - bar);
    EXPECT_EQ(w->Height(), height);
    EXPECT_EQ(w->ContentWidget()->mapToGlobal(QPoint(0, 0)), QPoint(left, top - bar));

    fw::testing::RightClickFrame(*w, true, "Toolbar");
    fw::testing::ProcessEvents(80);
    ASSERT_TRUE(w->ToolbarVisible());
    EXPECT_EQ(nw->geometry(), frame) << "round " << round;
    EXPECT_EQ(w->Left(), left);
    EXPECT_EQ(w->Top(), top);
    EXPECT_EQ(w->Width(), width);
    EXPECT_EQ(w->Height(), height);
    EXPECT_EQ(w->ContentWidget()->mapToGlobal(QPoint(0, 0)), QPoint(left, top));
  }
  // Closed with the bar hidden, the window reopens where the user left it.
  fw::testing::RightClickFrame(*w, false, "Toolbar");
  fw::testing::ProcessEvents(80);
  const QPoint hiddenAt = nw->geometry().topLeft();
  CloseWindow();
  Open();
  fw::testing::ProcessEvents(40);
  EXPECT_FALSE(w->ToolbarVisible());
  EXPECT_EQ(w->NativeWindow()->geometry().topLeft(), hiddenAt);
}

// A right click anywhere on the toolbar offers its menu, also on a greyed button; the click
// itself never runs the button's command.
TEST_F(MainWindowTest, ARightClickOnAnyToolbarButtonOffersTheToolbarItem) {
  Open();
  ChooseNone();
  struct Case {
    const char* name;
    fw::ToolButtonPtr item;
    bool enabled;
  };
  for (const Case& c : {Case{"Add Table", w->Toolbar11->tiNewList, true},
                        Case{"Delete Table", w->Toolbar11->tiDeleteList, false},
                        Case{"Print", w->Toolbar11->tiPrint, false}}) {
    ASSERT_EQ(c.item->Enabled(), c.enabled) << c.name;
    // A dialog the click opened (the button's command) is closed by the stand-in and reported.
    std::vector<std::string> opened;
    mwtest::FailIfAnythingOpens(&opened);
    std::vector<fw::testing::PopupItem> items = fw::testing::RightClickToolItem(*w, *c.item);
    EXPECT_EQ(opened, std::vector<std::string>{}) << c.name;
    fw::testing::ClearModalHooks();
    ASSERT_EQ(items.size(), 1u) << c.name;
    EXPECT_EQ(items[0].text, "Toolbar") << c.name;
    EXPECT_TRUE(items[0].checked) << c.name;
  }
  fw::testing::RightClickToolItem(*w, *w->Toolbar11->tiDeleteList, "Toolbar");
  EXPECT_FALSE(w->ToolbarVisible());
}

TEST_F(MainWindowTest, QuitEndsTheFileMenuAfterASeparator) {
  Open();
  std::vector<std::string> all = fw::testing::NativeMenus(*w, true);
  auto file = std::find(all.begin(), all.end(), "&File");
  auto edit = std::find(all.begin(), all.end(), "&Edit");
  ASSERT_TRUE(file != all.end() && edit != all.end());
  std::vector<std::string> fileItems(file + 1, edit);
  ASSERT_EQ(fileItems.size(), 13u);
  EXPECT_EQ(fileItems.front(), "New Table...\tCtrl+Shift+N");
  EXPECT_EQ(fileItems[fileItems.size() - 3], "Print...");
  EXPECT_EQ(fileItems[fileItems.size() - 2], "-");
  EXPECT_EQ(fileItems.back(), "&Quit\tCtrl+Q");
  auto help = std::find(all.begin(), all.end(), "Help");
  ASSERT_TRUE(help != all.end());
  EXPECT_EQ(*(help + 1), "About Orvanta");
}

TEST_F(MainWindowTest, TheAboutBoxHasNoMenuBarAndTheMainWindowsShortcutsStillWork) {
  // The application's menu bar as start-up builds it, which every document window would show.
  struct StartupMenuBar {
    StartupMenuBar() { orvanta::_NewAppInstance(); }
    ~StartupMenuBar() { fw::App::Current()->MenuBar(nullptr); }
  } startupBar;
  ASSERT_NE(fw::App::Current()->MenuBar(), nullptr);
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  Open();
  EXPECT_TRUE(ChooseMenu(w->MenuAbout()));
  fw::testing::ProcessEvents(20);
  wAbout* box = nullptr;
  for (fw::Window* win : fw::App::Current()->Windows())
    if (auto* a = dynamic_cast<wAbout*>(win); a && a->Visible()) box = a;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->NativeWindow()->menuWidget(), nullptr);
  EXPECT_EQ(fw::testing::FrameTopHeight(*box), 0);
  EXPECT_EQ(box->NativeWindow()->height(), 171);
  EXPECT_EQ(box->Height(), 171);

  box->NativeWindow()->activateWindow();
  fw::testing::ProcessEvents(20);
  bool asked = false;
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto* input = dynamic_cast<InputBox*>(&win);
    asked = input != nullptr;
    if (!input) return;
    ExpectSheetOver(*input, *w);
    input->btnCancel->Push();
  });
  std::vector<std::string> opened;
  mwtest::FailIfAnythingOpens(&opened);
  fw::testing::SendShortcut(*box, "Ctrl+Shift+N");
  EXPECT_TRUE(asked);
  EXPECT_EQ(opened, std::vector<std::string>{});
  fw::testing::ClearModalHooks();
  box->Close();
}
