#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "framework/App.h"
#include "framework/db/Database.h"
#include "store/wLogin.h"
#include "StoreFixture.h"
#include "support/RivalProcess.h"
#include "support/SecondProcess.h"
#include "support/StatWatch.h"
#include "support/CallWatch.h"
#include "support/HeldChange.h"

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

// A data file holding one list of `rows` rows and one more, protected or not.
void MakeFileOfRows(const std::string& path, int rows, bool protect) {
  MakeProtectedFile(path, "s3cret pw");
  fw::SQLDatabase d;
  d.DatabaseFile(fw::FolderItem::FromPath(path));
  d.EncryptionKey("s3cret pw");
  ASSERT_TRUE(d.Connect());
  d.SQLExecute("insert into Notes (Body) with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
               std::to_string(rows) + ") select 'plain row ' || i || substr(hex(zeroblob(80)), 1, 150) from n");
  if (!protect) d.Decrypt();
  d.Commit();
  ASSERT_FALSE(d.Error()) << d.ErrorMessage();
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

// A protected data file with a byte added at its end, or its last byte gone, opens with its
// password as it did before: the start asks for it, says a wrong one as ever, and the right one
// reads every row.
class OddSizeOpenTest : public StoreTest, public ::testing::WithParamInterface<int> {};

TEST_P(OddSizeOpenTest, AProtectedFileOneByteLongerOrShorterOpensWithItsPasswordAndReadsEveryRow) {
  MakeFileOfRows(DataPath(), 300, true);
  const std::string bytes = orvtest::ReadFile(DataPath());
  orvtest::WriteFile(DataPath(), GetParam() > 0 ? bytes + "\n" : bytes.substr(0, bytes.size() - 1));
  const int beeps = fw::testing::BeepCount();
  std::vector<bool> errorShown;
  QueueLogin({Try::Wrong, Try::Right}, &errorShown);
  bool ok = false;
  auto msgs = Run([&] { ok = DBModule::OpenDatabase(); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(msgs.empty()) << msgs[0].message << " | " << msgs[0].explanation;
  EXPECT_EQ(errorShown, (std::vector<bool>{false, true}));
  EXPECT_EQ(fw::testing::BeepCount() - beeps, 1);
  EXPECT_TRUE(DBModule::DBEncrypted);
  const std::vector<std::string> rows = Rows("select Body from Notes order by _rowid");
  ASSERT_EQ(rows.size(), 301u) << rows[0];
  EXPECT_EQ(rows.front(), "kept");
  EXPECT_EQ(rows.back().rfind("plain row 300", 0), 0u) << rows.back();
}

INSTANTIATE_TEST_SUITE_P(SizeChange, OddSizeOpenTest, ::testing::Values(+1, -1),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(i.param > 0 ? "OneByteAdded" : "OneByteMissing");
                         });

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
  if (!other.Permitted()) GTEST_SKIP() << "this system does not let a test hold another program's openings";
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
  EXPECT_EQ(msgs[0].message, "Error creating database: Not a directory");
  // The folder is named as the user finds it.
  EXPECT_EQ(msgs[0].explanation, "The folder " + fw::FolderItem(home.Path() + "/Documents").AbsolutePath() +
                                     ", where the data file is kept, could not be made.");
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

namespace {

// Removes the password in a process of its own that the kernel holds at each of the first `holds`
// calls `at` picks, until the test says go; it reports 'h' each time it is held, then '1' when the
// password was removed, or the error message.
class HeldRewrite : public orvtest::HeldChange {
 public:
  HeldRewrite(const std::string& path, const std::function<bool(const orvtest::HeldCall&)>& at, int holds = 1)
      : HeldChange(path, "s3cret pw", "", {__NR_open, __NR_openat, __NR_renameat2, __NR_unlinkat},
                   [at, holds, held = std::make_shared<int>(0)](const orvtest::HeldCall& call, int) -> char {
                     if (*held == holds || !at(call)) return 0;
                     ++*held;
                     return 'h';
                   }) {}
};

// The rewrite's check of its finished copy: the copy holds every row, and nothing is in place yet.
bool OpensTheCopyToCheckIt(const orvtest::HeldCall& call, const std::string& copy) {
  return call.nr == __NR_openat && call.Name(1) == copy && (call.args[2] & O_ACCMODE) == O_RDONLY;
}

}  // namespace

// A program killed while it removes the password leaves the unprotected copy it was writing beside
// the still protected file. The next start removes it before it asks for the password.
TEST_F(StoreTest, APlainCopyLeftByAKilledPasswordRemovalIsGoneBeforeThePasswordIsAsked) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  const std::string scratch = DataPath() + ".rewrite";
  MakeFileOfRows(DataPath(), 3000, true);
  // Held as it opens its written copy to check it, the removal is killed there.
  HeldRewrite rewrite(DataPath(), [](const orvtest::HeldCall& call) { return OpensTheCopyToCheckIt(call, "OvData.db.rewrite"); });
  ASSERT_EQ(rewrite.Next(), 'h') << "the removal did not come to its check";
  rewrite.Kill();
  ASSERT_GT(fw::FolderItem(scratch).Length(), 0) << "the copy holds nothing";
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
  EXPECT_EQ(Rows("select count(*) from Notes"), std::vector<std::string>{"3001"});
  EXPECT_EQ(fw::FolderItem::FromPath(home.Path() + "/Documents")->Count(), 1);
}

namespace {

// Lets the program run, as after its start, until `gone` no longer exist (false when some is still
// there when the wait for a hang ends).
bool GoneAfterTheStart(const std::vector<std::string>& gone) {
  auto allGone = [&] {
    return std::none_of(gone.begin(), gone.end(), [](const std::string& path) {
      return std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found;
    });
  };
  return fw::testing::WaitWithoutInput(allGone, orvtest::kHangMs);
}

}  // namespace

// OvData.db as a link to a file elsewhere: a password removal killed midway leaves its unprotected
// copy beside the file the link points to, where the rewrite works, and killed commits left
// super-journals there and beside the link (an engine that does not follow the link puts them
// there). The next start removes the copy before the password is asked, the super-journals once
// it has opened the file, and leaves every other file alone: one named as a copy beside the link,
// which no rewrite made, among them.
TEST_F(StoreTest, WhatARewriteLeftBesideALinkedFileIsGoneBeforeThePasswordIsAsked) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  const std::string real = home.File("elsewhere/real.db");
  MakeFileOfRows(real, 300, true);
  fw::FolderItem::FromPath(home.Path() + "/Documents")->CreateAsFolder();
  ASSERT_EQ(symlink("../elsewhere/real.db", DataPath().c_str()), 0);
  HeldRewrite rewrite(DataPath(), [](const orvtest::HeldCall& call) { return OpensTheCopyToCheckIt(call, "real.db.rewrite"); });
  ASSERT_EQ(rewrite.Next(), 'h') << "the removal did not come to its check";
  rewrite.Kill();
  const std::string copy = real + ".rewrite";
  ASSERT_GT(fw::FolderItem(copy).Length(), 0) << "the copy holds nothing";
  const std::vector<std::string> supers = {real + "-mj1A2B3C94D", DataPath() + "-mj5E6F7A98B"};
  for (const std::string& s : supers) orvtest::WriteFile(s, "");
  const std::vector<std::string> unrelated = {home.File("elsewhere/other.db.rewrite"),
                                              home.File("elsewhere/other.db-mj1A2B3C94D"), DataPath() + ".rewrite"};
  for (const std::string& u : unrelated) orvtest::WriteFile(u, "not ours");

  std::vector<std::string> leftAtPrompt = {"<no prompt>"};
  QueueRightPassword([&] {
    leftAtPrompt.clear();
    for (const std::string& s : {copy, copy + "-journal"})
      if (fw::FolderItem(s).Exists()) leftAtPrompt.push_back(s);
  });
  bool opened = false;
  auto msgs = Run([&] { opened = DBModule::OpenDatabase(); });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(msgs.empty());
  EXPECT_EQ(leftAtPrompt, std::vector<std::string>{});
  EXPECT_TRUE(GoneAfterTheStart(supers));
  for (const std::string& u : unrelated) EXPECT_EQ(orvtest::ReadFile(u), "not ours") << u;
  EXPECT_EQ(Rows("select count(*) from Notes"), std::vector<std::string>{"301"});
}

