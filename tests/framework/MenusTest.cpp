/*
 * Tests menus and toolbars. MakeBar builds a menu tree shaped like the program's, and the Menus
 * fixture installs it as the application's bar for each test and removes it afterwards. The tests
 * drive the tree through fw::testing helpers that check enabling, choose items, press shortcuts
 * and read the native menus of shown windows. Enabling is worked out from handlers and AutoEnable
 * first, and the window's EnableMenuItems then has the last word; choosing an item, pressing a
 * shortcut and opening a native menu all run it first. The Tools tests cover a window's toolbar
 * and its single Action.
 */
#include <gtest/gtest.h>

#include "framework/App.h"
#include "framework/AppleMenuItem.h"
#include "framework/MenuBar.h"
#include "framework/QuitMenuItem.h"
#include "framework/Testing.h"
#include "framework/TextField.h"
#include "framework/Toolbar.h"
#include "framework/Window.h"

using namespace fw;

namespace {

// Sets the name, auto-enable and text on the item passed in, a plain MenuItem by default or a
// subclass such as QuitMenuItem. It skips the shortcut for a separator, whose text is "-".
MenuItemPtr Item(const std::string& name, const std::string& text, const std::string& keys,
                 MenuItemPtr item = std::make_shared<MenuItem>()) {
  item->Name(name);
  item->AutoEnable(true);
  item->Text(text);
  if (text != "-") item->KeyboardShortcut(keys);
  return item;
}

// A bar shaped like the program's: File (with Quit), Edit, Database, Help (with About).
MenuBarPtr MakeBar() {
  auto bar = std::make_shared<MenuBar>();
  auto file = Item("FileMenu", "&File", "");
  bar->Append(file);
  // Quit comes first in the program's File menu. MenuPlacement checks that the native menu still
  // shows it last, after a separator.
  file->Append(Item("FileQuit", "&Quit", "Cmd+Q", std::make_shared<QuitMenuItem>()));
  file->Append(Item("FIleNew", "New Table...", "Cmd+Shift+N"));
  // A lowercase "d" with Shift maps to Ctrl+Shift+D. Letter case never adds Shift, so this stays
  // apart from Delete Row's Ctrl+D.
  file->Append(Item("FileDelete", "Delete Table", "Cmd+Shift+d"));
  file->Append(Item("UntitledSeparator", "-", ""));
  file->Append(Item("FilePageSetup", "Page Setup...", ""));
  auto edit = Item("EditMenu", "&Edit", "");
  bar->Append(edit);
  edit->Append(Item("EditCut", "Cu&t", "Cmd+X"));
  edit->Append(Item("EditSelectAll", "Select &All", "Cmd+A"));
  auto db = Item("DataBaseMenu", "Database", "");
  bar->Append(db);
  db->Append(Item("DatabaseNewRow", "New Row...", "Cmd+n"));
  db->Append(Item("DatabaseDeleteRow", "Delete Row...", "Cmd+d"));
  auto help = Item("HelpMenu", "Help", "");
  bar->Append(help);
  // An About item in Help; MenuPlacement checks that it stays there in the native menu.
  help->Append(Item("MenuAbout", "About Orvanta", "", std::make_shared<AppleMenuItem>()));
  help->Append(Item("HelpManual", "Manual", ""));
  return bar;
}

TEST(MenuItem, TreeLookupAndBadIndexesGiveNil) {
  MenuBarPtr bar = MakeBar();
  EXPECT_EQ(bar->Count(), 4);
  MenuItemPtr file = bar->Child("FileMenu");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Count(), 5);
  EXPECT_EQ(file->Child("FileDelete")->Text(), "Delete Table");
  // Child searches the whole tree, so the bar finds MenuAbout two levels down. Its parent is the
  // Help menu.
  EXPECT_EQ(bar->Child("MenuAbout")->Parent(), bar->Child("HelpMenu").get());
  EXPECT_TRUE(bar->Child("UntitledSeparator")->IsSeparator());
  EXPECT_EQ(bar->Child("Nope"), nullptr);
  // File holds five items, so only indexes 0 to 4 give an item. Removing at 42 is ignored.
  EXPECT_EQ(file->Item(5), nullptr);
  EXPECT_EQ(file->Item(-1), nullptr);
  file->Remove(42);
  EXPECT_EQ(file->Count(), 5);
  auto extra = Item("Extra", "Extra", "");
  file->Insert(1, extra);
  EXPECT_EQ(file->Item(1), extra);
  // Appending an item elsewhere moves it.
  bar->Child("HelpMenu")->Append(extra);
  // The insert brought File to six items, and appending the same item to Help took it back out,
  // leaving five.
  EXPECT_EQ(file->Count(), 5);
  EXPECT_EQ(extra->Parent(), bar->Child("HelpMenu").get());
  bar->Child("HelpMenu")->Remove(extra);
  EXPECT_EQ(extra->Parent(), nullptr);
}

