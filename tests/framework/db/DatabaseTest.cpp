// The database classes against real files in a temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/PushButton.h"
#include "framework/Testing.h"
#include "framework/Window.h"
#include "framework/db/Database.h"
#include "framework/db/StatementTrace.h"
#include "support/RivalProcess.h"
#include "support/SecondProcess.h"
#include "support/TestSupport.h"

namespace {

using fw::DatabaseRecord;
using fw::RecordSetPtr;
using fw::SQLDatabase;
using fw::db::QuoteIdentifier;
using fw::db::QuoteLiteral;

class DatabaseTest : public ::testing::Test {
 protected:
  std::string path() const { return dir.File("OvData.db"); }

  std::unique_ptr<SQLDatabase> Open(const std::string& key = "") {
    auto db = std::make_unique<SQLDatabase>();
    db->DatabaseFile(fw::GetFolderItem(path()));
    if (!key.empty()) db->EncryptionKey(key);
    if (!fw::FolderItem(path()).Exists()) db->CreateDatabaseFile();
    EXPECT_TRUE(db->Connect()) << db->ErrorMessage();
    return db;
  }

  // The values of one column of a select, in order ("<error>" when it fails).
  static std::vector<std::string> Column(SQLDatabase& db, const std::string& sql, int index = 1) {
    RecordSetPtr rs = db.SQLSelect(sql);
    if (!rs) return {"<error>"};
    std::vector<std::string> out;
    for (; !rs->Eof(); rs->MoveNext()) out.push_back(rs->IdxField(index)->StringValue());
    return out;
  }

  orvtest::TempDir dir;
};

using Strings = std::vector<std::string>;

TEST_F(DatabaseTest, ChangesStayPendingUntilCommit) {
  auto db = Open();
  db->SQLExecute("create table t (_rowid integer primary key, a)");
  DatabaseRecord rec;
  rec.Column("a", "one");
  db->InsertRecord("t", rec);
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();

  // Another connection sees nothing of the open transaction.
  SQLDatabase other;
  other.DatabaseFile(fw::GetFolderItem(path()));
  ASSERT_TRUE(other.Connect());
  EXPECT_EQ(Column(other, "select name from sqlite_master"), Strings{});

  db->Commit();
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  EXPECT_EQ(Column(other, "select a from t"), Strings{"one"});

  // Nothing pending: both are quiet.
  db->Commit();
  EXPECT_FALSE(db->Error());
  db->Rollback();
  EXPECT_FALSE(db->Error());
}

TEST_F(DatabaseTest, RollbackUndoesCreationsAlterationsAndInserts) {
  auto db = Open();
  db->SQLExecute("create table kept (a)");
  db->Commit();

  db->SQLExecute("create table t (a)");
  db->SQLExecute("alter table kept add b");
  db->SQLExecute("insert into kept (a) values ('x')");
  db->SQLExecute("drop table 'kept'");
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  db->Rollback();
  EXPECT_FALSE(db->Error());

  EXPECT_EQ(Column(*db, "select name from sqlite_master"), Strings{"kept"});
  RecordSetPtr schema = db->FieldSchema("kept");
  ASSERT_TRUE(schema);
  EXPECT_EQ(schema->RecordCount(), 1);
  EXPECT_EQ(Column(*db, "select count(*) from kept"), Strings{"0"});
}

TEST_F(DatabaseTest, ImportStyleFailureRollsBackEarlierInserts) {
  auto db = Open();
  db->SQLExecute("create table t (_rowid integer primary key, a)");
  db->Commit();
  DatabaseRecord good;
  good.Column("a", "1");
  db->InsertRecord("t", good);
  db->InsertRecord("t", good);
  DatabaseRecord bad;
  bad.Column("nosuch", "2");
  db->InsertRecord("t", bad);
  EXPECT_TRUE(db->Error());
  EXPECT_NE(db->ErrorMessage().find("nosuch"), std::string::npos) << db->ErrorMessage();
  db->Rollback();
  EXPECT_EQ(Column(*db, "select count(*) from t"), Strings{"0"});
}

TEST_F(DatabaseTest, OwnBeginInsideOpenTransactionFailsHarmlessly) {
  auto db = Open();
  db->SQLExecute("begin transaction");
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  db->SQLExecute("create table t (a)");
  db->SQLExecute("begin transaction");
  EXPECT_TRUE(db->Error());
  db->SQLExecute("insert into t values ('x')");
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  db->Commit();
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();

  auto again = std::make_unique<SQLDatabase>();
  again->DatabaseFile(fw::GetFolderItem(path()));
  ASSERT_TRUE(again->Connect());
  EXPECT_EQ(Column(*again, "select a from t"), Strings{"x"});
}

TEST_F(DatabaseTest, FailedStatementSetsErrorAndNextCallClearsIt) {
  auto db = Open();
  db->SQLExecute("create table t (a)");
  db->SQLExecute("insert into nowhere values (1)");
  EXPECT_TRUE(db->Error());
  EXPECT_NE(db->ErrorMessage().find("nowhere"), std::string::npos);
  EXPECT_EQ(db->SQLSelect("select * from nowhere"), nullptr);
  EXPECT_TRUE(db->Error());
  db->SQLExecute("insert into t values (1)");
  EXPECT_FALSE(db->Error());
  EXPECT_EQ(db->ErrorMessage(), "");
}

TEST_F(DatabaseTest, OnlyOneStatementPerCall) {
  auto db = Open();
  db->SQLExecute("create table a (x); create table b (x)");
  EXPECT_TRUE(db->Error());
  EXPECT_EQ(db->SQLSelect("select 1; drop table a"), nullptr);
  EXPECT_TRUE(db->Error());
  EXPECT_EQ(Column(*db, "select name from sqlite_master"), Strings{});

  // A trailing semicolon, blanks or a comment are no second statement.
  db->SQLExecute("create table a (x);  -- the only one\n");
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  EXPECT_EQ(Column(*db, "select name from sqlite_master;"), Strings{"a"});
  db->SQLExecute("");
  EXPECT_TRUE(db->Error());
}

// A file no password opens is told from a protected database, whose every byte looks random: only
// what a protected file can never be counts as no database. A protected file one byte longer or
// shorter than it was made still opens with its password, and is no exception.
TEST_F(DatabaseTest, AFileIsNamedNoDatabaseOnlyWhenNoPasswordCouldOpenIt) {
  {
    auto db = Open();
    db->SQLExecute("create table t (a)");
    for (int i = 0; i < 200; ++i) db->SQLExecute("insert into t values (?)", {std::string(100, 'r')});
    db->Commit();
    ASSERT_TRUE(db->Encrypt("s3cret pass"));
  }
  std::string noise(4096, '\0');
  uint32_t state = 12345;
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  std::string header("SQLite format 3", 16);
  header.resize(1024, '\x01');
  const std::string protectedFile = orvtest::ReadFile(path());
  std::string utf8;
  while (utf8.size() < 1024) utf8 += "caf\xc3\xa9 \xe2\x82\xac\n";
  utf8.resize(1024, ' ');

  struct Case {
    std::string name, content;
    bool noDatabase;
  } cases[] = {
      {"notes.txt", "shopping list\nmilk\n", true},
      {"page.txt", std::string(1024, 'x'), true},
      {"utf8.txt", utf8, true},
      {"header.db", header, true},
      {"short.bin", noise.substr(0, 511), true},
      {"noise.bin", noise, false},
      {"empty.db", "", false},
      {"byte-added.db", protectedFile + "x", false},
      {"byte-missing.db", protectedFile.substr(0, protectedFile.size() - 1), false},
  };
  for (const Case& c : cases) {
    orvtest::WriteFile(dir.File(c.name), c.content);
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(dir.File(c.name)));
    EXPECT_EQ(db.FileIsNoDatabase(), c.noDatabase) << c.name;
    if (c.name.rfind("byte-", 0) != 0) continue;
    db.EncryptionKey("s3cret pass");
    ASSERT_TRUE(db.Connect()) << c.name << ": " << db.ErrorMessage();
    RecordSetPtr rs = db.SQLSelect("select count(*) from t");
    ASSERT_TRUE(rs) << db.ErrorMessage();
    EXPECT_EQ(rs->IdxField(1)->StringValue(), "200") << c.name;
  }
  SQLDatabase db;
  db.DatabaseFile(fw::GetFolderItem(path()));
  EXPECT_FALSE(db.Connect());
  EXPECT_EQ(db.ErrorCode(), 26);
  EXPECT_FALSE(db.FileIsNoDatabase()) << "a protected data file";
  ASSERT_EQ(::mkdir(dir.File("folder.db").c_str(), 0700), 0);
  for (const char* other : {"folder.db", "missing.db"}) {
    db.DatabaseFile(fw::GetFolderItem(dir.File(other)));
    EXPECT_FALSE(db.FileIsNoDatabase()) << other;
  }
}

TEST_F(DatabaseTest, Error26ForProtectedOrForeignFilesLeavesNothingOpen) {
  {
    auto db = Open();
    db->SQLExecute("create table t (a)");
    db->Commit();
    ASSERT_TRUE(db->Encrypt("s3cret pass"));
  }
  orvtest::WriteFile(dir.File("text.db"), "this is a plain text file, not a database at all........................................................");

  struct Case {
    std::string file, key;
  } cases[] = {{"OvData.db", ""}, {"OvData.db", "wrong"}, {"text.db", ""}, {"text.db", "any"}};
  for (const Case& c : cases) {
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(dir.File(c.file)));
    if (!c.key.empty()) db.EncryptionKey(c.key);
    EXPECT_FALSE(db.Connect()) << c.file << " " << c.key;
    EXPECT_EQ(db.ErrorCode(), 26) << c.file << " " << c.key;
    EXPECT_TRUE(db.Error());
    EXPECT_FALSE(db.IsConnected());
    EXPECT_EQ(db.SQLSelect("select 1"), nullptr);
  }

  SQLDatabase db;
  db.DatabaseFile(fw::GetFolderItem(path()));
  EXPECT_FALSE(db.Connect());
  db.EncryptionKey("s3cret pass");
  EXPECT_TRUE(db.Connect()) << db.ErrorMessage();
  EXPECT_TRUE(db.Connect());  // a second connect on an open connection
  EXPECT_FALSE(db.Error());
  EXPECT_EQ(Column(db, "select name from sqlite_master"), Strings{"t"});
}

