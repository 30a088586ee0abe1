// The copy a password change writes beside the data file, and what a kill leaves of it: the change
// never makes its copy over a file it did not make, no moment of it leaves a copy no start removes,
// a start killed in its clean-up leaves only what the next start removes, a file that came to have
// the copy's inode is not the copy (on file systems that keep no birth time too), and a start of
// another copy of the program never takes the note of a change under way. In the notes' folder a
// start removes only a whole note of the program's own, one an earlier version wrote included.
// Kills and holds are real: the kernel holds a process at a system call.
#define SQLITE_HAS_CODEC 1
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sqlite3.h>
#include <stddef.h>
#include <sys/prctl.h>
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
#include "framework/db/RewriteNote.h"
#include "support/CallWatch.h"
#include "support/CountRows.h"
#include "support/HeldChange.h"
#include "support/RivalProcess.h"
#include "support/ScratchMount.h"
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
  void SetUp() override { UseHome(home.Path()); }
  void TearDown() override { fw::testing::SetHomeForSpecialFolders(""); }

  // The home folder the program takes from now on: Documents holds the data file, Preferences the
  // notes.
  void UseHome(const std::string& path) {
    homePath = path;
    fw::testing::SetHomeForSpecialFolders(path);
    std::filesystem::create_directories(Prefs());
  }
  std::string Docs() const { return homePath + "/Documents"; }
  std::string Data() const { return Docs() + "/OvData.db"; }
  std::string Copy() const { return Data() + ".rewrite"; }
  std::string Prefs() const { return homePath + "/Preferences"; }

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

  // Deletes the copy and makes files at its name until one gets its inode, which holds then the
  // user's text; False when the file system gave the inode to no new file.
  bool SaveAFileOnTheCopysInode() const;

  // After the next start, only the data file is left, with its `rows`, and no note.
  void ExpectOnlyTheDataFileAfterTheNextStart(int rows) const {
    Start();
    EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
    EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the killed change's note stayed";
    EXPECT_EQ(Rows(""), rows);
  }

  orvtest::TempDir home;
  std::string homePath;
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

bool RewriteCopyTest::SaveAFileOnTheCopysInode() const {
  // Files made one after another, each kept, until one has the inode the copy had: the file system
  // gives a new file the first free one (the folder they are kept in is made first: it could take it).
  const std::string fillers = Docs() + "/fillers";
  std::filesystem::create_directories(fillers);
  struct stat copy {};
  if (stat(Copy().c_str(), &copy) != 0 || unlink(Copy().c_str()) != 0) {
    ADD_FAILURE() << "no copy to delete";
    return false;
  }
  // A file system may hold a deleted inode back for some seconds (ext4 without a journal does).
  bool reused = false;
  const auto begun = std::chrono::steady_clock::now();
  for (int made = 0; !reused && std::chrono::steady_clock::now() - begun < std::chrono::seconds(30); ++made) {
    if (made > 2000) ::usleep(10000);
    const int fd = open(Copy().c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
      ADD_FAILURE() << "no file could be made at the copy's name";
      return false;
    }
    close(fd);
    reused = st.st_dev == copy.st_dev && st.st_ino == copy.st_ino;
    if (!reused) std::filesystem::rename(Copy(), fillers + "/" + std::to_string(made));
  }
  std::filesystem::remove_all(fillers);
  if (reused) orvtest::WriteFile(Copy(), "the user's file");
  return reused;
}

