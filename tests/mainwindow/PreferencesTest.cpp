// The window's bounds and toolbar state are written to the preferences file and restored.
#include "framework/App.h"
#include "mainwindow/MainWindowFixture.h"
#include "plist/plist.h"

using mwtest::MainWindowTest;

namespace {
std::shared_ptr<plist> ReadPrefs(const std::string& path) {
  return std::make_shared<plist>(fw::FolderItem::FromPath(path));
}

// Lets the window settle (its Resized and Moved events write the bounds) until the key holds the
// value, for at most three seconds however busy the machine is. True when it does.
bool StoredOnceSettled(const std::string& path, const std::string& key, int value) {
  return orvtest::ProcessEventsUntil(
      [&] { return fw::FolderItem(path).Exists() && ReadPrefs(path)->root->GetInteger(key, -2) == value; }, 3000);
}
}  // namespace

TEST_F(MainWindowTest, FirstRunUsesTheDesignAndAMoveWritesEveryKey) {
  Open();
  EXPECT_EQ(w->Width(), 714);
  EXPECT_EQ(w->Height(), 480);
  EXPECT_TRUE(w->ToolbarVisible());
  EXPECT_FALSE(fw::FolderItem(PrefsFile()).Exists());

  w->SetBounds(130, 140, 714, 480);
  ASSERT_TRUE(StoredOnceSettled(PrefsFile(), "Left", 130));
  auto p = ReadPrefs(PrefsFile());
  EXPECT_EQ(p->root->GetInteger("Left", 0), 130);
  EXPECT_EQ(p->root->GetInteger("Top", 0), 140);
  EXPECT_EQ(p->root->GetInteger("Width", 0), 714);
  EXPECT_EQ(p->root->GetInteger("Height", 0), 480);
  EXPECT_EQ(p->root->GetString("ShowToolBar", "?"), "Y");
}

TEST_F(MainWindowTest, BoundsAndToolbarPersistAcrossTwoOpenings) {
  Open();
  w->SetBounds(150, 160, 900, 600);
  EXPECT_TRUE(StoredOnceSettled(PrefsFile(), "Width", 900));
  // Hiding the bar leaves the frame where it is: the content moves up by the bar, and is stored so.
  w->ToolbarVisible(false);
  const int top = w->Top();
  EXPECT_LT(top, 160);
  EXPECT_TRUE(StoredOnceSettled(PrefsFile(), "Top", top));
  CloseWindow();
  auto p = ReadPrefs(PrefsFile());
  EXPECT_EQ(p->root->GetString("ShowToolBar", "?"), "N");
  EXPECT_EQ(p->root->GetInteger("Width", 0), 900);

  Open();
  EXPECT_EQ(w->Left(), 150);
  EXPECT_EQ(w->Top(), top);
  EXPECT_EQ(w->Width(), 900);
  EXPECT_EQ(w->Height(), 600);
  EXPECT_FALSE(w->ToolbarVisible());
  // Closing with the toolbar still hidden writes N again; showing it writes Y for the next run.
  w->ToolbarVisible(true);
  CloseWindow();
  EXPECT_EQ(ReadPrefs(PrefsFile())->root->GetString("ShowToolBar", "?"), "Y");
  Open();
  EXPECT_TRUE(w->ToolbarVisible());
}

TEST_F(MainWindowTest, AStoredMinusOneKeepsTheDesignedValue) {
  orvtest::WriteFile(PrefsFile(),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<dict>\n"
                     "\t<key>Left</key>\n\t<integer>120</integer>\n"
                     "\t<key>Top</key>\n\t<integer>-1</integer>\n"
                     "\t<key>Width</key>\n\t<integer>-1</integer>\n"
                     "\t<key>Height</key>\n\t<integer>500</integer>\n"
                     "</dict>\n</plist>\n");
  auto fresh = std::make_shared<Window1>();
  int designedTop = fresh->Top();
  fresh.reset();
  Open();
  EXPECT_EQ(w->Left(), 120);
  EXPECT_EQ(w->Top(), designedTop);
  EXPECT_EQ(w->Width(), 714);
  EXPECT_EQ(w->Height(), 500);
  EXPECT_TRUE(w->ToolbarVisible());
}

TEST_F(MainWindowTest, APreferencesFileThatIsNoPropertyListIsIgnored) {
  orvtest::WriteFile(PrefsFile(), "this is not a property list");
  Open();
  EXPECT_EQ(w->Width(), 714);
  EXPECT_TRUE(w->ToolbarVisible());
}