TEST_F(DatabaseTest, CreatingAndConnectingReportFailures) {
  SQLDatabase missing;
  missing.DatabaseFile(fw::GetFolderItem(dir.File("none.db")));
  EXPECT_FALSE(missing.Connect());
  EXPECT_TRUE(missing.Error());
  EXPECT_NE(missing.ErrorCode(), 26);
  EXPECT_FALSE(fw::FolderItem(dir.File("none.db")).Exists());

  SQLDatabase nowhere;
  nowhere.DatabaseFile(fw::GetFolderItem(dir.File("no/such/folder/OvData.db")));
  nowhere.CreateDatabaseFile();
  EXPECT_TRUE(nowhere.Error());
  EXPECT_FALSE(nowhere.ErrorMessage().empty());

  SQLDatabase fresh;
  fresh.DatabaseFile(fw::GetFolderItem(path()));
  fresh.CreateDatabaseFile();
  EXPECT_FALSE(fresh.Error()) << fresh.ErrorMessage();
  EXPECT_TRUE(fresh.Connect());
  EXPECT_EQ(orvtest::ReadFile(path()).substr(0, 16), std::string("SQLite format 3\0", 16));
}

TEST_F(DatabaseTest, EncryptThenDecryptKeepsDataAndProtectsTheWholeFile) {
  const std::string password = "Pa55 'word\" with; quotes";
  auto db = Open();
  db->SQLExecute("create table t (_rowid integer primary key, a)");
  db->SQLExecute("insert into t (a) values ('visible marker text')");
  // Every kind of schema entry survives the rewrite (and its check).
  db->SQLExecute("create table s (_rowid integer primary key autoincrement, u unique)");
  db->SQLExecute("insert into s (u) values ('x')");
  db->SQLExecute("create index ta on t (a)");
  db->SQLExecute("create view v as select a from t");
  db->SQLExecute("create trigger tr after insert on s begin select 1; end");
  db->SQLExecute("PRAGMA user_version = 7");
  // Pending changes are committed by the encryption.
  ASSERT_TRUE(db->Encrypt(password)) << db->ErrorMessage();
  EXPECT_FALSE(db->Error());
  EXPECT_EQ(Column(*db, "select a from t"), Strings{"visible marker text"});

  std::string bytes = orvtest::ReadFile(path());
  EXPECT_NE(bytes.substr(0, 15), "SQLite format 3");
  EXPECT_EQ(bytes.find("visible marker text"), std::string::npos);
  EXPECT_EQ(bytes.find(password), std::string::npos);
  // The rewrite leaves nothing beside the file: no copy, no journal, no super-journal.
  EXPECT_EQ(fw::FolderItem::FromPath(dir.Path())->Count(), 1);

  {
    SQLDatabase keyless;
    keyless.DatabaseFile(fw::GetFolderItem(path()));
    EXPECT_FALSE(keyless.Connect());
    EXPECT_EQ(keyless.ErrorCode(), 26);
  }
  if (access("/usr/bin/sqlite3", X_OK) == 0) {
    std::string cmd = "/usr/bin/sqlite3 '" + path() + "' 'select * from t' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    EXPECT_NE(status, 0) << out;
    EXPECT_EQ(out.find("visible marker text"), std::string::npos);
  }
  {
    auto keyed = Open(password);
    EXPECT_EQ(Column(*keyed, "select a from t"), Strings{"visible marker text"});
    EXPECT_EQ(Column(*keyed, "PRAGMA user_version"), Strings{"7"});
    EXPECT_EQ(Column(*keyed, "select a from v"), Strings{"visible marker text"});
    EXPECT_EQ(Column(*keyed, "select seq from sqlite_sequence"), Strings{"1"});
  }

  ASSERT_TRUE(db->Decrypt()) << db->ErrorMessage();
  EXPECT_EQ(orvtest::ReadFile(path()).substr(0, 15), "SQLite format 3");
  EXPECT_EQ(fw::FolderItem::FromPath(dir.Path())->Count(), 1);
  auto plain = Open();
  EXPECT_EQ(Column(*plain, "select a from t"), Strings{"visible marker text"});
  EXPECT_EQ(Column(*plain, "PRAGMA user_version"), Strings{"7"});
}

TEST_F(DatabaseTest, EncryptingAgainChangesThePassword) {
  auto db = Open();
  db->SQLExecute("create table t (a)");
  ASSERT_TRUE(db->Encrypt("first"));
  ASSERT_TRUE(db->Encrypt("second")) << db->ErrorMessage();
  db.reset();
  SQLDatabase old;
  old.DatabaseFile(fw::GetFolderItem(path()));
  old.EncryptionKey("first");
  EXPECT_FALSE(old.Connect());
  EXPECT_EQ(old.ErrorCode(), 26);
  auto now = Open("second");
  EXPECT_EQ(Column(*now, "select name from sqlite_master"), Strings{"t"});
}

TEST_F(DatabaseTest, FailedEncryptionLeavesTheOriginalUntouched) {
  auto db = Open();
  db->SQLExecute("create table t (a)");
  db->SQLExecute("insert into t values ('keep me')");
  db->Commit();
  const std::string before = orvtest::ReadFile(path());

  // The temporary file beside the database cannot be made: a folder holds its name.
  ASSERT_EQ(mkdir((path() + ".rewrite").c_str(), 0700), 0);
  EXPECT_FALSE(db->Encrypt("secret-password"));
  EXPECT_TRUE(db->Error());
  EXPECT_NE(db->ErrorMessage().find("temporary file"), std::string::npos) << db->ErrorMessage();
  EXPECT_EQ(db->ErrorMessage().find("secret-password"), std::string::npos);
  EXPECT_EQ(orvtest::ReadFile(path()), before);

  // Still connected to the unprotected file, which still opens without a key.
  EXPECT_EQ(Column(*db, "select a from t"), Strings{"keep me"});
  EXPECT_FALSE(db->Decrypt());
  auto other = Open();
  EXPECT_EQ(Column(*other, "select a from t"), Strings{"keep me"});
}

// The kernel refuses the copy's bytes part way (a full disk): the rewrite fails, its copy goes, and
// the original stays byte for byte, still open and unprotected.
TEST_F(DatabaseTest, ARewriteTheDiskRefusesLeavesTheOriginalUntouched) {
  auto db = Open();
  db->SQLExecute("create table t (a)");
  for (int i = 0; i < 200; ++i) db->SQLExecute("insert into t values (?)", {std::string(200, 'a' + i % 26)});
  db->Commit();
  const std::string before = orvtest::ReadFile(path());
  ASSERT_GT(before.size(), 16384u);
  bool encrypted = true;
  {
    orvtest::FileSizeLimit full(8192);
    encrypted = db->Encrypt("pw");
  }
  EXPECT_FALSE(encrypted);
  EXPECT_TRUE(db->Error());
  EXPECT_EQ(orvtest::ReadFile(path()), before);
  EXPECT_EQ(fw::GetFolderItem(dir.Path())->Count(), 1);
  EXPECT_EQ(Column(*db, "select count(*) from t"), Strings{"200"});
}

TEST_F(DatabaseTest, EncryptionInAReadOnlyFolderFailsCleanly) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  auto db = Open();
  db->SQLExecute("create table t (a)");
  db->Commit();
  const std::string before = orvtest::ReadFile(path());
  ASSERT_EQ(chmod(dir.Path().c_str(), 0500), 0);
  EXPECT_FALSE(db->Encrypt("pw"));
  chmod(dir.Path().c_str(), 0700);
  EXPECT_TRUE(db->Error());
  EXPECT_EQ(orvtest::ReadFile(path()), before);
  EXPECT_EQ(Column(*db, "select name from sqlite_master"), Strings{"t"});
}

// OvData.db as a symbolic link: adding and removing the password rewrite the file the link points
// to, where it lives, with its permission bits; the link stays and later edits reach that file.
TEST_F(DatabaseTest, PasswordRewritesThroughALinkKeepTheLinkAndThePermissions) {
  const std::string real = dir.File("elsewhere/real.db");
  ASSERT_EQ(mkdir(dir.File("elsewhere").c_str(), 0700), 0);
  {
    SQLDatabase make;
    make.DatabaseFile(fw::GetFolderItem(real));
    ASSERT_TRUE(make.CreateDatabaseFile());
    make.SQLExecute("create table t (a)");
    make.SQLExecute("insert into t values ('visible marker text')");
    make.Commit();
  }
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(symlink("elsewhere/real.db", path().c_str()), 0);
  auto db = Open();

  struct Step {
    const char* what;
    std::string password;  // "" removes it
  };
  for (const Step& step : {Step{"add", "pw one"}, Step{"change", "pw two"}, Step{"remove", ""}}) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.password.empty() ? db->Decrypt() : db->Encrypt(step.password)) << db->ErrorMessage();
    struct stat st {};
    ASSERT_EQ(lstat(path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(orvtest::FileMode(real), 0640);
    const std::string bytes = orvtest::ReadFile(real);
    EXPECT_EQ(bytes.find("visible marker text") == std::string::npos, !step.password.empty());
    EXPECT_EQ(fw::GetFolderItem(dir.File("elsewhere"))->Count(), 1);
    EXPECT_EQ(fw::GetFolderItem(dir.Path())->Count(), 2);  // the link and its folder, no copy

    // An edit after the rewrite reaches the file the link points to.
    db->SQLExecute("insert into t values (?)", {std::string(step.what)});
    db->Commit();
    SQLDatabase direct;
    direct.DatabaseFile(fw::GetFolderItem(real));
    direct.EncryptionKey(step.password);
    ASSERT_TRUE(direct.Connect()) << direct.ErrorMessage();
    EXPECT_EQ(Column(direct, "select a from t").back(), step.what);
  }
}

