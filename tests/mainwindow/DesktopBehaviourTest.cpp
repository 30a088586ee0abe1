// The main window and its dialogs on the desktop: the keyboard focus when they open, where the
// sheets open, the size limits, the place of Quit, and the About box without a menu bar.
#include <QMainWindow>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "editing/FieldEditor.h"
#include "editing/RecordEditor.h"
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
    ASSERT_NE(box, nullptr);
    asked = true;
    EXPECT_EQ(Focused(*box), box->efFieldName->Widget());
    ExpectSheetOver(*box, *w);
    for (const char* key : {"C", "a", "r", "s", "\r"}) fw::testing::SendKey(*box, key);
  });
  fw::testing::SendShortcut(*w, "Ctrl+Shift+N");
  EXPECT_TRUE(asked);
  EXPECT_GE(SourceRowOf("Cars"), 0);
  EXPECT_EQ(w->stTable->Text(), "Cars");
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

TEST_F(MainWindowTest, TheExportDialogOpensInTheMiddleOfTheScreen) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  Open();
  Choose("People");
  fw::ScreenPtr screen = fw::GetScreen(0);
  ASSERT_TRUE(screen);
  bool shown = false;
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto& d = dynamic_cast<wExport&>(win);
    shown = true;
    EXPECT_EQ(d.Left(), screen->AvailableLeft() + (screen->AvailableWidth() - d.Width()) / 2);
    EXPECT_EQ(d.Top(), screen->AvailableTop() + (screen->AvailableHeight() - d.Height()) / 2);
    EXPECT_EQ(d.NativeWindow()->windowModality(), Qt::ApplicationModal);
    d.btnCancel->Push();
  });
  EXPECT_TRUE(ChooseMenu(w->FileExport()));
  EXPECT_TRUE(shown);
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
  orvtest::WriteFile(PrefsFile(),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<dict>\n"
                     "\t<key>Width</key>\n\t<integer>40</integer>\n"
                     "\t<key>Height</key>\n\t<integer>44</integer>\n"
                     "</dict>\n</plist>\n");
  Open();
  EXPECT_EQ(w->Width(), 64);
  EXPECT_EQ(w->Height(), 64);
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
    std::vector<fw::testing::PopupItem> items = fw::testing::RightClickToolItem(*w, *c.item);
    ASSERT_EQ(items.size(), 1u) << c.name;
    EXPECT_EQ(items[0].text, "Toolbar") << c.name;
    EXPECT_TRUE(items[0].checked) << c.name;
    EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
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
    ASSERT_NE(input, nullptr);
    asked = true;
    ExpectSheetOver(*input, *w);
    input->btnCancel->Push();
  });
  fw::testing::SendShortcut(*box, "Ctrl+Shift+N");
  EXPECT_TRUE(asked);
  box->Close();
}
