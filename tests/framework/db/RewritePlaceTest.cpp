// The password rewrite while something that is not a copy of the program changes the data file's
// path: a sync tool renames another file over it, the Documents folder (a link) is made to lead to
// another folder, or the file is deleted. The rewrite puts its copy in place only over the file it
// holds: otherwise it removes its copy, changes nothing at the path or in any other file, says the
// file was replaced, and the connection follows the file now at the path.
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/db/Database.h"
#include "support/CallWatch.h"
#include "support/ReadUntilWriterWaits.h"
#include "support/RivalProcess.h"
#include "support/TestSupport.h"


namespace {

using fw::SQLDatabase;
using orvtest::RivalProcess;
using Strings = std::vector<std::string>;

const char kReplaced[] = "The data file was replaced by another program";

enum class Change { None, RenamedOver, FolderSwapped, Deleted };
enum class Moment;

struct Case {
  const char* what;
  bool add;  // Add Password on a plain file; else Remove Password on a protected one
  Change change;
};

const Case kCases[] = {
    {"add, nothing changed", true, Change::None},
    {"add, another file renamed over the data file", true, Change::RenamedOver},
    {"add, the Documents link made to lead to another folder", true, Change::FolderSwapped},
    {"add, the data file deleted", true, Change::Deleted},
    {"remove, nothing changed", false, Change::None},
    {"remove, another file renamed over the data file", false, Change::RenamedOver},
    {"remove, the Documents link made to lead to another folder", false, Change::FolderSwapped},
    {"remove, the data file deleted", false, Change::Deleted},
};

// Documents is a link to the folder `mine`, which holds the data file X (100 rows, "x row n");
// `theirs` is another folder. Y (50 rows, "y row n", plain) is the file the change puts at the path.
class RewritePlaceTest : public ::testing::Test {
 protected:
  std::string Mine() const { return dir.File("mine"); }
  std::string Theirs() const { return dir.File("theirs"); }
  std::string Documents() const { return dir.File("Documents"); }
  std::string path() const { return Documents() + "/OvData.db"; }
  std::string X() const { return Mine() + "/OvData.db"; }
  // Where Y waits before the change: beside X for a rename, as the other folder's data file for a
  // swap of the link.
  std::string Y(Change change) const {
    return change == Change::FolderSwapped ? Theirs() + "/OvData.db" : Mine() + "/Y.db";
  }

  void Prepare(const Case& k) {
    std::filesystem::remove_all(dir.Path());
    std::filesystem::create_directories(Mine());
    std::filesystem::create_directories(Theirs());
    ASSERT_EQ(::symlink(Mine().c_str(), Documents().c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(MakeFile(X(), 100, "x row"));
    if (!k.add) {
      ASSERT_TRUE(Open(X())->Encrypt("pw"));
    }
    if (k.change == Change::RenamedOver || k.change == Change::FolderSwapped) {
      ASSERT_NO_FATAL_FAILURE(MakeFile(Y(k.change), 50, "y row"));
    }
    // The other folder has a rewrite of its own under way, whose journal has the name of this
    // rewrite's copy's journal.
    if (k.change == Change::FolderSwapped) orvtest::WriteFile(TheirJournal(), kTheirJournal);
    yBytes = k.change == Change::None || k.change == Change::Deleted ? "" : orvtest::ReadFile(Y(k.change));
  }

  std::string TheirJournal() const { return Theirs() + "/OvData.db.rewrite-journal"; }
  static constexpr const char* kTheirJournal = "the journal of another rewrite in that folder";

  static void MakeFile(const std::string& file, int rows, const std::string& text) {
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(file));
    ASSERT_TRUE(db.CreateDatabaseFile()) << db.ErrorMessage();
    db.SQLExecute("create table t (a)");
    for (int i = 0; i < rows; ++i) db.SQLExecute("insert into t values (?)", {text + " " + std::to_string(i)});
    db.Commit();
    ASSERT_FALSE(db.Error()) << db.ErrorMessage();
  }

  static std::unique_ptr<SQLDatabase> Open(const std::string& file, const std::string& key = "") {
    auto db = std::make_unique<SQLDatabase>();
    db->DatabaseFile(fw::GetFolderItem(file));
    if (!key.empty()) db->EncryptionKey(key);
    EXPECT_TRUE(db->Connect()) << db->ErrorMessage();
    return db;
  }

  // How many rows list t of `file` holds for a fresh connection with `key`; -1 when it does not open.
  static int Rows(const std::string& file, const std::string& key) {
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(file));
    if (!key.empty()) db.EncryptionKey(key);
    if (!db.Connect()) return -1;
    fw::RecordSetPtr rs = db.SQLSelect("select count(*) from t");
    return rs && !rs->Eof() ? std::stoi(rs->IdxField(1)->StringValue()) : -1;
  }