// A data file the user made read-only takes no edit, and no password either: the rewrite is
// refused as an edit is, and the file stays as it was, read-only.
TEST_F(DatabaseTest, PasswordRewritesRefuseAReadOnlyFile) {
  for (bool viaLink : {false, true}) {
    SCOPED_TRACE(viaLink ? "through a link" : "the file itself");
    orvtest::TempDir here;
    const std::string real = here.File("real.db");
    {
      SQLDatabase make;
      make.DatabaseFile(fw::GetFolderItem(real));
      ASSERT_TRUE(make.CreateDatabaseFile());
      make.SQLExecute("create table t (a)");
      make.Commit();
    }
    const std::string opened = viaLink ? here.File("OvData.db") : real;
    if (viaLink) {
      ASSERT_EQ(symlink("real.db", opened.c_str()), 0);
    }
    ASSERT_EQ(chmod(real.c_str(), 0444), 0);
    const std::string before = orvtest::ReadFile(real);

    orvtest::AsUnprivilegedUser(here.Path(), [&] {
      SQLDatabase db;
      db.DatabaseFile(fw::GetFolderItem(opened));
      ASSERT_TRUE(db.Connect()) << db.ErrorMessage();
      db.SQLExecute("insert into t values ('x')");
      EXPECT_EQ(db.ErrorCode(), 8) << "an edit is refused";
      db.Rollback();
      EXPECT_FALSE(db.Encrypt("pw"));
      EXPECT_EQ(db.ErrorCode(), 8);
      EXPECT_EQ(db.ErrorMessage(), "attempt to write a readonly database");
      EXPECT_EQ(orvtest::ReadFile(real), before);
      EXPECT_EQ(orvtest::FileMode(real), 0444);
      EXPECT_EQ(fw::GetFolderItem(here.Path())->Count(), viaLink ? 2 : 1);
      EXPECT_EQ(Column(db, "select count(*) from t"), Strings{"0"});
    });
  }
}

// Another process holding the file's lock (a second copy of the program writing): a lock that goes
// within the wait is waited out; one held past the busy timeout fails the read, which says so.
TEST_F(DatabaseTest, ABusyFileIsWaitedForThenReportedAsUnreadable) {
  {
    auto db = Open();
    db->SQLExecute("create table t (a)");
    db->SQLExecute("insert into t values ('one')");
    db->Commit();
  }
  fw::db::testing::BusyTimeout(3000);
  {
    auto db = Open();
    orvtest::BriefLock brief(path());
    ASSERT_TRUE(brief.Holding());
    EXPECT_EQ(Column(*db, "select a from t"), Strings{"one"}) << db->ErrorMessage();
    EXPECT_TRUE(brief.WaitedFor());
  }
  fw::db::testing::BusyTimeout(100);
  {
    auto db = Open();
    orvtest::LockHolder held(path(), "", -1);
    ASSERT_TRUE(held.Holding());
    EXPECT_FALSE(db->SQLSelect("select a from t"));
    EXPECT_EQ(db->ErrorCode(), 5);
    EXPECT_EQ(db->ErrorMessage(), "database is locked");
    EXPECT_TRUE(fw::db::IsUnreadableFile(db->ErrorCode()));
    held.Release();
    EXPECT_EQ(Column(*db, "select a from t"), Strings{"one"});
  }
  fw::db::testing::BusyTimeout(-1);
}

// A held lock freezes one user action once: after a statement's wait ran out, the action's later
// statements fail at once as busy; the user's next press begins an action that waits again, and
// a lock that goes within the wait is waited out.
TEST_F(DatabaseTest, AHeldLockIsWaitedForOncePerUserAction) {
  {
    auto db = Open();
    db->SQLExecute("create table t (a)");
    db->SQLExecute("insert into t values ('one')");
    db->Commit();
  }
  struct RestoreTimeout {
    ~RestoreTimeout() { fw::db::testing::BusyTimeout(-1); }
  } restore;
  auto w = std::make_shared<fw::Window>();
  auto button = w->Add<fw::PushButton>("button", 10, 10, 80, 24);
  w->Show();
  auto press = [&] { fw::testing::Click(*button, 5, 5); };

  fw::db::testing::BusyTimeout(2000);
  auto db = Open();
  {
    orvtest::LockHolder held(path(), "", -1);
    ASSERT_TRUE(held.Holding());
    press();
    fw::db::testing::ResetLockWaits();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Column(*db, "select a from t"), Strings{"<error>"});
      EXPECT_EQ(db->ErrorCode(), 5);
      db->SQLExecute("insert into t values ('two')");
      EXPECT_EQ(db->ErrorCode(), 5);
      db->Rollback();
    }
    auto waits = fw::db::testing::LockWaits();
    EXPECT_EQ(waits.begun, 1);
    EXPECT_EQ(waits.ranOut, 1);
    EXPECT_GE(waits.skipped, 5);
    press();
    EXPECT_EQ(Column(*db, "select a from t"), Strings{"<error>"});
    EXPECT_EQ(fw::db::testing::LockWaits().ranOut, 2);
  }
  // The lock is gone: the same action reads again, nothing waits.
  EXPECT_EQ(Column(*db, "select a from t"), Strings{"one"});

  // The next action meets a lock that goes within its wait: waited out, as ever.
  fw::db::testing::ResetLockWaits();
  orvtest::BriefLock brief(path());
  ASSERT_TRUE(brief.Holding());
  press();
  EXPECT_EQ(Column(*db, "select a from t"), Strings{"one"}) << db->ErrorMessage();
  EXPECT_EQ(fw::db::testing::LockWaits().begun, 1);
  EXPECT_EQ(fw::db::testing::LockWaits().ranOut, 0);
  w->Close();
}

// A look-up made without waiting (one that only decorates a repaint) fails at once under a held
// lock and leaves the user action its one wait; once the lock is gone it reads as usual.
TEST_F(DatabaseTest, ALookUpThatMustNotWaitFailsAtOnceAndLeavesTheActionItsWait) {
  {
    auto db = Open();
    db->SQLExecute("create table t (a)");
    db->SQLExecute("insert into t values ('one')");
    db->Commit();
  }
  struct RestoreTimeout {
    ~RestoreTimeout() { fw::db::testing::BusyTimeout(-1); }
  } restore;
  fw::db::testing::BusyTimeout(300);
  auto db = Open();
  {
    orvtest::LockHolder held(path(), "", -1);
    ASSERT_TRUE(held.Holding());
    fw::db::testing::ResetLockWaits();
    {
      const fw::SQLDatabase::NoLockWait noWait(*db);
      EXPECT_EQ(Column(*db, "select a from t"), Strings{"<error>"});
      EXPECT_EQ(db->ErrorCode(), 5);
    }
    EXPECT_EQ(fw::db::testing::LockWaits().begun, 0);
    EXPECT_EQ(Column(*db, "select a from t"), Strings{"<error>"});
    EXPECT_EQ(fw::db::testing::LockWaits().begun, 1);
    EXPECT_EQ(fw::db::testing::LockWaits().ranOut, 1);
  }
  const fw::SQLDatabase::NoLockWait noWait(*db);
  EXPECT_EQ(Column(*db, "select a from t"), Strings{"one"});
}

// Two copies of the program on one file, and one of them adds the password: the file is replaced by
// its protected copy. A change the other copy then commits would go into the replaced file, which
// nothing reads again; it is refused and reported instead of being taken for saved.
TEST_F(DatabaseTest, AChangeToAFileAnotherProgramReplacedIsReportedNotLost) {
  auto first = Open();
  first->SQLExecute("create table t (a)");
  first->Commit();
  auto second = Open();
  ASSERT_TRUE(first->Encrypt("pw")) << first->ErrorMessage();

  second->SQLExecute("insert into t values ('from the other copy')");
  EXPECT_TRUE(second->Error()) << "a change that went into the replaced file was taken for saved";
  EXPECT_EQ(second->ErrorMessage(), "The data file was replaced by another program");
  second->Rollback();

  // The copy that replaced it works on.
  first->SQLExecute("insert into t values ('kept')");
  first->Commit();
  EXPECT_FALSE(first->Error()) << first->ErrorMessage();
  EXPECT_EQ(Column(*Open("pw"), "select a from t"), Strings{"kept"});
}

TEST_F(DatabaseTest, QuotedNamesRoundTrip) {
  auto db = Open();
  const std::vector<std::string> names = {"My \"best\" list", "semi;colon", "it's", "  spaced  ", "select"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    db->SQLExecute("create table " + QuoteIdentifier(name) + " (_rowid integer primary key)");
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();
    db->SQLExecute("alter table " + QuoteIdentifier(name) + " add " + QuoteIdentifier(name + " col"));
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();
    DatabaseRecord rec;
    rec.Column(name + " col", name);
    db->InsertRecord(name, rec);
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();

    RecordSetPtr schema = db->FieldSchema(name);
    ASSERT_TRUE(schema);
    Strings columns;
    for (; !schema->Eof(); schema->MoveNext()) columns.push_back(schema->Field("ColumnName")->StringValue());
    EXPECT_EQ(columns, (Strings{"_rowid", name + " col"}));
    EXPECT_EQ(Column(*db, "select " + QuoteIdentifier(name + " col") + " from " + QuoteIdentifier(name)),
              Strings{name});
  }
  Strings tables;
  RecordSetPtr ts = db->TableSchema();
  ASSERT_TRUE(ts);
  for (; !ts->Eof(); ts->MoveNext()) tables.push_back(ts->Field("TableName")->StringValue());
  EXPECT_EQ(tables, names);
}

