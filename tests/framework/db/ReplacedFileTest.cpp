// Two copies of the program on one data file, and the file replaced under one of them: the other
// copy adds the password (a new file renamed over the old one), or the path, a symbolic link, is
// made to lead to another data file. The copy whose file was replaced runs nothing on the old file:
// it never copies it back over the current one, never plays the current file's journal into it,
// and says why its calls fail until it opens the file now in place.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/db/Database.h"
#include "support/RivalProcess.h"
#include "support/SecondProcess.h"
#include "support/TestSupport.h"

namespace {

using fw::SQLDatabase;
using orvtest::RivalProcess;
using Strings = std::vector<std::string>;

const char kReplaced[] = "The data file was replaced by another program";

class ReplacedFileTest : public ::testing::Test {
 protected:
  std::string path() const { return dir.File("OvData.db"); }

  // A plain data file at `file` with list t holding `rows`.
  static void MakeFile(const std::string& file, const Strings& rows) {
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(file));
    ASSERT_TRUE(db.CreateDatabaseFile()) << db.ErrorMessage();
    db.SQLExecute("create table t (a)");
    for (const std::string& row : rows) db.SQLExecute("insert into t values (?)", {row});
    db.Commit();
    ASSERT_FALSE(db.Error()) << db.ErrorMessage();
  }

  // A copy of the program's connection to `file`, connected and having read list t.
  static std::unique_ptr<SQLDatabase> Open(const std::string& file, const std::string& key = "") {
    auto db = std::make_unique<SQLDatabase>();
    db->DatabaseFile(fw::GetFolderItem(file));
    if (!key.empty()) db->EncryptionKey(key);
    EXPECT_TRUE(db->Connect()) << db->ErrorMessage();
    EXPECT_TRUE(db->SQLSelect("select a from t")) << db->ErrorMessage();
    return db;
  }

  // The rows of list t as a fresh connection with `key` finds them on disk; {"<no open>"} when the
  // key does not open the file.
  static Strings Rows(const std::string& file, const std::string& key = "") {
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(file));
    if (!key.empty()) db.EncryptionKey(key);
    if (!db.Connect()) return {"<no open>"};
    Strings out;
    fw::RecordSetPtr rs = db.SQLSelect("select a from t order by rowid");
    if (!rs) return {"<error> " + db.ErrorMessage()};
    for (; !rs->Eof(); rs->MoveNext()) out.push_back(rs->IdxField(1)->StringValue());
    return out;
  }

  // Copy A, a second process: adds the password `password` to the file and then, protected, adds
  // `rows`; reports '1' once all is committed.
  static void SecondCopyAddsPassword(const std::string& file, const std::string& password, const Strings& rows) {
    RivalProcess copyA([&](RivalProcess& self) {
      SQLDatabase db;
      db.DatabaseFile(fw::GetFolderItem(file));
      bool ok = db.Connect() && db.Encrypt(password);
      for (const std::string& row : rows)
        if (ok) db.SQLExecute("insert into t values (?)", {row}), ok = !db.Error();
      if (ok) db.Commit(), ok = !db.Error();
      self.Report(ok ? '1' : '0');
    });
    ASSERT_EQ(copyA.Next(), '1') << "the second copy could not add its password and rows";
    copyA.Stop();
  }

  orvtest::TempDir dir;
};

// Whether this process still has the file `st` describes open.
bool OpenHere(const struct stat& st) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat other {};
    if (::stat(entry.path().c_str(), &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino)
      return true;
  }
  return false;
}

// A sync tool puts a new data file in place. Once a call met the old one, the next lets it go: the
// connection keeps no descriptor of it (its space on disk is freed, and nothing can reach it
// again), every call says why it fails, and the new file opens in place with its own rows.
TEST_F(ReplacedFileTest, OnceTheReplacedFileIsMetItIsLetGo) {
  MakeFile(path(), {"old"});
  auto db = Open(path());
  struct stat old {};
  ASSERT_EQ(::stat(path().c_str(), &old), 0);
  const std::string fresh = dir.File("synced.db");
  MakeFile(fresh, {"synced"});
  RivalProcess syncTool([&](RivalProcess& self) { self.Report(::rename(fresh.c_str(), path().c_str()) == 0 ? '1' : '0'); });
  ASSERT_EQ(syncTool.Next(), '1');
  syncTool.Stop();

  for (int call = 1; call <= 3; ++call) {
    SCOPED_TRACE(call);
    EXPECT_FALSE(db->SQLSelect("select a from t"));
    EXPECT_EQ(db->ErrorMessage(), kReplaced);
    EXPECT_TRUE(db->Replaced());
  }
  EXPECT_FALSE(OpenHere(old)) << "the replaced file is still open";
  ASSERT_TRUE(db->OpenInPlace()) << db->ErrorMessage();
  fw::RecordSetPtr rs = db->SQLSelect("select a from t");
  ASSERT_TRUE(rs) << db->ErrorMessage();
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "synced");
}

