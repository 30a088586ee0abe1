// File types, the menu bar, the toolbar and the start-up sequence.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "app/App.h"
#include "app/FileTypes1.h"
#include "app/Startup.h"
#include "framework/AppleMenuItem.h"
#include "framework/AtomicFile.h"
#include "framework/PushButton.h"
#include "framework/FolderItem.h"
#include "framework/MessageDialog.h"
#include "framework/QuitMenuItem.h"
#include "framework/Shell.h"
#include "framework/Testing.h"
#include "framework/Text.h"
#include "framework/db/Database.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/Window1.h"
#include "mainwindow/wAbout.h"
#include "store/DBModule.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

TEST(FileTypes, TheThreeTypesAreMadeOnceWithTheirFields) {
  FileTypes1::_Initialize();
  auto html = FileTypes1::HTML();
  ASSERT_TRUE(html);
  EXPECT_EQ(FileTypes1::HTML(), html);
  EXPECT_EQ(html->Name(), "HTML");
  EXPECT_EQ(html->Extensions(), "htm");
  EXPECT_EQ(html->MacType(), "????");
  EXPECT_EQ(FileTypes1::Csv()->Name(), "csv");
  EXPECT_EQ(FileTypes1::Text()->Name(), "text/plain");
  EXPECT_EQ(FileTypes1::Text()->MacType(), "TEXT");
  // A .csv file matches both the csv and the plain-text types.
  EXPECT_TRUE(FileTypes1::Csv()->Matches("data.csv"));
  EXPECT_TRUE(FileTypes1::Text()->Matches("data.csv"));
  EXPECT_TRUE(FileTypes1::Text()->Matches("notes.txt"));
  EXPECT_FALSE(FileTypes1::HTML()->Matches("notes.txt"));
  FileTypes1::_Finalize();
  EXPECT_EQ(FileTypes1::HTML(), nullptr);
}

TEST(MenuBar1, BuiltOnceWithItsMenusAndShortcuts) {
  auto bar = MenuBar1::Shared();
  EXPECT_EQ(MenuBar1::Shared(), bar);
  ASSERT_EQ(bar->Count(), 4);
  std::vector<std::string> menus;
  for (int i = 0; i < bar->Count(); ++i) menus.push_back(bar->Item(i)->Name());
  EXPECT_EQ(menus, (std::vector<std::string>{"FileMenu", "EditMenu", "DataBaseMenu", "HelpMenu"}));

  auto file = bar->Child("FileMenu");
  ASSERT_EQ(file->Count(), 12);
  int separators = 0;
  for (int i = 0; i < file->Count(); ++i) separators += file->Item(i)->IsSeparator();
  EXPECT_EQ(separators, 3);
  EXPECT_EQ(file->Child("FilePrint")->Text(), "Print...");

  struct Item {
    const char* name;
    const char* text;
    const char* shortcut;
  };
  const Item items[] = {{"FileQuit", "&Quit", "Cmd+Q"},          {"FIleNew", "New Table...", "Cmd+Shift+N"},
                        {"FileDelete", "Delete Table", "Cmd+Shift+d"}, {"DatabaseNewRow", "New Row...", "Cmd+n"},
                        {"DatabaseDeleteRow", "Delete Row...", "Cmd+d"}, {"DatabaseEditRow", "Edit Row...", "Cmd+E"},
                        {"EditCut", "Cu&t", "Cmd+X"},                 {"MenuAbout", "About Orvanta", ""},
                        {"HelpHomePage", "Hollenby Home Page", ""},   {"FileImport", "Import CSV...", ""}};
  for (const auto& it : items) {
    SCOPED_TRACE(it.name);
    auto item = bar->Child(it.name);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Text(), it.text);
    EXPECT_EQ(item->KeyboardShortcut(), it.shortcut);
    EXPECT_TRUE(item->AutoEnable());
  }
  EXPECT_TRUE(std::dynamic_pointer_cast<fw::QuitMenuItem>(bar->Child("FileQuit")));
  EXPECT_TRUE(std::dynamic_pointer_cast<fw::AppleMenuItem>(bar->Child("MenuAbout")));
  // Row and table commands stay apart by the Shift key.
  EXPECT_NE(bar->Child("DatabaseDeleteRow")->ShortcutKeys(), bar->Child("FileDelete")->ShortcutKeys());
  EXPECT_NE(bar->Child("DatabaseNewRow")->ShortcutKeys(), bar->Child("FIleNew")->ShortcutKeys());
}

TEST(Toolbar1, TenItemsInOrderAllEnabledWithoutHelpTags) {
  Toolbar1 bar;
  ASSERT_EQ(bar.Count(), 10);
  std::vector<std::string> captions;
  for (int i = 0; i < bar.Count(); ++i) {
    auto item = bar.Item(i);
    captions.push_back(item->IsSpace() ? "|" : item->Caption());
    EXPECT_TRUE(item->Enabled());
    EXPECT_EQ(item->HelpTag(), "");
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Add Table", "Delete Table", "|", "Add Row", "Delete Row", "Edit Row",
                                                "|", "Add Column", "Delete Column", "Print"}));
  EXPECT_EQ(bar.Item("tiPrint"), bar.tiPrint);
  EXPECT_EQ(bar.ToolItem1->Style(), 6);
  EXPECT_EQ(bar.ToolItem1->Icon(), nullptr);
  // The artwork is in the resources folder, so every button has its icon.
  EXPECT_NE(bar.tiNewList->Icon(), nullptr);
  EXPECT_NE(bar.tiEditRow->Icon(), nullptr);
}

namespace {
// Runs the whole program in a child process with its home in dir; `answer` answers the first
// modal window. Returns the child's exit status.
int RunProgram(const std::string& home, std::function<void(fw::Window&)> answer) {
  fw::testing::SetHomeForSpecialFolders(home);
  if (answer) fw::testing::OnNextModal(answer);
  char arg0[] = "orvanta";
  char* argv[] = {arg0, nullptr};
  int argc = 1;
  return orvanta::Main(argc, argv);
}
// Child-process bodies of the start-up tests (each ends the process with its verdict).
void StartWithCancelledPassword(const std::string& home) {
  int code = RunProgram(home, [](fw::Window& login) {
    auto* cancel = dynamic_cast<fw::PushButton*>(login.Control("btnCancel"));
    if (cancel) cancel->Push();
  });
  orvtest::EndProcess(code);
}

void StartWithNoData(const std::string& home) {
  fw::testing::SetHomeForSpecialFolders(home);
  static int argc = 1;
  static char arg0[] = "orvanta";
  static char* argv[] = {arg0, nullptr};
  App app(argc, argv);
  // The application does not quit with its last window until the main window has opened.
  if (app.AutoQuit()) orvtest::EndProcess(6);
  app.Run([&] {
    orvanta::_Startup();
    auto w = Window1::SharedInstance();
    bool ok = w->Visible() && app.MenuBar() == w->MenuBar() && app.MenuBar() == MenuBar1::Shared() &&
              FileTypes1::HTML() != nullptr && DBModule::db != nullptr &&
              fw::FolderItem(home + "/Documents/OvData.db").Exists() && app.AutoQuit() && App::Current() == &app;
    orvtest::EndProcess(ok ? 0 : 4);
  });
  orvtest::EndProcess(5);
}

}  // namespace