  static Strings Listing(const std::string& folder) {
    Strings out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Made by the other program: the change itself.
  bool MakeChange(Change change) const {
    switch (change) {
      case Change::None:
        return true;
      case Change::RenamedOver:
        return ::rename(Y(change).c_str(), X().c_str()) == 0;
      case Change::FolderSwapped: {
        const std::string swap = dir.File("Documents.swap");
        return ::symlink(Theirs().c_str(), swap.c_str()) == 0 && ::rename(swap.c_str(), Documents().c_str()) == 0;
      }
      case Change::Deleted:
        return ::unlink(X().c_str()) == 0;
    }
    return false;
  }

  // What the rewrite left, and how the connection follows the file now at the path. `placed`: the
  // change came once the copy was in place, which the data file's folder keeps.
  void ExpectOutcome(const Case& k, SQLDatabase& db, bool done, bool placed = false) {
    const std::string before = k.add ? "" : "pw", after = k.add ? "pw" : "";
    if (k.change == Change::None) {
      EXPECT_TRUE(done) << db.ErrorMessage();
      EXPECT_EQ(Listing(Mine()), Strings{"OvData.db"});
      EXPECT_EQ(Rows(path(), after), 100);
      EXPECT_EQ(Rows(path(), before), -1);
      EXPECT_TRUE(std::filesystem::is_symlink(Documents())) << "the rewrite replaced the link";
      fw::RecordSetPtr rs = db.SQLSelect("select count(*) from t");
      ASSERT_TRUE(rs) << db.ErrorMessage();
      EXPECT_EQ(rs->IdxField(1)->StringValue(), "100");
      return;
    }
    EXPECT_FALSE(done) << "the rewrite reported success";
    EXPECT_EQ(db.ErrorMessage(), kReplaced);
    EXPECT_TRUE(db.Replaced());
    const Strings theirs = k.change == Change::FolderSwapped ? Strings{"OvData.db", "OvData.db.rewrite-journal"} : Strings{};
    EXPECT_EQ(Listing(Theirs()), theirs);
    if (k.change == Change::FolderSwapped) {
      EXPECT_EQ(orvtest::ReadFile(TheirJournal()), kTheirJournal);
    }
    if (k.change == Change::Deleted) {
      EXPECT_EQ(Listing(Mine()), Strings{}) << "the rewrite left or made a file where the data file was";
      EXPECT_FALSE(db.OpenInPlace());
      EXPECT_EQ(Listing(Mine()), Strings{}) << "the follow made a file at the path";
      EXPECT_FALSE(db.SQLSelect("select count(*) from t"));
      EXPECT_EQ(Listing(Mine()), Strings{});
      return;
    }
    EXPECT_EQ(Listing(Mine()), Strings{"OvData.db"});
    EXPECT_TRUE(orvtest::ReadFile(path()) == yBytes) << "the file now at the path was changed";
    if (k.change == Change::FolderSwapped) {
      EXPECT_EQ(Rows(X(), placed ? after : before), 100) << "the held file was changed";
    }
    ASSERT_TRUE(db.OpenInPlace()) << db.ErrorMessage();
    EXPECT_FALSE(db.Protected());
    fw::RecordSetPtr rs = db.SQLSelect("select count(*) from t where a like 'y row %'");
    ASSERT_TRUE(rs) << db.ErrorMessage();
    EXPECT_EQ(rs->IdxField(1)->StringValue(), "50");
  }

  void ChangeAt(Moment moment);

  void SetUp() override { fw::testing::SetHomeForSpecialFolders(home.Path()); }
  void TearDown() override { fw::testing::SetHomeForSpecialFolders(""); }

  orvtest::TempDir dir, home;
  std::string yBytes;
};

// Another program reads the data file (it holds the engine's shared lock) when the password is
// added or removed. The rewrite waits for it; meanwhile that program changes the path, then lets
// the file go. The rewrite then holds the file that is no longer at the path.
TEST_F(RewritePlaceTest, AChangeToThePathWhileTheRewriteWaitsForAReaderChangesNothingAndIsFollowed) {
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(Prepare(k));
    auto db = Open(path(), k.add ? "" : "pw");
    orvtest::ReadUntilWriterWaits reader(X(), k.add ? "" : "pw", [&] { return MakeChange(k.change); });
    ASSERT_TRUE(reader.Reading());
    const bool done = k.add ? db->Encrypt("pw") : db->Decrypt();
    ASSERT_TRUE(reader.Acted()) << "the other program did not see the rewrite wait, or could not change the path";
    ExpectOutcome(k, *db, done);
  }
}

// No other program reads the file: the path is changed while the rewrite writes its copy (the
// kernel holds the opening of the copy's journal until the other program has made its change).
TEST_F(RewritePlaceTest, AChangeToThePathWhileTheCopyIsWrittenChangesNothingAndIsFollowed) {
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(Prepare(k));
    auto db = Open(path(), k.add ? "" : "pw");
    orvtest::ActBeforeOpen other(Mine(), "OvData.db.rewrite-journal", [&] { return MakeChange(k.change); });
    if (!other.Permitted()) GTEST_SKIP() << "this system does not let a test hold another program's openings";
    ASSERT_TRUE(other.Watching());
    const bool done = k.add ? db->Encrypt("pw") : db->Decrypt();
    EXPECT_TRUE(other.Acted()) << "the copy's journal was not opened, or the change could not be made";
    other.Stop();
    ExpectOutcome(k, *db, done);
  }
}