// A adds the password and three rows; B, still connected to the file A replaced, then adds a
// password of its own. B's rewrite would copy its stale file over A's: A's acknowledged rows gone,
// and the file opening only with B's password.
TEST_F(ReplacedFileTest, AnotherCopysRowsSurviveThisCopysAddPassword) {
  MakeFile(path(), {"before"});
  auto copyB = Open(path());
  SecondCopyAddsPassword(path(), "PwA-1", {"a1", "a2", "a3"});

  EXPECT_FALSE(copyB->Encrypt("PwB-2"));
  EXPECT_EQ(copyB->ErrorMessage(), kReplaced);
  EXPECT_EQ(Rows(path(), "PwA-1"), (Strings{"before", "a1", "a2", "a3"}));
  EXPECT_EQ(Rows(path(), "PwB-2"), Strings{"<no open>"});

  // Every call fails alike until the file now in place is opened; B holds no key for it.
  copyB->SQLExecute("insert into t values ('from B')");
  EXPECT_EQ(copyB->ErrorMessage(), kReplaced);
  EXPECT_TRUE(copyB->Replaced());
  EXPECT_FALSE(copyB->OpenInPlace());
  EXPECT_EQ(copyB->ErrorCode(), 26) << copyB->ErrorMessage();
  copyB->EncryptionKey("PwA-1");
  ASSERT_TRUE(copyB->Connect()) << copyB->ErrorMessage();
  EXPECT_FALSE(copyB->Replaced());
  EXPECT_TRUE(copyB->Protected());
  copyB->SQLExecute("insert into t values ('from B')");
  copyB->Commit();
  EXPECT_FALSE(copyB->Error()) << copyB->ErrorMessage();
  EXPECT_EQ(Rows(path(), "PwA-1"), (Strings{"before", "a1", "a2", "a3", "from B"}));
}

// After A added the password, another program is writing the new file: its journal holds the
// pages it changed, and it holds the file's lock. B's connection, on the old file, would take that
// journal for one an ended program left beside its own file, play it into the old file and remove
// it: the other program's commit then fails although its rows are in the file, and a kill of that
// program would leave the file malformed.
TEST_F(ReplacedFileTest, AnotherProgramsJournalOnTheNewFileIsLeftToItAndItsCommitSucceeds) {
  MakeFile(path(), {"before"});
  auto copyB = Open(path());
  SecondCopyAddsPassword(path(), "PwA-1", {});

  const std::string file = path();
  RivalProcess writer([&](RivalProcess& self) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(h, "PwA-1", 5);
    // A cache of a few pages spills the change into the file before its commit: the journal is
    // then written whole, as the engine writes it before it changes the file.
    int rc = sqlite3_exec(h, "PRAGMA cache_size = 2; BEGIN; create table big (b)", nullptr, nullptr, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < 400; ++i)
      rc = sqlite3_exec(h, "insert into big values (hex(randomblob(200)))", nullptr, nullptr, nullptr);
    self.Report(rc == SQLITE_OK ? 'w' : '0');
    if (!self.AwaitGo(orvtest::kHangMs)) _exit(1);
    rc = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    self.Report(rc == SQLITE_OK ? 'c' : static_cast<char>('A' + (sqlite3_extended_errcode(h) % 26)));
    sqlite3_close_v2(h);
  });
  ASSERT_EQ(writer.Next(), 'w');
  struct stat journal {};
  ASSERT_EQ(::stat((path() + "-journal").c_str(), &journal), 0) << "the other program's change has no journal";
  ASSERT_GT(journal.st_size, 0);

  // B reads, as a click on a list does.
  EXPECT_EQ(copyB->SQLSelect("select a from t"), nullptr);
  EXPECT_EQ(copyB->ErrorMessage(), kReplaced);
  EXPECT_EQ(::stat((path() + "-journal").c_str(), &journal), 0) << "B took the other program's journal";

  writer.Go();
  EXPECT_EQ(writer.Next(), 'c') << "the other program's commit failed";
  writer.Stop();
  EXPECT_EQ(Rows(path(), "PwA-1"), Strings{"before"});
  SQLDatabase check;
  check.DatabaseFile(fw::GetFolderItem(path()));
  check.EncryptionKey("PwA-1");
  ASSERT_TRUE(check.Connect());
  fw::RecordSetPtr rs = check.SQLSelect("select count(*) from big");
  ASSERT_TRUE(rs) << check.ErrorMessage();
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "400");
  rs = check.SQLSelect("PRAGMA integrity_check");
  ASSERT_TRUE(rs) << check.ErrorMessage();
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "ok");
}