namespace {

// The names of the files in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The data file holds `count` rows of Notes, and it is all that is left in `folder`.
void ExpectNotesAloneBesideThem(const std::string& data, const std::string& folder, const std::string& count) {
  fw::SQLDatabase d;
  d.DatabaseFile(fw::FolderItem::FromPath(data));
  ASSERT_TRUE(d.Connect()) << d.ErrorMessage();
  fw::RecordSetPtr rs = d.SQLSelect("select count(*) from Notes");
  ASSERT_TRUE(rs) << d.ErrorMessage();
  EXPECT_EQ(rs->IdxField(1)->StringValue(), count);
  d.Close();
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"OvData.db"});
}

}  // namespace

// Adding or removing the password commits the copy in one transaction over the data file and the
// copy: while it commits, the engine keeps a super-journal beside the data file. A program killed
// the moment that file appears leaves it there, with the copy and the copy's journal. The next
// start removes all three before the password is asked (the killed rewrite noted its folder), and
// the file opens as it was, with every row.
TEST_F(StoreTest, ARewriteKilledInItsCommitLeavesNothingOnceTheProgramStartsAgain) {
  const std::string docs = home.Path() + "/Documents";
  for (bool adding : {true, false}) {
    SCOPED_TRACE(adding ? "Add Password" : "Remove Password");
    // A loaded machine may let a rewrite end before the kill reaches it: that one is tried again.
    std::string super;
    for (int attempt = 0; attempt < 5 && super.empty(); ++attempt) {
      std::filesystem::remove_all(docs);
      MakeFileOfRows(DataPath(), 300, !adding);
      orvtest::FolderWatch watch(docs, IN_CREATE);
      ASSERT_TRUE(watch.Watching());
      orvtest::RivalProcess rewrite([&](orvtest::RivalProcess&) {
        fw::SQLDatabase d;
        d.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
        if (!adding) d.EncryptionKey("s3cret pw");
        if (d.Connect()) adding ? d.Encrypt("s3cret pw") : d.Decrypt();
      });
      super = watch.AwaitStartingWith("OvData.db-mj", orvtest::kHangMs);
      rewrite.Kill();
      ASSERT_NE(super, "") << "the rewrite made no super-journal";
      if (!std::filesystem::exists(docs + "/" + super)) super.clear();
    }
    ASSERT_NE(super, "") << "no rewrite could be killed in its commit";

    std::vector<std::string> leftAtPrompt = {"<no prompt>"};
    if (!adding) QueueRightPassword([&] { leftAtPrompt = FilesIn(docs); });
    bool opened = false;
    auto msgs = Run([&] { opened = DBModule::OpenDatabase(); });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(msgs.empty());
    // The killed rewrite noted its folder: the start cleans it whole before the password is asked.
    const std::vector<std::string> expected =
        adding ? std::vector<std::string>{"<no prompt>"} : std::vector<std::string>{"OvData.db"};
    EXPECT_EQ(leftAtPrompt, expected);
    EXPECT_TRUE(GoneAfterTheStart({docs + "/" + super}));
    EXPECT_EQ(DBModule::DBEncrypted, !adding);
    EXPECT_EQ(Rows("select count(*) from Notes"), std::vector<std::string>{"301"});
    DBModule::db->Close();
    EXPECT_EQ(FilesIn(docs), std::vector<std::string>{"OvData.db"});
  }
}