TEST_F(DatabaseTest, LiteralsInConditionTextAreQuotedByTheEngine) {
  auto db = Open();
  db->SQLExecute("create table t (a)");
  for (const char* v : {"O'Brien", "plain", "100%"}) db->SQLExecute("insert into t values (?)", {v});
  EXPECT_EQ(QuoteLiteral("O'Brien"), "'O''Brien'");
  EXPECT_EQ(Column(*db, "select a from t where a = " + QuoteLiteral("O'Brien")), Strings{"O'Brien"});
  EXPECT_EQ(Column(*db, "select a from t where a = " + QuoteLiteral("x' or '1'='1")), Strings{});
  // % and _ stay wildcards of like.
  EXPECT_EQ(Column(*db, "select a from t where a like " + QuoteLiteral("%'%")), Strings{"O'Brien"});
  EXPECT_EQ(Column(*db, "select a from t where a like " + QuoteLiteral("p_ain")), Strings{"plain"});
}

TEST_F(DatabaseTest, BoundParameters) {
  auto db = Open();
  db->SQLExecute("create table t (_rowid integer primary key, a, b)");
  db->SQLExecute("insert into t (a, b) values (?, ?)", {"x'); drop table t; --", nullptr});
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  int64_t id = db->LastRowID();
  EXPECT_GT(id, 0);
  RecordSetPtr rs = db->SQLSelect("select a, b from t where _rowid = ?", {id});
  ASSERT_TRUE(rs);
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "x'); drop table t; --");
  EXPECT_EQ(rs->IdxField(2)->StringValue(), "");
  EXPECT_TRUE(rs->IdxField(2)->IsNull());

  db->SQLExecute("insert into t (a) values (?)", {"one", "two"});
  EXPECT_TRUE(db->Error());
  db->SQLExecute("insert into t (a) values (?)");
  EXPECT_TRUE(db->Error());
  EXPECT_EQ(Column(*db, "select count(*) from t"), Strings{"1"});
}

TEST_F(DatabaseTest, RecordSetWalksFieldsAndCounts) {
  auto db = Open();
  db->SQLExecute("create table t (_rowid integer primary key, name, phone)");
  for (int i = 1; i <= 3; ++i) {
    DatabaseRecord rec;
    rec.Column("name", "n" + std::to_string(i));
    if (i != 2) rec.Column("phone", "p" + std::to_string(i));
    db->InsertRecord("t", rec);
    EXPECT_EQ(db->LastRowID(), i);
  }
  RecordSetPtr rs = db->SQLSelect("select name, phone, _rowid from t order by _rowid");
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->FieldCount(), 3);
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_EQ(rs->IdxField(0), nullptr);
  EXPECT_EQ(rs->IdxField(4), nullptr);
  EXPECT_EQ(rs->Field("nosuch"), nullptr);
  EXPECT_EQ(rs->IdxField(3)->Name(), "_rowid");
  EXPECT_EQ(rs->Field("NAME")->StringValue(), "n1");
  Strings phones;
  for (; !rs->Eof(); rs->MoveNext()) phones.push_back(rs->Field("phone")->StringValue());
  EXPECT_EQ(phones, (Strings{"p1", "", "p3"}));
  rs->MoveNext();  // past the end stays there
  EXPECT_TRUE(rs->Eof());
  rs->MoveFirst();
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "n1");
  rs->Close();
  EXPECT_TRUE(rs->Eof());

  // Counting never runs a changing statement a second time.
  RecordSetPtr write = db->SQLSelect("insert into t (name) values ('once')");
  ASSERT_TRUE(write);
  EXPECT_EQ(write->RecordCount(), 0);
  EXPECT_EQ(Column(*db, "select count(*) from t where name = 'once'"), Strings{"1"});

  RecordSetPtr none = db->SQLSelect("select name from t where 0");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Eof());
  EXPECT_EQ(none->RecordCount(), 0);
  EXPECT_EQ(none->FieldCount(), 1);

  // Two live record sets of the same statement walk independently.
  RecordSetPtr a = db->SQLSelect("select name from t order by _rowid");
  RecordSetPtr b = db->SQLSelect("select name from t order by _rowid");
  a->MoveNext();
  EXPECT_EQ(a->IdxField(1)->StringValue(), "n2");
  EXPECT_EQ(b->IdxField(1)->StringValue(), "n1");
}

// A record set of many fields finds each by name as one of few does: in any case of its letters,
// the first of two fields of the same name, none for a name it lacks.
TEST_F(DatabaseTest, ARecordSetOfManyFieldsFindsEachByNameInAnyCase) {
  auto db = Open();
  std::string columns, select = "select ";
  for (int c = 1; c <= 40; ++c) {
    columns += ",Col" + std::to_string(c);
    select += "Col" + std::to_string(c) + ",";
  }
  db->SQLExecute("create table t (_rowid integer primary key" + columns + ")");
  db->SQLExecute("insert into t (col1, col2, col40) values ('a', 'b', 'z')");
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  RecordSetPtr rs = db->SQLSelect(select + "'second' as COL2, _rowid from t");
  ASSERT_TRUE(rs && !rs->Eof()) << db->ErrorMessage();
  ASSERT_EQ(rs->FieldCount(), 42);
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"col1", "a"}, {"COL2", "b"}, {"cOl40", "z"}, {"Col39", ""}, {"_ROWID", "1"}}) {
    ASSERT_NE(rs->Field(name), nullptr) << name;
    EXPECT_EQ(rs->Field(name)->StringValue(), value) << name;
  }
  EXPECT_EQ(rs->Field("Col41"), nullptr);
  EXPECT_EQ(rs->Field("Col"), nullptr);
}

// The connection keeps the statements used last: one that runs between many others, more than it
// keeps, is found again each time instead of being compiled anew.
TEST_F(DatabaseTest, AStatementRunBetweenManyOthersIsCompiledOnce) {
  fw::db::testing::StatementCounter kept("delete from t where a=-1");
  auto db = Open();
  db->SQLExecute("create table t (a)");
  for (int i = 0; i < 200; ++i) {
    db->SQLExecute("delete from t where a=-1");
    db->SQLExecute("insert into t values (" + std::to_string(i) + ")");
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  }
  db->Commit();
  EXPECT_EQ(kept.Count(), 200);
  EXPECT_EQ(kept.Compiled(), 1);
  EXPECT_EQ(Column(*db, "select count(*) from t"), Strings{"200"});
}

// The window counts the shown list's columns each time it enables its commands: the count is read
// once and read again only after a program changed the file's tables.
TEST_F(DatabaseTest, AColumnCountIsReadAgainOnlyAfterAProgramChangedTheTables) {
  fw::db::testing::StatementCounter reads("table_info");
  auto db = Open();
  db->SQLExecute("create table t (a, b, c)");
  db->Commit();
  EXPECT_EQ(db->FieldCount("t"), 3);
  EXPECT_EQ(db->FieldCount("t"), 3);
  db->SQLExecute("insert into t values (1, 2, 3)");  // rows are not columns
  db->Commit();
  EXPECT_EQ(db->FieldCount("t"), 3);
  EXPECT_EQ(reads.Count(), 1);

  ASSERT_EQ(orvtest::RunInSecondProgram(path(), {"alter table t add column d"}), "");
  EXPECT_EQ(db->FieldCount("t"), 4);
  ASSERT_EQ(orvtest::RunInSecondProgram(path(), {"drop table t", "create table t (z)"}), "");
  EXPECT_EQ(db->FieldCount("t"), 1);
  // Asked while it does not exist, then made by another program.
  EXPECT_EQ(db->FieldCount("gone"), 0);
  ASSERT_EQ(orvtest::RunInSecondProgram(path(), {"create table gone (x, y)"}), "");
  EXPECT_EQ(db->FieldCount("gone"), 2);
  EXPECT_EQ(db->FieldSchema("gone")->RecordCount(), 2);

  // A count taken inside a transaction that is then rolled back stands for nothing: the next
  // program's change may carry the very schema version it was read under.
  db->SQLExecute("alter table t add column e");
  db->SQLExecute("alter table t add column f");
  EXPECT_EQ(db->FieldCount("t"), 3);
  db->Rollback();
  ASSERT_EQ(orvtest::RunInSecondProgram(path(), {"alter table t add column y", "create table other (o)"}), "");
  EXPECT_EQ(db->FieldCount("t"), 2);
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
}