TEST(Startup, QuitsWithExitCodeZeroWhenTheDatabaseCannotBeOpened) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  orvtest::TempDir dir;
  {
    fw::FolderItem(dir.Path() + "/Documents").CreateAsFolder();
    fw::SQLDatabase db;
    db.DatabaseFile(fw::FolderItem::FromPath(dir.Path() + "/Documents/OvData.db"));
    ASSERT_TRUE(db.CreateDatabaseFile());
    db.SQLExecute("create table t (a)");
    db.Commit();
    ASSERT_TRUE(db.Encrypt("pw"));
    db.Close();
  }
  // The password dialog is cancelled: the program ends at once, with status 0, before any loop.
  EXPECT_EXIT(StartWithCancelledPassword(dir.Path()), ::testing::ExitedWithCode(0), "");
}

TEST(Startup, AFirstStartOpensTheMainWindowWithTheSharedMenuBar) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  orvtest::TempDir dir;
  EXPECT_EXIT(StartWithNoData(dir.Path()), ::testing::ExitedWithCode(0), "");
}

namespace {
namespace fs = std::filesystem;

// Lays out links in a home folder whose Documents folder exists; paths are relative to the home.
struct LinkLayout {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // link -> what it holds, in order
  std::vector<std::string> folders;                        // made before the links
  const char* seededAt;  // where the data file is made; "" when the start must stop
  const char* message;   // the message the start shows, "{home}" the home folder; "" for none
  bool seed = true;      // the program has a seed file (else a new database is made)
  const char* pipe = "";  // a named pipe made there before the links; "" for none
  const char* device = "";  // a device node (the null device's numbers) made there; "" for none
  const char* socket = "";  // a local socket bound there; "" for none
};
void PrintTo(const LinkLayout& k, std::ostream* os) { *os << k.name; }

// `text` with "{home}" standing for the home folder.
std::string AtHome(std::string text, const std::string& home) {
  if (auto at = text.find("{home}"); at != std::string::npos) text.replace(at, 6, home);
  return text;
}

// Every entry under the home but the preferences: what it is, and for a link what it holds.
std::map<std::string, std::string> Tree(const std::string& home) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(home); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().string().substr(home.size() + 1);
    if (rel == "Preferences") {
      it.disable_recursion_pending();
      continue;
    }
    const fs::file_status st = it->symlink_status();
    out[rel] = fs::is_symlink(st) ? "-> " + fs::read_symlink(it->path()).string()
               : fs::is_directory(st) ? "folder"
                                      : "file";
  }
  return out;
}

// The tables of a database file, read directly.
std::vector<std::string> TablesOf(const std::string& path) {
  fw::SQLDatabase d;
  d.DatabaseFile(fw::FolderItem::FromPath(path));
  std::vector<std::string> out;
  if (!d.Connect()) return {"<" + d.ErrorMessage() + ">"};
  for (fw::RecordSetPtr rs = d.TableSchema(); rs && !rs->Eof(); rs->MoveNext())
    out.push_back(rs->Field("TableName")->StringValue());
  return out;
}

// Leaves a local socket's node at `path`, as a program that serves on it makes one.
bool BindSocket(const std::string& path) {
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::copy(path.begin(), path.end(), address.sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return bound;
}

// Child-process body: the program starts over the layout, with a seed that holds one table; the
// start either seeds the file the links end at and works through them, or says what is wrong
// and leaves every file as it was. Ends the process: 0 when all held, else 1 with what failed on
// the error output (where the death test shows it).
void StartOverLinks(const LinkLayout& k) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter record(&failures);
    orvtest::TempDir dir, seeds;
    const std::string home = fs::canonical(dir.Path()).string();
    if (k.seed) {
      fw::SQLDatabase seed;
      seed.DatabaseFile(fw::FolderItem::FromPath(seeds.File("OvData.db")));
      seed.CreateDatabaseFile();
      seed.SQLExecute("create table SeedMark (a)");
      seed.Commit();
    }
    fs::create_directory(home + "/Documents");
    for (const auto& f : k.folders) fs::create_directories(home + "/" + f);
    std::optional<orvtest::NamedPipe> pipe;
    if (*k.pipe) pipe.emplace(home + "/" + k.pipe);
    if (*k.device) {
      EXPECT_EQ(mknod((home + "/" + k.device).c_str(), S_IFCHR | 0600, makedev(1, 3)), 0)
          << "making a device node needs the privileges the tests run with";
    }
    if (*k.socket) EXPECT_TRUE(BindSocket(home + "/" + k.socket)) << k.socket;
    for (const auto& [link, to] : k.links) fs::create_symlink(AtHome(to, home), home + "/" + link);
    const auto before = Tree(home);

    DBModule::SeedFolder(fw::FolderItem::FromPath(seeds.Path()));
    fw::testing::SetHomeForSpecialFolders(home);
    std::vector<std::string> shown, explained;
    for (int i = 0; i < 2; ++i)
      fw::testing::OnNextModal([&](fw::Window& w) {
        fw::MessageDialog* d = fw::MessageDialog::FromWindow(w);
        shown.push_back(d ? d->Message() : "<unexpected window>");
        explained.push_back(d ? d->Explanation() : "");
        if (d)
          d->Push(d->ActionButton());
        else
          w.Hide();
      });
    static int argc = 1;
    static char arg0[] = "orvanta";
    static char* argv[] = {arg0, nullptr};
    bool opened = false;
    {
      App app(argc, argv);
      app.Run([&] {
        orvanta::_Startup();
        opened = !app.QuitRequested();
        // What the user changes goes where the links lead.
        if (opened) DBModule::db->SQLExecute("create table Edited (a)");
        if (opened) DBModule::db->Commit();
        app.Quit(0);
      });
      orvanta::_Finalize();
    }
    fw::testing::ClearModalHooks();

    const std::string message = AtHome(k.message, home);
    EXPECT_EQ(shown, message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});
    for (const std::string& e : explained) EXPECT_NE(e, "") << "the message says what to do";
    const bool seeding = *k.seededAt != 0;
    EXPECT_EQ(opened, seeding);
    auto expected = before;
    if (seeding) expected[k.seededAt] = "file";
    EXPECT_EQ(Tree(home), expected) << "the links are kept and nothing else is made";
    EXPECT_FALSE(pipe && pipe->TimedOut()) << "the start waited on the pipe";
    if (seeding) {
      const auto tables = TablesOf(home + "/" + k.seededAt);
      EXPECT_THAT(tables, ::testing::Contains("Edited"));
      EXPECT_EQ(std::count(tables.begin(), tables.end(), "SeedMark"), k.seed ? 1 : 0);
    }
  }
  for (int i = 0; i < failures.size(); ++i) std::fprintf(stderr, "%s\n", failures.GetTestPartResult(i).message());
  orvtest::EndProcess(failures.size() == 0 ? 0 : 1);
}

