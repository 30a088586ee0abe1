// The window's bounds and toolbar state are written to the preferences file and restored.
#include <QMainWindow>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "framework/App.h"
#include "mainwindow/MainWindowFixture.h"
#include "plist/plist.h"

using mwtest::MainWindowTest;

namespace {
std::shared_ptr<plist> ReadPrefs(const std::string& path) {
  return std::make_shared<plist>(fw::FolderItem::FromPath(path));
}

// The preferences file in the binary form, made by libplist's own tool from these XML entries.
// Its bytes.
std::string WriteBinaryPrefs(const std::string& path, const std::string& entries) {
  const std::string xml = path + ".xml";
  orvtest::WriteFile(xml,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<dict>\n" +
                         entries + "</dict>\n</plist>\n");
  const int code =
      std::system(("plistutil -i " + fw::ShellEscape(xml) + " -o " + fw::ShellEscape(path) + " -f bin >/dev/null 2>&1").c_str());
  std::remove(xml.c_str());
  EXPECT_EQ(code, 0) << "libplist's plistutil made no binary file";
  return orvtest::ReadFile(path);
}

// The desktop moves the window (a real move of its native window); true once the window's Moved
// event, which saves the preferences, has run (bounded: a busy machine is slower).
bool MovedBy(Window1& w, int dx, int dy) {
  bool moved = false;
  w.Moved = [&moved] { moved = true; };
  QMainWindow* native = w.NativeWindow();
  native->move(native->pos() + QPoint(dx, dy));
  const bool ran = orvtest::ProcessEventsUntil([&moved] { return moved; });
  w.Moved = nullptr;
  return ran;
}

// Everything in the folder, named pipes included.
int FilesIn(const std::string& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// Lets the window settle (its Resized and Moved events write the bounds) until the key holds the
// value (bounded only against a hang: a busy machine is slower). True when it does.
bool StoredOnceSettled(const std::string& path, const std::string& key, int value) {
  return orvtest::ProcessEventsUntil(
      [&] { return fw::FolderItem(path).Exists() && ReadPrefs(path)->root->GetInteger(key, -2) == value; });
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

TEST_F(MainWindowTest, APreferencesFileThatIsNoPropertyListIsNamedAndKeptAside) {
  orvtest::WriteFile(PrefsFile(), "this is not a property list");
  std::string seen;
  AnswerMessage("OK", &seen);
  Open();
  EXPECT_EQ(seen, "The settings file " + PrefsFile() + " could not be read.|It is kept as com.hollenby.orvanta.plist"
                  ".unreadable in the same folder. Orvanta starts with its standard window and from now on keeps "
                  "the window's position and size and the toolbar setting in a new settings file.");
  EXPECT_EQ(w->Width(), 714);
  EXPECT_TRUE(w->ToolbarVisible());
  EXPECT_EQ(orvtest::ReadFile(PrefsFile() + ".unreadable"), "this is not a property list");
}

// Preferences in valid XML that the store's line reader cannot take whole (all on one line, with
// containers nested on the line of their key, or nested deeper than the store goes) may hold keys
// the user keeps for other reasons: the window starts with its design, the file is kept whole
// under another name the start gives, and a move and closing the window go to a new file.
TEST_F(MainWindowTest, PreferencesTheStoreCannotReadAreNeverSavedOver) {
  const std::string entries = "<key>Left</key><integer>120</integer><key>Kept</key><string>yes</string>";
  const std::string header =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
  const std::string kept =
      "\t<key>Width</key>\n\t<integer>700</integer>\n\t<key>Recent</key>\n\t<string>keep me</string>\n";
  std::string deep = "\t<key>deep</key>\n";
  for (int i = 0; i < 600; ++i) deep += "<dict>\n<key>d</key>\n";
  deep += "<string>bottom</string>\n";
  for (int i = 0; i < 600; ++i) deep += "</dict>\n";
  for (const std::string& content :
       {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n",
        header + "\t<key>a</key><array><array><integer>1</integer></array></array>\n" + kept + "</dict>\n</plist>\n",
        header + deep + kept + "</dict>\n</plist>\n"}) {
    SCOPED_TRACE(content.substr(0, 400));
    orvtest::WriteFile(PrefsFile(), content);
    std::string seen;
    AnswerMessage("OK", &seen);
    Open();
    EXPECT_NE(seen.find("kept as com.hollenby.orvanta.plist.unreadable "), std::string::npos) << seen;
    EXPECT_EQ(w->Width(), 714);
    EXPECT_TRUE(w->ToolbarVisible());
    EXPECT_TRUE(MovedBy(*w, 20, 10));
    w->ToolbarVisible(false);
    CloseWindow();
    const std::string kept = PrefsFile() + ".unreadable";
    EXPECT_TRUE(orvtest::ReadFile(kept) == content) << orvtest::ReadFile(kept).substr(0, 400);
    EXPECT_EQ(ReadPrefs(PrefsFile())->root->GetString("ShowToolBar", "?"), "N");
    EXPECT_EQ(FilesIn(dir.File("Preferences")), 2);
    std::filesystem::remove(kept);
  }
}

// Preferences the store reads whole (here with containers nested on lines of their own) keep every
// key the window does not use through a move and the close.
TEST_F(MainWindowTest, PreferencesTheStoreReadsWholeKeepTheirOtherKeys) {
  orvtest::WriteFile(PrefsFile(),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
                     "\t<key>a</key>\n\t<array>\n\t\t<array>\n\t\t\t<integer>1</integer>\n\t\t</array>\n\t</array>\n"
                     "\t<key>Width</key>\n\t<integer>700</integer>\n\t<key>Recent</key>\n\t<string>keep me</string>\n"
                     "</dict>\n</plist>\n");
  Open();
  EXPECT_EQ(w->Width(), 700);
  ASSERT_TRUE(MovedBy(*w, 20, 10));
  const int left = w->Left();
  CloseWindow();
  auto p = ReadPrefs(PrefsFile());
  EXPECT_EQ(p->root->GetInteger("Left", 0), left);
  EXPECT_FALSE(p->error) << p->errorMessage;
  EXPECT_EQ(p->root->GetString("Recent", "?"), "keep me");
  EXPECT_EQ(p->root->GetInteger("Width", 0), 700);
  ASSERT_TRUE(p->root->child("a") && p->root->child("a")->index(0));
  EXPECT_EQ(p->root->child("a")->index(0)->GetInteger("0", -1), 1);
}

// Preferences as other tools write them (the root indented by a formatter, an empty root in one
// tag, Windows line ends, a text of several lines): the window starts with what they hold, and a
// move stores its bounds there, with every other value as it was.
TEST_F(MainWindowTest, PreferencesAsOtherToolsWriteThemTakeTheWindowsBounds) {
  const std::string header =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";
  const struct {
    const char* what;
    std::string content;
    int width;  // the stored width the window starts with (-1: its design)
    const char* kept;  // a text the file holds besides the bounds, "" for none
  } cases[] = {
      {"the root indented", header + "  <dict>\n    <key>Width</key><integer>700</integer><key>Kept</key>"
                                     "<string>yes</string>\n  </dict>\n</plist>\n", 700, "yes"},
      {"an empty root in one tag", header + "<dict/>\n</plist>\n", -1, ""},
      {"Windows line ends", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plist version=\"1.0\">\r\n<dict>\r\n"
                            "\t<key>Width</key>\r\n\t<integer>700</integer>\r\n\t<key>Kept</key>\r\n"
                            "\t<string>yes</string>\r\n</dict>\r\n</plist>\r\n", 700, "yes"},
      {"a text of several lines", header + "<dict>\n\t<key>Kept</key>\n\t<string>first line\n\tsecond line</string>\n"
                                           "\t<key>Width</key>\n\t<integer>700</integer>\n</dict>\n</plist>\n",
       700, "first line\n\tsecond line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orvtest::WriteFile(PrefsFile(), c.content);
    Open();
    if (c.width != -1) EXPECT_EQ(w->Width(), c.width);
    ASSERT_TRUE(MovedBy(*w, 20, 10));
    const int left = w->Left();
    CloseWindow();
    auto p = ReadPrefs(PrefsFile());
    EXPECT_FALSE(p->error) << p->errorMessage;
    EXPECT_EQ(p->root->GetInteger("Left", 0), left);
    EXPECT_EQ(p->root->GetString("ShowToolBar", "?"), "Y");
    if (c.width != -1) EXPECT_EQ(p->root->GetInteger("Width", 0), c.width);
    if (*c.kept) EXPECT_EQ(p->root->GetString("Kept", "?"), c.kept);
    EXPECT_EQ(FilesIn(dir.File("Preferences")), 1);
  }
}

// A named pipe at the preferences file's path: the start names it, the window opens with its design
// at once (the pipe's watchdog wakes anything blocked on it after a few seconds, and the test then
// fails), and neither a move nor closing the window blocks on the pipe or replaces it.
TEST_F(MainWindowTest, APreferencesPathThatIsANamedPipeIsLeftAlone) {
  std::filesystem::create_directories(std::filesystem::path(PrefsFile()).parent_path());
  orvtest::NamedPipe pipe(PrefsFile());
  ASSERT_TRUE(pipe.Made());
  std::string seen;
  AnswerMessage("OK", &seen);
  Open();
  EXPECT_EQ(seen, "The settings file " + PrefsFile() + " could not be read.|It is left as it is. Orvanta starts "
                  "with its standard window and keeps the window's position and size and the toolbar setting only "
                  "once the file can be read or has been moved away.");
  EXPECT_EQ(w->Width(), 714);
  EXPECT_EQ(w->Height(), 480);
  EXPECT_TRUE(w->ToolbarVisible());
  EXPECT_TRUE(MovedBy(*w, 20, 10));
  CloseWindow();
  EXPECT_FALSE(pipe.TimedOut()) << "the window blocked on the pipe";
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(PrefsFile())));
  EXPECT_EQ(FilesIn(dir.File("Preferences")), 1);
}

// A binary preferences file is read through a copy; when the kernel refuses that copy (a per-file
// size limit, as a nearly full disk refuses it), the start says the file could not be read and
// why, it stays where it is, the window starts with its design and works, and neither a move nor
// closing the window puts the defaults in place of what the user had.
TEST_F(MainWindowTest, ABinaryPreferencesFileThatCouldNotBeReadIsNeverSavedOver) {
  std::string entries = "\t<key>Left</key>\n\t<integer>120</integer>\n";
  for (int i = 0; i < 6000; ++i)
    entries += "\t<key>Entry" + std::to_string(i) + "</key>\n\t<string>" + std::to_string(i) + std::string(40, '.') +
               "</string>\n";
  const std::string before = WriteBinaryPrefs(PrefsFile(), entries);
  ASSERT_GT(before.size(), 250000u);
  ASSERT_EQ(before.compare(0, 6, "bplist"), 0);
  {
    // Only the start meets the limit: what the window saves later could be written whole.
    orvtest::FileSizeLimit limit(200000);
    std::string seen;
    AnswerMessage("OK", &seen);
    Open();
    EXPECT_NE(seen.find("|It is left as it is: the copy it is read through could not be made in the same folder "
                        "(File too large)."),
              std::string::npos)
        << seen;
  }
  EXPECT_EQ(w->Width(), 714);
  EXPECT_EQ(w->Height(), 480);
  EXPECT_NE(w->Left(), 120);
  EXPECT_TRUE(w->ToolbarVisible());
  EXPECT_TRUE(MovedBy(*w, 30, 20));
  EXPECT_EQ(orvtest::ReadFile(PrefsFile()), before);
  w->ToolbarVisible(false);
  CloseWindow();
  EXPECT_EQ(orvtest::ReadFile(PrefsFile()), before);
  EXPECT_EQ(FilesIn(dir.File("Preferences")), 1) << "no copy is left behind";
}

// A kill in the middle of a preferences save leaves "<file>.saving-<pid>-<n>" beside the file (or
// beside its readable copy). The next start removes those whose process has ended, and nothing
// else: not the file of a save still running, not another file's, not a name of another form.
TEST_F(MainWindowTest, TheStartRemovesWhatKilledPreferencesSavesLeft) {
  const pid_t ended = orvtest::EndedProcess();
  ASSERT_GT(ended, 0);
  ASSERT_NE(kill(ended, 0), 0) << "the child's number is in use again";
  const std::string gone = std::to_string(ended), running = std::to_string(getpid());
  const std::string prefs = PrefsFile(), folder = dir.File("Preferences");
  orvtest::WriteFile(prefs, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                            "\t<key>Left</key>\n\t<integer>120</integer>\n</dict>\n</plist>\n");
  const std::vector<std::string> removed = {prefs + ".saving-" + gone + "-0", prefs + ".saving-" + gone + "-17",
                                            prefs + " temp.saving-" + gone + "-3"};
  const std::vector<std::string> kept = {
      prefs + ".saving-" + running + "-0",           // a save of a process that runs
      folder + "/other.plist.saving-" + gone + "-0",  // another file's
      prefs + "x.saving-" + gone + "-0",
      prefs + ".saving-" + gone,  // names of other forms
      prefs + ".saving-" + gone + "-0.bak",
      prefs + ".saving-0" + gone + "-0",
      prefs + ".saving-" + gone + "-x",
      prefs + ".saving--" + gone + "-0",
      prefs + ".saving-" + gone + "-1-2",
  };
  for (const auto& path : removed) orvtest::WriteFile(path, "part of a save");
  for (const auto& path : kept) orvtest::WriteFile(path, "kept");
  // A link of that name is no file a save made.
  const std::string link = prefs + ".saving-" + gone + "-5";
  std::filesystem::create_symlink(folder + "/other.plist.saving-" + gone + "-0", link);

  Open();
  EXPECT_EQ(w->Left(), 120) << "the file itself is read";
  for (const auto& path : removed) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  for (const auto& path : kept) EXPECT_EQ(orvtest::ReadFile(path), "kept") << path;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// The start removes only what an ended save of this user's program left, where saves write: beside
// the file a link points to (a binary file's readable copy is made beside the link itself). A
// leftover another user owns stays.
TEST_F(MainWindowTest, TheStartRemovesOnlyThisUsersEndedSavesWhereSavesWrite) {
  const pid_t ended = orvtest::EndedProcess();
  ASSERT_GT(ended, 0);
  ASSERT_NE(kill(ended, 0), 0) << "the child's number is in use again";
  const std::string gone = std::to_string(ended);
  const std::string real = dir.File("Elsewhere/prefs.plist");
  orvtest::WriteFile(real, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>Left</key>\n\t<integer>120</integer>\n</dict>\n</plist>\n");
  std::filesystem::create_directories(dir.File("Preferences"));
  std::filesystem::create_symlink("../Elsewhere/prefs.plist", PrefsFile());
  const std::vector<std::string> removed = {real + ".saving-" + gone + "-0", PrefsFile() + " temp.saving-" + gone + "-2"};
  for (const auto& path : removed) orvtest::WriteFile(path, "part of a save");
  // Only a user with privileges can give a file to another user.
  const std::string othersUser = geteuid() == 0 ? real + ".saving-" + gone + "-1" : "";
  if (!othersUser.empty()) {
    orvtest::WriteFile(othersUser, "kept");
    ASSERT_EQ(lchown(othersUser.c_str(), 65534, 65534), 0);
  }

  Open();
  EXPECT_EQ(w->Left(), 120) << "the file is read through the link";
  for (const auto& path : removed) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  if (!othersUser.empty()) {
    EXPECT_EQ(orvtest::ReadFile(othersUser), "kept");
  }
  CloseWindow();
  EXPECT_TRUE(std::filesystem::is_symlink(PrefsFile()));
  if (othersUser.empty()) GTEST_SKIP() << "the part with a file of another user needs root, and runs when the tests run as root";
}

// A leftover whose process runs as another user stays: the kernel refuses to signal that process,
// which says it runs. To a user without privileges pid 1 is such a process, so the window opens
// here in a process of its own (run from the start of this test) that has given up its privileges;
// its exit status says what it found.
TEST_F(MainWindowTest, TheStartKeepsASaveWhoseProcessRunsAsAnotherUser) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  orvtest::WriteFile(PrefsFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                  "\t<key>Left</key>\n\t<integer>120</integer>\n</dict>\n</plist>\n");
  const std::string leftover = PrefsFile() + ".saving-1-0";
  orvtest::WriteFile(leftover, "kept");
  auto start = [&] {
    if (!orvtest::GiveUpPrivileges(dir.Path()) || kill(1, 0) == 0 || errno != EPERM) return 3;
    Open();
    const bool opened = w && w->Left() == 120;
    CloseWindow();
    if (!opened) return 4;
    return orvtest::ReadFile(leftover) == "kept" ? 0 : 5;  // 5: removed
  };
  EXPECT_EXIT(orvtest::EndProcess(start()), ::testing::ExitedWithCode(0), "");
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
  WriteBinaryPrefs(PrefsFile(), "\t<key>Left</key>\n\t<integer>120</integer>\n");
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

// Root with a user's home (sudo keeping HOME, an administrator helping) hides the toolbar and closes
// the window, which saves the settings: the settings file, XML or binary, stays the user's, with its
// group and mode, so the user's own later saves still take.
TEST_F(MainWindowTest, RootSavingAUsersSettingsLeavesThemTheUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to save the settings of another user";
  const uid_t nobody = 65534;
  const std::string entries = "\t<key>Left</key>\n\t<integer>120</integer>\n";
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "XML");
    if (binary) {
      WriteBinaryPrefs(PrefsFile(), entries);
    } else {
      orvtest::WriteFile(PrefsFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
                                          entries + "</dict>\n</plist>\n");
    }
    ASSERT_EQ(lchown(dir.File("Preferences").c_str(), nobody, nobody), 0);
    ASSERT_EQ(lchown(PrefsFile().c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(PrefsFile().c_str(), 0600), 0);
    Open();
    EXPECT_EQ(w->Left(), 120);
    w->ToolbarVisible(false);
    CloseWindow();
    struct stat st {};
    ASSERT_EQ(stat(PrefsFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody) << "the settings file became root's";
    EXPECT_EQ(st.st_gid, nobody);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    auto p = ReadPrefs(PrefsFile());
    EXPECT_EQ(p->root->GetString("ShowToolBar", "?"), "N") << "the settings were not saved";
    EXPECT_EQ(p->root->GetInteger("Left", 0), 120);
    EXPECT_EQ(orvtest::ReadFile(PrefsFile()).compare(0, 6, "bplist") == 0, binary);
    EXPECT_EQ(FilesIn(dir.File("Preferences")), 1);
  }
}