// A select run again after its table's columns changed (here or in another program) is the one
// the connection keeps, compiled under the old columns: its record set has the columns the table
// has now, with their values, also when it finds no row, and writes each field back to its own
// column.
TEST_F(DatabaseTest, ARecordSetHasTheColumnsItsTableHasNowWhateverItsStatementWasCompiledUnder) {
  const std::string kept = "select * from t";
  struct Case {
    const char* change;
    std::function<void(SQLDatabase&)> run;
    Strings names, row;  // no row: the table is empty
  };
  const std::vector<Case> cases = {
      {"a column added here",
       [](SQLDatabase& db) {
         db.SQLExecute("alter table t add d");
         db.SQLExecute("update t set d = 'd1'");
       },
       {"_rowid", "a", "b", "c", "d"},
       {"1", "a1", "b1", "c1", "d1"}},
      {"a column added to a list without rows",
       [](SQLDatabase& db) {
         db.SQLExecute("delete from t");
         db.SQLExecute("alter table t add d");
       },
       {"_rowid", "a", "b", "c", "d"},
       {}},
      {"the list made again here without a column",
       [](SQLDatabase& db) {
         db.SQLExecute("drop table t");
         db.SQLExecute("create table t (_rowid integer primary key, a, c)");
         db.SQLExecute("insert into t values (1, 'a1', 'c1')");
       },
       {"_rowid", "a", "c"},
       {"1", "a1", "c1"}},
      {"another program's list without a column",
       [this](SQLDatabase&) {
         ASSERT_EQ(orvtest::RunInSecondProgram(path(), {"create table s (_rowid integer primary key, a, c, e)",
                                                        "insert into s select _rowid, a, c, 'e1' from t",
                                                        "drop table t", "alter table s rename to t"}),
                   "");
       },
       {"_rowid", "a", "c", "e"},
       {"1", "a1", "c1", "e1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    std::remove(path().c_str());
    auto db = Open();
    db->SQLExecute("create table t (_rowid integer primary key, a, b, c)");
    db->SQLExecute("insert into t values (1, 'a1', 'b1', 'c1')");
    db->Commit();
    ASSERT_EQ(db->SQLSelect(kept)->FieldCount(), 4);  // compiled now, and kept
    c.run(*db);
    db->Commit();
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();

    RecordSetPtr rs = db->SQLSelect(kept);
    ASSERT_TRUE(rs) << db->ErrorMessage();
    Strings names, row;
    for (int i = 1; i <= rs->FieldCount(); ++i) {
      names.push_back(rs->IdxField(i)->Name());
      if (!rs->Eof()) row.push_back(rs->IdxField(i)->StringValue());
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(row, c.row);
    if (rs->Eof() || names != c.names) continue;
    // Each field goes back to the column it was read from.
    rs->Edit();
    rs->Field(c.names.back())->StringValue("new");
    rs->Update();
    db->Commit();
    EXPECT_FALSE(db->Error()) << db->ErrorMessage();
    EXPECT_EQ(Column(*db, "select " + c.names.back() + " || '/' || a from t"), Strings{"new/a1"});
  }
}

TEST_F(DatabaseTest, SchemasListTablesAndColumns) {
  auto db = Open();
  db->SQLExecute("create table _prefs (section,id,value)");
  db->SQLExecute("create table Contacts (_rowid integer primary key autoincrement, Name)");
  DatabaseRecord rec;
  rec.Column("Name", "x");
  db->InsertRecord("Contacts", rec);  // makes the engine's own sqlite_sequence
  RecordSetPtr ts = db->TableSchema();
  ASSERT_TRUE(ts);
  Strings tables;
  for (; !ts->Eof(); ts->MoveNext()) tables.push_back(ts->Field("TableName")->StringValue());
  EXPECT_EQ(tables, (Strings{"_prefs", "Contacts"}));

  RecordSetPtr fs = db->FieldSchema("contacts");
  ASSERT_TRUE(fs);
  EXPECT_EQ(fs->RecordCount(), 2);
  EXPECT_EQ(fs->Field("ColumnName")->StringValue(), "_rowid");
  EXPECT_EQ(fs->Field("IsPrimary")->StringValue(), "1");

  RecordSetPtr missing = db->FieldSchema("no such table");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(db->Error());
  EXPECT_TRUE(missing->Eof());
  EXPECT_EQ(missing->RecordCount(), 0);
}

TEST_F(DatabaseTest, EditAndUpdateTheSelectedRow) {
  auto db = Open();
  db->SQLExecute("create table Contacts (_rowid integer primary key, Name, Phone)");
  for (const char* n : {"Ann", "Bob"}) {
    DatabaseRecord rec;
    rec.Column("Name", n);
    db->InsertRecord("Contacts", rec);
  }
  db->Commit();

  RecordSetPtr rs = db->SQLSelect("select Name,Phone,_rowid from Contacts where _rowid=2");
  ASSERT_TRUE(rs);
  rs->Edit();
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  rs->Field("Name")->StringValue("Robert");
  rs->Field("Phone")->StringValue("555 'x'");
  rs->Update();
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  EXPECT_EQ(rs->Field("Name")->StringValue(), "Robert");
  db->Commit();
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  EXPECT_EQ(Column(*db, "select Name || '/' || ifnull(Phone, '') from Contacts order by _rowid"),
            (Strings{"Ann/", "Robert/555 'x'"}));

  // A select that does not carry the row id, or computes a value, cannot be written back.
  RecordSetPtr noKey = db->SQLSelect("select Name from Contacts where _rowid=1");
  noKey->Edit();
  EXPECT_TRUE(db->Error());
  noKey->Field("Name")->StringValue("Zed");
  noKey->Update();
  EXPECT_TRUE(db->Error());
  EXPECT_EQ(Column(*db, "select Name from Contacts where _rowid=1"), Strings{"Ann"});

  // A table without a declared key uses the engine's row id.
  db->SQLExecute("create table plain (a)");
  db->SQLExecute("insert into plain values ('old')");
  RecordSetPtr p = db->SQLSelect("select rowid, a from plain");
  p->Edit();
  p->Field("a")->StringValue("new");
  p->Update();
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  EXPECT_EQ(Column(*db, "select a from plain"), Strings{"new"});

  // A user column named rowid is no row id: the key stays the declared one.
  db->SQLExecute("alter table Contacts add rowid");
  db->SQLExecute("update Contacts set rowid = 1");  // every row's own column, not the key
  RecordSetPtr shadow = db->SQLSelect("select Name,rowid,_rowid from Contacts where _rowid=2");
  shadow->Edit();
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  shadow->Field("Name")->StringValue("Rob");
  shadow->Update();
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  EXPECT_EQ(Column(*db, "select Name from Contacts order by _rowid"), (Strings{"Ann", "Rob"}));
  RecordSetPtr onlyShadow = db->SQLSelect("select Name,rowid from Contacts where _rowid=2");
  onlyShadow->Edit();
  EXPECT_TRUE(db->Error());

  // The row vanished under the record set: the update says so.
  RecordSetPtr gone = db->SQLSelect("select Name,_rowid from Contacts where _rowid=1");
  db->SQLExecute("delete from Contacts where _rowid=1");
  gone->Edit();
  gone->Field("Name")->StringValue("x");
  gone->Update();
  EXPECT_TRUE(db->Error());
}

TEST_F(DatabaseTest, ARecordSetOnItsLastRowHoldsNoLock) {
  auto db = Open();
  db->SQLExecute("create table t (_rowid integer primary key, a)");
  db->SQLExecute("create table u (a)");
  db->SQLExecute("insert into t (a) values ('only')");
  db->Commit();
  RecordSetPtr rs = db->SQLSelect("select a, _rowid from t where _rowid = 1");
  ASSERT_TRUE(rs);
  // Dropping a table needs every statement of the connection finished.
  db->SQLExecute("drop table u");
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  db->Commit();
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "only");
  rs->Edit();
  rs->IdxField(1)->StringValue("changed");
  rs->Update();
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  EXPECT_EQ(Column(*db, "select a from t"), Strings{"changed"});
}

TEST_F(DatabaseTest, TextIsKeptByteForByte) {
  auto db = Open();
  db->SQLExecute("create table t (a)");
  const std::string odd = std::string("nul\0inside \xff\xfe bytes", 19);
  DatabaseRecord rec;
  rec.Column("a", odd);
  rec.Column("A", odd);  // a second set of the same column replaces the first
  db->InsertRecord("t", rec);
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  EXPECT_EQ(Column(*db, "select a from t"), Strings{odd});
  EXPECT_EQ(Column(*db, "select length(cast(a as blob)) from t"), Strings{"19"});
}

TEST_F(DatabaseTest, RecordSetKeepsItsRowWhenTheFileIsRewritten) {
  auto db = Open();
  db->SQLExecute("create table t (a)");
  db->SQLExecute("insert into t values ('1')");
  db->SQLExecute("insert into t values ('2')");
  RecordSetPtr rs = db->SQLSelect("select a from t");
  ASSERT_TRUE(db->Encrypt("pw")) << db->ErrorMessage();
  EXPECT_FALSE(rs->Eof());
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "1");
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  db.reset();  // the record set outlives its database
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "1");
}

TEST_F(DatabaseTest, AWalkThatMeetsADamagedPageEndsWithAnErrorNotAsTheLastRow) {
  {
    auto db = Open();
    db->SQLExecute("create table t (_rowid integer primary key, a)");
    for (int i = 1; i <= 3000; ++i) {
      DatabaseRecord rec;
      rec.Column("a", "row " + std::to_string(i) + std::string(40, 'x'));
      db->InsertRecord("t", rec);
    }
    db->Commit();
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  }
  ASSERT_GT(orvtest::DamageMiddlePage(path()), 2);
  auto db = Open();
  RecordSetPtr rs = db->SQLSelect("select a from t");
  ASSERT_TRUE(rs) << db->ErrorMessage();
  for (int pass = 0; pass < 2; ++pass) {
    int read = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
      ASSERT_FALSE(rs->Error()) << "row " << read;
      ++read;
    }
    EXPECT_GT(read, 1);
    EXPECT_LT(read, 3000);
    EXPECT_TRUE(rs->Error()) << "the walk stopped at row " << read << " as if it were the last";
    EXPECT_EQ(rs->ErrorCode(), 11);
    EXPECT_NE(rs->ErrorMessage().find("malformed"), std::string::npos) << rs->ErrorMessage();
    EXPECT_TRUE(db->Error());
    EXPECT_EQ(db->ErrorMessage(), rs->ErrorMessage());
    rs->MoveNext();  // stays at the failure
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->Error());
    rs->MoveFirst();  // a fresh walk meets the same page again
    EXPECT_FALSE(rs->Error());
  }
  // A walk that reads every row ends without an error.
  RecordSetPtr few = db->SQLSelect("select a from t where _rowid <= 3");
  ASSERT_TRUE(few);
  while (!few->Eof()) few->MoveNext();
  EXPECT_FALSE(few->Error());
  EXPECT_EQ(few->ErrorCode(), 0);
  EXPECT_EQ(few->ErrorMessage(), "");
}

}  // namespace

