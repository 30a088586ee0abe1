// The copy a password change writes beside the data file, and what a kill leaves of it: the change
// never makes its copy over a file it did not make, no moment of it leaves a copy no start removes,
// a start killed in its clean-up leaves only what the next start removes, a file that came to have
// the copy's inode is not the copy, and a start of another copy of the program never takes the note
// of a change under way. Kills and holds are real: the kernel holds a process at a system call.
#define SQLITE_HAS_CODEC 1
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/Testing.h"
#include "framework/db/Database.h"
#include "support/CallWatch.h"
#include "support/CountRows.h"
#include "support/HeldChange.h"
#include "support/RivalProcess.h"
#include "support/TestSupport.h"

namespace {

using fw::SQLDatabase;
using Strings = std::vector<std::string>;

constexpr char kPassword[] = "pw";

Strings FilesIn(const std::string& folder) {
  Strings names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class RewriteCopyTest : public ::testing::Test {
 protected:
  void SetUp() override { fw::testing::SetHomeForSpecialFolders(home.Path()); }
  void TearDown() override { fw::testing::SetHomeForSpecialFolders(""); }

  std::string Docs() const { return home.Path() + "/Documents"; }
  std::string Data() const { return Docs() + "/OvData.db"; }
  std::string Copy() const { return Data() + ".rewrite"; }
  std::string Prefs() const { return home.Path() + "/Preferences"; }

  // A fresh Documents folder holding the data file: list t with `rows` rows, protected or not.
  void MakeFile(int rows, bool protect) {
    std::filesystem::remove_all(Docs());
    std::filesystem::create_directories(Docs());
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(Data()));
    ASSERT_TRUE(db.CreateDatabaseFile()) << db.ErrorMessage();
    db.SQLExecute("create table t (a)");
    db.SQLExecute("insert into t (a) with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                  std::to_string(rows) + ") select 'row ' || i from n");
    db.Commit();
    if (protect) {
      ASSERT_TRUE(db.Encrypt(kPassword)) << db.ErrorMessage();
    }
    ASSERT_FALSE(db.Error()) << db.ErrorMessage();
  }

  // The rows of list t as a fresh connection with `key` counts them; -1 when it does not open.
  int Rows(const std::string& key) const { return orvtest::CountRows(Data(), key); }

  // What a start of the program removes: what killed rewrites noted, then the other leftovers.
  void Start() const {
    SQLDatabase start;
    start.DatabaseFile(fw::GetFolderItem(Data()));
    start.RemoveRewriteCopies();
    start.RemoveScratchFiles();
  }

  // Add Password on the plain data file (Remove Password on a protected one), in a process of its
  // own held as HeldChange holds it.
  orvtest::HeldChange Change(bool adding, const std::vector<int>& calls, const orvtest::HeldChange::Pick& at) const {
    return orvtest::HeldChange(Data(), adding ? "" : kPassword, adding ? kPassword : "", calls, at);
  }

  // Add Password killed as the engine opens its copy (to attach it): the copy is made and noted.
  void KillAChangeAsItOpensItsCopy() const;

  // After the next start, only the data file is left, with its `rows`, and no note.
  void ExpectOnlyTheDataFileAfterTheNextStart(int rows) const {
    Start();
    EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
    EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the killed change's note stayed";
    EXPECT_EQ(Rows(""), rows);
  }

  orvtest::TempDir home;
};

// The engine opens the copy (attaching it, or to check it): through the folder's descriptor.
bool EngineOpensTheCopy(const orvtest::HeldCall& call) {
  return call.nr == __NR_openat && call.Text(1).rfind("/proc/self/fd/", 0) == 0 && call.Name(1) == "OvData.db.rewrite";
}

// The calls by which a change makes, names, notes and removes files.
const std::vector<int> kFileCalls = {__NR_open,     __NR_openat, __NR_flock, __NR_fsync,  __NR_fdatasync, __NR_rename,
                                     __NR_renameat, __NR_renameat2, __NR_link, __NR_linkat, __NR_unlink,    __NR_unlinkat};

void RewriteCopyTest::KillAChangeAsItOpensItsCopy() const {
  orvtest::HeldChange change = Change(true, {__NR_openat}, [](const orvtest::HeldCall& call, int) -> char {
    return EngineOpensTheCopy(call) ? 'h' : 0;
  });
  ASSERT_EQ(change.Next(), 'h') << "the change did not open its copy";
  change.Kill();
  ASSERT_EQ(FilesIn(Docs()), (Strings{"OvData.db", "OvData.db.rewrite"}));
}

}  // namespace

