#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "framework/App.h"
#include "framework/db/Database.h"
#include "store/wLogin.h"
#include "StoreFixture.h"
#include "support/RivalProcess.h"
#include "support/SecondProcess.h"

using storetest::StoreTest;

namespace {

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// A protected data file holding one list, made with the engine directly.
void MakeProtectedFile(const std::string& path, const std::string& password) {
  fw::FolderItem::FromPath(path)->Parent()->CreateAsFolder();
  fw::SQLDatabase d;
  d.DatabaseFile(fw::FolderItem::FromPath(path));
  ASSERT_TRUE(d.CreateDatabaseFile()) << d.ErrorMessage();
  d.SQLExecute("create table Notes (_rowid integer primary key,Body)");
  d.SQLExecute("insert into Notes (Body) values ('kept')");
  d.Commit();
  ASSERT_TRUE(d.Encrypt(password)) << d.ErrorMessage();
  d.Close();
}

// What a person does in the log-in dialog, one try per hook.
enum class Try { Right, Wrong, Cancel, EscapeInField, EscapeInWindow };

void QueueLogin(const std::vector<Try>& tries, std::vector<bool>* errorShownBefore) {
  for (Try t : tries) {
    fw::testing::OnNextModal([t, errorShownBefore](fw::Window& w) {
      auto* login = dynamic_cast<wLogin*>(&w);
      ASSERT_NE(login, nullptr);
      errorShownBefore->push_back(login->stError->Visible());
      switch (t) {
        case Try::Right:
        case Try::Wrong:
          login->txtPassword->Text(t == Try::Right ? "s3cret pw" : "S3CRET PW");
          login->btnOK->Push();
          break;
        case Try::Cancel:
          login->btnCancel->Push();
          break;
        case Try::EscapeInField:
          login->txtPassword->Type("\x1b");
          break;
        case Try::EscapeInWindow:
          w.DispatchKey(nullptr, "\x1b");
          break;
      }
    });
  }
}

// Answers the log-in dialog with the right password; `atPrompt` runs first, while it is shown.
void QueueRightPassword(std::function<void()> atPrompt) {
  fw::testing::OnNextModal([atPrompt](fw::Window& w) {
    auto* login = dynamic_cast<wLogin*>(&w);
    ASSERT_NE(login, nullptr);
    atPrompt();
    login->txtPassword->Text("s3cret pw");
    login->btnOK->Push();
  });
}

}  // namespace

TEST_F(StoreTest, NoFileAndNoSeedCreatesTheFileWithTheSystemTables) {
  OpenFresh();
  EXPECT_FALSE(DBModule::DBEncrypted);
  EXPECT_TRUE(fw::FolderItem::FromPath(DataPath())->Exists());
  auto tables = Tables();
  EXPECT_TRUE(Has(tables, "_prefs") && Has(tables, "_col_props") && Has(tables, "_attachments"));
  // Committed: another connection sees them.
  fw::SQLDatabase other;
  other.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
  ASSERT_TRUE(other.Connect());
  fw::RecordSetPtr rs = other.FieldSchema("_attachments");
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->RecordCount(), 5);
}

TEST_F(StoreTest, NoFileCopiesTheBuiltSeedWithItsExampleList) {
  DBModule::SeedFolder(nullptr);  // the application's resources folder, where the build put it
  fw::FolderItemPtr res = fw::App::Current()->ResourcesFolder();
  ASSERT_TRUE(res && res->Child("OvData.db")->Exists()) << "the build makes resources/OvData.db";
  OpenFresh();
  EXPECT_EQ(Rows("select count(*) from Books"), std::vector<std::string>{"3"});
  std::vector<std::string> formats;
  for (auto& c : Columns("Books"))
    if (c != "_rowid") formats.push_back(DBModule::GetColProp("Books", c, "format", "?"));
  EXPECT_EQ(formats, (std::vector<std::string>{"Text", "Number", "Date", "URL", "Link", "List"}));
  EXPECT_EQ(DBModule::GetColProp("Books", "Genre", "List", ""), "Fiction||Non-fiction||Poetry");
  // No temporary copy is left behind.
  EXPECT_EQ(fw::FolderItem::FromPath(home.Path() + "/Documents")->Count(), 1);
}

TEST_F(StoreTest, ASeedThatCannotBeCopiedFallsBackToANewDatabase) {
  orvtest::TempDir odd;
  fw::FolderItem::FromPath(odd.File("OvData.db"))->CreateAsFolder();  // no file to copy
  DBModule::SeedFolder(fw::FolderItem::FromPath(odd.Path()));
  OpenFresh();
  EXPECT_EQ(Tables(), (std::vector<std::string>{"_prefs", "_col_props", "_attachments"}));
  EXPECT_EQ(fw::FolderItem::FromPath(home.Path() + "/Documents")->Count(), 1);
}