// Another program commits one transaction over the data file and a second file beside it, and is
// killed once the data file took its part, before the second file took its own. The data file's
// journal names the super-journal, so the start keeps it: while it is there the engine rolls the
// data file back, as the second file's own journal rolls that one back, and neither file holds
// the half-done commit. Without it the engine would take the data file's part as committed.
TEST_F(StoreTest, ASuperJournalThatAJournalNamesIsKeptAndTheKilledCommitRollsBackInBothFiles) {
  const std::string docs = home.Path() + "/Documents", other = docs + "/other.db";
  // As above, a commit that ended before the kill reached it is tried again.
  std::vector<std::string> left;
  for (int attempt = 0; attempt < 5 && left.size() != 5; ++attempt) {
    std::filesystem::remove_all(docs);
    MakeProtectedFile(DataPath(), "s3cret pw");
    fw::SQLDatabase d;
    d.DatabaseFile(fw::FolderItem::FromPath(other));
    ASSERT_TRUE(d.CreateDatabaseFile()) << d.ErrorMessage();
    d.SQLExecute("create table t (a)");
    d.SQLExecute("insert into t values ('kept')");
    d.Commit();
    d.Close();
    ASSERT_FALSE(d.Error()) << d.ErrorMessage();
    orvtest::FolderWatch watch(docs, IN_MODIFY);
    ASSERT_TRUE(watch.Watching());
    orvtest::RivalProcess writer([&](orvtest::RivalProcess&) {
      sqlite3* h = nullptr;
      sqlite3_open_v2(DataPath().c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
      sqlite3_key(h, "s3cret pw", 9);
      const std::string commit = "ATTACH '" + other + "' AS o KEY ''; BEGIN; insert into Notes (Body) values ('half'); "
                                 "insert into o.t values ('half'); COMMIT";
      sqlite3_exec(h, commit.c_str(), nullptr, nullptr, nullptr);
    });
    // The data file is written only in the commit, after its journal named the super-journal.
    ASSERT_TRUE(watch.Await("OvData.db", orvtest::kHangMs));
    writer.Kill();
    left = FilesIn(docs);
  }
  ASSERT_EQ(left.size(), 5u) << "no commit could be killed before its end";
  ASSERT_EQ(left[1], "OvData.db-journal");
  ASSERT_EQ(left[2].rfind("OvData.db-mj", 0), 0u);
  {
    fw::SQLDatabase start;
    start.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
    start.RemoveScratchFiles();
    EXPECT_EQ(FilesIn(docs), left);
  }

  QueueRightPassword([] {});
  bool opened = false;
  auto msgs = Run([&] { opened = DBModule::OpenDatabase(); });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(msgs.empty());
  EXPECT_EQ(Rows("select Body from Notes"), std::vector<std::string>{"kept"});
  fw::SQLDatabase second;
  second.DatabaseFile(fw::FolderItem::FromPath(other));
  ASSERT_TRUE(second.Connect());
  fw::RecordSetPtr rs = second.SQLSelect("select group_concat(a) from t");
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "kept");
  // With both files rolled back the engine let the super-journal go itself. A journal of the
  // second file that was never synced (it never took its part) is no hot journal: it may stay, and
  // when it names the super-journal, so does that, until the next start removes it.
  second.Close();
  DBModule::db->Close();
  fw::SQLDatabase next;
  next.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
  next.RemoveScratchFiles();
  left = FilesIn(docs);
  left.erase(std::remove(left.begin(), left.end(), "other.db-journal"), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"OvData.db", "other.db"}));
}

namespace {

// A journal of a commit over several files, as the engine ends it: the super-journal's path, its
// length and checksum (the sum of its bytes as signed chars), big-endian, and the journal's magic.
// Its header begins with the magic as well once the engine synced it; before, it is zero.
std::string JournalNaming(const std::string& super, bool synced = true) {
  const std::string magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  std::string bytes = (synced ? magic : std::string(8, '\0')) + std::string(504, '\0');
  bytes += super;
  uint32_t sum = 0;
  for (char c : super) sum += static_cast<uint32_t>(static_cast<signed char>(c));
  for (uint32_t n : {static_cast<uint32_t>(super.size()), sum})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(n >> shift & 0xff);
  return bytes + magic;
}

}  // namespace