const LinkLayout kLinkLayouts[] = {
    {"AbsoluteLinkToAMountedDrive", {{"Documents/OvData.db", "{home}/drive/OvData.db"}}, {"drive"},
     "drive/OvData.db", ""},
    {"RelativeLink", {{"Documents/OvData.db", "../drive/OvData.db"}}, {"drive"}, "drive/OvData.db", ""},
    {"RelativeLinkWithoutASeed", {{"Documents/OvData.db", "../drive/OvData.db"}}, {"drive"}, "drive/OvData.db", "",
     false},
    {"ChainOfLinks", {{"hop/next.db", "{home}/drive/data.db"}, {"Documents/OvData.db", "../hop/next.db"}},
     {"drive", "hop"}, "drive/data.db", ""},
    {"LinkIntoAnUnmountedDrive", {{"Documents/OvData.db", "{home}/unmounted/OvData.db"}}, {}, "",
     "Could not find the database file {home}/unmounted/OvData.db"},
    {"RelativeLinkIntoAMissingFolder", {{"Documents/OvData.db", "../unmounted/sub/OvData.db"}}, {}, "",
     "Could not find the database file {home}/unmounted/sub/OvData.db"},
    {"ChainEndingInAMissingFolder", {{"hop/next.db", "../gone/data.db"}, {"Documents/OvData.db", "../hop/next.db"}},
     {"hop"}, "", "Could not find the database file {home}/gone/data.db"},
    {"LinkLoop", {{"Documents/loop.db", "OvData.db"}, {"Documents/OvData.db", "loop.db"}}, {}, "",
     "Could not open the database file {home}/Documents/OvData.db"},
    {"LinkToAFolder", {{"Documents/OvData.db", "../drive/folder.db"}}, {"drive/folder.db"}, "",
     "Could not open the database file {home}/drive/folder.db"},
    {"LinkToANamedPipe", {{"Documents/OvData.db", "../drive/pipe.db"}}, {"drive"}, "",
     "Could not open the database file {home}/drive/pipe.db", true, "drive/pipe.db"},
    {"LinkToADevice", {{"Documents/OvData.db", "../drive/device.db"}}, {"drive"}, "",
     "Could not open the database file {home}/drive/device.db", true, "", "drive/device.db"},
    // Not a link: the data file itself is no file, and is named the same way.
    {"DataFileIsANamedPipe", {}, {}, "", "Could not open the database file {home}/Documents/OvData.db", true,
     "Documents/OvData.db"},
    {"DataFileIsADevice", {}, {}, "", "Could not open the database file {home}/Documents/OvData.db", true, "",
     "Documents/OvData.db"},
    // What any user can make that is no file, where making a device node needs root.
    {"LinkToASocket", {{"Documents/OvData.db", "../drive/socket.db"}}, {"drive"}, "",
     "Could not open the database file {home}/drive/socket.db", true, "", "", "drive/socket.db"},
    {"DataFileIsASocket", {}, {}, "", "Could not open the database file {home}/Documents/OvData.db", true, "", "",
     "Documents/OvData.db"},
    {"DataFileIsAFolder", {}, {"Documents/OvData.db"}, "", "Could not open the database file {home}/Documents/OvData.db"},
};

class DataFileLinkTest : public ::testing::TestWithParam<LinkLayout> {};

}  // namespace

// OvData.db in Documents as a symbolic link whose file is not there yet: the seed goes where the
// link points when that folder is there; otherwise the start says which file it cannot reach
// and quits, changing nothing.
TEST_P(DataFileLinkTest, TheStartWritesThroughTheLinkOrSaysWhatIsMissing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  LinkLayout k = GetParam();
  if (*k.device && geteuid() != 0)
    GTEST_SKIP() << "only root makes device nodes (the layouts with a socket show a data file that is no file)";
  EXPECT_EXIT(StartOverLinks(k), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, DataFileLinkTest, ::testing::ValuesIn(kLinkLayouts),
                         [](const ::testing::TestParamInfo<LinkLayout>& i) { return std::string(i.param.name); });

namespace {

// One run of the whole program from its entry (orvanta::Main), in this process, with its home in
// `home`: each message is recorded and answered with its default button; once the main window is
// up and no dialog is, the program is asked to quit.
struct ProgramRun {
  int code = -1;
  bool opened = false;
  std::vector<std::string> shown, explained;
};
// `onceOpen` is what the user does in the main window before the program is asked to quit.
ProgramRun RunWholeProgram(const std::string& home, const std::function<void(Window1&)>& onceOpen = nullptr) {
  ProgramRun run;
  fw::testing::SetHomeForSpecialFolders(home);
  for (int i = 0; i < 3; ++i)
    fw::testing::OnNextModal([&run](fw::Window& w) {
      fw::MessageDialog* d = fw::MessageDialog::FromWindow(w);
      run.shown.push_back(d ? d->Message() : "<unexpected window>");
      run.explained.push_back(d ? d->Explanation() : "");
      if (d)
        d->Push(d->ActionButton());
      else
        w.Hide();
    });
  std::function<void()> quitOnceOpen = [&] {
    // A message at the start runs its own loop before the program's has begun.
    if (QThread::currentThread()->loopLevel() > 1 || fw::Window::ModalLoopsRunning() > 0) {
      QTimer::singleShot(10, quitOnceOpen);
      return;
    }
    fw::App* app = fw::App::Current();
    Window1* main = nullptr;
    for (fw::Window* w : app->Windows())
      if (auto* mw = dynamic_cast<Window1*>(w); mw && mw->Visible()) main = mw;
    run.opened = main != nullptr;
    if (main && onceOpen) onceOpen(*main);
    app->Quit(0);
  };
  QTimer::singleShot(0, quitOnceOpen);
  static int argc = 1;
  static char arg0[] = "orvanta";
  static char* argv[] = {arg0, nullptr};
  run.code = orvanta::Main(argc, argv);
  fw::testing::ClearModalHooks();
  return run;
}

// Every entry under the folder: a file by its size and a hash of its bytes, anything else by kind.
std::map<std::string, std::string> Contents(const std::string& home) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(home); it != fs::recursive_directory_iterator(); ++it) {
    const fs::file_status st = it->symlink_status();
    const std::string bytes = fs::is_regular_file(st) ? orvtest::ReadFile(it->path().string()) : "";
    out[it->path().string().substr(home.size() + 1)] =
        fs::is_regular_file(st) ? std::to_string(bytes.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(bytes))
        : fs::is_directory(st) ? "folder"
                               : "other";
  }
  return out;
}

// A database at `path` holding one table of `rows` rows of `width` characters, and no table of the store's.
void MakeDatabaseAt(const std::string& path, const std::string& table, int rows, int width) {
  fw::SQLDatabase d;
  d.DatabaseFile(fw::FolderItem::FromPath(path));
  EXPECT_TRUE(d.CreateDatabaseFile()) << d.ErrorMessage();
  d.SQLExecute("create table " + table + " (a)");
  for (int i = 0; i < rows; ++i) {
    fw::DatabaseRecord rec;
    rec.Column("a", std::string(static_cast<size_t>(width), 'x'));
    d.InsertRecord(table, rec);
  }
  d.Commit();
  EXPECT_FALSE(d.Error()) << d.ErrorMessage();
  d.Close();
}

std::string PrefsIn(const std::string& home) { return home + "/Preferences/" + std::string(kAppIdentifier) + ".plist"; }

// A start under a per-file size limit (ulimit -f): what is there before, and what the start shows.
struct SizeLimitCase {
  const char* name;
  rlim_t limit;
  void (*make)(const std::string& home, const std::string& seeds);
  const char* message;  // the one message the start shows (its start); nullptr for none
  bool opens;           // the main window opens (a new data file is then made; nothing else changes)
};
void PrintTo(const SizeLimitCase& k, std::ostream* os) { *os << k.name; }

