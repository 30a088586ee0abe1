// The window's bounds and toolbar state are written to the preferences file and restored.
#include <filesystem>

#include "framework/App.h"
#include "mainwindow/MainWindowFixture.h"
#include "plist/plist.h"

using mwtest::MainWindowTest;

namespace {
std::shared_ptr<plist> ReadPrefs(const std::string& path) {
  return std::make_shared<plist>(fw::FolderItem::FromPath(path));
}

// Lets the window settle after a move or resize until the file holds `left` and `width`, for five
// seconds at the most: on a busy machine the settling timer may fire well after its interval.
void WaitForBounds(const std::string& path, int left, int width) {
  for (int i = 0; i < 100; ++i) {
    fw::testing::ProcessEvents(50);
    if (!fw::FolderItem(path).Exists()) continue;
    auto p = ReadPrefs(path);
    if (p->root->GetInteger("Left", 0) == left && p->root->GetInteger("Width", 0) == width) return;
  }
}
}  // namespace

TEST_F(MainWindowTest, FirstRunUsesTheDesignAndAMoveWritesEveryKey) {
  Open();
  EXPECT_EQ(w->Width(), 714);
  EXPECT_EQ(w->Height(), 480);
  EXPECT_TRUE(w->ToolbarVisible());
  EXPECT_FALSE(fw::FolderItem(PrefsFile()).Exists());

  w->SetBounds(130, 140, 714, 480);
  WaitForBounds(PrefsFile(), 130, 714);
  ASSERT_TRUE(fw::FolderItem(PrefsFile()).Exists());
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
  WaitForBounds(PrefsFile(), 150, 900);
  w->ToolbarVisible(false);
  CloseWindow();
  auto p = ReadPrefs(PrefsFile());
  EXPECT_EQ(p->root->GetString("ShowToolBar", "?"), "N");
  EXPECT_EQ(p->root->GetInteger("Width", 0), 900);

  Open();
  EXPECT_EQ(w->Left(), 150);
  EXPECT_EQ(w->Top(), 160);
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

// A named pipe at the preferences file's path: the window opens with its design at once (the pipe's
// watchdog wakes anything blocked on it after a few seconds, and the test then fails), and neither
// a move nor closing the window blocks on the pipe or replaces it.
TEST_F(MainWindowTest, APreferencesPathThatIsANamedPipeIsLeftAlone) {
  std::filesystem::create_directories(std::filesystem::path(PrefsFile()).parent_path());
  orvtest::NamedPipe pipe(PrefsFile());
  ASSERT_TRUE(pipe.Made());
  Open();
  EXPECT_EQ(w->Width(), 714);
  EXPECT_EQ(w->Height(), 480);
  EXPECT_TRUE(w->ToolbarVisible());
  w->SetBounds(130, 140, 714, 480);
  fw::testing::ProcessEvents(150);
  CloseWindow();
  EXPECT_FALSE(pipe.TimedOut()) << "the window blocked on the pipe";
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(PrefsFile())));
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
