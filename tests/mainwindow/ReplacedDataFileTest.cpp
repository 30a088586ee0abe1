// The main window when another copy of the program replaces the data file under it (it adds the
// password), or the link in Documents is made to lead to another data file: the command that meets
// it says why it failed, then the window opens the file now in place (asking for its password as
// the start does) and shows its lists again; without it, every command is refused and nothing of
// the old file is ever written over the current one.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/TextField.h"
#include "mainwindow/MainWindowFixture.h"
#include "store/wPassword.h"
#include "support/RivalProcess.h"

namespace {

using mwtest::MainWindowTest;
using Strings = std::vector<std::string>;

const char kReplaced[] = "The data file was replaced by another program";

// The rows of one column of a list as a fresh connection with `key` finds them on disk; {"<no
// open>"} when the key does not open the file.
Strings RowsOnDisk(const std::string& file, const std::string& key, const std::string& list,
                   const std::string& column) {
  fw::SQLDatabase db;
  db.DatabaseFile(fw::GetFolderItem(file));
  if (!key.empty()) db.EncryptionKey(key);
  if (!db.Connect()) return {"<no open>"};
  fw::RecordSetPtr rs = db.SQLSelect("select " + db.QuoteIdentifier(column) + " from " + db.QuoteIdentifier(list) +
                                     " order by _rowid");
  if (!rs) return {"<error> " + db.ErrorMessage()};
  Strings out;
  for (; !rs->Eof(); rs->MoveNext()) out.push_back(rs->IdxField(1)->StringValue());
  return out;
}

// The log-in dialog, when it shows: the password typed and OK pressed, or Cancel.
void AnswerLogin(const std::string& password) {
  fw::testing::OnNextModal([password](fw::Window& login) {
    auto* field = dynamic_cast<fw::TextField*>(login.Control("txtPassword"));
    auto* ok = dynamic_cast<fw::PushButton*>(login.Control("btnOK"));
    auto* cancel = dynamic_cast<fw::PushButton*>(login.Control("btnCancel"));
    ASSERT_TRUE(field && ok && cancel) << "expected the log-in dialog, not \"" << login.Title() << "\"";
    if (password.empty()) {
      cancel->Push();
      return;
    }
    field->Text(password);
    ok->Push();
  });
}

class ReplacedDataFileTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    MakeDatabase({{"Books", {{"Title", ""}}, {{"Dune"}}}, {"Films", {{"Name", ""}}, {{"Alien"}}}});
    Open();
    ClickSource("Books");
    ASSERT_EQ(Column(0), Strings{"Dune"});
  }

  // Another copy of the program, a second process, adds the password to the data file and then
  // three books.
  void AnotherCopyAddsPasswordAndBooks() {
    const std::string file = DataFile();
    orvtest::RivalProcess copyA([file](orvtest::RivalProcess& self) {
      fw::SQLDatabase db;
      db.DatabaseFile(fw::GetFolderItem(file));
      bool ok = db.Connect() && db.Encrypt("PwA-1");
      for (const char* title : {"a1", "a2", "a3"})
        if (ok) db.SQLExecute("insert into Books (Title) values (?)", {title}), ok = !db.Error();
      if (ok) db.Commit(), ok = !db.Error();
      self.Report(ok ? '1' : '0');
    });
    ASSERT_EQ(copyA.Next(), '1') << "the other copy could not add its password and rows";
    copyA.Stop();
  }
};

// The other copy's password is given when asked: the window shows the file now in place, its rows
// and its protection.
TEST_F(ReplacedDataFileTest, AListChosenAfterAnotherCopyAddedThePasswordAsksForItAndShowsTheFileNowInPlace) {
  AnotherCopyAddsPasswordAndBooks();
  std::string seen;
  AnswerMessage("OK", &seen);
  AnswerLogin("PwA-1");
  ClickSource("Films");
  EXPECT_EQ(seen, std::string("Error reading list: ") + kReplaced + "|No record could be read.");
  EXPECT_EQ(w->stTable->Text(), "Films");
  EXPECT_EQ(Column(0), Strings{"Alien"});
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "FileRemovePassword"));
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "FileAddPassword"));
  ClickSource("Books");
  EXPECT_EQ(Column(0), (Strings{"Dune", "a1", "a2", "a3"}));
}

// Without the other copy's password, the window opens nothing, says why, and refuses every command
// until the file opens. Its Add Password never copies its old file over the other copy's, whose
// acknowledged rows stay, under the other copy's password.
TEST_F(ReplacedDataFileTest, WithoutThePasswordEveryCommandIsRefusedAndAddPasswordKeepsTheOtherCopysRows) {
  AnotherCopyAddsPasswordAndBooks();
  std::string readError, replaced;
  AnswerMessage("OK", &readError);
  AnswerLogin("");
  AnswerMessage("OK", &replaced);
  ClickSource("Films");
  EXPECT_EQ(readError, std::string("Error reading list: ") + kReplaced + "|No record could be read.");
  EXPECT_EQ(replaced, std::string(kReplaced) +
                          ".|It is protected by a password that was not given. Every command is refused until it can "
                          "be opened.");
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);

  // Add Password: the dialog, the refusal naming the cause, then the password is asked again.
  std::string refusal, again;
  fw::testing::OnNextModal([](fw::Window& win) {
    auto* dlg = dynamic_cast<wPassword*>(&win);
    ASSERT_NE(dlg, nullptr);
    dlg->txtPassword->Text("PwB-2");
    dlg->txtConfirm->Text("PwB-2");
    dlg->btnOK->Push();
  });
  AnswerMessage("OK", &refusal);
  AnswerLogin("");
  AnswerMessage("OK", &again);
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "FileAddPassword"));
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(refusal, std::string("Unable to add the password.|") + kReplaced);
  EXPECT_EQ(again, replaced);
  EXPECT_EQ(RowsOnDisk(DataFile(), "PwA-1", "Books", "Title"), (Strings{"Dune", "a1", "a2", "a3"}));
  EXPECT_EQ(RowsOnDisk(DataFile(), "PwB-2", "Books", "Title"), Strings{"<no open>"});

  // Given at last, the password opens the file, and the list chosen is read from it.
  AnswerMessage("OK");
  AnswerLogin("PwA-1");
  ClickSource("Books");
  EXPECT_EQ(Column(0), (Strings{"Dune", "a1", "a2", "a3"}));
  EXPECT_TRUE(DBModule::DBEncrypted);
}

