// The notes a password change keeps in the configuration folder, as a start reads them: the start
// removes there only a whole note of the program's own (one an earlier version wrote included), and
// from the note tells the change's copy from a file that came later, on file systems that keep no
// birth time too. Each change is a real one, in a process of its own that the kernel holds at a
// system call, and kills there.
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/Testing.h"
#include "framework/db/Database.h"
#include "framework/db/RewriteNote.h"
#include "support/CallWatch.h"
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
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool Stands(const std::string& path) {
  return std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found;
}

// The engine opens the copy (to attach it): the copy is made, noted and named by then.
bool EngineOpensTheCopy(const orvtest::HeldCall& call) {
  return call.nr == __NR_openat && call.Text(1).rfind("/proc/self/fd/", 0) == 0 && call.Name(1) == "OvData.db.rewrite";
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

// The home folder is `Home()`: Documents holds the data file, Preferences the notes.
class RewriteNoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
    UseHome(home_.Path());
  }
  void TearDown() override { fw::testing::SetHomeForSpecialFolders(""); }

  void UseHome(const std::string& home) {
    homePath_ = home;
    fw::testing::SetHomeForSpecialFolders(home);
    std::filesystem::create_directories(Prefs());
  }
  std::string Docs() const { return homePath_ + "/Documents"; }
  std::string Data() const { return Docs() + "/OvData.db"; }
  std::string Copy() const { return Data() + ".rewrite"; }
  std::string Prefs() const { return homePath_ + "/Preferences"; }

  // A fresh Documents folder holding a plain data file: list t with 30 rows.
  void MakeFile() const {
    std::filesystem::remove_all(Docs());
    std::filesystem::create_directories(Docs());
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(Data()));
    ASSERT_TRUE(db.CreateDatabaseFile()) << db.ErrorMessage();
    db.SQLExecute("create table t (a)");
    db.SQLExecute("insert into t (a) with recursive n(i) as (select 1 union all select i + 1 from n where i < 30)"
                  " select 'row ' || i from n");
    db.Commit();
    ASSERT_FALSE(db.Error()) << db.ErrorMessage();
  }

  // The rows of list t as a fresh connection finds them in the plain data file; -1 when it does not open.
  int Rows() const {
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(Data()));
    if (!db.Connect()) return -1;
    fw::RecordSetPtr rs = db.SQLSelect("select count(*) from t");
    return rs ? std::stoi(rs->IdxField(1)->StringValue()) : -1;
  }

  // What a start of the program removes.
  void Start() const {
    SQLDatabase start;
    start.DatabaseFile(fw::GetFolderItem(Data()));
    start.RemoveRewriteCopies();
    start.RemoveScratchFiles();
  }

  // Add Password on a new data file, killed as the engine opens its copy: the copy stands, noted.
  void KillAChangeAsItOpensItsCopy() const {
    ASSERT_NO_FATAL_FAILURE(MakeFile());
    orvtest::HeldChange change(Data(), "", kPassword, {__NR_openat}, [](const orvtest::HeldCall& call, int) -> char {
      return EngineOpensTheCopy(call) ? 'h' : 0;
    });
    ASSERT_EQ(change.Next(), 'h') << "the change did not open its copy";
    change.Kill();
    ASSERT_TRUE(std::filesystem::is_regular_file(Copy()));
  }

  // Deletes the copy and makes files at its name until one gets its inode: that file stays, as the
  // user's, and its path is returned; "" when the file system gave the inode to no new file.
  std::string SaveAFileOnTheCopysInode() const {
    struct stat copy {};
    EXPECT_EQ(::stat(Copy().c_str(), &copy), 0);
    EXPECT_EQ(::unlink(Copy().c_str()), 0);
    const std::string others = homePath_ + "/others";
    std::filesystem::create_directories(others);
    for (int made = 0; made < 1000; ++made) {
      orvtest::WriteFile(Copy(), "the user's file");
      struct stat st {};
      if (::stat(Copy().c_str(), &st) == 0 && st.st_dev == copy.st_dev && st.st_ino == copy.st_ino) return Copy();
      std::filesystem::rename(Copy(), others + "/" + std::to_string(made));
    }
    return "";
  }

  orvtest::TempDir home_;
  std::string homePath_;
};

}  // namespace

// In the notes' folder stand files of the user's whose names begin as a note's do (a text, a file
// with a note's ending, an empty one, a note's first line with no end), beside the note of a change
// killed once its copy was made. A start takes the killed change's note and removes its copy; the
// user's files stay as they were.
TEST_F(RewriteNoteTest, AStartRemovesInTheNotesFolderOnlyWholeNotesOfItsOwn) {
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
  EXPECT_FALSE(Stands(Copy())) << "the killed change's copy stayed";
  EXPECT_FALSE(Stands(Prefs() + "/" + killed[0])) << "the killed change's note stayed";
  for (const auto& [name, text] : users) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Stands(Prefs() + "/" + name)) << "the user's file was removed";
    EXPECT_EQ(orvtest::ReadFile(Prefs() + "/" + name), text);
  }
  EXPECT_EQ(Rows(), 30);
}