bool RefuseNameExchanges();

// Moments the kernel holds the rewrite at while the other program changes the path.
enum class Moment {
  Making,    // the making of the copy (the folder's look just taken)
  Journal,   // the opening of the copy's journal (the copy being written)
  Exchange,  // the call that puts the copy at the data file's name (the look before it just taken)
  Reopen,    // the opening of the data file once the copy is in its place
};

// Whether the rewrite's call is the one made at `moment`; `exchanged` keeps whether the exchange
// was made.
bool AtMoment(Moment moment, const orvtest::HeldCall& call, bool& exchanged) {
  // Whatever call puts the copy at the data file's name: an exchange, or a plain rename.
  const bool renames = call.nr == __NR_rename || call.nr == __NR_renameat || call.nr == __NR_renameat2;
  const int from = call.nr == __NR_rename ? 0 : 1, to = call.nr == __NR_rename ? 1 : 3;
  const bool exchange = renames && call.Name(from) == "OvData.db.rewrite" && call.Name(to) == "OvData.db";
  const std::string opened = renames ? "" : call.Name(call.nr == __NR_open ? 0 : 1);
  const bool now = moment == Moment::Making     ? opened == "OvData.db.rewrite"
                   : moment == Moment::Journal  ? opened == "OvData.db.rewrite-journal"
                   : moment == Moment::Exchange ? exchange
                                                : exchanged && opened == "OvData.db";
  exchanged = exchanged || exchange;
  return now;
}

// The change is made while the kernel holds the rewrite at one of its steps (a seccomp user
// notification on the calls that open a file or exchange two names): the moments no look of the
// rewrite's own can close. The rewrite runs in a process of its own, whose calls the filter holds
// for the rest of its life.
void RewritePlaceTest::ChangeAt(Moment moment) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(Prepare(k));
    orvtest::InAProcessOfItsOwn([&] {
      auto db = Open(path(), k.add ? "" : "pw");
      std::atomic<int> acted{0};  // 1 once the change was made, -1 when it could not be
      bool exchanged = false;
      orvtest::CallWatch watch({__NR_open, __NR_openat, __NR_rename, __NR_renameat, __NR_renameat2},
                               [&](const orvtest::HeldCall& call) {
        if (acted == 0 && AtMoment(moment, call, exchanged)) acted = MakeChange(k.change) ? 1 : -1;
      });
      ASSERT_TRUE(watch.Permitted());
      const bool done = k.add ? db->Encrypt("pw") : db->Decrypt();
      ASSERT_EQ(acted, 1) << "the rewrite never came to that step, or the change could not be made";
      ExpectOutcome(k, *db, done, moment == Moment::Reopen);
    });
  }
}

TEST_F(RewritePlaceTest, AChangeToThePathAsTheCopyIsMadeChangesNothingAndIsFollowed) { ChangeAt(Moment::Making); }

TEST_F(RewritePlaceTest, AChangeToThePathAsTheCopysJournalIsOpenedChangesNothingAndIsFollowed) {
  ChangeAt(Moment::Journal);
}