// Another program holds the file while a write runs: the write fails, and it leaves no transaction
// open behind it. Once the lock goes, the reads that follow hold no lock after they end, so a
// second program takes the file's exclusive lock at once, and the failed write changed nothing.
TEST_F(DatabaseTest, AWriteALockRefusesLeavesNoTransactionOpen) {
  {
    auto db = Open();
    db->SQLExecute("create table t (_rowid integer primary key, a)");
    db->SQLExecute("insert into t (a) values ('one')");
    db->Commit();
  }
  struct RestoreTimeout {
    ~RestoreTimeout() { fw::db::testing::BusyTimeout(-1); }
  } restore;
  fw::db::testing::BusyTimeout(100);
  struct Case {
    const char* name;
    std::function<void(SQLDatabase&, const RecordSetPtr&)> write;
  };
  const Case cases[] = {
      {"insert", [](SQLDatabase& db, const RecordSetPtr&) { db.SQLExecute("insert into t (a) values ('two')"); }},
      {"create table", [](SQLDatabase& db, const RecordSetPtr&) { db.SQLExecute("create table u (b)"); }},
      {"alter table", [](SQLDatabase& db, const RecordSetPtr&) { db.SQLExecute("alter table t add b"); }},
      {"delete", [](SQLDatabase& db, const RecordSetPtr&) { db.SQLExecute("delete from t"); }},
      {"drop table", [](SQLDatabase& db, const RecordSetPtr&) { db.SQLExecute("drop table t"); }},
      {"insert record",
       [](SQLDatabase& db, const RecordSetPtr&) {
         DatabaseRecord rec;
         rec.Column("a", "two");
         db.InsertRecord("t", rec);
       }},
      {"update of a record set",
       [](SQLDatabase&, const RecordSetPtr& rs) {
         rs->Edit();
         rs->Field("a")->StringValue("changed");
         rs->Update();
       }},
      {"write through a select", [](SQLDatabase& db, const RecordSetPtr&) { db.SQLSelect("PRAGMA user_version = 7"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Open();
    RecordSetPtr row = db->SQLSelect("select a, _rowid from t");
    ASSERT_TRUE(row);
    {
      orvtest::LockHolder other(path(), "", -1);
      ASSERT_TRUE(other.Holding());
      c.write(*db, row);
      EXPECT_TRUE(db->Error());
      EXPECT_EQ(db->ErrorMessage(), "database is locked");
    }
    EXPECT_EQ(Column(*db, "select a from t"), Strings{"one"});
    EXPECT_EQ(Column(*db, "PRAGMA user_version"), Strings{"0"});
    EXPECT_EQ(orvtest::ExclusiveLockRefusal(path()), "");
    // The connection still writes, and its next change is its own transaction.
    db->SQLExecute("create table later (c)");
    db->Rollback();
    EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  }
}

// The kernel refuses the file's growth (a disk that fills up), part way through many inserts or at
// the commit of a few: the step fails, and the rollback that follows gives the file back as it
// was, with no journal beside it and no lock held.
TEST_F(DatabaseTest, WritesTheDiskRefusesRollBackToTheFileAsItWas) {
  {
    auto db = Open();
    db->SQLExecute("create table t (_rowid integer primary key, a)");
    db->SQLExecute("insert into t (a) values ('one')");
    db->Commit();
  }
  const std::string before = orvtest::ReadFile(path());
  for (const int rows : {2000, 25}) {
    SCOPED_TRACE(rows == 25 ? "at the commit" : "while inserting");
    auto db = Open();
    int inserted = 0;
    std::string failure;
    {
      orvtest::FileSizeLimit full(before.size() + 8192);
      DatabaseRecord rec;
      rec.Column("a", std::string(1000, 'x'));
      for (; inserted < rows && !db->Error(); ++inserted) db->InsertRecord("t", rec);
      if (!db->Error()) db->Commit();
      failure = db->ErrorMessage();
      db->Rollback();
    }
    EXPECT_LT(inserted, 2000);
    EXPECT_EQ(failure, "disk I/O error");
    EXPECT_FALSE(fw::FolderItem(path() + "-journal").Exists());
    const std::string after = orvtest::ReadFile(path());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before) << "the file is not as it was";
    EXPECT_EQ(orvtest::ExclusiveLockRefusal(path()), "");
    EXPECT_EQ(Column(*db, "select a from t"), Strings{"one"});
  }
}

namespace {

// Deletes the row of t a record set is on while the row holds every value read for it, as Delete
// Row does with what the grid shows.
void DeleteAsRead(SQLDatabase& db, const fw::RecordSet& rs) {
  std::vector<std::string> columns;
  std::vector<fw::db::SQLParam> read;
  for (int i = 1; i <= rs.FieldCount(); ++i)
    if (rs.IdxField(i)->Name() != "_rowid")
      columns.push_back(rs.IdxField(i)->Name()), read.push_back(rs.IdxField(i)->Stored());
  const std::vector<fw::db::ValueView> values(read.begin(), read.end());
  db.DeleteRowIf("t", "_rowid", rs.Field("_rowid")->Stored(), columns, values);
}

}  // namespace

// Another program changes the row between the checked delete's read of it and its delete (as the
// statement after the read starts). Both run under one write lock, so the change is refused and the
// row as read is deleted; had the change landed, the row would have to be kept as that program
// left it. Never is the row changed and then deleted.
TEST_F(DatabaseTest, AChangeBetweenACheckedDeletesReadAndItsDeleteIsRefusedOrKeepsTheRow) {
  // A process of its own from before this one opens the file: it shares nothing of this process's
  // knowledge of the file's locks, and asks the kernel for its own. Told to go, it changes the row
  // without waiting for any lock, and says whether that was refused ('r') or landed ('c').
  orvtest::RivalProcess other([this](orvtest::RivalProcess& self) {
    if (!self.AwaitGo(orvtest::kHangMs)) return;
    fw::db::testing::BusyTimeout(0);
    SQLDatabase d;
    d.DatabaseFile(fw::GetFolderItem(path()));
    if (!d.Connect()) return self.Report('x');
    d.SQLExecute("update t set b='changed' where _rowid=1");
    if (!d.Error()) d.Commit();
    self.Report(!d.Error() ? 'c' : d.ErrorMessage() == "database is locked" ? 'r' : 'x');
    d.Rollback();
  });
  fw::db::testing::StatementCounter statements("");
  bool read = false;
  char said = 0;
  statements.OnEach([&](const std::string& sql) {
    if (read && !said) {
      other.Go();
      said = other.Next();
    }
    read = read || sql.starts_with("select \"b\",\"a\" from \"t\"");
  });
  auto db = Open();
  db->SQLExecute("create table t (_rowid integer primary key, a, b)");
  db->SQLExecute("insert into t (a, b) values ('seen', 'as read')");
  db->Commit();
  RecordSetPtr rs = db->SQLSelect("select _rowid, a, b from t");
  ASSERT_TRUE(rs && !rs->Eof()) << db->ErrorMessage();

  DeleteAsRead(*db, *rs);
  const bool refused = db->Error();
  db->Commit();
  ASSERT_NE(said, 0) << "no statement followed the row's read";
  ASSERT_NE(said, 'x') << "the other program could not try its change";
  if (said == 'c') {
    EXPECT_TRUE(refused && fw::db::IsRowChanged(db->ErrorCode())) << "the row another program changed was deleted";
    EXPECT_EQ(Column(*db, "select b from t"), Strings{"changed"});
  } else {
    EXPECT_FALSE(refused) << db->ErrorMessage();
    EXPECT_EQ(Column(*db, "select count(*) from t"), Strings{"0"});
  }
  EXPECT_EQ(orvtest::ExclusiveLockRefusal(path()), "");
}

// A checked delete compares each number with its type: a number another program stored again as
// an equal one of the other kind (5 as 5.0, 5.0 as 5), or as one a double cannot tell from it, is a
// changed row, kept and said to be changed. A row left alone is deleted.
TEST_F(DatabaseTest, ACheckedDeleteTellsANumberFromAnEqualOneOfAnotherKind) {
  struct Case {
    const char* what;
    const char* stored;
    const char* later;  // nullptr: nothing
  };
  const Case cases[] = {
      {"an integer kept", "5", nullptr},
      {"an integer made an equal real", "5", "5.0"},
      {"a real kept", "5.0", nullptr},
      {"a real made an equal integer", "5.0", "5"},
      {"a large integer made the real it rounds to", "9007199254740993", "9007199254740992.0"},
      {"a large integer made another that rounds alike", "9007199254740993", "9007199254740992"},
  };
  auto db = Open();
  db->SQLExecute("create table t (_rowid integer primary key, a, b)");
  for (const Case& c : cases) db->SQLExecute(std::string("insert into t (a, b) values (?, ") + c.stored + ")", {c.what});
  db->Commit();
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  // Each row read on its own: a record set past its last row holds no lock the other program meets.
  std::vector<RecordSetPtr> read;
  for (long long id = 1; id <= static_cast<long long>(std::size(cases)); ++id) {
    read.push_back(db->SQLSelect("select _rowid, a, b from t where _rowid=?", {id}));
    ASSERT_TRUE(read.back() && !read.back()->Eof()) << db->ErrorMessage();
  }
  std::vector<std::string> changes;
  for (const Case& c : cases)
    if (c.later) changes.push_back("update t set b=" + std::string(c.later) + " where a=" + QuoteLiteral(c.what));
  ASSERT_EQ(orvtest::RunInSecondProgram(path(), changes), "");

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    ASSERT_EQ(read[i]->Field("a")->StringValue(), c.what);
    DeleteAsRead(*db, *read[i]);
    EXPECT_EQ(fw::db::IsRowChanged(db->ErrorCode()), c.later != nullptr) << db->ErrorMessage();
    db->Commit();
    // A row kept holds what the other program stored, type and all.
    const std::string shown = "typeof(b) || ':' || b";
    EXPECT_EQ(Column(*db, "select " + shown + " from t where a=" + QuoteLiteral(c.what)),
              c.later ? Column(*db, "select " + shown + " from (select " + c.later + " as b)") : Strings{});
  }
}

// A table wider than the values one statement binds (999 in this engine build, against 2000
// columns): columns c1..c<n> and a row id.
class WideRowTest : public DatabaseTest {
 protected:
  static constexpr int kColumns = 1500;
  static std::string Name(int c) { return "c" + std::to_string(c); }
  // Deletes row `id` of w while it holds the values read for it.
  static void DeleteAsRead(SQLDatabase& db, long long id,
                           const std::vector<std::pair<std::string, fw::db::SQLParam>>& read) {
    std::vector<std::string> columns;
    std::vector<fw::db::ValueView> values;
    for (const auto& [column, value] : read) columns.push_back(column), values.emplace_back(value);
    db.DeleteRowIf("w", "_rowid", id, columns, values);
  }

  std::unique_ptr<SQLDatabase> OpenWide() {
    auto db = Open();
    std::string sql = "create table w (_rowid integer primary key";
    for (int c = 1; c <= kColumns; ++c) sql += "," + QuoteIdentifier(Name(c));
    db->SQLExecute(sql + ")");
    EXPECT_FALSE(db->Error()) << db->ErrorMessage();
    db->Commit();
    return db;
  }
  static DatabaseRecord Record(const std::string& prefix) {
    DatabaseRecord rec;
    for (int c = 1; c <= kColumns; ++c) rec.Column(Name(c), prefix + std::to_string(c));
    return rec;
  }
  // Every stored value of the row `id` (c1 first), read through a second connection.
  Strings Stored(int64_t id) {
    SQLDatabase other;
    other.DatabaseFile(fw::GetFolderItem(path()));
    EXPECT_TRUE(other.Connect()) << other.ErrorMessage();
    RecordSetPtr rs = other.SQLSelect("select * from w where _rowid=?", {static_cast<long long>(id)});
    Strings out;
    for (int i = 2; rs && !rs->Eof() && i <= rs->FieldCount(); ++i) out.push_back(rs->IdxField(i)->StringValue());
    return out;
  }
  static Strings Values(const std::string& prefix) {
    Strings out;
    for (int c = 1; c <= kColumns; ++c) out.push_back(prefix + std::to_string(c));
    return out;
  }
};

TEST_F(WideRowTest, ARowWiderThanOneStatementIsInsertedAndUpdatedWhole) {
  auto db = OpenWide();
  // A first row of one column, pending: the wide one goes into the same transaction after it.
  DatabaseRecord narrow;
  narrow.Column("c7", "x");
  db->InsertRecord("w", narrow);
  db->InsertRecord("w", Record("v"));
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  const int64_t id = db->LastRowID();
  EXPECT_EQ(id, 2);
  db->Commit();
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  EXPECT_EQ(Stored(id), Values("v"));

  // Every field changed through the record set is written, keyed by the row's id.
  RecordSetPtr rs = db->SQLSelect("select * from w where _rowid=?", {static_cast<long long>(id)});
  ASSERT_TRUE(rs) << db->ErrorMessage();
  rs->Edit();
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  for (int c = 1; c <= kColumns; ++c) rs->Field(Name(c))->StringValue("e" + std::to_string(c));
  rs->Update();
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  db->Commit();
  EXPECT_EQ(Stored(id), Values("e"));
  EXPECT_EQ(Stored(1).at(6), "x");
}

// A list may have a column of its own named "rowid", which hides the engine's name for the row id:
// the later statements of a wide row must still find the row by its id.
TEST_F(WideRowTest, AColumnNamedRowidDoesNotHideTheRowFromTheLaterStatements) {
  auto db = Open();
  std::string sql = "create table w (_rowid integer primary key, \"RowID\"";
  for (int c = 2; c <= kColumns; ++c) sql += "," + QuoteIdentifier(Name(c));
  db->SQLExecute(sql + ")");
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  DatabaseRecord rec;
  rec.Column("RowID", "mine");
  for (int c = 2; c <= kColumns; ++c) rec.Column(Name(c), "v" + std::to_string(c));
  db->InsertRecord("w", rec);
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  db->Commit();
  Strings expected = Values("v");
  expected[0] = "mine";
  EXPECT_EQ(Stored(db->LastRowID()), expected);
}

// A value of the second statement's share that the table refuses (a unique index, made with raw
// SQL) fails the whole write: no row or change stays, the first failure is the one reported, no
// lock is held, and a transaction the caller had open keeps what it held before.
TEST_F(WideRowTest, AWideWriteRefusedInItsLaterPartLeavesNothingBehind) {
  struct Case {
    const char* what;
    bool update, callerTransaction;
  };
  for (const Case& k : {Case{"insert", false, false}, Case{"insert in a transaction", false, true},
                        Case{"update", true, false}, Case{"update in a transaction", true, true}}) {
    SCOPED_TRACE(k.what);
    ::unlink(path().c_str());
    auto db = OpenWide();
    db->SQLExecute("create unique index taken on w (c1200)");
    db->InsertRecord("w", Record("a"));
    DatabaseRecord other = Record("b");
    other.Column("c1200", "spare");
    db->InsertRecord("w", other);
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();
    db->Commit();
    DatabaseRecord pending;
    pending.Column("c1", "pending");
    if (k.callerTransaction) db->InsertRecord("w", pending);

    if (k.update) {
      RecordSetPtr rs = db->SQLSelect("select * from w where _rowid=2");
      ASSERT_TRUE(rs) << db->ErrorMessage();
      rs->Edit();
      for (int c = 1; c <= kColumns; ++c) rs->Field(Name(c))->StringValue("e" + std::to_string(c));
      rs->Field("c1200")->StringValue("a1200");  // row 1 holds it
      rs->Update();
    } else {
      db->InsertRecord("w", Record("a"));
    }
    EXPECT_TRUE(db->Error());
    EXPECT_EQ(db->ErrorMessage(), "UNIQUE constraint failed: w.c1200");
    if (k.callerTransaction) {
      EXPECT_EQ(orvtest::ExclusiveLockRefusal(path()), "database is locked");
      db->Commit();
      ASSERT_FALSE(db->Error()) << db->ErrorMessage();
    }
    EXPECT_EQ(orvtest::ExclusiveLockRefusal(path()), "");
    Strings b = Values("b");
    b[1199] = "spare";
    EXPECT_EQ(Stored(2), b);
    EXPECT_EQ(Column(*db, "select c1 from w order by _rowid"),
              (k.callerTransaction ? Strings{"a1", "b1", "pending"} : Strings{"a1", "b1"}));
    db->Close();
  }
}

namespace {

// A wide row whose first columns hold a value of each type the engine has, the rest text.
const std::vector<std::string> kTypedValues = {"null", "''", "-9223372036854775808", "x'00ff41'", "0.1+0.2", "'5'"};

// Updates and deletions land only on a row that still holds every value read for it, type and
// all. An update is one statement also when the row has more values than one statement binds: the
// values then travel packed in one value and are cut out of it. A deletion reads the row and
// deletes it by its id under one write lock, and runs no delete for a row that differs. A row
// another program changed after it was read, in any one value (the widest column included), is
// left alone and said to be changed.
TEST_F(WideRowTest, AWideRowIsWrittenOrDeletedOnlyWhileItHoldsEveryValueRead) {
  struct Case {
    const char* what;
    std::vector<std::string> change;  // what another program runs meanwhile (nothing: none)
  };
  const std::string last = Name(kColumns);
  const Case cases[] = {
      {"nothing meanwhile", {}},
      {"the last column", {"update w set " + last + "='other'"}},
      {"a null made empty", {"update w set c1=''"}},
      {"an empty text made null", {"update w set c2=null"}},
      {"an integer made text", {"update w set c3='-9223372036854775808'"}},
      {"a blob made text", {"update w set c4=cast(x'00ff41' as text)"}},
      {"a real made another real shown alike", {"update w set c5=0.3"}},
      {"digits made a number", {"update w set c6=5"}},
      {"the row deleted and its id given again", {"delete from w", "insert into w (_rowid) values (1)"}},
  };
  for (bool deletion : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(deletion ? "deletion, " : "update, ") + k.what);
      ::unlink(path().c_str());
      fw::db::testing::StatementCounter writes(deletion ? "delete from \"w\"" : "update \"main\".\"w\"");
      auto db = OpenWide();
      db->InsertRecord("w", Record("v"));
      std::string typed = "update w set ";
      for (size_t i = 0; i < kTypedValues.size(); ++i)
        typed += (i ? "," : "") + Name(static_cast<int>(i) + 1) + "=" + kTypedValues[i];
      db->SQLExecute(typed);
      db->Commit();
      ASSERT_FALSE(db->Error()) << db->ErrorMessage();
      RecordSetPtr rs = db->SQLSelect("select * from w where _rowid=1");
      ASSERT_TRUE(rs && !rs->Eof()) << db->ErrorMessage();
      EXPECT_TRUE(rs->Field("c1")->IsNull());
      EXPECT_EQ(rs->Field("c5")->StringValue(), "0.3");
      if (!k.change.empty()) EXPECT_EQ(orvtest::RunInSecondProgram(path(), k.change), "");
      writes.Reset();
      if (deletion) {
        std::vector<std::pair<std::string, fw::db::SQLParam>> read;
        for (int c = 1; c <= kColumns; ++c) read.emplace_back(Name(c), rs->Field(Name(c))->Stored());
        DeleteAsRead(*db, 1, read);
      } else {
        rs->Edit();
        rs->Field("c7")->StringValue("edited");
        rs->Update();
      }
      const bool changed = !k.change.empty();
      EXPECT_EQ(writes.Count(), deletion && changed ? 0 : 1);
      EXPECT_EQ(db->Error(), changed) << db->ErrorMessage();
      EXPECT_EQ(fw::db::IsRowChanged(db->ErrorCode()), changed) << db->ErrorMessage();
      db->Commit();
      EXPECT_EQ(orvtest::ExclusiveLockRefusal(path()), "");
      const Strings stored = Stored(1);
      if (changed) {
        // The other program's row, untouched.
        ASSERT_EQ(stored.size(), static_cast<size_t>(kColumns));
        EXPECT_EQ(stored.at(6), k.change.size() == 2 ? "" : "v7");
      } else if (deletion) {
        EXPECT_TRUE(stored.empty());
      } else {
        ASSERT_EQ(stored.size(), static_cast<size_t>(kColumns));
        EXPECT_EQ(stored.at(6), "edited");
        // The values left alone keep their types.
        EXPECT_EQ(Column(*db, "select typeof(c1)||typeof(c2)||typeof(c3)||typeof(c4)||typeof(c5)||typeof(c6) from w"),
                  Strings{"nulltextintegerblobrealtext"});
      }
      db->Close();
    }
  }
}