// Where the file system makes no file without a name, a note is written under a name of its own
// ending and renamed once whole. A change killed as it renames the note that names its copy (the
// copy stands at its name by then) left that note whole under its first name: a start takes it as
// any note, and removes the copy.
TEST_F(RewriteNoteTest, ANoteKilledBeforeItWasNamedIsTakenAsAnyOther) {
  ASSERT_NO_FATAL_FAILURE(MakeFile());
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
  EXPECT_FALSE(Stands(Copy())) << "the copy the unnamed note named stayed";
  EXPECT_EQ(FilesIn(Prefs()), Strings{});
  EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
  EXPECT_EQ(Rows(), 30);
}

// Another copy of the program starts while a change makes each of its notes (held at the lock the
// change takes on it): the start leaves the notes as they are, and the change, killed once its copy
// is made, still has that copy removed by the next start.
TEST_F(RewriteNoteTest, AStartWhileTheChangeMakesItsNoteLeavesItAndTheCopyStillGoesAfterAKill) {
  for (int lock : {0, 1}) {
    SCOPED_TRACE(lock == 0 ? "the note of the places" : "the note of the copy");
    ASSERT_NO_FATAL_FAILURE(MakeFile());
    orvtest::HeldChange change(Data(), "", kPassword, {__NR_flock, __NR_openat},
                               [lock, locks = 0](const orvtest::HeldCall& call, int) mutable -> char {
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
    EXPECT_EQ(Rows(), 30);
  }
}

// On file systems that keep no birth time (ext4 made with 128-byte inodes, ramfs), a change killed
// once its copy is made has the copy removed by the next start. The user deletes the copy of
// another such change and saves a file at its name that gets the copy's inode (ext4 gives it; ramfs
// never gives an inode out again): the next start keeps that file.
TEST_F(RewriteNoteTest, WithoutBirthTimesTheCopyGoesAndALaterFileOnItsInodeStays) {
  using Kind = orvtest::ScratchMount::Kind;
  for (Kind kind : {Kind::Ext4SmallInodes, Kind::Ramfs}) {
    SCOPED_TRACE(kind == Kind::Ramfs ? "ramfs" : "ext4 with 128-byte inodes");
    orvtest::ScratchMount mounted(kind);
    if (!mounted.Mounted()) GTEST_SKIP() << mounted.Why();
    UseHome(mounted.Path());
    ASSERT_NO_FATAL_FAILURE(KillAChangeAsItOpensItsCopy());
    struct statx sx {};
    ASSERT_EQ(::statx(AT_FDCWD, Copy().c_str(), 0, STATX_BTIME, &sx), 0);
    ASSERT_FALSE(sx.stx_mask & STATX_BTIME) << "this file system keeps birth times";
    Start();
    EXPECT_FALSE(Stands(Copy())) << "the killed change's copy stayed";
    EXPECT_EQ(FilesIn(Prefs()), Strings{});

    ASSERT_NO_FATAL_FAILURE(KillAChangeAsItOpensItsCopy());
    const std::string users = SaveAFileOnTheCopysInode();
    if (users.empty()) {
      EXPECT_EQ(kind, Kind::Ramfs) << "ext4 gave the copy's inode to no new file";
      continue;
    }
    Start();
    ASSERT_TRUE(Stands(users)) << "the user's file on the copy's inode was removed";
    EXPECT_EQ(orvtest::ReadFile(users), "the user's file");
    EXPECT_EQ(FilesIn(Prefs()), Strings{});
    EXPECT_EQ(Rows(), 30);
    UseHome(home_.Path());
  }
}

// Notes as earlier versions wrote them, still on users' disks: the places, then each file's device
// and inode, with its birth time or without. A start removes the copy such a note names, and keeps
// a later file at the copy's name (the user's, renamed over it).
TEST_F(RewriteNoteTest, NotesEarlierVersionsWroteStillHaveTheirCopyRemoved) {
  for (bool born : {false, true}) {
    for (bool later : {false, true}) {
      SCOPED_TRACE(std::string(born ? "with" : "without") + " birth times" + (later ? ", a later file" : ""));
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
      EXPECT_EQ(Stands(Copy()), later);
      if (later) {
        EXPECT_EQ(orvtest::ReadFile(Copy()), "the user's file");
      }
      EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the earlier version's note stayed";
      EXPECT_EQ(Rows(), 30);
    }
  }
}