// B's read began while another copy's rewrite held the file, and waited for it: the file it was
// let into is the one the rewrite put a new file in place of. The engine would read it, and any
// journal by the data file's name with it; the first lock on it is refused instead.
TEST_F(ReplacedFileTest, AReadThatWaitedOutAnotherCopysRewriteIsRefusedTheOldFile) {
  const std::string replacement = dir.File("replacement.db");
  MakeFile(path(), {"old"});
  MakeFile(replacement, {"new"});
  auto copyB = Open(path());

  const std::string file = path();
  RivalProcess rewriter([&](RivalProcess& self) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
    self.Report(sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK ? 'l' : '0');
    // Told once B's read waits for the lock. The rename is what a rewrite does while it holds the
    // file, and its lock goes with it.
    if (!self.AwaitGo(orvtest::kHangMs)) _exit(1);
    self.Report(::rename(replacement.c_str(), file.c_str()) == 0 ? 'r' : '0');
    sqlite3_close_v2(h);
  });
  ASSERT_EQ(rewriter.Next(), 'l');
  fw::db::testing::ResetLockWaits();
  char renamed = 0;
  fw::RecordSetPtr rs;
  {
    orvtest::OnFirstLockWait renameMeanwhile([&] {
      rewriter.Go();
      renamed = rewriter.Next();
      rewriter.Stop();  // the rewrite has ended, and let go of the file
    });
    rs = copyB->SQLSelect("select a from t");
  }
  EXPECT_EQ(renamed, 'r');
  EXPECT_EQ(fw::db::testing::LockWaits().begun, 1) << "B's read did not wait for the rewrite";
  EXPECT_EQ(rs, nullptr) << "B read the replaced file: " << rs->IdxField(1)->StringValue();
  EXPECT_EQ(copyB->ErrorMessage(), kReplaced);
  ASSERT_TRUE(copyB->OpenInPlace()) << copyB->ErrorMessage();
  rs = copyB->SQLSelect("select a from t");
  ASSERT_TRUE(rs) << copyB->ErrorMessage();
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "new");
}

// The data file's path is a symbolic link, and another program makes it lead to another data file
// while B runs. B's Add Password would write B's stale data over that other file.
TEST_F(ReplacedFileTest, ALinkMadeToLeadToAnotherFileKeepsThatFilesRows) {
  const std::string mine = dir.File("mine.db"), other = dir.File("other.db");
  MakeFile(mine, {"mine"});
  MakeFile(other, {"other 1", "other 2"});
  ASSERT_EQ(::symlink(mine.c_str(), path().c_str()), 0);
  auto copyB = Open(path());

  const std::string link = path(), swap = dir.File("swap");
  RivalProcess swapper([&](RivalProcess& self) {
    const bool ok = ::symlink(other.c_str(), swap.c_str()) == 0 && ::rename(swap.c_str(), link.c_str()) == 0;
    self.Report(ok ? '1' : '0');
  });
  ASSERT_EQ(swapper.Next(), '1');
  swapper.Stop();

  EXPECT_FALSE(copyB->Encrypt("PwB"));
  EXPECT_EQ(copyB->ErrorMessage(), kReplaced);
  EXPECT_EQ(Rows(other), (Strings{"other 1", "other 2"}));
  EXPECT_EQ(Rows(mine), Strings{"mine"});

  // Opened in place, B works on the file the link now leads to.
  ASSERT_TRUE(copyB->OpenInPlace()) << copyB->ErrorMessage();
  EXPECT_FALSE(copyB->Protected());
  fw::RecordSetPtr rs = copyB->SQLSelect("select count(*) from t");
  ASSERT_TRUE(rs) << copyB->ErrorMessage();
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "2");
}