// Super-journals beside the data file, as killed commits leave them: the start removes those of
// this user that no journal names (one killed as it was made, one whose journals are gone, one
// only a journal of another commit stands beside, one only a journal the engine never plays back
// names: a commit killed after it named the super-journal there, before it synced that journal).
// It keeps one a journal beside it names, one that a journal elsewhere it lists names, a link, a
// folder, another user's file, and every file of another name.
TEST_F(StoreTest, TheStartRemovesOnlyThisUsersSuperJournalsThatNoJournalNames) {
  const std::string docs = home.Path() + "/Documents/", elsewhere = home.Path() + "/elsewhere/";
  OpenFresh();
  DBModule::db->Close();
  const std::vector<std::string> removed = {"OvData.db-mj0A1B2C9D3", "OvData.db-mj4E5F609A7", "OvData.db-mj12345698A",
                                            "OvData.db-mj5A5A5A95A"};
  orvtest::WriteFile(docs + removed[0], "");
  // A super-journal lists its journals, each path ended by a zero byte.
  orvtest::WriteFile(docs + removed[1], docs + "OvData.db-journal" + '\0' + docs + "OvData.db.rewrite-journal" + '\0');
  orvtest::WriteFile(docs + removed[2], "");
  orvtest::WriteFile(docs + "third.db-journal", JournalNaming(docs + "OvData.db-mjFFFFFF9FF"));
  orvtest::WriteFile(docs + removed[3], docs + "fourth.db-journal" + '\0');
  orvtest::WriteFile(docs + "fourth.db-journal", JournalNaming(docs + removed[3], false));

  std::vector<std::string> kept = {"OvData.db-mjAAAAAA9AA", "OvData.db-mjBBBBBB9BB", "OvData.db-mjCCCCCC9CC",
                                   "OvData.db-mj123456",    "OvData.db-mj0123456789", "OvData.db-mjGGGGGG9GG",
                                   "Other.db-mj1234569AB",  "OvData.db-mj1234569AB.bak", "xOvData.db-mj1234569AB",
                                   "OvData.db-mj12345678A", "OvData.db-mjabcdef9ab"};
  for (const std::string& name : kept) orvtest::WriteFile(docs + name, "kept");
  orvtest::WriteFile(docs + "other.db-journal", JournalNaming(docs + kept[0]));
  orvtest::WriteFile(docs + kept[1], elsewhere + "x.db-journal" + '\0');
  orvtest::WriteFile(elsewhere + "x.db-journal", JournalNaming(elsewhere + "../Documents/" + kept[1]));
  std::filesystem::remove(docs + kept[2]);
  orvtest::WriteFile(elsewhere + "target", "kept");
  ASSERT_EQ(symlink("../elsewhere/target", (docs + kept[2]).c_str()), 0);
  kept.push_back("OvData.db-mjDDDDDD9DD");
  ASSERT_EQ(mkdir((docs + kept.back()).c_str(), 0700), 0);
  if (geteuid() == 0) {
    kept.push_back("OvData.db-mjEEEEEE9EE");  // another user's
    orvtest::WriteFile(docs + kept.back(), "kept");
    ASSERT_EQ(lchown((docs + kept.back()).c_str(), 65534, 65534), 0);
  }

  bool opened = false;
  auto msgs = Run([&] { opened = DBModule::OpenDatabase(); });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(msgs.empty());
  std::vector<std::string> removedPaths;
  for (const std::string& name : removed) removedPaths.push_back(docs + name);
  EXPECT_TRUE(GoneAfterTheStart(removedPaths));
  for (const std::string& name : removed) EXPECT_FALSE(std::filesystem::exists(docs + name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::symlink_status(docs + name).type() !=
                                                  std::filesystem::file_type::not_found) << name;
  EXPECT_EQ(orvtest::ReadFile(elsewhere + "target"), "kept");
  EXPECT_EQ(orvtest::ReadFile(docs + kept[1]), elsewhere + "x.db-journal" + '\0');
  if (geteuid() != 0) GTEST_SKIP() << "the part with a file of another user needs root, and runs when the tests run as root";
}

namespace {

// Removes the password of the data file in a process of its own, which starts once the test writes
// a byte and ends with status 0 when the password was removed.
pid_t RewriteInAnotherProcess(const std::string& path, int* go) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[1]);
    char c = 0;
    if (read(fds[0], &c, 1) != 1) _exit(3);
    fw::SQLDatabase d;
    d.DatabaseFile(fw::FolderItem::FromPath(path));
    d.EncryptionKey("s3cret pw");
    _exit(d.Connect() && d.Decrypt() ? 0 : 1);
  }
  close(fds[0]);
  *go = fds[1];
  return child;
}

// A password removal of `path` in another process, caught by the kernel as it opens a file of
// `folder` whose name starts with `prefix`, where `act` is done to it; it is let go once watched.
// False (nothing left running) when this system lets no test hold another program's openings.
bool RewriteCaughtAtOpening(const std::string& path, const std::string& folder, const std::string& prefix,
                            const std::function<bool(pid_t)>& act, pid_t& rewrite,
                            std::unique_ptr<orvtest::ActBeforeOpen>& held) {
  int go = -1;
  rewrite = RewriteInAnotherProcess(path, &go);
  if (rewrite <= 0) {
    ADD_FAILURE() << "no second process";
    return false;
  }
  const pid_t pid = rewrite;
  held = std::make_unique<orvtest::ActBeforeOpen>(folder, prefix, [act, pid] { return act(pid); });
  if (!held->Permitted()) {
    kill(rewrite, SIGKILL);
    waitpid(rewrite, nullptr, 0);
    close(go);
    return false;
  }
  EXPECT_TRUE(held->Watching());
  EXPECT_EQ(write(go, "g", 1), 1);
  close(go);
  return true;
}

// What a start of another copy of the program removes before it opens the data file.
void AnotherStartsCleanUp(const std::string& path) {
  fw::SQLDatabase start;
  start.DatabaseFile(fw::FolderItem::FromPath(path));
  start.RemoveScratchFiles();
}

}  // namespace

// Another copy of the program starts while this one removes the password: the copy being written,
// its journal and the super-journal of its commit belong to a rewrite that runs. The start leaves
// them, and the rewrite ends as it would alone, with every row in the plain file.
TEST_F(StoreTest, AStartWhileAnotherCopyRewritesTheFileLeavesTheRewritesFiles) {
  const std::string docs = home.Path() + "/Documents";
  struct Moment {
    const char* what;
    const char* opened;  // the file whose making the rewrite is stopped at
  };
  for (const Moment& m : {Moment{"while the copy is written", "OvData.db.rewrite-journal"},
                          Moment{"while its commit makes its super-journal", "OvData.db-mj"}}) {
    SCOPED_TRACE(m.what);
    std::filesystem::remove_all(docs);
    MakeFileOfRows(DataPath(), 30000, true);
    // The kernel keeps the rewrite waiting on its opening of that file, meanwhile it is told to stop;
    // it stops as the opening returns, and goes on once the start has run.
    pid_t rewrite = -1;
    std::unique_ptr<orvtest::ActBeforeOpen> held;
    if (!RewriteCaughtAtOpening(DataPath(), docs, m.opened, [](pid_t p) { return kill(p, SIGSTOP) == 0; }, rewrite,
                                held))
      GTEST_SKIP() << "this system does not let a test hold another program's openings";
    int status = 0;
    ASSERT_EQ(waitpid(rewrite, &status, WUNTRACED), rewrite);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the rewrite ended before it was caught " << m.what;
    EXPECT_TRUE(held->Acted());
    held->Stop();
    const std::vector<std::string> before = FilesIn(docs);
    AnotherStartsCleanUp(DataPath());
    EXPECT_EQ(FilesIn(docs), before);
    kill(rewrite, SIGCONT);
    ASSERT_EQ(waitpid(rewrite, &status, 0), rewrite);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the password removal failed";

    ExpectNotesAloneBesideThem(DataPath(), docs, "30001");
  }
}