TEST_F(RewritePlaceTest, AChangeToThePathWhileTheKernelHoldsTheExchangeChangesNothingAndIsFollowed) {
  ChangeAt(Moment::Exchange);
}

// The copy is in place: the data file's folder keeps it, and the program goes on with the file the
// path leads to now, saying it was replaced.
TEST_F(RewritePlaceTest, AChangeToThePathOnceTheCopyIsInPlaceIsSaidAndFollowed) { ChangeAt(Moment::Reopen); }

// A file deleted as the rewrite looks whether it may write it is one another program replaced (by
// nothing), not a read-only one; so where the kernel refuses the exchange (a network share, FAT).
TEST_F(RewritePlaceTest, AFileDeletedAsTheRewriteLooksWhetherItMayWriteItIsSaidToBeReplaced) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  for (const Case& k : {kCases[3], kCases[7]}) {
    for (bool refused : {true, false}) {
      SCOPED_TRACE(std::string(k.what) + (refused ? ", the exchange refused" : ""));
      ASSERT_NO_FATAL_FAILURE(Prepare(k));
      orvtest::InAProcessOfItsOwn([&] {
        auto db = Open(path(), k.add ? "" : "pw");
        ASSERT_TRUE(!refused || RefuseNameExchanges());
        std::atomic<int> acted{0};
        orvtest::CallWatch watch({__NR_access, __NR_faccessat, __NR_faccessat2}, [&](const orvtest::HeldCall& call) {
          const int mode = static_cast<int>(call.args[call.nr == __NR_access ? 1 : 2]);
          const std::string name = call.Name(call.nr == __NR_access ? 0 : 1);
          if (acted == 0 && (mode & W_OK) && name == "OvData.db") acted = MakeChange(k.change) ? 1 : -1;
        });
        ASSERT_TRUE(watch.Permitted());
        const bool done = k.add ? db->Encrypt("pw") : db->Decrypt();
        ASSERT_EQ(acted, 1) << "the rewrite did not look whether it may write the file";
        ExpectOutcome(k, *db, done);
      });
    }
  }
}

// From now on the kernel refuses this process every exchange of two names, as a file system that
// cannot make one does (a network share, FAT): EINVAL.
bool RefuseNameExchanges() {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[4])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, RENAME_EXCHANGE, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

// Where the folder cannot trade two names, the copy is renamed over the data file once the look
// just before it found the file held there: the rewrite alone still works, and a change made while
// the copy is written is still refused. The rewrite runs in a process of its own, which the kernel
// refuses every exchange.
TEST_F(RewritePlaceTest, WhereNamesCannotBeExchangedTheCopyIsRenamedOnlyAfterTheLook) {
  for (const Case& k : {kCases[0], kCases[1], kCases[4], kCases[6]}) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(Prepare(k));
    orvtest::ActBeforeOpen other(Mine(), "OvData.db.rewrite-journal", [&] { return MakeChange(k.change); });
    if (!other.Permitted()) GTEST_SKIP() << "this system does not let a test hold another program's openings";
    ASSERT_TRUE(other.Watching());
    RivalProcess rewrite([&](RivalProcess& self) {
      SQLDatabase db;
      db.DatabaseFile(fw::GetFolderItem(path()));
      if (!k.add) db.EncryptionKey("pw");
      if (!db.Connect() || !RefuseNameExchanges()) return self.Report('x');
      // The refusal is the kernel's.
      const int dir = ::open(Mine().c_str(), O_RDONLY | O_DIRECTORY);
      if (::renameat2(dir, "OvData.db", dir, "OvData.db", RENAME_EXCHANGE) == 0 || errno != EINVAL)
        return self.Report('x');
      ::close(dir);
      const bool done = k.add ? db.Encrypt("pw") : db.Decrypt();
      self.Report(done ? '1' : db.ErrorMessage() == kReplaced ? 'r' : 'e');
    });
    const char outcome = rewrite.Next();
    rewrite.Stop();
    EXPECT_TRUE(other.Acted());
    other.Stop();
    EXPECT_EQ(outcome, k.change == Change::None ? '1' : 'r');
    EXPECT_EQ(Listing(Mine()), Strings{"OvData.db"});
    if (k.change == Change::None) {
      EXPECT_EQ(Rows(path(), k.add ? "pw" : ""), 100);
    } else {
      EXPECT_TRUE(orvtest::ReadFile(path()) == yBytes) << "the file now at the path was changed";
    }
  }
}

}  // namespace