// The checked write of a wide row names the places of its values, not the values: it is compiled
// for the first row and run as it is for every other row of the list, whatever they hold (longer
// texts, a NULL, a number, a blob), and it still refuses a row another program changed in its
// last value. So are a deletion's read of the row and its delete by id.
TEST_F(WideRowTest, AWideRowsCheckedWriteIsCompiledOnceForEveryRowOfTheList) {
  const std::string last = Name(kColumns);
  for (bool deletion : {false, true}) {
    SCOPED_TRACE(deletion ? "deletion" : "update");
    ::unlink(path().c_str());
    fw::db::testing::StatementCounter writes(deletion ? "delete from \"w\"" : "update \"main\".\"w\"");
    fw::db::testing::StatementCounter reads("select \"" + last + "\"");
    auto db = OpenWide();
    for (const char* prefix : {"v", "a longer value ", "x", "y"}) db->InsertRecord("w", Record(prefix));
    db->SQLExecute("update w set c2=null, c3=42, c4=x'00ff' where _rowid=3");
    db->Commit();
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();
    std::vector<RecordSetPtr> read;
    for (long long id = 1; id <= 4; ++id) {
      read.push_back(db->SQLSelect("select * from w where _rowid=?", {id}));
      ASSERT_TRUE(read.back() && !read.back()->Eof()) << db->ErrorMessage();
    }
    ASSERT_EQ(orvtest::RunInSecondProgram(path(), {"update w set " + last + "='other' where _rowid=4"}), "");
    writes.Reset();
    reads.Reset();
    for (size_t row = 0; row < read.size(); ++row) {
      SCOPED_TRACE("row " + std::to_string(row + 1));
      fw::RecordSet& rs = *read[row];
      if (deletion) {
        std::vector<std::pair<std::string, fw::db::SQLParam>> values;
        for (int c = 1; c <= kColumns; ++c) values.emplace_back(Name(c), rs.Field(Name(c))->Stored());
        DeleteAsRead(*db, static_cast<long long>(row + 1), values);
      } else {
        rs.Edit();
        rs.Field("c7")->StringValue("edited");
        rs.Update();
      }
      EXPECT_EQ(fw::db::IsRowChanged(db->ErrorCode()), row == 3) << db->ErrorMessage();
      db->Commit();
    }
    // The changed row's deletion stops at its read.
    EXPECT_EQ(writes.Count(), deletion ? 3 : 4);
    EXPECT_EQ(writes.Compiled(), 1);
    EXPECT_EQ(reads.Count(), deletion ? 4 : 0);
    EXPECT_EQ(reads.Compiled(), deletion ? 1 : 0);
    const Strings expected = deletion ? Strings{"other"} : Strings{"edited", "edited", "edited", "y7"};
    EXPECT_EQ(Column(*db, "select " + (deletion ? last : std::string("c7")) + " from w order by _rowid"), expected);
    db->Close();
  }
}