// Whatever stands at the names the change's copy and its journal take beside the data file (the
// user's own file, another user's, a named pipe, a link, another name of the data file itself),
// Add and Remove Password leave it as it is, change nothing, and say which file is in the way.
TEST_F(RewriteCopyTest, AFileAtTheCopysNamesStaysAndThePasswordChangeNamesIt) {
  struct Case {
    const char* what;
    const char* name;
    std::function<void(const std::string& at, const std::string& data)> make;
    bool othersOnly = false;  // needs root, to make another user's file
  };
  auto file = [](const std::string& at, const std::string&) { orvtest::WriteFile(at, "the user's own file"); };
  auto pipe = [](const std::string& at, const std::string&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); };
  auto link = [this](const std::string& at, const std::string&) {
    orvtest::WriteFile(home.File("letter.txt"), "the user's letter");
    ASSERT_EQ(symlink(home.File("letter.txt").c_str(), at.c_str()), 0);
  };
  auto hardLink = [](const std::string& at, const std::string& data) { ASSERT_EQ(::link(data.c_str(), at.c_str()), 0); };
  auto theirs = [](const std::string& at, const std::string&) {
    orvtest::WriteFile(at, "another user's file");
    ASSERT_EQ(lchown(at.c_str(), 65534, 65534), 0);
  };
  const Case cases[] = {
      {"the user's file at the copy's name", "OvData.db.rewrite", file},
      {"a named pipe at the copy's name", "OvData.db.rewrite", pipe},
      {"a link at the copy's name", "OvData.db.rewrite", link},
      {"the data file's other name at the copy's name", "OvData.db.rewrite", hardLink},
      {"another user's file at the copy's name", "OvData.db.rewrite", theirs, true},
      {"the user's file at the journal's name", "OvData.db.rewrite-journal", file},
      {"a named pipe at the journal's name", "OvData.db.rewrite-journal", pipe},
      {"a link at the journal's name", "OvData.db.rewrite-journal", link},
      {"the data file's other name at the journal's name", "OvData.db.rewrite-journal", hardLink},
      {"another user's file at the journal's name", "OvData.db.rewrite-journal", theirs, true},
  };
  int run = 0;
  for (const Case& c : cases) {
    if (c.othersOnly && geteuid() != 0) continue;
    const bool adding = run++ % 2 == 0;
    SCOPED_TRACE(std::string(c.what) + (adding ? ", Add Password" : ", Remove Password"));
    MakeFile(3, !adding);
    const std::string at = Docs() + "/" + c.name;
    c.make(at, Data());
    struct stat before {};
    ASSERT_EQ(lstat(at.c_str(), &before), 0);
    const std::string content = S_ISREG(before.st_mode) ? orvtest::ReadFile(at) : "";
    const std::string data = orvtest::ReadFile(Data());

    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(Data()));
    if (!adding) db.EncryptionKey(kPassword);
    ASSERT_TRUE(db.Connect()) << db.ErrorMessage();
    EXPECT_FALSE(adding ? db.Encrypt("new pw") : db.Decrypt()) << "the change went on over " << at;
    EXPECT_NE(db.ErrorMessage().find(at), std::string::npos) << db.ErrorMessage();
    db.Close();

    struct stat after {};
    ASSERT_EQ(lstat(at.c_str(), &after), 0) << "the change removed " << at;
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (S_ISREG(before.st_mode)) EXPECT_EQ(orvtest::ReadFile(at), content);
    EXPECT_TRUE(orvtest::ReadFile(Data()) == data) << "the data file changed";
    EXPECT_EQ(Rows(adding ? "" : kPassword), 3);
    EXPECT_EQ(FilesIn(Docs()), (Strings{"OvData.db", c.name}));
    EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the change's note stayed";
  }
}

// A copy another copy of the program left when it was killed after this one started (no start has
// removed it since) is noted by that change: the next password change removes it, and succeeds.
TEST_F(RewriteCopyTest, ACopyAKilledChangeNotedGoesBeforeTheNextChangeMakesItsOwn) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  MakeFile(30, false);
  SQLDatabase db;
  db.DatabaseFile(fw::GetFolderItem(Data()));
  ASSERT_TRUE(db.Connect());
  ASSERT_NO_FATAL_FAILURE(KillAChangeAsItOpensItsCopy());
  EXPECT_TRUE(db.Encrypt(kPassword)) << db.ErrorMessage();
  db.Close();
  EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
  EXPECT_EQ(FilesIn(Prefs()), Strings{});
  EXPECT_EQ(Rows(kPassword), 30);
}

// Add Password killed at each call by which it makes, notes or names a file, from its beginning
// until the engine opens the copy: whatever the kill leaves, the next start removes, and the data
// file is as it was.
TEST_F(RewriteCopyTest, AChangeKilledAtAnyCallBeforeItsCopyIsWrittenLeavesNothingAfterTheNextStart) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  bool last = false;
  int copiesLeft = 0;  // kills that left a copy for the start to remove
  for (int kill = 0; !last; ++kill) {
    SCOPED_TRACE("killed at call " + std::to_string(kill));
    MakeFile(30, false);
    orvtest::HeldChange change = Change(true, kFileCalls, [kill](const orvtest::HeldCall& call, int before) -> char {
      if (before != kill) return 0;
      return EngineOpensTheCopy(call) ? 'l' : 'h';
    });
    const char held = change.Next();
    ASSERT_TRUE(held == 'h' || held == 'l') << "the change ended before that call: " << held << change.Outcome();
    last = held == 'l';
    change.Kill();
    copiesLeft += std::filesystem::exists(Copy());
    ExpectOnlyTheDataFileAfterTheNextStart(30);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(copiesLeft, 0);
}