// From now on the kernel refuses this process every file made without a name, as a file system
// that cannot make one does: EOPNOTSUPP.
bool RefuseUnnamedFiles() {
  constexpr uint32_t kUnnamed = 020000000;  // O_TMPFILE's own bit
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JA, 2, 0, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
  };
  struct sock_fprog program {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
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
  if (geteuid() != 0) GTEST_SKIP() << "the part with a file of another user needs root, and runs when the tests run as root";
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
  if (!SaveAFileOnTheCopysInode()) GTEST_SKIP() << "the file system gave the copy's inode to no new file";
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

// In the notes' folder stand files of the user's whose names begin as a note's do (a text, a file
// with a note's ending, an empty one, a note's first line with no end), beside the note of a change
// killed once its copy was made. A start takes the killed change's note and removes its copy; the
// user's files stay as they were.
TEST_F(RewriteCopyTest, AStartRemovesInTheNotesFolderOnlyWholeNotesOfItsOwn) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  MakeFile(30, false);
  ASSERT_NO_FATAL_FAILURE(KillAChangeAsItOpensItsCopy());
  const Strings killed = FilesIn(Prefs());
  ASSERT_EQ(killed.size(), 1u) << "the killed change left no note";
  const std::vector<std::pair<std::string, std::string>> users = {
      {".orvanta-rewrite-notes", "my notes"},
      {".orvanta-rewrite-a1B2c3", "my notes\n"},
      {".orvanta-rewrite-a1B2c3.new", "/home/me/Documents\nmy notes\n"},
      {".orvanta-rewrite-d4E5f6", ""},
      {".orvanta-rewrite-g7H8i9.new", "orvanta rewrite note\n" + Data() + "\n"},
  };
  for (const auto& [name, text] : users) orvtest::WriteFile(Prefs() + "/" + name, text);

  Start();
  EXPECT_FALSE(std::filesystem::exists(Copy())) << "the killed change's copy stayed";
  EXPECT_FALSE(std::filesystem::exists(Prefs() + "/" + killed[0])) << "the killed change's note stayed";
  for (const auto& [name, text] : users) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(Prefs() + "/" + name)) << "the user's file was removed";
    EXPECT_EQ(orvtest::ReadFile(Prefs() + "/" + name), text);
  }
  EXPECT_EQ(Rows(""), 30);
}

// Where the file system makes no file without a name, a note is written under a name of its own
// ending and renamed once whole. A change killed as it renames the note that names its copy (the
// copy stands at its name by then) left that note whole under its first name: a start takes it as
// any note, and removes the copy.
TEST_F(RewriteCopyTest, ANoteKilledBeforeItWasNamedIsTakenAsAnyOther) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  MakeFile(30, false);
  orvtest::RivalProcess change([&](orvtest::RivalProcess& self) {
    SQLDatabase d;
    d.DatabaseFile(fw::FolderItem::FromPath(Data()));
    if (!d.Connect() || !RefuseUnnamedFiles()) return self.Report('x');
    int notes = 0;  // counted on the watching thread alone
    orvtest::CallWatch watch({__NR_rename, __NR_renameat, __NR_renameat2}, [&](const orvtest::HeldCall& call) {
      const std::string from = call.Text(call.nr == __NR_rename ? 0 : 1);
      if (!from.ends_with(".new") || ++notes != 2) return;
      self.Report('h');
      self.AwaitGo(orvtest::kHangMs);
    });
    if (!watch.Permitted()) return self.Report('p');
    self.Report(d.Encrypt(kPassword) ? '1' : 'e');
  });
  ASSERT_EQ(change.Next(), 'h') << "the change named no second note under a name of its own";
  change.Kill();
  ASSERT_TRUE(std::filesystem::is_regular_file(Copy()));
  const Strings notes = FilesIn(Prefs());
  ASSERT_EQ(notes.size(), 2u);
  ASSERT_EQ(std::count_if(notes.begin(), notes.end(), [](const std::string& n) { return n.ends_with(".new"); }), 1)
      << "no note stands under the name it was written under";

  Start();
  EXPECT_FALSE(std::filesystem::exists(Copy())) << "the copy the unnamed note named stayed";
  EXPECT_EQ(FilesIn(Prefs()), Strings{});
  EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
  EXPECT_EQ(Rows(""), 30);
}

// Another copy of the program starts while a change makes each of its notes (held at the lock the
// change takes on it): the start leaves the notes as they are, and the change, killed once its copy
// is made, still has that copy removed by the next start.
TEST_F(RewriteCopyTest, AStartWhileTheChangeMakesItsNoteLeavesItAndTheCopyStillGoesAfterAKill) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  for (int lock : {0, 1}) {
    SCOPED_TRACE(lock == 0 ? "the note of the places" : "the note of the copy");
    MakeFile(30, false);
    orvtest::HeldChange change =
        Change(true, {__NR_flock, __NR_openat}, [lock, locks = 0](const orvtest::HeldCall& call, int) mutable -> char {
          if (call.nr == __NR_flock) return locks++ == lock ? 'h' : 0;
          return EngineOpensTheCopy(call) ? 'k' : 0;
        });
    ASSERT_EQ(change.Next(), 'h') << "the change took no lock on that note";
    const Strings notes = FilesIn(Prefs());
    Start();
    EXPECT_EQ(FilesIn(Prefs()), notes) << "the start took a note of the change under way";
    change.Go();
    ASSERT_EQ(change.Next(), 'k') << "the change did not open its copy";
    change.Kill();
    ASSERT_TRUE(std::filesystem::is_regular_file(Copy()));

    Start();
    EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"}) << "the killed change's copy stayed";
    EXPECT_EQ(FilesIn(Prefs()), Strings{});
    EXPECT_EQ(Rows(""), 30);
  }
}