TEST(MenuItem, ShortcutsMapCmdToCtrlAndNeverImplyShiftFromCase) {
  struct Case {
    const char* text;
    const char* keys;
  };
  for (const Case& k : {Case{"Cmd+Shift+N", "Ctrl+Shift+N"}, Case{"Cmd+Shift+d", "Ctrl+Shift+D"},
                        Case{"Cmd+n", "Ctrl+N"}, Case{"Cmd+N", "Ctrl+N"}, Case{"Cmd+d", "Ctrl+D"},
                        Case{"Cmd+Q", "Ctrl+Q"}, Case{"Option+Cmd+K", "Ctrl+Alt+K"}, Case{"Cmd++", "Ctrl++"},
                        Case{"", ""}, Case{"Hyper+Q", ""}, Case{"Cmd+", ""}}) {
    // Cmd becomes Ctrl, Option becomes Alt after Ctrl, and the key letter is upper-cased. In
    // "Cmd++" the second plus is the key. An unknown modifier, a missing key or empty text gives
    // an empty shortcut.
    EXPECT_EQ(MenuItem::PortableShortcut(k.text), k.keys) << k.text;
  }
}

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    bar = MakeBar();
    App::Current()->MenuBar(bar);
    w = std::make_shared<Window>();
    w->SetBounds(100, 100, 400, 300);
  }
  // The window is released before the bar is taken off the application. Each test begins again
  // from SetUp's fresh bar.
  void TearDown() override {
    w.reset();
    App::Current()->MenuBar(nullptr);
  }
  MenuBarPtr bar;
  std::shared_ptr<Window> w;
};

TEST_F(Menus, AutoEnableFollowsHandlersThenEnableMenuItemsHasTheLastWord) {
  w->MenuHandler("FIleNew", [] { return true; });
  w->MenuHandler("FileDelete", [] { return true; });
  w->MenuHandler("FilePageSetup", [] { return true; });
  bool rowSelected = false;
  // This runs after the handler-based enabling, so it turns FileDelete off even though a handler
  // exists, until rowSelected is true.
  w->EnableMenuItems = [&] { bar->Child("FileDelete")->Enabled(rowSelected); };
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "FIleNew"));
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "FilePageSetup"));
  // Quit is enabled with no handler of the window's for it.
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "FileQuit"));
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "FileMenu"));
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "FileDelete"));
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "HelpManual"));  // nothing handles it
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "EditCut"));     // no text has the focus
  rowSelected = true;
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "FileDelete"));
  // An item that does not auto-enable keeps what the program set.
  bar->Child("HelpManual")->AutoEnable(false);
  bar->Child("HelpManual")->Enabled(true);
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "HelpManual"));
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "NoSuchItem"));
}

TEST_F(Menus, ChoosingRunsEnablingFirstAndSkipsDisabledItems) {
  std::string log;
  bool allowDelete = false;
  w->EnableMenuItems = [&] {
    log += "enable;";
    bar->Child("DatabaseDeleteRow")->Enabled(allowDelete);
  };
  w->MenuHandler("DatabaseDeleteRow", [&] {
    log += "delete;";
    return true;
  });
  // Enabling runs before the choice and leaves the item disabled, so the handler is skipped and
  // the choice reports false. The log shows enabling ran both times.
  EXPECT_FALSE(fw::testing::ChooseMenuItem(*w, "DatabaseDeleteRow"));
  allowDelete = true;
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "DatabaseDeleteRow"));
  EXPECT_EQ(log, "enable;enable;delete;");
  // The item's own Action comes before the window's handler; an application handler after.
  bar->Child("DatabaseDeleteRow")->Action = [&] {
    log += "own;";
    return true;
  };
  log.clear();
  fw::testing::ChooseMenuItem(*w, "DatabaseDeleteRow");
  // The item's own Action returned true, so the window's handler did not run.
  EXPECT_EQ(log, "enable;own;");
  App::Current()->MenuHandler("HelpManual", [&] {
    log += "app;";
    return true;
  });
  log.clear();
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "HelpManual"));
  EXPECT_EQ(log, "enable;app;");
  // Passing nullptr removes the application handler, so later tests do not see it.
  App::Current()->MenuHandler("HelpManual", nullptr);
  EXPECT_FALSE(fw::testing::ChooseMenuItem(*w, "NoSuchItem"));
}