// A change killed as its commit made its super-journal leaves its copy, the copy's journal and the
// super-journal. A start killed at each file it removes leaves only what the next start removes.
TEST_F(RewriteCopyTest, AStartKilledInItsCleanUpLeavesOnlyWhatTheNextStartRemoves) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  bool finished = false;
  for (int kill = 0; !finished; ++kill) {
    SCOPED_TRACE("the start killed at its removal " + std::to_string(kill));
    MakeFile(300, false);
    {
      // Held at its first opening after the super-journal's (the folder's, to sync its new name).
      std::atomic<bool> made{false};
      orvtest::HeldChange change = Change(true, {__NR_openat}, [&made](const orvtest::HeldCall& call, int) -> char {
        if (made) return 'h';
        made = call.Name(1).rfind("OvData.db-mj", 0) == 0;
        return 0;
      });
      ASSERT_EQ(change.Next(), 'h') << "the change made no super-journal";
      change.Kill();
    }
    const Strings left = FilesIn(Docs());
    ASSERT_EQ(left.size(), 4u) << "the kill left no copy, journal and super-journal";
    ASSERT_EQ(left[2], "OvData.db.rewrite");
    ASSERT_EQ(left[3], "OvData.db.rewrite-journal");

    orvtest::RivalProcess start([&](orvtest::RivalProcess& self) {
      std::atomic<int> seen{0};
      orvtest::CallWatch watch({__NR_unlink, __NR_unlinkat}, [&](const orvtest::HeldCall&) {
        if (seen++ != kill) return;
        self.Report('h');
        self.AwaitGo(orvtest::kHangMs);
      });
      if (!watch.Permitted()) return self.Report('p');
      SQLDatabase d;
      d.DatabaseFile(fw::GetFolderItem(Data()));
      d.RemoveRewriteCopies();
      self.Report('1');
    });
    const char c = start.Next();
    ASSERT_TRUE(c == 'h' || c == '1') << c;
    finished = c == '1';
    start.Kill();
    ExpectOnlyTheDataFileAfterTheNextStart(300);
    if (::testing::Test::HasFailure()) break;
  }
}

// A change killed once its copy is noted; the user deletes the copy and makes another file at its
// name, which the file system gives the copy's inode. The next start keeps that file.
TEST_F(RewriteCopyTest, AFileThatCameToHaveTheCopysInodeIsNotTheCopy) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  MakeFile(30, false);
  ASSERT_NO_FATAL_FAILURE(KillAChangeAsItOpensItsCopy());
  // Files made one after another, each kept, until one has the inode the copy had: the file system
  // gives a new file the first free one (the folder they are kept in is made first: it could take it).
  const std::string fillers = Docs() + "/fillers";
  std::filesystem::create_directories(fillers);
  struct stat copy {};
  ASSERT_EQ(stat(Copy().c_str(), &copy), 0);
  ASSERT_EQ(unlink(Copy().c_str()), 0);
  // A file system may hold a deleted inode back for some seconds (ext4 without a journal does).
  bool reused = false;
  const auto begun = std::chrono::steady_clock::now();
  for (int made = 0; !reused && std::chrono::steady_clock::now() - begun < std::chrono::seconds(30); ++made) {
    if (made > 2000) ::usleep(10000);
    const int fd = open(Copy().c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    reused = st.st_dev == copy.st_dev && st.st_ino == copy.st_ino;
    if (!reused) {
      ASSERT_EQ(rename(Copy().c_str(), (fillers + "/" + std::to_string(made)).c_str()), 0);
    }
  }
  std::filesystem::remove_all(fillers);
  if (!reused) GTEST_SKIP() << "the file system gave the copy's inode to no new file";
  orvtest::WriteFile(Copy(), "the user's file");

  Start();
  EXPECT_EQ(orvtest::ReadFile(Copy()), "the user's file");
  EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the killed change's note stayed";
  EXPECT_EQ(Rows(""), 30);
}

// Another copy of the program starts while a change has begun to note where it works: held at the
// lock it takes on its note, the change loses nothing to the start, and adds the password.
TEST_F(RewriteCopyTest, AStartWhileTheChangeMakesItsNoteLeavesTheNote) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  MakeFile(30, false);
  orvtest::HeldChange change =
      Change(true, {__NR_flock}, [](const orvtest::HeldCall&, int before) -> char { return before == 0 ? 'h' : 0; });
  ASSERT_EQ(change.Next(), 'h') << "the change took no lock on a note";
  Start();
  change.Go();
  EXPECT_EQ(change.Outcome(), "1");
  EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
  EXPECT_EQ(FilesIn(Prefs()), Strings{});
  EXPECT_EQ(Rows(kPassword), 30);
}