// A row of more reals than one statement binds cannot be compared in one (no text brings a real
// back exactly in this engine): its update is refused as such, not as a changed row, and nothing
// changes. Its deletion compares the row where it reads it, so it lands, and only while the row
// holds every real read.
TEST_F(WideRowTest, ARowOfMoreRealsThanOneStatementBindsIsRefusedAnUpdateButDeleted) {
  auto db = OpenWide();
  db->InsertRecord("w", Record("v"));
  std::string reals = "update w set ";
  for (int c = 1; c <= 1100; ++c) reals += (c > 1 ? "," : "") + Name(c) + "=" + std::to_string(c) + ".5";
  db->SQLExecute(reals);
  db->Commit();
  ASSERT_FALSE(db->Error()) << db->ErrorMessage();
  const auto readRow = [&] {
    RecordSetPtr rs = db->SQLSelect("select * from w where _rowid=1");
    EXPECT_TRUE(rs && !rs->Eof()) << db->ErrorMessage();
    return rs;
  };
  const auto readValues = [&](fw::RecordSet& rs) {
    std::vector<std::pair<std::string, fw::db::SQLParam>> read;
    for (int c = 1; c <= kColumns; ++c) read.emplace_back(Name(c), rs.Field(Name(c))->Stored());
    return read;
  };

  RecordSetPtr rs = readRow();
  ASSERT_TRUE(rs && !rs->Eof());
  rs->Edit();
  rs->Field(Name(kColumns))->StringValue("edited");
  rs->Update();
  EXPECT_TRUE(db->Error());
  EXPECT_FALSE(fw::db::IsRowChanged(db->ErrorCode()));
  EXPECT_EQ(db->ErrorMessage(), "The row holds more numbers than one statement can compare");
  db->Commit();
  EXPECT_EQ(orvtest::ExclusiveLockRefusal(path()), "");
  Strings stored = Stored(1);
  ASSERT_EQ(stored.size(), static_cast<size_t>(kColumns));
  EXPECT_EQ(stored.front(), "1.5");
  EXPECT_EQ(stored.back(), "v" + std::to_string(kColumns));

  // One real another program changed by its last bit keeps the row.
  rs = readRow();
  ASSERT_TRUE(rs && !rs->Eof());
  const auto values = readValues(*rs);
  ASSERT_EQ(orvtest::RunInSecondProgram(path(), {"update w set c900=900.5000000000001"}), "");
  DeleteAsRead(*db, 1, values);
  EXPECT_TRUE(fw::db::IsRowChanged(db->ErrorCode())) << db->ErrorMessage();
  db->Commit();
  EXPECT_EQ(Stored(1).size(), static_cast<size_t>(kColumns));

  rs = readRow();
  ASSERT_TRUE(rs && !rs->Eof());
  DeleteAsRead(*db, 1, readValues(*rs));
  EXPECT_FALSE(db->Error()) << db->ErrorMessage();
  db->Commit();
  EXPECT_EQ(orvtest::ExclusiveLockRefusal(path()), "");
  EXPECT_TRUE(Stored(1).empty());
}

}  // namespace

namespace {

// The engine takes a column declared "integer primary key" in any letter case for the row id, folding
// ASCII letters only. A desktop's language never changes that: in Turkish and Azerbaijani the
// capital of "i" is not "I", and Qt gives the process the desktop's locale at start.
class DesktopLanguageTest : public DatabaseTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DesktopLanguageTest, ARowIsWrittenBackThroughItsDeclaredKeyInAnyLetterCase) {
  orvtest::DesktopLocale desktop(GetParam());
  if (!desktop.Active()) GTEST_SKIP() << "the locale " << GetParam() << " is not installed (scripts/setup makes it)";
  auto db = Open();
  int n = 0;
  for (const char* type : {"integer", "INTEGER", "Integer", "iNTEGEr"}) {
    const std::string table = "t" + std::to_string(++n);
    db->SQLExecute("create table " + table + " (_rowid " + type + " primary key, Name)");
    db->SQLExecute("insert into " + table + " (Name) values ('Ann')");
    RecordSetPtr rs = db->SQLSelect("select Name, _rowid from " + table);
    ASSERT_TRUE(rs && !rs->Eof()) << type << ": " << db->ErrorMessage();
    rs->Edit();
    EXPECT_FALSE(db->Error()) << type << ": " << db->ErrorMessage();
    rs->Field("Name")->StringValue("Bob");
    rs->Update();
    EXPECT_FALSE(db->Error()) << type << ": " << db->ErrorMessage();
    rs->Close();
    db->Commit();
    EXPECT_EQ(Column(*db, "select Name from " + table), Strings{"Bob"}) << type;
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, DesktopLanguageTest,
                         ::testing::Values("C.UTF-8", "de_DE.UTF-8", "tr_TR.UTF-8", "az_AZ.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) c = '_';
                           return name;
                         });

}  // namespace