// A program killed while it removes the password (as its commit makes its super-journal) leaves,
// in the data file's folder, the copy in the clear, its journal and the super-journal. Then the
// Documents link is made to lead to another folder. The next start opens the data file there, and
// removes what the killed rewrite left where it worked, before the file is opened.
TEST_F(StoreTest, WhatAKilledRewriteLeftStaysNowhereOnceThePathLeadsToAnotherFolder) {
  const std::string docs = home.Path() + "/Documents", old = home.File("old"), other = home.File("other");
  std::filesystem::create_directories(old);
  ASSERT_EQ(symlink(old.c_str(), docs.c_str()), 0);
  MakeFileOfRows(DataPath(), 30000, true);
  MakeFileOfRows(other + "/OvData.db", 2, false);
  pid_t rewrite = -1;
  std::unique_ptr<orvtest::ActBeforeOpen> held;
  if (!RewriteCaughtAtOpening(DataPath(), old, "OvData.db-mj", [](pid_t p) { return kill(p, SIGKILL) == 0; }, rewrite,
                              held))
    GTEST_SKIP() << "this system does not let a test hold another program's openings";
  int status = 0;
  ASSERT_EQ(waitpid(rewrite, &status, 0), rewrite);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the rewrite ended before it was killed";
  EXPECT_TRUE(held->Acted());
  held->Stop();
  const std::vector<std::string> left = FilesIn(old);
  ASSERT_EQ(left.size(), 4u) << "the kill left no copy, journal and super-journal";
  ASSERT_GT(fw::FolderItem(old + "/OvData.db.rewrite").Length(), 0) << "the copy holds nothing yet";

  const std::string swap = home.File("Documents.swap");
  ASSERT_EQ(symlink(other.c_str(), swap.c_str()), 0);
  ASSERT_EQ(rename(swap.c_str(), docs.c_str()), 0);
  std::vector<std::string> oldAtOpening = {"<not opened>"};
  bool opened = false;
  auto msgs = Run([&] {
    opened = DBModule::OpenDatabase();
    oldAtOpening = FilesIn(old);
  });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(msgs.empty());
  EXPECT_FALSE(DBModule::DBEncrypted);
  EXPECT_EQ(Rows("select count(*) from Notes"), std::vector<std::string>{"3"});
  EXPECT_EQ(oldAtOpening, std::vector<std::string>{"OvData.db"});
  EXPECT_EQ(FilesIn(home.Path() + "/Preferences"), std::vector<std::string>{}) << "the killed rewrite's note stayed";
  fw::SQLDatabase d;
  d.DatabaseFile(fw::FolderItem::FromPath(old + "/OvData.db"));
  d.EncryptionKey("s3cret pw");
  ASSERT_TRUE(d.Connect()) << d.ErrorMessage();
  fw::RecordSetPtr rs = d.SQLSelect("select count(*) from Notes");
  ASSERT_TRUE(rs) << d.ErrorMessage();
  EXPECT_EQ(rs->IdxField(1)->StringValue(), "30001");
}