// Another program puts a new file in place while this one is opening the data file: the kernel
// has handed it the old file, whose path now leads to the new one. Noted as the file at the path,
// the old file would take every later write, acknowledged and lost. Whichever way the path is
// changed (a file renamed over it, or the link it is made to lead elsewhere), what the connection
// acknowledges is in the file the path leads to, and nothing of the old file is read.
TEST_F(ReplacedFileTest, AFileReplacedWhileTheConnectionOpensItIsNeverTheOneItWrites) {
  struct Case {
    const char* how;
    bool link;
  };
  for (const Case& c : {Case{"renamed over the path", false}, Case{"the link made to lead elsewhere", true}}) {
    SCOPED_TRACE(c.how);
    orvtest::TempDir here;
    ASSERT_EQ(::mkdir(here.File("spare").c_str(), 0700), 0);
    const std::string data = here.File("OvData.db"), spare = here.File("spare/new.db");
    const std::string old = c.link ? here.File("old.db") : data;
    MakeFile(old, {"old"});
    MakeFile(spare, {"new"});
    if (c.link) {
      ASSERT_EQ(::symlink(old.c_str(), data.c_str()), 0);
    }
    // The engine opens the file itself (through a link, the file it leads to).
    const std::string opened = old.substr(old.rfind('/') + 1);
    const std::string swap = here.File("swap");
    orvtest::ActBeforeOpen other(here.Path(), opened, [&] {
      if (!c.link) return ::rename(spare.c_str(), data.c_str()) == 0;
      return ::symlink(spare.c_str(), swap.c_str()) == 0 && ::rename(swap.c_str(), data.c_str()) == 0;
    });
    if (!other.Permitted()) GTEST_SKIP() << "this system does not let a test hold another program's openings";
    ASSERT_TRUE(other.Watching());

    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(data));
    const bool connected = db.Connect();
    EXPECT_TRUE(other.Acted()) << "the new file was not put in place while the connection opened the old one";
    other.Stop();
    ASSERT_TRUE(connected) << db.ErrorMessage();
    fw::RecordSetPtr rs = db.SQLSelect("select a from t");
    ASSERT_TRUE(rs) << db.ErrorMessage();
    EXPECT_EQ(rs->IdxField(1)->StringValue(), "new");
    db.SQLExecute("insert into t values ('mine')");
    db.Commit();
    EXPECT_FALSE(db.Error()) << db.ErrorMessage();
    EXPECT_EQ(Rows(data), (Strings{"new", "mine"}));
    EXPECT_EQ(Rows(old), c.link ? Strings{"old"} : (Strings{"new", "mine"}));
  }
}

// A removes the password B's connection opened the file with: the file now in place is plain, and
// B opens it without a key, as the start would.
TEST_F(ReplacedFileTest, AFileNowPlainOpensInPlaceWithoutTheKeyHeld) {
  MakeFile(path(), {"before"});
  {
    auto first = Open(path());
    ASSERT_TRUE(first->Encrypt("pw")) << first->ErrorMessage();
  }
  auto copyB = Open(path(), "pw");
  RivalProcess copyA([&](RivalProcess& self) {
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(path()));
    db.EncryptionKey("pw");
    self.Report(db.Connect() && db.Decrypt() ? '1' : '0');
  });
  ASSERT_EQ(copyA.Next(), '1');
  copyA.Stop();

  EXPECT_EQ(copyB->SQLSelect("select a from t"), nullptr);
  EXPECT_EQ(copyB->ErrorMessage(), kReplaced);
  ASSERT_TRUE(copyB->OpenInPlace()) << copyB->ErrorMessage();
  EXPECT_FALSE(copyB->Protected());
  EXPECT_TRUE(copyB->SQLSelect("select a from t")) << copyB->ErrorMessage();

  // A file no longer there is never made in its place.
  ASSERT_EQ(::unlink(path().c_str()), 0);
  EXPECT_TRUE(copyB->Replaced());
  EXPECT_FALSE(copyB->OpenInPlace());
  EXPECT_FALSE(fw::FolderItem(path()).Exists());
}

}  // namespace