// On file systems that keep no birth time (ext4 made with 128-byte inodes, ramfs), a change killed
// once its copy is made has the copy removed by the next start. The user deletes the copy of
// another such change and saves a file at its name that gets the copy's inode (ext4 gives it; ramfs
// never gives an inode out again): the next start keeps that file.
TEST_F(RewriteCopyTest, WithoutBirthTimesTheCopyGoesAndALaterFileOnItsInodeStays) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  using Kind = orvtest::ScratchMount::Kind;
  for (Kind kind : {Kind::Ext4SmallInodes, Kind::Ramfs}) {
    SCOPED_TRACE(kind == Kind::Ramfs ? "ramfs" : "ext4 with 128-byte inodes");
    orvtest::ScratchMount mounted(kind);
    if (!mounted.Mounted()) GTEST_SKIP() << mounted.Why();
    UseHome(mounted.Path());
    MakeFile(30, false);
    ASSERT_NO_FATAL_FAILURE(KillAChangeAsItOpensItsCopy());
    struct statx sx {};
    ASSERT_EQ(::statx(AT_FDCWD, Copy().c_str(), 0, STATX_BTIME, &sx), 0);
    ASSERT_FALSE(sx.stx_mask & STATX_BTIME) << "this file system keeps birth times";
    Start();
    EXPECT_FALSE(std::filesystem::exists(Copy())) << "the killed change's copy stayed";
    EXPECT_EQ(FilesIn(Prefs()), Strings{});

    if (kind == Kind::Ext4SmallInodes) {
      MakeFile(30, false);
      ASSERT_NO_FATAL_FAILURE(KillAChangeAsItOpensItsCopy());
      ASSERT_TRUE(SaveAFileOnTheCopysInode()) << "ext4 gave the copy's inode to no new file";
      Start();
      ASSERT_TRUE(std::filesystem::exists(Copy())) << "the user's file on the copy's inode was removed";
      EXPECT_EQ(orvtest::ReadFile(Copy()), "the user's file");
      EXPECT_EQ(FilesIn(Prefs()), Strings{});
      EXPECT_EQ(Rows(""), 30);
    }
    UseHome(home.Path());
  }
}

// Notes as earlier versions wrote them, still on users' disks: the places, then each file's device
// and inode, with its birth time or without. A start removes the copy such a note names, and keeps
// a later file at the copy's name (the user's, renamed over it).
TEST_F(RewriteCopyTest, NotesEarlierVersionsWroteStillHaveTheirCopyRemoved) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  for (bool born : {false, true}) {
    for (bool later : {false, true}) {
      SCOPED_TRACE(std::string(born ? "with" : "without") + " birth times" + (later ? ", a later file" : ""));
      MakeFile(30, false);
      ASSERT_NO_FATAL_FAILURE(KillAChangeAsItOpensItsCopy());
      // The killed change's note, read and written again as an earlier version wrote it.
      std::vector<fw::db::RewriteNote::Noted> noted;
      fw::db::RewriteNote::TakeEnded([&](const fw::db::RewriteNote::Noted& n) { noted.push_back(n); });
      ASSERT_EQ(noted.size(), 1u);
      std::string text;
      for (const std::string& place : noted[0].places) text += place + "\n";
      for (const fw::db::FileId& id : noted[0].files) {
        text += "= " + std::to_string(id.dev) + " " + std::to_string(id.ino);
        if (born) {
          ASSERT_TRUE(id.born) << "this file system keeps no birth times";
          text += " " + std::to_string(id.bornSec) + " " + std::to_string(id.bornNsec);
        }
        text += "\n";
      }
      orvtest::WriteFile(Prefs() + "/.orvanta-rewrite-Old9x2", text);
      if (later) {
        orvtest::WriteFile(Docs() + "/mine", "the user's file");
        std::filesystem::rename(Docs() + "/mine", Copy());
      }

      Start();
      EXPECT_EQ(std::filesystem::exists(Copy()), later);
      if (later) {
        EXPECT_EQ(orvtest::ReadFile(Copy()), "the user's file");
      }
      EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the earlier version's note stayed";
      EXPECT_EQ(Rows(""), 30);
    }
  }
}