const SizeLimitCase kSizeLimits[] = {
    // Reading a binary preferences file copies it: the copy is refused, the start says the file could
    // not be read, and the window opens with its design, the file kept as it is.
    {"BinaryPreferencesPastTheLimit", 100000,
     [](const std::string& home, const std::string&) {
       std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
       for (int i = 0; i < 4000; ++i)
         xml += "\t<key>Entry" + std::to_string(i) + "</key>\n\t<string>" + std::to_string(i) + std::string(40, '.') +
                "</string>\n";
       orvtest::WriteFile(PrefsIn(home), xml + "</dict>\n</plist>\n");
       fw::Shell sh;
       sh.Execute("plutil -convert binary1 " + fw::ShellEscape(PrefsIn(home)));
       const std::string bytes = orvtest::ReadFile(PrefsIn(home));
       EXPECT_EQ(bytes.rfind("bplist", 0), 0u);
       EXPECT_GT(bytes.size(), 200000u);
     },
     "The settings file ", true},
    // The first start's copy of the seed is refused: the start says so and makes nothing.
    {"SeedPastTheLimit", 16384,
     [](const std::string&, const std::string& seeds) { MakeDatabaseAt(seeds + "/OvData.db", "Starter", 1, 60000); },
     "Error creating database: File too large", false},
    // No seed: the new data file takes its first page, but not the store's tables.
    {"NewDatabasePastTheLimit", 6000, [](const std::string&, const std::string&) {}, "disk I/O error", false},
    // A data file that may not grow: the store's tables cannot be added to it.
    {"DataFileAtTheLimit", 8192,
     [](const std::string& home, const std::string&) {
       MakeDatabaseAt(home + "/Documents/OvData.db", "People", 1, 10);
       EXPECT_EQ(fs::file_size(home + "/Documents/OvData.db"), 8192u);
     },
     "disk I/O error", false},
};

// Child-process body: the program starts under the limit with SIGXFSZ at its default, as a desktop
// starts it; a write past the limit must be refused like any other, not end the program. Ends the
// process: 0 when all held, else 1 with what failed on the error output.
void StartUnderASizeLimit(const SizeLimitCase& k) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter record(&failures);
    orvtest::TempDir dir, seeds;
    const std::string home = fs::canonical(dir.Path()).string();
    fs::create_directories(home + "/Documents");
    fs::create_directories(home + "/Preferences");
    k.make(home, seeds.Path());
    const auto before = Contents(home);
    DBModule::SeedFolder(fw::FolderItem::FromPath(seeds.Path()));

    signal(SIGXFSZ, SIG_DFL);
    struct rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    struct rlimit limited = previous;
    limited.rlim_cur = k.limit;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ProgramRun run = RunWholeProgram(home);
    setrlimit(RLIMIT_FSIZE, &previous);

    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.opened, k.opens);
    if (k.message) {
      EXPECT_EQ(run.shown.size(), 1u) << ::testing::PrintToString(run.shown);
      for (const std::string& m : run.shown) EXPECT_EQ(m.rfind(k.message, 0), 0u) << m;
      for (const std::string& m : run.shown) EXPECT_NE(m, "");
    } else {
      EXPECT_EQ(run.shown, std::vector<std::string>{});
    }
    auto after = Contents(home);
    if (k.opens && !before.count("Documents/OvData.db")) after.erase("Documents/OvData.db");
    EXPECT_EQ(after, before) << "nothing but a new data file is made, and nothing is changed";
  }
  for (int i = 0; i < failures.size(); ++i) std::fprintf(stderr, "%s\n", failures.GetTestPartResult(i).message());
  orvtest::EndProcess(failures.size() == 0 ? 0 : 1);
}

class SizeLimitTest : public ::testing::TestWithParam<SizeLimitCase> {};

}  // namespace

// A per-file size limit refuses a write as a full disk does: the program goes on and reports the
// refusal where it reports any refused write; it is never ended by the limit's signal.
TEST_P(SizeLimitTest, AWritePastTheLimitIsRefusedAndTheProgramGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartUnderASizeLimit(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Starts, SizeLimitTest, ::testing::ValuesIn(kSizeLimits),
                         [](const ::testing::TestParamInfo<SizeLimitCase>& i) { return std::string(i.param.name); });

namespace {

// Child-process body: the start finds copies of the seed that killed starts left beside the data
// file's place. It removes those of this user whose process has ended, keeps every other file, and
// seeds the data file. Ends the process with the verdict, as above.
void StartOverSeedLeftovers() {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter record(&failures);
    orvtest::TempDir dir, seeds;
    const std::string home = fs::canonical(dir.Path()).string();
    const std::string docs = home + "/Documents/";
    fs::create_directories(docs);
    MakeDatabaseAt(seeds.Path() + "/OvData.db", "SeedMark", 1, 10);
    const std::string gone = std::to_string(orvtest::EndedProcess()), gone2 = std::to_string(orvtest::EndedProcess());
    const std::vector<std::string> removed = {".OvData.db.seed-" + gone};
    std::vector<std::string> kept = {".OvData.db.seed-" + std::to_string(getppid()),  // a start that runs
                                     ".OvData.db.seed-" + gone + "x", ".OvData.db.seed-0" + gone,
                                     ".OvData.db.seed-", "OvData.db.seed-" + gone, ".Other.db.seed-" + gone};
    for (const auto& name : removed) orvtest::WriteFile(docs + name, "part of a copy");
    for (const auto& name : kept) orvtest::WriteFile(docs + name, "kept");
    if (geteuid() == 0) {
      kept.push_back(".OvData.db.seed-" + gone2);  // another user's
      orvtest::WriteFile(docs + kept.back(), "kept");
      EXPECT_EQ(lchown((docs + kept.back()).c_str(), 65534, 65534), 0);
    }
    DBModule::SeedFolder(fw::FolderItem::FromPath(seeds.Path()));
    const ProgramRun run = RunWholeProgram(home);
    EXPECT_TRUE(run.opened);
    EXPECT_EQ(run.shown, std::vector<std::string>{});
    for (const auto& name : removed) EXPECT_FALSE(fs::exists(docs + name)) << name;
    for (const auto& name : kept) EXPECT_EQ(orvtest::ReadFile(docs + name), "kept") << name;
    EXPECT_THAT(TablesOf(docs + "OvData.db"), ::testing::Contains("SeedMark"));
  }
  for (int i = 0; i < failures.size(); ++i) std::fprintf(stderr, "%s\n", failures.GetTestPartResult(i).message());
  orvtest::EndProcess(failures.size() == 0 ? 0 : 1);
}
}  // namespace

TEST(Startup, TheStartRemovesSeedCopiesThatEndedStartsLeft) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartOverSeedLeftovers(), ::testing::ExitedWithCode(0), "");
  if (geteuid() != 0) GTEST_SKIP() << "the part with a file of another user needs root, and runs when the tests run as root";
}

namespace {

// What lies at the settings file's place before a start; the window's place the user gives it then.
struct UnreadableSettings {
  const char* name;
  void (*make)(const std::string& prefs);
  // Where the file's bytes are after the start: its own place ("") or the name it is kept under.
  const char* keptAs;
};
void PrintTo(const UnreadableSettings& k, std::ostream* os) { *os << k.name; }

std::string ValidSettings(int left) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>Left</key>\n\t<integer>" + std::to_string(left) + "</integer>\n"
         "\t<key>Top</key>\n\t<integer>140</integer>\n\t<key>ShowToolBar</key>\n\t<string>Y</string>\n"
         "</dict>\n</plist>\n";
}