TEST_F(StoreTest, ExistingFileGetsOnlyTheSystemTablesItLacks) {
  {
    fw::SQLDatabase d;
    fw::FolderItem::FromPath(home.Path() + "/Documents")->CreateAsFolder();
    d.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
    ASSERT_TRUE(d.CreateDatabaseFile());
    d.SQLExecute("create table _prefs (odd)");
    d.SQLExecute("create table _col_props (list_id,col_id,property,value)");
    d.SQLExecute("insert into _col_props values ('T','c','format','Date')");
    d.Commit();
    d.Close();
  }
  OpenFresh();
  EXPECT_EQ(Columns("_prefs"), std::vector<std::string>{"odd"});  // left as it was
  EXPECT_EQ(Columns("_attachments").size(), 5u);
  EXPECT_EQ(DBModule::GetColProp("T", "c", "format", "Text"), "Date");
}

struct LoginCase {
  const char* name;
  std::vector<Try> tries;
  bool opens;
  std::vector<bool> errorShownBefore;  // the error label's visibility when each try began
};

class LoginOpenTest : public StoreTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginOpenTest, ProtectedFileAsksForItsPassword) {
  const LoginCase& k = GetParam();
  MakeProtectedFile(DataPath(), "s3cret pw");
  std::string before = orvtest::ReadFile(DataPath());
  int beeps = fw::testing::BeepCount();
  std::vector<bool> errorShown;
  QueueLogin(k.tries, &errorShown);
  bool ok = !k.opens;
  auto msgs = Run([&] { ok = DBModule::OpenDatabase(); });
  EXPECT_EQ(ok, k.opens);
  EXPECT_TRUE(msgs.empty()) << msgs[0].message;
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_EQ(errorShown, k.errorShownBefore);
  int wrong = static_cast<int>(std::count(k.tries.begin(), k.tries.end(), Try::Wrong));
  EXPECT_EQ(fw::testing::BeepCount() - beeps, wrong);
  if (k.opens) {
    EXPECT_EQ(Rows("select Body from Notes"), std::vector<std::string>{"kept"});
    EXPECT_TRUE(Has(Tables(), "_col_props"));
  } else {
    EXPECT_EQ(orvtest::ReadFile(DataPath()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tries, LoginOpenTest,
    ::testing::Values(LoginCase{"Right", {Try::Right}, true, {false}},
                      LoginCase{"WrongThenRight", {Try::Wrong, Try::Right}, true, {false, true}},
                      LoginCase{"WrongTwiceThenCancel", {Try::Wrong, Try::Wrong, Try::Cancel}, false, {false, true, true}},
                      LoginCase{"Cancel", {Try::Cancel}, false, {false}},
                      LoginCase{"EscapeInField", {Try::EscapeInField}, false, {false}},
                      LoginCase{"EscapeInWindow", {Try::Wrong, Try::EscapeInWindow}, false, {false, true}}),
    [](const ::testing::TestParamInfo<LoginCase>& i) { return std::string(i.param.name); });

// A second copy of the program takes the file's lock while the user types the password (it starts
// an import): the right password is not called invalid; the lock is said, and once it is gone the
// same password opens the file.
TEST_F(StoreTest, ARightPasswordMetByAnotherProgramsLockIsNotCalledInvalid) {
  MakeProtectedFile(DataPath(), "s3cret pw");
  struct RestoreTimeout {
    ~RestoreTimeout() { fw::db::testing::BusyTimeout(-1); }
  } restore;
  fw::db::testing::BusyTimeout(150);
  bool errorShown = true, stillAsking = false;
  fw::testing::OnNextModal([&](fw::Window& w) {
    auto* login = dynamic_cast<wLogin*>(&w);
    ASSERT_NE(login, nullptr);
    {
      orvtest::LockHolder other(DataPath(), "s3cret pw", -1);
      ASSERT_TRUE(other.Holding());
      login->txtPassword->Text("s3cret pw");
      login->btnOK->Push();
      errorShown = login->stError->Visible();
      stillAsking = login->Visible();
    }
    login->btnOK->Push();
  });
  AnswerNextMessage();
  bool ok = false;
  auto msgs = Run([&] { ok = DBModule::OpenDatabase(); });
  EXPECT_FALSE(errorShown) << "the right password was called invalid";
  EXPECT_TRUE(stillAsking);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, "database is locked");
  EXPECT_TRUE(ok);
  EXPECT_TRUE(DBModule::DBEncrypted);
}

// Another start puts its data file, which has a password by now, in place while this start's copy of
// the seed is being made: the other program keeps the copy's opening waiting until its own file is renamed
// into place. This start then finds a data file there and keeps its copy out of the way; asked for
// that file's password, the user cancels, and the failed start leaves the other start's file as
// it was, with nothing of its own beside it.
TEST_F(StoreTest, AFailedStartKeepsTheDataFileAnotherStartPutInPlaceWhileItCopiedTheSeed) {
  orvtest::TempDir seed;
  {
    fw::SQLDatabase d;
    d.DatabaseFile(fw::FolderItem::FromPath(seed.File("OvData.db")));
    ASSERT_TRUE(d.CreateDatabaseFile()) << d.ErrorMessage();
    d.SQLExecute("create table Books (_rowid integer primary key,Title)");
    d.Commit();
    ASSERT_FALSE(d.Error()) << d.ErrorMessage();
  }
  DBModule::SeedFolder(fw::FolderItem::FromPath(seed.Path()));
  const std::string theirs = home.File("theirs.db");
  MakeProtectedFile(theirs, "s3cret pw");
  const std::string theirBytes = orvtest::ReadFile(theirs);
  const std::string documents = home.Path() + "/Documents";
  ASSERT_TRUE(fw::FolderItem::FromPath(documents)->CreateAsFolder());
  orvtest::ActBeforeOpen other(documents, ".OvData.db.seed-",
                               [&] { return ::rename(theirs.c_str(), DataPath().c_str()) == 0; });
  if (!other.Permitted()) GTEST_SKIP() << "only a privileged user may hold another program's openings";
  ASSERT_TRUE(other.Watching());

  std::vector<bool> errorShown;
  QueueLogin({Try::Cancel}, &errorShown);
  bool ok = true;
  auto msgs = Run([&] { ok = DBModule::OpenDatabase(); });
  EXPECT_TRUE(other.Acted()) << "the other start's file was not put in place while the seed copy was made";
  other.Stop();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(msgs.empty()) << msgs[0].message;
  EXPECT_EQ(errorShown, std::vector<bool>{false}) << "the password of the file in place was asked once";
  ASSERT_TRUE(fw::FolderItem(DataPath()).Exists()) << "the other start's data file was removed";
  EXPECT_TRUE(orvtest::ReadFile(DataPath()) == theirBytes) << "the other start's data file was changed";
  EXPECT_EQ(fw::FolderItem::FromPath(documents)->Count(), 1);
  fw::SQLDatabase d;
  d.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
  d.EncryptionKey("s3cret pw");
  ASSERT_TRUE(d.Connect()) << d.ErrorMessage();
  fw::RecordSetPtr rs = d.SQLSelect("select Body from Notes");
  ASSERT_TRUE(rs && !rs->Eof()) << d.ErrorMessage();
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "kept");
}

TEST_F(StoreTest, AFileThatIsNoDatabaseIsNeverOpenedNorAltered) {
  const std::string junk(3000, 'x');
  orvtest::WriteFile(DataPath(), junk);
  std::vector<bool> errorShown;
  QueueLogin({Try::Wrong, Try::Right, Try::Cancel}, &errorShown);
  bool ok = true;
  auto msgs = Run([&] { ok = DBModule::OpenDatabase(); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(msgs.empty());
  EXPECT_EQ(errorShown.size(), 3u);
  EXPECT_EQ(orvtest::ReadFile(DataPath()), junk);
}

TEST_F(StoreTest, AFileThatCannotBeCreatedIsReported) {
  // Documents is a plain file, so nothing can be created inside it (root ignores permissions).
  orvtest::WriteFile(home.Path() + "/Documents", "not a folder");
  bool ok = true;
  auto msgs = Run([&] { ok = DBModule::OpenDatabase(); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_FALSE(msgs[0].plain);
  EXPECT_EQ(msgs[0].message.rfind("Error creating database: ", 0), 0u) << msgs[0].message;
  EXPECT_GT(msgs[0].message.size(), std::string("Error creating database: ").size());
  EXPECT_EQ(msgs[0].explanation, "");
}

TEST_F(StoreTest, LoginDialogEnablesOkOnlyWithTextAndForgetsThePassword) {
  MakeProtectedFile(DataPath(), "s3cret pw");
  bool checked = false;
  fw::testing::OnNextModal([&](fw::Window& w) {
    auto& login = dynamic_cast<wLogin&>(w);
    EXPECT_EQ(login.Title(), "Open Database");
    EXPECT_TRUE(login.txtPassword->Password());
    EXPECT_FALSE(login.stError->Visible());
    EXPECT_FALSE(login.btnOK->Enabled());
    // Return with an empty field does nothing.
    login.txtPassword->Type("\r");
    EXPECT_TRUE(login.Visible());
    login.txtPassword->Type("s");
    EXPECT_TRUE(login.btnOK->Enabled());
    login.txtPassword->Type("\b");
    EXPECT_FALSE(login.btnOK->Enabled());
    login.txtPassword->Type("s3cret pw\r");
    EXPECT_FALSE(login.Visible());
    EXPECT_TRUE(login.result);
    EXPECT_EQ(login.txtPassword->Text(), "");
    checked = true;
  });
  bool ok = false;
  auto msgs = Run([&] { ok = DBModule::OpenDatabase(); });
  EXPECT_TRUE(checked);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(msgs.empty());
}

// A program killed while it removes the password leaves the unprotected copy it was writing beside
// the still protected file. The next start removes it before it asks for the password.
TEST_F(StoreTest, APlainCopyLeftByAKilledPasswordRemovalIsGoneBeforeThePasswordIsAsked) {
  const std::string scratch = DataPath() + ".rewrite";
  MakeProtectedFile(DataPath(), "s3cret pw");
  {
    fw::SQLDatabase d;
    d.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
    d.EncryptionKey("s3cret pw");
    ASSERT_TRUE(d.Connect());
    // Enough rows that the copy is written out while the removal still runs.
    d.SQLExecute(
        "insert into Notes (Body) with recursive n(i) as (select 1 union all select i + 1 from n where i < 30000) "
        "select 'plain row ' || i || substr(hex(zeroblob(80)), 1, 150) from n");
    d.Commit();
    ASSERT_FALSE(d.Error()) << d.ErrorMessage();
  }

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    fw::SQLDatabase d;
    d.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
    d.EncryptionKey("s3cret pw");
    _exit(d.Connect() && d.Decrypt() ? 0 : 1);
  }
  // Killed as soon as the copy holds data; the removal ending first fails the test.
  bool killed = false;
  for (int i = 0; i < 20000 && !killed; ++i) {
    if (fw::FolderItem(scratch).Length() > 0) killed = kill(child, SIGKILL) == 0;
    if (!killed && waitpid(child, nullptr, WNOHANG) == child) break;
    usleep(500);
  }
  if (!killed) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(killed) << "the password removal ended before it could be interrupted";
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fw::FolderItem(scratch).Exists());
  EXPECT_EQ(orvtest::FileMode(scratch), 0600) << "the plain copy is readable by its owner only";

  bool leftoverAtPrompt = true;
  QueueRightPassword([&] {
    leftoverAtPrompt = fw::FolderItem(scratch).Exists() || fw::FolderItem(scratch + "-journal").Exists();
  });
  bool opened = false;
  auto msgs = Run([&] { opened = DBModule::OpenDatabase(); });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(msgs.empty());
  EXPECT_FALSE(leftoverAtPrompt);
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_EQ(Rows("select count(*) from Notes"), std::vector<std::string>{"30001"});
  EXPECT_EQ(fw::FolderItem::FromPath(home.Path() + "/Documents")->Count(), 1);
}

// OvData.db as a link to a file elsewhere: a password change killed midway leaves its unprotected
// copy beside the file the link points to, where the rewrite works. The next start removes it
// there too before the password is asked, and leaves every other file of that folder alone.
TEST_F(StoreTest, APlainCopyBesideALinkedFileIsGoneBeforeThePasswordIsAsked) {
  const std::string real = home.File("elsewhere/real.db");
  MakeProtectedFile(real, "s3cret pw");
  fw::FolderItem::FromPath(home.Path() + "/Documents")->CreateAsFolder();
  ASSERT_EQ(symlink("../elsewhere/real.db", DataPath().c_str()), 0);
  const std::vector<std::string> scratch = {real + ".rewrite", real + ".rewrite-journal", DataPath() + ".rewrite"};
  for (const std::string& s : scratch) orvtest::WriteFile(s, "plain rows of the protected file");
  const std::string unrelated = home.File("elsewhere/other.db.rewrite");
  orvtest::WriteFile(unrelated, "not ours");

  std::vector<std::string> leftAtPrompt = {"<no prompt>"};
  QueueRightPassword([&] {
    leftAtPrompt.clear();
    for (const std::string& s : scratch)
      if (fw::FolderItem(s).Exists()) leftAtPrompt.push_back(s);
  });
  bool opened = false;
  auto msgs = Run([&] { opened = DBModule::OpenDatabase(); });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(msgs.empty());
  EXPECT_EQ(leftAtPrompt, std::vector<std::string>{});
  EXPECT_EQ(orvtest::ReadFile(unrelated), "not ours");
  EXPECT_EQ(Rows("select Body from Notes"), std::vector<std::string>{"kept"});
}