TEST_F(Menus, ShortcutsKeepRowAndTableCommandsApartByShift) {
  std::string log;
  for (const char* name : {"FIleNew", "FileDelete", "DatabaseNewRow", "DatabaseDeleteRow"})
    w->MenuHandler(name, [&log, name] {
      log += std::string(name) + ";";
      return true;
    });
  int enables = 0;
  w->EnableMenuItems = [&] { ++enables; };
  // "Cmd+d" reaches Delete Row (Ctrl+D), not Delete Table (Ctrl+Shift+D). "Cmd+N" in capitals,
  // with no Shift, still reaches New Row.
  EXPECT_TRUE(fw::testing::PressShortcut(*w, "Cmd+d"));
  EXPECT_TRUE(fw::testing::PressShortcut(*w, "Ctrl+Shift+D"));
  EXPECT_TRUE(fw::testing::PressShortcut(*w, "Cmd+N"));
  EXPECT_TRUE(fw::testing::PressShortcut(*w, "Cmd+Shift+n"));
  EXPECT_FALSE(fw::testing::PressShortcut(*w, "Cmd+J"));
  EXPECT_EQ(log, "DatabaseDeleteRow;FileDelete;DatabaseNewRow;FIleNew;");
  // Enabling runs once for each of the four matched presses. The unmatched Cmd+J is not counted.
  EXPECT_EQ(enables, 4);
}

TEST_F(Menus, TheApplicationsBarShowsInEveryDocumentWindowWithMnemonicsAndKeys) {
  auto other = std::make_shared<Window>();
  auto dialog = std::make_shared<Window>();
  // A window with the modal dialog frame shows no menu bar, while every document window shows the
  // application's bar.
  dialog->Frame(Window::FrameType::ModalDialog);
  w->Show();
  other->Show();
  dialog->Show();
  std::vector<std::string> titles{"&File", "&Edit", "Database", "Help"};
  EXPECT_EQ(fw::testing::NativeMenus(*w), titles);
  EXPECT_EQ(fw::testing::NativeMenus(*other), titles);
  EXPECT_TRUE(fw::testing::NativeMenus(*dialog).empty());
  // With true, the items are listed as well, each with its shortcut after a tab.
  std::vector<std::string> all = fw::testing::NativeMenus(*w, true);
  auto has = [&](const std::string& s) { return std::find(all.begin(), all.end(), s) != all.end(); };
  EXPECT_TRUE(has("&Quit\tCtrl+Q"));
  EXPECT_TRUE(has("Delete Table\tCtrl+Shift+D"));
  EXPECT_TRUE(has("Delete Row...\tCtrl+D"));
  EXPECT_TRUE(has("About Orvanta"));
  // The menu bar takes room above the content, which keeps its designed size.
  EXPECT_EQ(w->Width(), 400);
  EXPECT_EQ(w->Height(), 300);
  fw::testing::ProcessEvents(20);
  // The frame gains height above the content for the bar, while a snapshot of the content is still
  // 300 high.
  EXPECT_GT(fw::testing::FrameTopHeight(*w), 0);
  EXPECT_EQ(fw::testing::Snapshot(*w)->Height(), 300);
  // A change of the tree reaches the shown bars.
  bar->Append(Item("ExtraMenu", "Extra", ""));
  fw::testing::ProcessEvents(10);
  // Appending a fifth menu to the tree shows up in the other window's bar after the event loop
  // runs.
  EXPECT_EQ(fw::testing::NativeMenus(*other).size(), 5u);
}