// Once the password was not given, the window shows what it can (the list shown stays, and the
// commands it offers are worked out again, their look-ups refused), keeps repainting (its look-ups
// of the columns' formats are refused too, quietly) and the user presses keys that run no command,
// the first being the release of the key that dismissed the message. None of that asks for the
// password again: a command refused does, once.
TEST_F(ReplacedDataFileTest, OnlyACommandRefusedAfterThePasswordWasNotGivenAsksForItAgain) {
  AnotherCopyAddsPasswordAndBooks();
  // The log-in cancelled and the message; then answers for the password asked again (each time
  // the log-in, then the message), which must stay unused.
  constexpr int kSpare = 16;
  std::string replaced;
  AnswerLogin("");
  AnswerMessage("OK", &replaced);
  for (int i = 0; i < kSpare / 2; ++i) {
    AnswerLogin("");
    AnswerMessage("OK");
  }
  // A row chosen: the commands offered for it are looked up, which meets the file replaced.
  int x = 0, y = 0, width = 0, height = 0;
  w->lbItems->CellBounds(0, 0, x, y, width, height);
  fw::testing::Click(*w->lbItems, x + width / 3, y + height / 2);
  EXPECT_EQ(replaced, std::string(kReplaced) +
                          ".|It is protected by a password that was not given. Every command is refused until it can "
                          "be opened.");
  EXPECT_EQ(fw::testing::PendingModalHooks(), kSpare) << "the password was asked again within one click";
  EXPECT_EQ(Column(0), Strings{"Dune"});

  ASSERT_TRUE(fw::testing::Snapshot(*w));
  fw::testing::SendKey(*w, "\t");
  fw::testing::SendKey(*w, std::string(1, '\x1b'));
  EXPECT_EQ(fw::testing::PendingModalHooks(), kSpare) << "the password was asked again though no command ran";
  fw::testing::ClearModalHooks();

  std::string readError, again;
  AnswerMessage("OK", &readError);
  AnswerLogin("");
  AnswerMessage("OK", &again);
  ClickSource("Books");
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(readError, std::string("Error reading list: ") + kReplaced + "|No record could be read.");
  EXPECT_EQ(again, replaced);
}

// Documents/OvData.db is a link, and another program makes it lead to another data file. The next
// command says why it failed; the file the link now leads to is plain, so it opens at once and its
// lists are shown. Nothing of the old file is written into it.
TEST_F(ReplacedDataFileTest, ALinkMadeToLeadToAnotherDataFileShowsThatFilesLists) {
  CloseWindow();
  DBModule::db.reset();
  const std::string mine = dir.Path() + "/mine.db", other = dir.Path() + "/other.db";
  ASSERT_EQ(::rename(DataFile().c_str(), mine.c_str()), 0);
  MakeDatabase({{"Recipes", {{"Dish", ""}}, {{"Soup"}}}});
  ASSERT_EQ(::rename(DataFile().c_str(), other.c_str()), 0);
  ASSERT_EQ(::symlink(mine.c_str(), DataFile().c_str()), 0);
  Open();
  ClickSource("Books");

  const std::string link = DataFile(), swap = dir.Path() + "/Documents/swap";
  orvtest::RivalProcess swapper([&](orvtest::RivalProcess& self) {
    self.Report(::symlink(other.c_str(), swap.c_str()) == 0 && ::rename(swap.c_str(), link.c_str()) == 0 ? '1' : '0');
  });
  ASSERT_EQ(swapper.Next(), '1');
  swapper.Stop();

  std::string seen;
  AnswerMessage("OK", &seen);
  int x = 0, y = 0, width = 0, height = 0;
  w->lbSource->CellBounds(SourceRowOf("Films"), 0, x, y, width, height);
  fw::testing::Click(*w->lbSource, x + width / 3, y + height / 2);
  EXPECT_EQ(seen, std::string("Error reading list: ") + kReplaced + "|No record could be read.");
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(SourceRows(), Strings{"Recipes"});
  EXPECT_EQ(w->lbSource->ListIndex(), -1);
  EXPECT_FALSE(DBModule::DBEncrypted);
  ClickSource("Recipes");
  EXPECT_EQ(Column(0), Strings{"Soup"});
  EXPECT_EQ(RowsOnDisk(other, "", "Recipes", "Dish"), Strings{"Soup"});
  EXPECT_EQ(RowsOnDisk(mine, "", "Books", "Title"), Strings{"Dune"});
}

}  // namespace