const UnreadableSettings kUnreadableSettings[] = {
    {"ALineOfText", [](const std::string& prefs) { orvtest::WriteFile(prefs, "window at the left\n"); },
     ".unreadable"},
    {"CutShortAfter200Bytes",
     [](const std::string& prefs) { orvtest::WriteFile(prefs, ValidSettings(120).substr(0, 200)); }, ".unreadable"},
    {"BinaryThatIsNoPropertyList",
     [](const std::string& prefs) { orvtest::WriteFile(prefs, "bplist00" + std::string(60, '\x7f')); },
     ".unreadable"},
    // An earlier start's kept file is never replaced: the next free name is taken.
    {"KeptNameTaken",
     [](const std::string& prefs) {
       orvtest::WriteFile(prefs + ".unreadable", "kept by an earlier start");
       orvtest::WriteFile(prefs, "window at the left\n");
     },
     ".unreadable-2"},
    // A folder is not the program's to move: it stays, and the message says the settings wait for it.
    {"AFolder",
     [](const std::string& prefs) {
       fs::create_directories(prefs);
       orvtest::WriteFile(prefs + "/inside", "the user's");
     },
     ""},
    // Nor is a link the user made: it keeps leading where it led.
    {"ALinkToAFileThatIsNoPropertyList",
     [](const std::string& prefs) {
       orvtest::WriteFile(fw::FolderOf(prefs) + "/kept elsewhere.plist", "window at the left\n");
       fs::create_symlink("kept elsewhere.plist", prefs);
     },
     ""},
    // A link into a folder that is not there (a drive that is not connected) leads to no file a
    // save could make: it stays as it is, and nothing is made anywhere.
    {"ALinkIntoAFolderThatIsNotThere",
     [](const std::string& prefs) { fs::create_symlink("../unmounted/settings.plist", prefs); }, ""},
    {"LinksThatLeadRoundInACircle",
     [](const std::string& prefs) {
       fs::create_symlink(fs::path(prefs).filename().string(), fw::FolderOf(prefs) + "/loop.plist");
       fs::create_symlink("loop.plist", prefs);
     },
     ""},
};

class UnreadableSettingsTest : public ::testing::TestWithParam<UnreadableSettings> {};

// Ends a child process with the verdict of `checks`, run with a home folder that holds an empty
// Preferences folder: 0 when all held, else 1 with what failed on the error output.
[[noreturn]] void EndWithVerdict(const std::function<void(const std::string& home)>& checks) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter record(&failures);
    orvtest::TempDir dir;
    const std::string home = fs::canonical(dir.Path()).string();
    fs::create_directories(home + "/Preferences");
    checks(home);
  }
  for (int i = 0; i < failures.size(); ++i) std::fprintf(stderr, "%s\n", failures.GetTestPartResult(i).message());
  orvtest::EndProcess(failures.size() == 0 ? 0 : 1);
}

// Child-process body: two starts over an unreadable settings file, the user placing the window in
// the first and closing it.
void StartTwiceOverUnreadableSettings(const UnreadableSettings& k, const std::string& home) {
  const std::string prefs = PrefsIn(home);
  k.make(prefs);
  const auto before = Contents(home + "/Preferences");
  const bool moved = *k.keptAs != 0;
  const std::string message = "The settings file " + prefs + " could not be read.";

  const ProgramRun first = RunWholeProgram(home, [](Window1& w) {
    w.SetBounds(130, 140, 760, 520);
    fw::testing::CloseBox(w);
  });
  EXPECT_TRUE(first.opened);
  EXPECT_EQ(first.shown, std::vector<std::string>{message});
  const std::string name = std::string(kAppIdentifier) + ".plist";
  const std::string explained = first.explained.empty() ? "" : first.explained[0];
  if (moved) {
    EXPECT_NE(explained.find("kept as " + name + k.keptAs), std::string::npos) << explained;
    EXPECT_NE(explained.find("from now on"), std::string::npos) << explained;
  } else {
    EXPECT_NE(explained.find("moved away"), std::string::npos) << explained;
  }
  // Every byte is still in the folder, under the name the message gives.
  auto after = Contents(home + "/Preferences");
  if (moved) {
    EXPECT_EQ(after[name + k.keptAs], before.at(name));
    after.erase(name + k.keptAs);
    EXPECT_EQ(after.count(name), 1u) << "the settings are kept in a new file";
    after.erase(name);
    auto others = before;
    others.erase(name);
    EXPECT_EQ(after, others);
  } else {
    EXPECT_EQ(after, before);
  }

  int left = 0, top = 0, width = 0, height = 0;
  const ProgramRun second = RunWholeProgram(home, [&](Window1& w) {
    left = w.Left(), top = w.Top(), width = w.Width(), height = w.Height();
  });
  EXPECT_TRUE(second.opened);
  if (moved) {
    EXPECT_EQ(second.shown, std::vector<std::string>{});
    EXPECT_EQ(std::vector<int>({left, top, width, height}), std::vector<int>({130, 140, 760, 520}))
        << "the window's place was kept, as the message said";
  } else {
    EXPECT_EQ(second.shown, std::vector<std::string>{message});
    EXPECT_EQ(std::vector<int>({width, height}), std::vector<int>({714, 480})) << "the window has its design";
    EXPECT_EQ(Contents(home + "/Preferences"), before);
  }
}

// Child-process body: a start over a valid settings file (or an empty one) says nothing.
void StartOverReadableSettings(const std::string& content, const std::string& home) {
  orvtest::WriteFile(PrefsIn(home), content);
  int left = 0;
  const ProgramRun run = RunWholeProgram(home, [&](Window1& w) { left = w.Left(); });
  EXPECT_TRUE(run.opened);
  EXPECT_EQ(run.shown, std::vector<std::string>{});
  if (!content.empty()) {
    EXPECT_EQ(left, 120);
  }
  EXPECT_EQ(Contents(home + "/Preferences").size(), 1u);
}

}  // namespace

// A settings file the program cannot read is named once at the start, its bytes stay in the
// folder, and the window's place then does what the message said at the next start.
TEST_P(UnreadableSettingsTest, TheStartNamesTheFileAndTheNextStartKeepsWhatItPromised) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const UnreadableSettings k = GetParam();
  EXPECT_EXIT(EndWithVerdict([&](const std::string& home) { StartTwiceOverUnreadableSettings(k, home); }),
              ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSettingsTest, ::testing::ValuesIn(kUnreadableSettings),
                         [](const ::testing::TestParamInfo<UnreadableSettings>& i) { return std::string(i.param.name); });

TEST(Startup, AValidOrEmptySettingsFileGivesNoMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const std::string& content : {ValidSettings(120), std::string()}) {
    EXPECT_EXIT(EndWithVerdict([&](const std::string& home) { StartOverReadableSettings(content, home); }),
                ::testing::ExitedWithCode(0), "");
  }
}