TEST_F(Menus, OpeningANativeMenuRunsEnablingAndClickingRunsTheHandler) {
  bool allow = false;
  int runs = 0;
  w->MenuHandler("DatabaseNewRow", [&] {
    ++runs;
    return true;
  });
  w->EnableMenuItems = [&] { bar->Child("DatabaseNewRow")->Enabled(allow); };
  w->Show();
  // The menu text is looked up, enabling runs as the menu opens, and the click reaches the handler
  // only when the item is enabled.
  EXPECT_FALSE(fw::testing::NativeMenuItem(*w, "New Row...", true));
  EXPECT_EQ(runs, 0);
  allow = true;
  EXPECT_TRUE(fw::testing::NativeMenuItem(*w, "New Row...", true));
  EXPECT_EQ(runs, 1);
  // Manual has no handler, so it is disabled and does not run.
  EXPECT_TRUE(fw::testing::NativeMenuItem(*w, "Manual", false) == false);
  EXPECT_FALSE(fw::testing::NativeMenuItem(*w, "No such text", false));
}

TEST_F(Menus, EditItemsServeTheFocusedTextField) {
  auto field = w->Add<TextField>("txt", 10, 10, 200, 22);
  field->Text("hello world");
  w->Show();
  w->NativeWindow();
  field->SetFocus();
  fw::testing::ProcessEvents(10);
  if (!field->HasFocus()) GTEST_SKIP() << "no focus under this platform";
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "EditSelectAll"));
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "EditSelectAll"));
  // Select All selects all 11 characters of "hello world".
  EXPECT_EQ(field->SelLength(), 11);
  // Delete removes the selection and reports the change as typing would.
  auto clear = Item("EditClear", "&Delete", "");
  bar->Child("EditMenu")->Append(clear);
  int changes = 0;
  field->TextChange = [&] { ++changes; };
  // The framework handles the item named EditClear for the focused field. It deletes the selection
  // and raises TextChange once.
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "EditClear"));
  EXPECT_EQ(field->Text(), "");
  EXPECT_EQ(changes, 1);
  // A read-only field offers Select All but not Cut.
  field->ReadOnly(true);
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "EditCut"));
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "EditSelectAll"));
}

TEST_F(Menus, QuitItemClosesWindowsAndACancelStopsTheQuit) {
  w->Show();
  bool cancel = true;
  int closes = 0;
  // The window refuses to close, so choosing Quit is handled but ends nothing: no quit is
  // requested, the window stays shown and its Close_ never runs.
  w->CancelClose = [&] { return cancel; };
  w->Close_ = [&] { ++closes; };
  bool autoQuit = App::Current()->AutoQuit();
  // AutoQuit is switched off for the check, and its earlier value is restored at the end.
  App::Current()->AutoQuit(false);
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "FileQuit"));
  EXPECT_FALSE(App::Current()->QuitRequested());
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(closes, 0);
  App::Current()->AutoQuit(autoQuit);
}

class Tools : public ::testing::Test {
 protected:
  std::shared_ptr<Window> w = std::make_shared<Window>();
};

ToolButtonPtr Tool(const std::string& name, int style, const std::string& caption) {
  auto b = std::make_shared<ToolButton>();
  b->Name(name);
  b->Style(style);
  b->Enabled(true);
  b->Caption(caption);
  b->HelpTag("");
  return b;
}

TEST_F(Tools, ToolbarItemsByIndexAndNameAndOneActionWithTheClickedItem) {
  w->SetBounds(100, 100, 600, 400);
  // Adding a Toolbar makes it the window's toolbar, as w->Toolbar() confirms.
  auto bar = w->Add<Toolbar>("Toolbar11", 68, 503, 100, 32);
  auto add = Tool("tiNewList", 0, "Add Table");
  auto space = Tool("ToolItem1", 6, "Untitled");
  auto del = Tool("tiDeleteList", 0, "Delete Table");
  bar->Append(add);
  bar->Append(space);
  bar->Append(del);
  // Appending an item that is already there adds nothing, so the count stays 3.
  bar->Append(add);  // already there
  EXPECT_EQ(w->Toolbar(), bar);
  EXPECT_EQ(bar->Count(), 3);
  EXPECT_EQ(bar->Item(1), space);
  EXPECT_EQ(bar->Item("tiDeleteList"), del);
  EXPECT_EQ(bar->Item(3), nullptr);
  EXPECT_EQ(bar->Item("nope"), nullptr);
  std::vector<std::string> clicked;
  // One Action serves the whole toolbar and gets the item that was pushed.
  bar->Action = [&](ToolItem& item) { clicked.push_back(item.Name()); };
  w->Show();
  add->Push();
  space->Push();  // a space runs nothing
  del->Enabled(false);
  // A disabled item's push runs nothing. Once the item is enabled again, its push reaches the
  // Action.
  del->Push();
  EXPECT_EQ(clicked, (std::vector<std::string>{"tiNewList"}));
  del->Enabled(true);
  del->Push();
  EXPECT_EQ(clicked, (std::vector<std::string>{"tiNewList", "tiDeleteList"}));
}