// The user hides and shows the toolbar the desktop's way, a right click on the toolbar or the
// menu bar; what ToolbarVisible says, and so what closing stores, is the user's choice.
TEST_F(MainWindowTest, TheToolbarIsHiddenAndShownFromARightClickAndRemembered) {
  Open();
  const int height = w->Height();
  auto items = fw::testing::RightClickFrame(*w, false);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "Toolbar");
  EXPECT_TRUE(items[0].checkable);
  EXPECT_TRUE(items[0].checked);
  EXPECT_TRUE(items[0].enabled);

  fw::testing::RightClickFrame(*w, false, "Toolbar");
  EXPECT_FALSE(w->ToolbarVisible());
  EXPECT_EQ(w->Height(), height) << "the content keeps its size";
  // Hidden, the toolbar can no longer be clicked; the menu bar offers it, unticked.
  EXPECT_TRUE(fw::testing::RightClickFrame(*w, false).empty());
  items = fw::testing::RightClickFrame(*w, true);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "Toolbar");
  EXPECT_FALSE(items[0].checked);
  CloseWindow();
  EXPECT_EQ(ReadPrefs(PrefsFile())->root->GetString("ShowToolBar", "?"), "N");

  Open();
  EXPECT_FALSE(w->ToolbarVisible());
  fw::testing::RightClickFrame(*w, true, "Toolbar");
  EXPECT_TRUE(w->ToolbarVisible());
  EXPECT_TRUE(fw::testing::RightClickFrame(*w, false).at(0).checked);
  CloseWindow();
  EXPECT_EQ(ReadPrefs(PrefsFile())->root->GetString("ShowToolBar", "?"), "Y");
  Open();
  EXPECT_TRUE(w->ToolbarVisible());
}

// Closing the window saves the preferences; when the kernel refuses the bytes (a full disk) the
// file written before stays whole instead of being replaced by an empty one.
TEST_F(MainWindowTest, APreferencesSaveTheDiskRefusesKeepsTheFileWritten) {
  Open();
  w->SetBounds(150, 160, 900, 600);
  // The new size is saved once the resize has settled (bounded: a busy machine is slower).
  std::string before;
  ASSERT_TRUE(orvtest::ProcessEventsUntil([&] {
    before = orvtest::ReadFile(PrefsFile());
    return before.find("<integer>900</integer>") != std::string::npos;
  }));
  w->ToolbarVisible(false);
  {
    orvtest::FileSizeLimit full(40);
    CloseWindow();
  }
  EXPECT_EQ(orvtest::ReadFile(PrefsFile()), before);
  EXPECT_EQ(fw::FolderItem::FromPath(dir.File("Preferences"))->Count(), 1);
}

// A binary preferences file stays binary; the readable copy the window saves through lives only
// while the window is open, so closing it leaves nothing but the file itself in the folder.
TEST_F(MainWindowTest, ABinaryPreferencesFileStaysBinaryAndClosingLeavesNoCopy) {
  const std::string xml = dir.File("seed.xml");
  orvtest::WriteFile(xml,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<dict>\n\t<key>Left</key>\n\t<integer>120</integer>\n"
                     "</dict>\n</plist>\n");
  orvtest::WriteFile(PrefsFile(), "");  // makes the folder
  ASSERT_EQ(std::system(("plistutil -i " + fw::ShellEscape(xml) + " -o " + fw::ShellEscape(PrefsFile()) +
                         " -f bin >/dev/null 2>&1")
                            .c_str()),
            0);
  auto isBinary = [&] { return orvtest::ReadFile(PrefsFile()).compare(0, 6, "bplist") == 0; };
  ASSERT_TRUE(isBinary());
  const std::string copy = PrefsFile() + " temp";

  Open();
  EXPECT_EQ(w->Left(), 120);
  w->SetBounds(150, 160, 714, 480);
  ASSERT_TRUE(orvtest::ProcessEventsUntil([&] { return fw::FolderItem(copy).Exists(); }));
  // A move still settling when the window closes writes nothing after the close's last save.
  w->SetBounds(170, 160, 714, 480);
  fw::testing::ProcessEvents(0);
  fw::testing::CloseBox(*w);
  EXPECT_FALSE(orvtest::ProcessEventsUntil([&] { return fw::FolderItem(copy).Exists(); }, 500));
  CloseWindow();
  EXPECT_FALSE(fw::FolderItem(copy).Exists());
  EXPECT_EQ(fw::FolderItem::FromPath(dir.File("Preferences"))->Count(), 1);
  ASSERT_TRUE(isBinary());
  // The close keeps the second move, settled or not.
  EXPECT_EQ(ReadPrefs(PrefsFile())->root->GetInteger("Left", 0), 170);
  EXPECT_EQ(ReadPrefs(PrefsFile())->root->GetString("ShowToolBar", "?"), "Y");
}