namespace {

// Child-process body: the settings file is a link to a file that is not there yet, in a folder
// that is: the start says nothing, the window's place goes to a file made where the link leads,
// the link stays a link, and the next start reads the place from there.
void StartOverALinkToAFileNotThereYet(const std::string& home) {
  const std::string prefs = PrefsIn(home), target = home + "/Elsewhere/settings.plist";
  fs::create_directories(home + "/Elsewhere");
  fs::create_symlink("../Elsewhere/settings.plist", prefs);
  const ProgramRun first = RunWholeProgram(home, [](Window1& w) {
    w.SetBounds(130, 140, 760, 520);
    fw::testing::CloseBox(w);
  });
  EXPECT_TRUE(first.opened);
  EXPECT_EQ(first.shown, std::vector<std::string>{});
  EXPECT_TRUE(fs::is_symlink(prefs));
  EXPECT_EQ(fs::read_symlink(prefs), "../Elsewhere/settings.plist");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
  int left = 0;
  const ProgramRun second = RunWholeProgram(home, [&](Window1& w) { left = w.Left(); });
  EXPECT_EQ(second.shown, std::vector<std::string>{});
  EXPECT_EQ(left, 130);
  EXPECT_TRUE(fs::is_symlink(prefs));
}

// A valid binary settings file, as Python's plistlib writes it, with `recent` entries: 655 bytes for
// 14, less than 1 KiB, whose XML form, the copy it is read through, takes more (1154).
void WriteBinarySettings(const std::string& prefs, int recent = 14) {
  const std::string script =
      "import plistlib, sys\n"
      "d = {'Left': 120, 'Top': 140, 'Width': 760, 'Height': 520, 'ShowToolBar': 'Y',\n"
      "     'Recent': ['/home/user/Documents/list %d.csv' % i for i in range(" + std::to_string(recent) + ")]}\n"
      "open(sys.argv[1], 'wb').write(plistlib.dumps(d, fmt=plistlib.FMT_BINARY))\n";
  EXPECT_EQ(std::system(("python3 -c " + fw::ShellEscape(script) + " " + fw::ShellEscape(prefs)).c_str()), 0);
  if (recent == 14) {
    EXPECT_LT(fs::file_size(prefs), 1024u);
  }
}

// What keeps a valid settings file from being read at one start: `begin` sets it up (once the file
// is written), `end` takes it away again.
struct MachineFault {
  std::function<void()> begin, end;
  const char* reason;  // what the start's explanation says of it
  // What the settings file holds, when not the binary one of WriteBinarySettings; such a file is no
  // valid settings file, and what a start without the fault makes of it is not looked at.
  std::function<void(const std::string& prefs)> write = nullptr;
};

// Child-process body: a first start makes the data file; the settings file is then a valid binary
// one. A start that meets `fault` says why the file could not be read, leaves it where it is with
// every byte (nothing is set aside, nothing saved over it when the user moves the window and
// closes it); the next start without the fault reads it.
void StartOverAMachineFault(const std::string& home, const MachineFault& fault) {
  const std::string prefs = PrefsIn(home);
  EXPECT_TRUE(RunWholeProgram(home).opened);
  if (fault.write)
    fault.write(prefs);
  else
    WriteBinarySettings(prefs);
  const auto before = Contents(home);

  fault.begin();
  const ProgramRun first = RunWholeProgram(home, [](Window1& w) {
    w.SetBounds(130, 150, 760, 520);
    fw::testing::CloseBox(w);
  });
  fault.end();
  EXPECT_TRUE(first.opened);
  EXPECT_EQ(first.shown, std::vector<std::string>{"The settings file " + prefs + " could not be read."});
  const std::string explained = first.explained.empty() ? "" : first.explained[0];
  EXPECT_EQ(explained.rfind("It is left as it is: ", 0), 0u) << explained;
  EXPECT_NE(explained.find(fault.reason), std::string::npos) << explained;
  EXPECT_EQ(Contents(home), before) << "the file stays where it is, and nothing is made beside it";
  if (fault.write) return;

  int left = 0;
  const ProgramRun second = RunWholeProgram(home, [&](Window1& w) { left = w.Left(); });
  EXPECT_EQ(second.shown, std::vector<std::string>{});
  EXPECT_EQ(left, 120) << "the file was kept as it was";
}

// Writes `filler` until its file system is full, then cuts it by `pages` pages (4 KiB each): a file
// of that many pages can still be written there, and nothing larger.
void FillAllBut(const std::string& filler, int pages) {
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const std::string page(4096, 'x');
  off_t size = 0;
  for (ssize_t n; (n = ::write(fd, page.data(), page.size())) > 0;) size += n;
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(::ftruncate(fd, (size + 4095) / 4096 * 4096 - 4096 * pages), 0);
  ::close(fd);
  struct statvfs st {};
  EXPECT_EQ(::statvfs(filler.c_str(), &st), 0);
  EXPECT_EQ(st.f_bavail * st.f_bsize, 4096u * static_cast<unsigned>(pages));
}

void FillAllButOnePage(const std::string& filler) { FillAllBut(filler, 1); }

}  // namespace

TEST(Startup, ASettingsLinkToAFileNotThereYetGetsTheSettingsThere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndWithVerdict(StartOverALinkToAFileNotThereYet), ::testing::ExitedWithCode(0), "");
}

// A limit on the size of files (as `ulimit -f 1` sets it: 1024 bytes) takes the copy but not its
// conversion: plutil cannot write, which says nothing of what the file holds.
TEST(Startup, ASettingsFileWhoseCopyCannotBeConvertedUnderASizeLimitStaysWhereItIs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct rlimit previous {};
  getrlimit(RLIMIT_FSIZE, &previous);
  const MachineFault fault{[previous] {
                             struct rlimit limited = previous;
                             limited.rlim_cur = 1024;
                             EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
                           },
                           [previous] { setrlimit(RLIMIT_FSIZE, &previous); }, "File too large"};
  EXPECT_EXIT(EndWithVerdict([&](const std::string& home) { StartOverAMachineFault(home, fault); }),
              ::testing::ExitedWithCode(0), "");
}

// A full disk (a small file system holding the settings folder, filled but for one page) takes the
// copy but not its conversion.
TEST(Startup, ASettingsFileOnAFullDiskStaysWhereItIs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    orvtest::ScratchMount probe(orvtest::ScratchMount::Kind::SmallTmpfs);
    if (!probe.Mounted()) GTEST_SKIP() << probe.Why();
  }
  EXPECT_EXIT(EndWithVerdict([](const std::string& home) {
                orvtest::ScratchMount disk(orvtest::ScratchMount::Kind::SmallTmpfs, home + "/Preferences");
                ASSERT_TRUE(disk.Mounted()) << disk.Why();
                const std::string filler = disk.Path() + "/.filler";
                StartOverAMachineFault(home, {[filler] { FillAllButOnePage(filler); },
                                              [filler] { std::remove(filler.c_str()); }, "No space left on device"});
              }),
              ::testing::ExitedWithCode(0), "");
}