TEST_F(Tools, HidingAndShowingTheToolbarKeepsTheContentSize) {
  w->SetBounds(100, 100, 600, 400);
  auto bar = w->Add<Toolbar>("Toolbar11", 68, 503, 100, 32);
  bar->Append(Tool("tiNewList", 0, "Add Table"));
  w->Show();
  fw::testing::ProcessEvents(20);
  int withBar = fw::testing::FrameTopHeight(*w);
  EXPECT_GT(withBar, 0);
  int resized = 0;
  w->Resized = [&] { ++resized; };
  // Each change of visibility moves the frame's top height to match, but the content stays 600 by
  // 400 and Resized never fires.
  for (bool visible : {false, true, false}) {
    bar->Visible(visible);
    fw::testing::ProcessEvents(60);
    EXPECT_EQ(w->Width(), 600);
    EXPECT_EQ(w->Height(), 400);
    EXPECT_EQ(fw::testing::Snapshot(*w)->Height(), 400) << visible;
    EXPECT_EQ(fw::testing::FrameTopHeight(*w) > 0, visible);
    EXPECT_EQ(bar->Visible(), visible);
  }
  EXPECT_EQ(resized, 0);
}

TEST(Toolbarless, WindowWithoutToolbarGivesNil) {
  Window w;
  EXPECT_EQ(w.Toolbar(), nullptr);
}

}  // namespace

namespace {

TEST(MenuPlacement, QuitEndsItsMenuAfterASeparatorAndAboutStaysInHelp) {
  MenuBarPtr bar = MakeBar();
  // A menu that holds nothing but Quit gets no separator.
  auto alone = Item("AloneMenu", "Alone", "");
  bar->Append(alone);
  alone->Append(Item("AloneQuit", "Quit Alone", "", std::make_shared<QuitMenuItem>()));
  auto w = std::make_shared<Window>();
  w->MenuBar(bar);
  w->Show();
  fw::testing::ProcessEvents(20);
  std::vector<std::string> shown = fw::testing::NativeMenus(*w, true);
  // Quit moves to the end of File, after a separator added before it. A menu whose only item is
  // Quit gets no separator. The shortcuts show in their Ctrl form.
  std::vector<std::string> expected{"&File",         "New Table...\tCtrl+Shift+N",
                                    "Delete Table\tCtrl+Shift+D", "-",
                                    "Page Setup...", "-",
                                    "&Quit\tCtrl+Q", "&Edit",
                                    "Cu&t\tCtrl+X",  "Select &All\tCtrl+A",
                                    "Database",      "New Row...\tCtrl+N",
                                    "Delete Row...\tCtrl+D", "Help",
                                    "About Orvanta", "Manual",
                                    "Alone",         "Quit Alone"};
  EXPECT_EQ(shown, expected);
  // The program's own menu tree keeps its order.
  EXPECT_EQ(bar->Child("FileMenu")->Item(0)->Name(), "FileQuit");
  // Chosen from its new place, Quit is still the application's Quit.
  auto cancel = std::make_shared<Window>();
  // This second window refuses to close, so choosing the moved Quit goes through the application's
  // quit and stops there. No quit is requested.
  cancel->CancelClose = [] { return true; };
  cancel->Show();
  EXPECT_TRUE(fw::testing::NativeMenuItem(*w, "&Quit", true));
  EXPECT_FALSE(App::Current()->QuitRequested());
  cancel->CancelClose = nullptr;
  cancel->Close();
  w->Close();
}

}  // namespace