// Another copy of the program starts while this one removes the password and is between two of
// the rewrite's steps, where the engine has the copy open nowhere: before the copy is checked, and
// before it is put in place. The rewrite holds its copy from its making until it is in place, so the
// start leaves it, and the rewrite ends as it would alone.
TEST_F(StoreTest, AStartBetweenTheRewritesStepsLeavesItsCopyAndTheRewriteSucceeds) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  const std::string docs = home.Path() + "/Documents";
  struct Step {
    const char* what;
    std::function<bool(const orvtest::HeldCall&)> at;
  };
  const Step steps[] = {
      {"before the copy is checked",
       [](const orvtest::HeldCall& call) { return OpensTheCopyToCheckIt(call, "OvData.db.rewrite"); }},
      {"before the copy is put in place",
       [](const orvtest::HeldCall& call) { return call.nr == __NR_renameat2 && (call.args[4] & RENAME_EXCHANGE); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::filesystem::remove_all(docs);
    MakeFileOfRows(DataPath(), 3000, true);
    HeldRewrite rewrite(DataPath(), step.at);
    ASSERT_EQ(rewrite.Next(), 'h') << "the rewrite did not come to that step";
    const std::vector<std::string> before = FilesIn(docs);
    ASSERT_EQ(before, (std::vector<std::string>{"OvData.db", "OvData.db.rewrite"}));
    AnotherStartsCleanUp(DataPath());
    fw::SQLDatabase start;
    start.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
    start.RemoveRewriteCopies();
    EXPECT_EQ(FilesIn(docs), before);
    rewrite.Go();
    EXPECT_EQ(rewrite.Outcome(), "1");

    ExpectNotesAloneBesideThem(DataPath(), docs, "3001");
  }
}

// Notes of rewrites in the configuration folder that lead nowhere harmful: one of a folder that is
// gone, one of a folder of another user, one whose text is no list of paths, one cut short while
// it was written, and one a rewrite that runs holds. A start removes nothing through them but the
// notes of ended rewrites (the two files that read as no whole note may be the user's, and stay),
// and opens the data file.
TEST_F(StoreTest, NotesOfRewritesThatLeadNowhereHarmfulChangeNothingAtTheStart) {
  MakeProtectedFile(DataPath(), "s3cret pw");
  const std::string prefs = home.Path() + "/Preferences/", theirs = home.File("theirs"), running = home.File("running");
  orvtest::WriteFile(theirs + "/OvData.db.rewrite", "this user's file in another user's folder");
  orvtest::WriteFile(running + "/OvData.db.rewrite", "the copy of a rewrite that runs");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  }
  orvtest::WriteFile(prefs + ".orvanta-rewrite-gone01", home.File("gone") + "/OvData.db\n");
  orvtest::WriteFile(prefs + ".orvanta-rewrite-their1", theirs + "/OvData.db\n");
  orvtest::WriteFile(prefs + ".orvanta-rewrite-text01", std::string("OvData.db\0\x01\x02 not a path", 23));
  orvtest::WriteFile(prefs + ".orvanta-rewrite-cut001.new", running.substr(0, 5));
  orvtest::WriteFile(prefs + ".orvanta-rewrite-held01", running + "/OvData.db\n");
  // The rewrite that runs holds its note.
  orvtest::RivalProcess holder([&](orvtest::RivalProcess& self) {
    const int fd = open((prefs + ".orvanta-rewrite-held01").c_str(), O_RDONLY);
    self.Report(fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'l' : 'x');
    self.AwaitGo(orvtest::kHangMs);
  });
  ASSERT_EQ(holder.Next(), 'l');
  QueueRightPassword([] {});
  bool opened = false;
  auto msgs = Run([&] { opened = DBModule::OpenDatabase(); });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(msgs.empty());
  EXPECT_EQ(FilesIn(prefs), (std::vector<std::string>{".orvanta-rewrite-cut001.new", ".orvanta-rewrite-held01",
                                                       ".orvanta-rewrite-text01"}));
  EXPECT_EQ(orvtest::ReadFile(running + "/OvData.db.rewrite"), "the copy of a rewrite that runs");
  if (root) {
    EXPECT_EQ(orvtest::ReadFile(theirs + "/OvData.db.rewrite"), "this user's file in another user's folder");
  }
  EXPECT_FALSE(std::filesystem::exists(home.File("gone"))) << "a folder was made for a note";
  EXPECT_EQ(Rows("select Body from Notes"), std::vector<std::string>{"kept"});
  if (!root) GTEST_SKIP() << "the part with a folder of another user needs root, and runs when the tests run as root";
}

// A copy named as a rewrite's that is another user's file (the folder may be shared, and that
// user's rewrite may run) is not this start's to remove, even when a killed rewrite of this user
// noted it as its own (the other user made a file that came to have its number); this user's
// own copy of a killed rewrite goes.
TEST_F(StoreTest, TheStartLeavesARewritesCopyOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  const std::string copy = DataPath() + ".rewrite";
  for (bool ours : {false, true}) {
    SCOPED_TRACE(ours ? "this user's copy" : "another user's copy");
    std::filesystem::remove_all(home.Path() + "/Documents");
    MakeFileOfRows(DataPath(), 30, true);
    HeldRewrite rewrite(DataPath(), [](const orvtest::HeldCall& call) { return OpensTheCopyToCheckIt(call, "OvData.db.rewrite"); });
    ASSERT_EQ(rewrite.Next(), 'h') << "the removal did not come to its check";
    rewrite.Kill();
    ASSERT_TRUE(std::filesystem::exists(copy));
    if (!ours) {
      ASSERT_EQ(lchown(copy.c_str(), 65534, 65534), 0);
    }
    AnotherStartsCleanUp(DataPath());
    EXPECT_EQ(std::filesystem::exists(copy), !ours);
  }
}