// A plutil that cannot run (the library it is linked with is damaged) says nothing of the file.
TEST(Startup, ASettingsFileThatPlutilCannotRunForStaysWhereItIs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fw::Shell sh;
  sh.Execute("ldd \"$(command -v plutil)\" | grep -o 'libplist[^ ]*' | head -n 1");
  const std::string library = fw::Trim(sh.Result());
  ASSERT_FALSE(library.empty()) << "plutil is linked with libplist: " << sh.Result();
  orvtest::TempDir damaged;
  orvtest::WriteFile(damaged.File(library), "not a library");
  const MachineFault fault{[&] { setenv("LD_LIBRARY_PATH", damaged.Path().c_str(), 1); },
                           [] { unsetenv("LD_LIBRARY_PATH"); }, "error while loading shared libraries"};
  EXPECT_EXIT(EndWithVerdict([&](const std::string& home) { StartOverAMachineFault(home, fault); }),
              ::testing::ExitedWithCode(0), "");
}

namespace {

// Puts what `folder` holds on a small disk (an ext4 image on a loop device) mounted over it, every
// write synchronous, whose device then ends after its last used block: the files there read as
// before, and the first block written anew fails as a failing disk fails, with EIO. It takes root
// (a mount); Made() is false where it could not be made, and Why() says why. Unmounted with the
// object, the folder shows what it held before.
class DiskThatFailsWrites {
 public:
  explicit DiskThatFailsWrites(const std::string& folder) : folder_(folder) {
    const std::string image = dir_.File("disk.img"), device = dir_.File("device");
    const std::string script =
        "set -e; img=" + fw::ShellEscape(image) + "; at=" + fw::ShellEscape(folder) +
        "; truncate -s 4M \"$img\"; "
        "mkfs.ext4 -q -F -b 1024 -N 64 -O ^has_journal,^resize_inode -E lazy_itable_init=0,nodiscard -d \"$at\" "
        "\"$img\" >/dev/null 2>&1; "
        "free=$(dumpe2fs \"$img\" 2>/dev/null | sed -n 's/^  Free blocks: \\([0-9]*\\).*/\\1/p' | head -n 1); "
        "test -n \"$free\"; dev=$(losetup -f --show \"$img\"); echo \"$dev\" > " + fw::ShellEscape(device) + "; "
        "mount -t ext4 -o sync,errors=continue \"$dev\" \"$at\"; "
        "truncate -s $((free * 1024)) \"$img\"; losetup -c \"$dev\"";
    const int status = std::system(("sh -c " + fw::ShellEscape(script) + " >/dev/null 2>&1").c_str());
    device_ = fw::Trim(orvtest::ReadFile(device));
    made_ = status == 0;
    if (!made_) why_ = "a disk image on a loop device could not be made and mounted (it takes root, mkfs.ext4 -d and losetup)";
  }
  ~DiskThatFailsWrites() {
    ::umount2(folder_.c_str(), MNT_DETACH);
    if (!device_.empty()) std::system(("losetup -d " + fw::ShellEscape(device_) + " >/dev/null 2>&1").c_str());
  }
  DiskThatFailsWrites(const DiskThatFailsWrites&) = delete;
  DiskThatFailsWrites& operator=(const DiskThatFailsWrites&) = delete;
  bool Made() const { return made_; }
  const std::string& Why() const { return why_; }

 private:
  orvtest::TempDir dir_;
  std::string folder_, device_, why_;
  bool made_ = false;
};

// What keeps the settings file from being read at one start because nothing new can be made in its
// folder: the copy a binary file is read through, or the name a file that is no property list
// would be moved aside to. The start gives the system's own reason.
struct RefusedCopy {
  const char* name;
  const char* reason;
  bool needsMount;  // root's: a normal user skips it
  bool asUser;      // root is refused by no permission bits: as root, the start runs as an unprivileged user
  std::function<MachineFault(const std::string& home, std::shared_ptr<void>& keep)> fault;
};
void PrintTo(const RefusedCopy& k, std::ostream* os) { *os << k.name; }

// A binary settings file of 3 KB: more than a limit of 1 KiB takes.
void WriteLargerBinarySettings(const std::string& prefs) {
  WriteBinarySettings(prefs, 80);
  EXPECT_GT(fs::file_size(prefs), 3000u);
}

MachineFault ReadOnlyPreferences(const std::string& home, std::function<void(const std::string&)> write) {
  const std::string folder = home + "/Preferences";
  return {[folder] { EXPECT_EQ(::chmod(folder.c_str(), 0555), 0); }, [folder] { ::chmod(folder.c_str(), 0755); }, "",
          std::move(write)};
}

const RefusedCopy kRefusedCopies[] = {
    {"FileTooLarge", "(File too large)", false, false,
     [](const std::string&, std::shared_ptr<void>&) {
       struct rlimit previous {};
       getrlimit(RLIMIT_FSIZE, &previous);
       return MachineFault{[previous] {
                             struct rlimit limited = previous;
                             limited.rlim_cur = 1024;
                             EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
                           },
                           [previous] { setrlimit(RLIMIT_FSIZE, &previous); }, "", WriteLargerBinarySettings};
     }},
    {"NoSpaceLeftOnDevice", "(No space left on device)", true, false,
     [](const std::string& home, std::shared_ptr<void>& keep) {
       auto disk = std::make_shared<orvtest::ScratchMount>(orvtest::ScratchMount::Kind::SmallTmpfs, home + "/Preferences");
       EXPECT_TRUE(disk->Mounted()) << disk->Why();
       const std::string filler = disk->Path() + "/.filler";
       keep = disk;
       return MachineFault{[filler] { FillAllBut(filler, 0); }, [filler] { std::remove(filler.c_str()); }, "",
                           WriteLargerBinarySettings};
     }},
    {"PermissionDenied", "(Permission denied)", false, true,
     [](const std::string& home, std::shared_ptr<void>&) { return ReadOnlyPreferences(home, WriteLargerBinarySettings); }},
    // A file that is no property list is moved aside under another name, which a read-only folder refuses.
    {"PermissionDeniedToAFileThatIsNoPropertyList", "(Permission denied)", false, true,
     [](const std::string& home, std::shared_ptr<void>&) {
       return ReadOnlyPreferences(home, [](const std::string& prefs) { orvtest::WriteFile(prefs, "window at the left\n"); });
     }},
    {"InputOutputError", "(Input/output error)", true, false,
     [](const std::string& home, std::shared_ptr<void>& keep) {
       auto disk = std::make_shared<std::optional<DiskThatFailsWrites>>();
       keep = disk;
       const std::string folder = home + "/Preferences";
       return MachineFault{[disk, folder] {
                             disk->emplace(folder);
                             EXPECT_TRUE((*disk)->Made()) << (*disk)->Why();
                           },
                           [disk] { disk->reset(); }, "", WriteLargerBinarySettings};
     }},
};

class RefusedCopyTest : public ::testing::TestWithParam<RefusedCopy> {};

}  // namespace

// Whatever keeps the start from making a file beside the settings file, the file stays as it was,
// and the start says why in the system's own words, as it does when plutil could not write.
TEST_P(RefusedCopyTest, TheStartLeavesTheSettingsFileAndGivesTheSystemsReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const RefusedCopy k = GetParam();
  if (k.needsMount && geteuid() != 0) GTEST_SKIP() << "the disk is a mount, which takes root; root's pass runs it";
  EXPECT_EXIT(EndWithVerdict([&](const std::string& home) {
                if (k.asUser) {
                  ASSERT_TRUE(orvtest::GiveUpPrivileges(home));
                }
                std::shared_ptr<void> keep;
                MachineFault fault = k.fault(home, keep);
                fault.reason = k.reason;
                StartOverAMachineFault(home, fault);
              }),
              ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Causes, RefusedCopyTest, ::testing::ValuesIn(kRefusedCopies),
                         [](const ::testing::TestParamInfo<RefusedCopy>& i) { return std::string(i.param.name); });

namespace {

// Where the files of a start go when HOME does not say, or the folder they go in cannot be made
// or written: each case runs its start in a child process, with `home` a fresh folder of its own.
struct FilesPlace {
  const char* name;
  bool needsRoot;  // a mount: a normal user skips it
  bool asUser;     // root is refused by no permission bits: as root, the start runs as an unprivileged user
  bool noAccountHome;  // the account's home must not be there (it would be written)
  void (*start)(const std::string& home);
};
void PrintTo(const FilesPlace& k, std::ostream* os) { *os << k.name; }

// The home the password database gives this process's user; "" when it gives none.
std::string AccountHome() {
  std::vector<char> buffer(65536);
  struct passwd entry {};
  struct passwd* found = nullptr;
  ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
  return found && found->pw_dir ? found->pw_dir : "";
}

// Child-process body: with HOME unset (`empty` false) or set empty, the start takes the account's
// home from the password database; `home` is seen there, mounted over it in a mount namespace of
// this process's own, where everything else is read-only, so a start that takes "/" for its home
// makes nothing there and says so.
void StartWithoutHome(const std::string& home, bool empty) {
  const std::string account = AccountHome();
  ASSERT_FALSE(account.empty());
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
  ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
  ASSERT_EQ(::mount(home.c_str(), account.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  if (empty)
    ::setenv("HOME", "", 1);
  else
    ::unsetenv("HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  const ProgramRun run = RunWholeProgram("");
  ::mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND, nullptr);
  ::umount2(account.c_str(), MNT_DETACH);
  fw::testing::SetHomeForSpecialFolders("");
  EXPECT_TRUE(run.opened);
  EXPECT_EQ(run.shown, std::vector<std::string>{}) << ::testing::PrintToString(run.explained);
  EXPECT_TRUE(fs::is_regular_file(home + "/Documents/OvData.db")) << "the data file is in the account's home";
  EXPECT_TRUE(fs::is_directory(home + "/.config")) << "the configuration folder is in the account's home";
  const char* now = std::getenv("HOME");
  EXPECT_EQ(now ? std::string(now) : "<unset>", account) << "the programs it runs see the same home";
}

// The message of the one refusal a start gave, and its explanation, joined by "|".
std::string OneRefusal(const ProgramRun& run) {
  EXPECT_FALSE(run.opened);
  EXPECT_EQ(run.shown.size(), 1u) << ::testing::PrintToString(run.shown);
  return run.shown.empty() ? "" : run.shown[0] + "|" + run.explained[0];
}

const FilesPlace kFilesPlaces[] = {
    {"HomeUnset", true, false, false, [](const std::string& home) { StartWithoutHome(home, false); }},
    {"HomeEmpty", true, false, false, [](const std::string& home) { StartWithoutHome(home, true); }},
    // The account's home is not there (a system user's), and may not be made: the folder the data
    // file goes in is named, with the reason.
    {"HomeUnsetAndTheAccountsHomeNotThere", false, true, true,
     [](const std::string&) {
       const std::string account = AccountHome();
       ::unsetenv("HOME");
       const std::string refusal = OneRefusal(RunWholeProgram(""));
       fw::testing::SetHomeForSpecialFolders("");
       EXPECT_EQ(refusal, "Error creating database: " + fw::SystemErrorText(EACCES) + "|The folder " + account +
                              "/Documents, where the data file is kept, could not be made.");
     }},
    {"DocumentsReadOnlyOnAFirstStart", false, true, false,
     [](const std::string& home) {
       fs::create_directories(home + "/Documents");
       ASSERT_EQ(::chmod((home + "/Documents").c_str(), 0555), 0);
       const std::string refusal = OneRefusal(RunWholeProgram(home));
       EXPECT_EQ(refusal.rfind("Error creating database: ", 0), 0u) << refusal;
       EXPECT_NE(refusal.find(fw::SystemErrorText(EACCES)), std::string::npos) << refusal;
       EXPECT_NE(refusal.find("in the folder " + home + "/Documents."), std::string::npos) << refusal;
       EXPECT_EQ(Contents(home + "/Documents").size(), 0u);
     }},
};

class FilesPlaceTest : public ::testing::TestWithParam<FilesPlace> {};

}  // namespace

// A start whose files cannot go where HOME says finds the account's home as other desktop programs
// do, and one that cannot make them names where they were to go and the system's reason.
TEST_P(FilesPlaceTest, TheStartFindsTheAccountsHomeOrNamesTheFolderAndTheReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const FilesPlace k = GetParam();
  if (k.needsRoot && geteuid() != 0)
    GTEST_SKIP() << "the account's home is a folder of the test's own mounted over it, which takes root; root's "
                    "pass runs it";
  if (k.noAccountHome) {
    // The user the start runs as: root's pass drops to the unprivileged user (GiveUpPrivileges).
    struct passwd* user = geteuid() == 0 ? ::getpwuid(65534) : ::getpwuid(::getuid());
    if (user && fs::exists(user->pw_dir))
      GTEST_SKIP() << "the account's home " << user->pw_dir << " is there: the start would make its files in it";
  }
  EXPECT_EXIT(EndWithVerdict([&](const std::string& home) {
                if (k.asUser) {
                  ASSERT_TRUE(orvtest::GiveUpPrivileges(home));
                }
                k.start(home);
              }),
              ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Starts, FilesPlaceTest, ::testing::ValuesIn(kFilesPlaces),
                         [](const ::testing::TestParamInfo<FilesPlace>& i) { return std::string(i.param.name); });

TEST(Finalisation, ReleasesEveryAboutBoxWhileTheApplicationStillExists) {
  orvtest::TempDir dir;
  fw::testing::SetHomeForSpecialFolders(dir.Path());
  orvanta::_Startup();
  auto w = Window1::SharedInstance();
  ASSERT_TRUE(w->Visible());
  ASSERT_TRUE(w->ChooseMenuItem(*w->MenuAbout()));
  ASSERT_TRUE(w->ChooseMenuItem(*w->MenuAbout()));
  std::vector<std::weak_ptr<fw::Window>> boxes;
  for (fw::Window* win : fw::App::Current()->Windows())
    if (auto* box = dynamic_cast<wAbout*>(win)) boxes.push_back(box->weak_from_this());
  ASSERT_EQ(boxes.size(), 2u);
  // One box hidden with Escape, one still on the screen: neither is closed.
  fw::testing::PressKey(*boxes[0].lock(), std::string(1, char(27)));
  ASSERT_FALSE(boxes[0].lock()->Visible());
  ASSERT_TRUE(boxes[1].lock()->Visible());
  w.reset();

  orvanta::_Finalize();
  // Released now, with the toolkit still there, not by the exit handlers after it has gone.
  for (auto& box : boxes) EXPECT_TRUE(box.expired());
  for (fw::Window* win : fw::App::Current()->Windows()) EXPECT_EQ(dynamic_cast<wAbout*>(win), nullptr);
  EXPECT_EQ(fw::App::Current()->Windows().size(), 0u) << "the main window is released too";
  fw::App::Current()->AutoQuit(false);
  fw::testing::SetHomeForSpecialFolders("");
}