// OvData.db is a link to the user's data file beside it, whose name is one a rewrite's copy, the
// copy's journal or a super-journal has. No look for leftovers removes it or its journal, and the
// start opens it with its rows, saying nothing.
TEST_F(StoreTest, TheStartKeepsTheFileTheDataPathLeadsToWhateverItsName) {
  const std::string docs = home.Path() + "/Documents/";
  for (const char* name : {"OvData.db.rewrite", "OvData.db.rewrite-journal", "OvData.db-mj1A2B3C94D"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(docs);
    MakeFileOfRows(docs + name, 2, false);
    ASSERT_EQ(symlink(name, DataPath().c_str()), 0);
    const std::string data = orvtest::ReadFile(docs + name), journal = docs + name + "-journal";
    orvtest::WriteFile(journal, "the data file's journal");
    {
      fw::SQLDatabase start;
      start.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
      start.RemoveRewriteCopies();
      start.RemoveScratchFiles();
    }
    EXPECT_TRUE(orvtest::ReadFile(docs + name) == data) << "a look for leftovers removed the data file";
    EXPECT_EQ(orvtest::ReadFile(journal), "the data file's journal") << "a look for leftovers removed its journal";
    std::filesystem::remove(journal);

    bool opened = false;
    auto msgs = Run([&] { opened = DBModule::OpenDatabase(); });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(msgs.empty());
    EXPECT_EQ(Rows("select count(*) from Notes"), std::vector<std::string>{"3"});
    DBModule::db->Close();
    DBModule::db.reset();
    EXPECT_EQ(FilesIn(docs), (std::vector<std::string>{"OvData.db", name}));
  }
}

// A rewrite killed midway, then another file at the copy's name: another program renamed its
// file over the data file just as the rewrite exchanged its copy with it, and the kill came before
// the rewrite could exchange them back; or the user put a file of their own there after the kill.
// The killed rewrite never made that file: the next start leaves it, and opens the data file.
TEST_F(StoreTest, TheStartKeepsAFileAtTheCopysNameThatTheKilledRewriteNeverMade) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  const std::string docs = home.Path() + "/Documents/", copy = DataPath() + ".rewrite";
  auto exchanges = [](const orvtest::HeldCall& call) {
    return call.nr == __NR_renameat2 && (call.args[4] & RENAME_EXCHANGE);
  };
  struct Case {
    const char* what;
    std::function<bool(const orvtest::HeldCall&)> at;
    int holds;
    const char* dataRows;  // what the data file holds once the rewrite is killed
  };
  const Case cases[] = {
      {"another program's file renamed over the path as the copy was exchanged", exchanges, 2, "31"},
      {"the user's file put at the copy's name after the kill",
       [](const orvtest::HeldCall& call) { return OpensTheCopyToCheckIt(call, "OvData.db.rewrite"); }, 1, "31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(docs);
    MakeFileOfRows(DataPath(), 30, true);
    const std::string theirs = docs + "theirs.db";
    orvtest::WriteFile(theirs, "a file the rewrite never made");
    HeldRewrite rewrite(DataPath(), c.at, c.holds);
    ASSERT_EQ(rewrite.Next(), 'h') << "the rewrite did not come to that step";
    if (c.holds == 2) {
      // Renamed over the data file at the last moment before the exchange, it comes out under the
      // copy's name; the kill comes as the rewrite is about to exchange them back.
      ASSERT_EQ(rename(theirs.c_str(), DataPath().c_str()), 0);
      rewrite.Go();
      ASSERT_EQ(rewrite.Next(), 'h') << "the rewrite did not come to exchanging the files back";
      rewrite.Kill();
    } else {
      rewrite.Kill();
      ASSERT_EQ(rename(theirs.c_str(), copy.c_str()), 0);
    }
    ASSERT_EQ(orvtest::ReadFile(copy), "a file the rewrite never made");

    QueueRightPassword([] {});
    bool opened = false;
    auto msgs = Run([&] { opened = DBModule::OpenDatabase(); });
    fw::testing::ClearModalHooks();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(msgs.empty());
    EXPECT_EQ(Rows("select count(*) from Notes"), std::vector<std::string>{c.dataRows});
    DBModule::db->Close();
    DBModule::db.reset();
    fw::SQLDatabase later;
    later.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
    later.RemoveScratchFiles();
    EXPECT_EQ(orvtest::ReadFile(copy), "a file the rewrite never made");
    EXPECT_EQ(FilesIn(home.Path() + "/Preferences"), std::vector<std::string>{}) << "the killed rewrite's note stayed";
  }
}

// A password removal killed once its copy is in place, before the file it replaced (still
// protected, under the copy's name now) is removed; then the Documents link is made to lead to
// another folder. The next start removes that file from the folder the rewrite worked in, which it
// noted, and keeps the copy in place there.
TEST_F(StoreTest, TheFileAKilledRewriteReplacedGoesFromTheFolderItWorkedIn) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  const std::string docs = home.Path() + "/Documents", old = home.File("old"), other = home.File("other");
  std::filesystem::create_directories(old);
  ASSERT_EQ(symlink(old.c_str(), docs.c_str()), 0);
  MakeFileOfRows(DataPath(), 30, true);
  MakeFileOfRows(other + "/OvData.db", 2, false);
  HeldRewrite rewrite(DataPath(), [](const orvtest::HeldCall& call) {
    return call.nr == __NR_unlinkat && call.Name(1) == "OvData.db.rewrite";
  });
  ASSERT_EQ(rewrite.Next(), 'h') << "the removal did not come to removing the file it replaced";
  rewrite.Kill();
  ASSERT_EQ(FilesIn(old), (std::vector<std::string>{"OvData.db", "OvData.db.rewrite"}));
  const std::string swap = home.File("Documents.swap");
  ASSERT_EQ(symlink(other.c_str(), swap.c_str()), 0);
  ASSERT_EQ(rename(swap.c_str(), docs.c_str()), 0);

  bool opened = false;
  auto msgs = Run([&] { opened = DBModule::OpenDatabase(); });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(msgs.empty());
  EXPECT_EQ(Rows("select count(*) from Notes"), std::vector<std::string>{"3"});
  EXPECT_EQ(FilesIn(old), std::vector<std::string>{"OvData.db"});
  ExpectNotesAloneBesideThem(old + "/OvData.db", old, "31");
}

// A rewrite drops its note in the configuration folder when it ends, whether it put its copy in
// place or failed (the copy's name taken by a folder): a later start finds no note, and reads no
// folder a rewrite worked in.
TEST_F(StoreTest, ARewriteLeavesNoNoteOnceItEnds) {
  const std::string prefs = home.Path() + "/Preferences";
  struct Case {
    const char* what;
    bool adding, fails;
  };
  for (const Case& c : {Case{"Add Password", true, false}, Case{"Remove Password", false, false},
                        Case{"a failed Add Password", true, true}, Case{"a failed Remove Password", false, true}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(home.Path() + "/Documents");
    MakeFileOfRows(DataPath(), 3, !c.adding);
    std::filesystem::remove_all(prefs);
    std::filesystem::create_directories(prefs);
    if (c.fails) {
      ASSERT_EQ(mkdir((DataPath() + ".rewrite").c_str(), 0700), 0);
    }
    fw::SQLDatabase d;
    d.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
    if (!c.adding) d.EncryptionKey("s3cret pw");
    ASSERT_TRUE(d.Connect()) << d.ErrorMessage();
    EXPECT_EQ(c.adding ? d.Encrypt("n3w pw") : d.Decrypt(), !c.fails) << d.ErrorMessage();
    EXPECT_EQ(FilesIn(prefs), std::vector<std::string>{}) << "the rewrite's note stayed";
    d.Close();
    EXPECT_EQ(FilesIn(prefs), std::vector<std::string>{}) << "the rewrite's note stayed";
  }
}

namespace {

// Child-process body: Documents holds many of the user's own files beside the data file, names
// close to a leftover's among them. The store's opening does not even read their names; the look
// for leftovers after it reads them once and looks at none of the files (the kernel reports no stat
// of their paths), and both ask for this user's id as often as beside no other file; a seed copy an
// ended start left is looked at after the opening, not in it, and goes. Ends the process with the verdict, while the watch still lives.
[[noreturn]] void OpenBesideTheUsersFiles(const std::string& home, const std::string& bare) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter record(&failures);
    const std::string docs = home + "/Documents/";
    // Each home's data file exists, as at every start but the first.
    for (const std::string& h : {home, bare}) {
      fw::testing::SetHomeForSpecialFolders(h);
      EXPECT_TRUE(DBModule::OpenDatabase());
      DBModule::db->Close();
    }
    std::vector<std::string> mine = {"OvData.db.bak",         "OvData.db.rewrite.old", "xOvData.db.rewrite",
                                     "OvData.db-mj1A2B3C9",   "OvData.db-mj1A2B3C94DE", "OvData.db-mj1A2B3C94DE.bak",
                                     ".OvData.db.seed-x",     ".OvData.db.seed-",      "OvData.db-journal.txt",
                                     "OvData.db.saving-1-0",  "notes.journal"};
    for (int i = 0; i < 40; ++i) mine.push_back("Letter " + std::to_string(i) + (i % 2 ? ".odt" : ".txt"));
    for (const std::string& name : mine) orvtest::WriteFile(docs + name, "mine");
    const std::string copy = ".OvData.db.seed-" + std::to_string(orvtest::EndedProcess());
    for (const std::string& h : {home, bare}) orvtest::WriteFile(h + "/Documents/" + copy, "part of a copy");

    orvtest::StatWatch watch;
    EXPECT_TRUE(watch.Permitted());
    // What the opening looks at, then what the look for leftovers after it does.
    using Looks = std::vector<orvtest::StatWatch::Look>;
    auto open = [&](const std::string& h) {
      fw::testing::SetHomeForSpecialFolders(h);
      watch.Take();
      EXPECT_TRUE(DBModule::OpenDatabase()) << h;
      DBModule::db->Close();
      const Looks opening = watch.Take();
      EXPECT_TRUE(GoneAfterTheStart({h + "/Documents/" + copy})) << "the seed copy an ended start left stayed";
      return std::make_pair(opening, watch.Take());
    };
    const auto alone = open(bare), beside = open(home);
    auto euids = [](const std::pair<Looks, Looks>& looks) {
      auto count = [](const Looks& l) { return std::count_if(l.begin(), l.end(), [](const auto& k) { return k.euid; }); };
      return count(looks.first) + count(looks.second);
    };
    EXPECT_EQ(euids(beside), euids(alone)) << "this user's id was asked for again beside the user's files";
    std::vector<std::string> lookedAt;
    for (const Looks& looks : {beside.first, beside.second})
      for (const orvtest::StatWatch::Look& look : looks)
        for (const std::string& name : mine)
          if (look.path == docs + name && !Has(lookedAt, name)) lookedAt.push_back(name);
    EXPECT_EQ(lookedAt, std::vector<std::string>{}) << "the start looked at files it never made";
    auto sees = [&](const Looks& looks) {
      return std::any_of(looks.begin(), looks.end(), [&](const auto& look) { return look.path == docs + copy; });
    };
    auto readsDocuments = [&](const Looks& looks) {
      return std::any_of(looks.begin(), looks.end(), [&](const auto& look) { return look.read && look.path + "/" == docs; });
    };
    EXPECT_FALSE(readsDocuments(beside.first)) << "the opening read the names of the user's files";
    EXPECT_TRUE(readsDocuments(beside.second)) << "the look for leftovers read no names";
    EXPECT_FALSE(sees(beside.first)) << "the opening looked for leftovers beyond the rewrite's copy";
    EXPECT_TRUE(sees(beside.second)) << "the seed copy an ended start left was not looked at";
    for (const std::string& name : mine) EXPECT_EQ(orvtest::ReadFile(docs + name), "mine") << name;
    for (int i = 0; i < failures.size(); ++i) std::fprintf(stderr, "%s\n", failures.GetTestPartResult(i).message());
    orvtest::EndProcess(failures.size() == 0 ? 0 : 1);
  }
}

}  // namespace

// A start the user ends at the password does not leave the look for leftovers to a later moment
// that never comes: it is made before the start returns.
TEST_F(StoreTest, AStartEndedAtThePasswordRemovesWhatKilledProgramsLeftBeforeItReturns) {
  MakeProtectedFile(DataPath(), "s3cret pw");
  const std::vector<std::string> left = {DataPath() + "-mj0A1B2C9D3",
                                         home.Path() + "/Documents/.OvData.db.seed-" + std::to_string(orvtest::EndedProcess())};
  for (const std::string& path : left) orvtest::WriteFile(path, "");
  std::vector<bool> errorShown;
  QueueLogin({Try::Cancel}, &errorShown);
  std::vector<std::string> stayed = {"<not returned>"};
  auto msgs = Run([&] {
    EXPECT_FALSE(DBModule::OpenDatabase());
    stayed.clear();
    for (const std::string& path : left)
      if (std::filesystem::exists(path)) stayed.push_back(path);
  });
  EXPECT_TRUE(msgs.empty());
  EXPECT_EQ(errorShown.size(), 1u);
  EXPECT_EQ(stayed, std::vector<std::string>{});
}

TEST_F(StoreTest, TheStartLooksAtNoneOfTheUsersOwnFilesBesideTheDataFile) {
  if (!orvtest::StatWatch::Available()) GTEST_SKIP() << "this system does not let a process watch its own calls";
  orvtest::TempDir bare;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(OpenBesideTheUsersFiles(home.Path(), bare.Path()), ::testing::ExitedWithCode(0), "");
}
