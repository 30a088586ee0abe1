// The main window when another copy of the program replaces the data file under it (it adds the
// password), or the link in Documents is made to lead to another data file: the command that meets
// it says why it failed, then the window opens the file now in place (asking for its password as
// the start does) and shows its lists again; without it, every command is refused and nothing of
// the old file is ever written over the current one.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "editing/RecordEditor.h"
#include "editing/wEditList.h"
#include "framework/FileDialogs.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/TextField.h"
#include "mainwindow/InputBox.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/NewColumn.h"
#include "mainwindow/wFieldList.h"
#include "store/wPassword.h"
#include "support/RivalProcess.h"
#include "transfer/wImport.h"

namespace {

using mwtest::AnswerLogin;
using mwtest::FailIfAnythingOpens;
using mwtest::MainWindowTest;
using mwtest::RowsOnDisk;
using Strings = std::vector<std::string>;

const char kReplaced[] = "The data file was replaced by another program";

// The lists, or the columns of one list, as a fresh connection with `key` finds them on disk.
Strings NamesOnDisk(const std::string& file, const std::string& key, const std::string& list = "") {
  fw::SQLDatabase db;
  db.DatabaseFile(fw::GetFolderItem(file));
  if (!key.empty()) db.EncryptionKey(key);
  if (!db.Connect()) return {"<no open>"};
  fw::RecordSetPtr rs = list.empty() ? db.TableSchema() : db.FieldSchema(list);
  if (!rs) return {"<error> " + db.ErrorMessage()};
  Strings out;
  for (; !rs->Eof(); rs->MoveNext())
    if (std::string name = rs->IdxField(1)->StringValue(); name[0] != '_') out.push_back(name);
  return out;
}

// Queued after the answers a test expects: a window more is recorded and closed, and so are the
// dialogs left up under it, so that a test fails rather than waits.
void FailIfMoreOpens(std::vector<std::string>* opened) {
  for (int i = 0; i < 4; ++i) FailIfAnythingOpens(opened);
}

// Answers the next `count` windows, recording each in `seen`: a message by its text (then OK), a
// log-in as "log-in: " and what it says, answered with a wrong password and then cancelled, as the
// user would. Spare answers are left queued for the test to count or clear.
void RecordAnswers(Strings* seen, int count) {
  for (int i = 0; i < count; ++i)
    fw::testing::OnNextModal([seen](fw::Window& win) {
      if (auto* message = fw::MessageDialog::FromWindow(win)) {
        seen->push_back(message->Message() + "|" + message->Explanation());
        message->Push(message->ActionButton());
        return;
      }
      auto* field = dynamic_cast<fw::TextField*>(win.Control("txtPassword"));
      auto* says = dynamic_cast<fw::StaticText*>(win.Control("StaticText1"));
      if (!field || !says) {
        seen->push_back("window: " + win.Title());
        win.Hide();
        return;
      }
      seen->push_back("log-in: " + says->Text());
      field->Text("wrong");
      fw::testing::Push(win, "OK");
      if (win.Visible()) fw::testing::Push(win, "Cancel");
    });
}

const char kFollowLogin[] =
    "log-in: The data file was replaced by another program, and the file now in place is protected by a password. "
    "Please enter it below.";
const char kNotGiven[] =
    "The data file was replaced by another program.|It is protected by a password that was not given. Every "
    "command is refused until it can be opened.";

class ReplacedDataFileTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    MakeDatabase({{"Books", {{"Title", ""}}, {{"Dune"}}},
                  {"Films", {{"Name", ""}}, {{"Alien"}}},
                  {"Colors", {{"Shade", "List"}}, {}}});
    Open();
    ClickSource("Books");
    ASSERT_EQ(Column(0), Strings{"Dune"});
  }

  // Another copy of the program, a second process, adds the password to the data file and then
  // three books, and runs `then` after them when given.
  // The record editor that opens next: `typed` added to its first field while another copy adds
  // the password (and then runs `then`), and Save pressed. Its refusal goes to `refusal`, the other
  // copy's password is given when asked, and the editor, still up and holding `kept`, is saved again.
  void SaveAcrossAnotherCopysPassword(const std::string& typed, const std::string& kept, std::string* refusal,
                                      const std::string& then = "") {
    fw::testing::OnNextModal([this, typed, then](fw::Window& win) {
      auto* editor = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(editor, nullptr) << "expected the record editor";
      editor->Containers[0]->efValue->Type(typed);
      AnotherCopyAddsPasswordAndBooks(then);
      EXPECT_TRUE(fw::testing::Push(win, "Save"));
    });
    AnswerMessage("OK", refusal);
    AnswerLogin("PwA-1");
    fw::testing::OnNextModal([kept](fw::Window& win) {
      auto* editor = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(editor, nullptr) << "the record editor did not stay up";
      EXPECT_EQ(editor->Containers[0]->Value, kept);
      EXPECT_TRUE(fw::testing::Push(win, "Save"));
    });
  }

  void AnotherCopyAddsPasswordAndBooks(const std::string& then = "") {
    const std::string file = DataFile();
    orvtest::RivalProcess copyA([file, then](orvtest::RivalProcess& self) {
      fw::SQLDatabase db;
      db.DatabaseFile(fw::GetFolderItem(file));
      bool ok = db.Connect() && db.Encrypt("PwA-1");
      for (const char* title : {"a1", "a2", "a3"})
        if (ok) db.SQLExecute("insert into Books (Title) values (?)", {title}), ok = !db.Error();
      if (ok && !then.empty()) db.SQLExecute(then), ok = !db.Error();
      if (ok) db.Commit(), ok = !db.Error();
      self.Report(ok ? '1' : '0');
    });
    ASSERT_EQ(copyA.Next(60000), '1') << "the other copy could not add its password and rows";
    copyA.Stop();
  }

  // Documents/OvData.db made a link to `mine` (the data file so far), the window opened on it with
  // Books chosen; `other` is a plain data file with one list, Recipes.
  void LinkToMine(const std::string& mine, const std::string& other) {
    CloseWindow();
    DBModule::db.reset();
    ASSERT_EQ(::rename(DataFile().c_str(), mine.c_str()), 0);
    MakeDatabase({{"Recipes", {{"Dish", ""}}, {{"Soup"}}}});
    ASSERT_EQ(::rename(DataFile().c_str(), other.c_str()), 0);
    ASSERT_EQ(::symlink(mine.c_str(), DataFile().c_str()), 0);
    Open();
    ClickSource("Books");
  }

  // Another program makes the link lead to `target`.
  void SwapLink(const std::string& target) {
    const std::string link = DataFile(), swap = dir.Path() + "/Documents/swap";
    orvtest::RivalProcess swapper([&](orvtest::RivalProcess& self) {
      self.Report(::symlink(target.c_str(), swap.c_str()) == 0 && ::rename(swap.c_str(), link.c_str()) == 0 ? '1'
                                                                                                           : '0');
    });
    ASSERT_EQ(swapper.Next(), '1');
    swapper.Stop();
  }
};

// The other copy's password is given when asked: the window shows the file now in place, its rows
// and its protection.
TEST_F(ReplacedDataFileTest, AListChosenAfterAnotherCopyAddedThePasswordAsksForItAndShowsTheFileNowInPlace) {
  AnotherCopyAddsPasswordAndBooks();
  // The log-in itself says why it is asked; the read of the list that met the file says nothing.
  AnswerLogin("PwA-1");
  ClickSource("Films");
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(w->stTable->Text(), "Films");
  EXPECT_EQ(Column(0), Strings{"Alien"});
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "FileRemovePassword"));
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "FileAddPassword"));
  ClickSource("Books");
  EXPECT_EQ(Column(0), (Strings{"Dune", "a1", "a2", "a3"}));
}

// Without the other copy's password, the window opens nothing, says why, and refuses every command
// until the file opens. With no data file open it offers neither password command, so nothing of its
// old file goes over the other copy's, whose acknowledged rows stay, under the other copy's password.
TEST_F(ReplacedDataFileTest, WithoutThePasswordEveryCommandIsRefusedAndAddPasswordKeepsTheOtherCopysRows) {
  AnotherCopyAddsPasswordAndBooks();
  std::string replaced;
  AnswerLogin("");
  AnswerMessage("OK", &replaced);
  ClickSource("Films");
  EXPECT_EQ(replaced, kNotGiven);
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);

  std::vector<std::string> opened;
  FailIfMoreOpens(&opened);
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "FileAddPassword"));
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "FileRemovePassword"));
  EXPECT_FALSE(fw::testing::ChooseMenuItem(*w, "FileAddPassword"));
  fw::testing::ClearModalHooks();
  EXPECT_EQ(opened, Strings{});
  EXPECT_EQ(RowsOnDisk(DataFile(), "PwA-1", "Books", "Title"), (Strings{"Dune", "a1", "a2", "a3"}));

  // Given at last, the password opens the file, and the list chosen is read from it.
  AnswerLogin("PwA-1");
  ClickSource("Books");
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(Column(0), (Strings{"Dune", "a1", "a2", "a3"}));
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "FileRemovePassword"));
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
  EXPECT_EQ(replaced, kNotGiven);
  EXPECT_EQ(fw::testing::PendingModalHooks(), kSpare) << "the password was asked again within one click";
  EXPECT_EQ(Column(0), Strings{"Dune"});

  ASSERT_TRUE(fw::testing::Snapshot(*w));
  fw::testing::SendKey(*w, "\t");
  fw::testing::SendKey(*w, std::string(1, '\x1b'));
  EXPECT_EQ(fw::testing::PendingModalHooks(), kSpare) << "the password was asked again though no command ran";
  fw::testing::ClearModalHooks();

  std::string again;
  AnswerLogin("");
  AnswerMessage("OK", &again);
  ClickSource("Books");
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(again, replaced);
}

// Documents/OvData.db is a link, and another program makes it lead to another data file. The next
// command says why it failed; the file the link now leads to is plain, so it opens at once and its
// lists are shown. Nothing of the old file is written into it.
TEST_F(ReplacedDataFileTest, ALinkMadeToLeadToAnotherDataFileShowsThatFilesLists) {
  const std::string mine = dir.Path() + "/mine.db", other = dir.Path() + "/other.db";
  LinkToMine(mine, other);
  SwapLink(other);

  std::string seen;
  AnswerMessage("OK", &seen);
  int x = 0, y = 0, width = 0, height = 0;
  w->lbSource->CellBounds(SourceRowOf("Films"), 0, x, y, width, height);
  fw::testing::Click(*w->lbSource, x + width / 3, y + height / 2);
  EXPECT_EQ(seen, std::string(kReplaced) + ".|The lists of the file now in place are shown.");
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(SourceRows(), Strings{"Recipes"});
  EXPECT_EQ(w->lbSource->ListIndex(), -1);
  EXPECT_FALSE(DBModule::DBEncrypted);
  ClickSource("Recipes");
  EXPECT_EQ(Column(0), Strings{"Soup"});
  EXPECT_EQ(RowsOnDisk(other, "", "Recipes", "Dish"), Strings{"Soup"});
  EXPECT_EQ(RowsOnDisk(mine, "", "Books", "Title"), Strings{"Dune"});
}


// The record editor is up with a new row typed when another copy adds the password. Its Save says
// why it failed and asks for the other copy's password at once, over the editor, which stays up with
// what was typed; the next Save stores the row, once, in the file now in place. Once the editor has
// closed, the window shows that file.
TEST_F(ReplacedDataFileTest, ANewRowTypedWhileAnotherCopyAddsThePasswordIsStoredOnceInTheProtectedFile) {
  std::string refusal;
  std::vector<std::string> opened;
  SaveAcrossAnotherCopysPassword("B-TYPED", "B-TYPED", &refusal);
  FailIfMoreOpens(&opened);
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "DatabaseNewRow"));
  fw::testing::ClearModalHooks();

  EXPECT_EQ(refusal, std::string("Error saving record: ") + kReplaced + "|");
  EXPECT_EQ(opened, Strings{});
  EXPECT_EQ(RowsOnDisk(DataFile(), "PwA-1", "Books", "Title"), (Strings{"Dune", "a1", "a2", "a3", "B-TYPED"}));
  EXPECT_EQ(RowsOnDisk(DataFile(), "", "Books", "Title"), Strings{"<no open>"});
  EXPECT_EQ(Column(0), (Strings{"Dune", "a1", "a2", "a3", "B-TYPED"}));
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "FileRemovePassword"));
}

// The record editor is up on a row with a change typed when another copy adds the password. Its
// Save says why it failed and asks for the other copy's password over the editor, which stays up with
// what was typed; the next Save changes the row in the file now in place, once, while that file's
// row holds what the editor read, and otherwise changes nothing and says so.
TEST_F(ReplacedDataFileTest, AnEditedRowTypedWhileAnotherCopyAddsThePasswordIsSavedOnlyOverTheRowRead) {
  struct Case {
    const char* what;
    const char* then;  // what the other copy does after it added the password
    const char* told;  // the message of the second Save ("" none)
    Strings stored;
  };
  const Case cases[] = {
      {"row left alone", "", "", {"Dune-B", "a1", "a2", "a3"}},
      {"row changed", "update Books set Title='Dune-A' where Title='Dune'",
       "The row was changed or deleted by another program.", {"Dune-A", "a1", "a2", "a3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (&c != cases) {
      CloseWindow();
      DBModule::db.reset();
      ASSERT_EQ(::unlink(DataFile().c_str()), 0);
      MakeDatabase({{"Books", {{"Title", ""}}, {{"Dune"}}}});
      Open();
      ClickSource("Books");
    }
    std::string refusal, told;
    std::vector<std::string> opened;
    SaveAcrossAnotherCopysPassword("-B", "Dune-B", &refusal, c.then);
    if (*c.told) AnswerMessage("OK", &told);
    FailIfMoreOpens(&opened);
    w->lbItems->ListIndex(0);
    EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "DatabaseEditRow"));
    fw::testing::ClearModalHooks();

    EXPECT_EQ(refusal, std::string("Error updating record: ") + kReplaced + "|");
    EXPECT_EQ(told.substr(0, told.find('|')), c.told);
    EXPECT_EQ(opened, Strings{});
    EXPECT_EQ(RowsOnDisk(DataFile(), "PwA-1", "Books", "Title"), c.stored);
    EXPECT_EQ(Column(0), c.stored);
    EXPECT_TRUE(DBModule::DBEncrypted);
  }
}

// The value-list editor, opened from the record editor, is up with new values typed when another
// copy adds the password: its OK follows the file there and then, and the next OK stores the values
// in it.
TEST_F(ReplacedDataFileTest, AValueListTypedWhileAnotherCopyAddsThePasswordIsStoredInTheProtectedFile) {
  ClickSource("Colors");
  std::string refusal;
  std::vector<std::string> opened;
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto* editor = dynamic_cast<RecordEditor*>(&win);
    ASSERT_NE(editor, nullptr) << "expected the record editor";
    fw::testing::OnNextModal([this](fw::Window& list) {
      auto* dlg = dynamic_cast<wEditList*>(&list);
      ASSERT_NE(dlg, nullptr) << "expected the value-list editor";
      dlg->efList->Text("red\nblue");
      AnotherCopyAddsPasswordAndBooks();
      EXPECT_TRUE(fw::testing::Push(list, "OK"));
    });
    AnswerMessage("OK", &refusal);
    AnswerLogin("PwA-1");
    fw::testing::OnNextModal([](fw::Window& list) {
      auto* dlg = dynamic_cast<wEditList*>(&list);
      ASSERT_NE(dlg, nullptr) << "the value-list editor did not stay up";
      EXPECT_EQ(dlg->efList->Text(), "red\nblue");
      EXPECT_TRUE(fw::testing::Push(list, "OK"));
    });
    FailIfMoreOpens(&opened);
    editor->Containers[0]->popList->ListIndex(0);
    fw::testing::ClearModalHooks();
    FailIfMoreOpens(&opened);
    EXPECT_TRUE(fw::testing::Push(win, "Cancel"));
  });
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "DatabaseNewRow"));
  fw::testing::ClearModalHooks();

  EXPECT_EQ(refusal.rfind(kReplaced), refusal.size() - std::string(kReplaced).size() - 1) << refusal;
  EXPECT_EQ(opened, Strings{});
  EXPECT_EQ(RowsOnDisk(DataFile(), "PwA-1", "_col_props", "value"), (Strings{"List", "red||blue"}));
  EXPECT_TRUE(DBModule::DBEncrypted);
}

// Each dialog whose OK writes to the data file, up with what was typed when another copy adds the
// password: its OK says why it failed and asks for the other copy's password over it; it stays up
// with what was typed, and its next OK stores that, once, in the file now in place.
struct WritingDialog {
  const char* name;
  const char* menuItem;
  std::function<void(fw::Window&)> type;   // fills the dialog in
  std::function<void(fw::Window&)> typed;  // checks it still holds what was typed
  const char* ok;                          // the caption of its OK
  const char* confirm;                     // the answer to the question its OK asks ("" none)
  std::function<void(const std::string& file)> stored;  // checks the file on disk
};

void PrintTo(const WritingDialog& d, std::ostream* os) { *os << d.name; }

class ReplacedUnderDialogTest : public ReplacedDataFileTest, public ::testing::WithParamInterface<WritingDialog> {};

TEST_P(ReplacedUnderDialogTest, WhatWasTypedIsStoredOnceInTheFileNowInPlace) {
  const WritingDialog& d = GetParam();
  const std::string import = dir.Path() + "/import.csv";
  orvtest::WriteFile(import, "x1\nx2\n");
  if (std::string(d.menuItem) == "FileImport") fw::testing::OnNextFileDialog(import);
  std::string refusal;
  std::vector<std::string> opened;
  fw::testing::OnNextModal([&](fw::Window& win) {
    try {
      d.type(win);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      win.Hide();
      return;
    }
    AnotherCopyAddsPasswordAndBooks();
    EXPECT_TRUE(fw::testing::Push(win, d.ok));
  });
  if (*d.confirm) AnswerMessage(d.confirm);
  AnswerMessage("OK", &refusal);
  AnswerLogin("PwA-1");
  fw::testing::OnNextModal([&](fw::Window& win) {
    try {
      d.typed(win);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the dialog did not stay up: " << e.what();
      win.Hide();
      return;
    }
    EXPECT_TRUE(fw::testing::Push(win, d.ok));
  });
  if (*d.confirm) AnswerMessage(d.confirm);
  FailIfMoreOpens(&opened);
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, d.menuItem));
  fw::testing::ClearModalHooks();

  EXPECT_NE(refusal.find(kReplaced), std::string::npos) << refusal;
  EXPECT_EQ(opened, Strings{});
  d.stored(DataFile());
}

template <class Dialog>
Dialog& As(fw::Window& win) {
  auto* dlg = dynamic_cast<Dialog*>(&win);
  if (!dlg) throw std::runtime_error("another dialog: " + win.Title());
  return *dlg;
}

INSTANTIATE_TEST_SUITE_P(
    EachDialog, ReplacedUnderDialogTest,
    ::testing::Values(
        WritingDialog{"NewList", "FIleNew", [](fw::Window& win) { As<InputBox>(win).efFieldName->Text("Music"); },
                      [](fw::Window& win) { EXPECT_EQ(As<InputBox>(win).efFieldName->Text(), "Music"); }, "Create",
                      "",
                      [](const std::string& file) {
                        EXPECT_EQ(NamesOnDisk(file, "PwA-1"), (Strings{"Books", "Films", "Colors", "Music"}));
                      }},
        WritingDialog{"NewColumn", "DatabaseAddColumn",
                      [](fw::Window& win) { As<NewColumn>(win).txtColumnName->Text("Author"); },
                      [](fw::Window& win) { EXPECT_EQ(As<NewColumn>(win).txtColumnName->Text(), "Author"); },
                      "Create", "",
                      [](const std::string& file) {
                        EXPECT_EQ(NamesOnDisk(file, "PwA-1", "Books"), (Strings{"Title", "Author"}));
                      }},
        WritingDialog{"DeleteColumn", "DatabaseDeleteColumn",
                      [](fw::Window& win) { As<wFieldList>(win).lbFields->ListIndex(0); },
                      [](fw::Window& win) { EXPECT_EQ(As<wFieldList>(win).lbFields->ListIndex(), 0); }, "Delete",
                      "Delete",
                      [](const std::string& file) {
                        EXPECT_EQ(NamesOnDisk(file, "PwA-1", "Books"), Strings{});
                        Strings lists = NamesOnDisk(file, "PwA-1");
                        std::sort(lists.begin(), lists.end());
                        EXPECT_EQ(lists, (Strings{"Books", "Colors", "Films"}));
                      }},
        WritingDialog{"Import", "FileImport", [](fw::Window& win) { As<wImport>(win).txtDelimiter->Text(";"); },
                      [](fw::Window& win) { EXPECT_EQ(As<wImport>(win).txtDelimiter->Text(), ";"); }, "Import", "",
                      [](const std::string& file) {
                        EXPECT_EQ(RowsOnDisk(file, "PwA-1", "Books", "Title"),
                                  (Strings{"Dune", "a1", "a2", "a3", "x1", "x2"}));
                      }},
        WritingDialog{"AddPassword", "FileAddPassword",
                      [](fw::Window& win) {
                        As<wPassword>(win).txtPassword->Text("PwB-2");
                        As<wPassword>(win).txtConfirm->Text("PwB-2");
                      },
                      [](fw::Window& win) { EXPECT_EQ(As<wPassword>(win).txtConfirm->Text(), "PwB-2"); },
                      "Create Password", "",
                      [](const std::string& file) {
                        EXPECT_EQ(RowsOnDisk(file, "PwB-2", "Books", "Title"), (Strings{"Dune", "a1", "a2", "a3"}));
                        EXPECT_EQ(RowsOnDisk(file, "PwA-1", "Books", "Title"), Strings{"<no open>"});
                      }}),
    [](const ::testing::TestParamInfo<WritingDialog>& info) { return std::string(info.param.name); });

// Remove Password is confirmed while another copy puts its own password on the file in place of
// this copy's: the removal follows that file, asking for its password, and the question is asked
// again for it; confirmed, the file now in place is freed of its password.
TEST_F(ReplacedDataFileTest, RemovePasswordConfirmedWhileAnotherCopyChangedThePasswordAsksAgainForTheFileNowInPlace) {
  fw::testing::OnNextModal([](fw::Window& win) {
    auto* dlg = dynamic_cast<wPassword*>(&win);
    ASSERT_NE(dlg, nullptr);
    dlg->txtPassword->Text("PwB-2");
    dlg->txtConfirm->Text("PwB-2");
    dlg->btnOK->Push();
  });
  ASSERT_TRUE(fw::testing::ChooseMenuItem(*w, "FileAddPassword"));
  ASSERT_TRUE(DBModule::DBEncrypted);

  const std::string file = DataFile();
  std::string refusal;
  std::vector<std::string> opened, questions;
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto* question = fw::MessageDialog::FromWindow(win);
    ASSERT_NE(question, nullptr);
    questions.push_back(question->Message());
    orvtest::RivalProcess copyA([file](orvtest::RivalProcess& self) {
      fw::SQLDatabase db;
      db.DatabaseFile(fw::GetFolderItem(file));
      db.EncryptionKey("PwB-2");
      self.Report(db.Connect() && db.Decrypt() && db.Encrypt("PwA-1") ? '1' : '0');
    });
    EXPECT_EQ(copyA.Next(60000), '1') << "the other copy could not change the password";
    copyA.Stop();
    question->Push(question->ActionButton());
  });
  AnswerMessage("OK", &refusal);
  AnswerLogin("PwA-1");
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto* question = fw::MessageDialog::FromWindow(win);
    ASSERT_NE(question, nullptr) << "the removal was not asked again";
    questions.push_back(question->Message());
    question->Push(question->ActionButton());
  });
  FailIfMoreOpens(&opened);
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "FileRemovePassword"));
  fw::testing::ClearModalHooks();

  EXPECT_EQ(refusal, std::string("Unable to remove the password.|") + kReplaced);
  EXPECT_EQ(questions, (Strings{"Ok to remove password?", "Ok to remove password?"}));
  EXPECT_EQ(opened, Strings{});
  EXPECT_EQ(RowsOnDisk(file, "", "Books", "Title"), Strings{"Dune"});
  EXPECT_FALSE(DBModule::DBEncrypted);
}

// The editor's list is not in the file the link now leads to: the first Save follows it (it is plain,
// so nothing is asked), the next is refused, naming the missing list, and nothing is written to
// either file; the editor stays up until it is cancelled.
TEST_F(ReplacedDataFileTest, ARowForAListTheFileNowInPlaceLacksIsRefusedAndWrittenNowhere) {
  const std::string mine = dir.Path() + "/mine.db", other = dir.Path() + "/other.db";
  LinkToMine(mine, other);
  std::vector<std::string> refusals, opened;
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto* editor = dynamic_cast<RecordEditor*>(&win);
    ASSERT_NE(editor, nullptr) << "expected the record editor";
    editor->Containers[0]->efValue->Type("B-TYPED");
    SwapLink(other);
    EXPECT_TRUE(fw::testing::Push(win, "Save"));
  });
  for (int i = 0; i < 2; ++i) {
    fw::testing::OnNextModal([&](fw::Window& win) {
      if (auto* message = fw::MessageDialog::FromWindow(win)) {
        refusals.push_back(message->Message());
        message->Push(message->ActionButton());
      }
    });
    fw::testing::OnNextModal([&, i](fw::Window& win) {
      auto* editor = dynamic_cast<RecordEditor*>(&win);
      if (!editor) {
        ADD_FAILURE() << "the record editor did not stay up";
        win.Hide();
        return;
      }
      EXPECT_EQ(editor->Containers[0]->Value, "B-TYPED");
      EXPECT_TRUE(fw::testing::Push(win, i == 0 ? "Save" : "Cancel"));
    });
  }
  FailIfMoreOpens(&opened);
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "DatabaseNewRow"));
  fw::testing::ClearModalHooks();

  EXPECT_EQ(refusals, (Strings{std::string("Error saving record: ") + kReplaced,
                               "Error saving record: no such table: Books"}));
  EXPECT_EQ(opened, Strings{});
  EXPECT_EQ(NamesOnDisk(other, ""), Strings{"Recipes"});
  EXPECT_EQ(RowsOnDisk(mine, "", "Books", "Title"), Strings{"Dune"});
  EXPECT_EQ(SourceRows(), Strings{"Recipes"});
}

// A text file put in place of the data file is named for what it is: no password is asked for it,
// each command says so once, and the menus offer neither password command, there being no data file
// to protect. Once the data file is back, the next click shows the list chosen, with nothing more
// to say.
TEST_F(ReplacedDataFileTest, ATextFilePutInPlaceIsNamedOncePerCommandUntilTheDataFileIsBack) {
  const std::string file = DataFile(), text = dir.Path() + "/Documents/notes.txt",
                    saved = dir.Path() + "/Documents/saved.db";
  orvtest::WriteFile(text, std::string(2048, 'n') + "\nsome notes, not a data file\n");
  auto move = [](const std::string& from, const std::string& to, const std::string& keep = "") {
    orvtest::RivalProcess other([&](orvtest::RivalProcess& self) {
      const bool kept = keep.empty() || ::link(to.c_str(), keep.c_str()) == 0;
      self.Report(kept && ::rename(from.c_str(), to.c_str()) == 0 ? '1' : '0');
    });
    ASSERT_EQ(other.Next(), '1');
    other.Stop();
  };
  move(text, file, saved);

  const std::string named = std::string(kReplaced) + ".|The file at " + file +
                            " is not a data file of this program. Every command is refused until it can be opened.";
  for (const char* list : {"Films", "Books"}) {
    Strings seen;
    RecordAnswers(&seen, 3);
    ClickSource(list);
    fw::testing::ClearModalHooks();
    EXPECT_EQ(seen, Strings{named}) << "a click on " << list;
    EXPECT_FALSE(DBModule::DBEncrypted);
    EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "FileRemovePassword"));
    EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "FileAddPassword"));
  }

  move(saved, file);
  Strings seen;
  RecordAnswers(&seen, 3);
  ClickSource("Films");
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen, Strings{});
  EXPECT_EQ(w->stTable->Text(), "Films");
  EXPECT_EQ(Column(0), Strings{"Alien"});
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "FileRemovePassword"));
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "FileAddPassword"));
}

// Another copy adds its password while this one shows the file. This copy's Add Password is
// refused, the password of the file now in place is asked, and a wrong one is typed, then the log-in
// cancelled; the dialog stays up, and Create Password is pressed again, with the same outcome. The
// password is never said to be added: the file opens with the other copy's password only, and with
// no data file open neither password command is offered.
TEST_F(ReplacedDataFileTest, AddPasswordOverAFileAnotherCopyProtectedIsNeverSaidToBeDone) {
  AnotherCopyAddsPasswordAndBooks();
  Strings seen;
  bool stayedUp = false;
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto* dlg = dynamic_cast<wPassword*>(&win);
    ASSERT_NE(dlg, nullptr) << "expected the password dialog";
    dlg->txtPassword->Text("PwB-2");
    dlg->txtConfirm->Text("PwB-2");
    dlg->btnOK->Push();
    stayedUp = dlg->Visible();
    if (stayedUp) dlg->btnOK->Push();
    if (dlg->Visible()) dlg->btnCancel->Push();
  });
  RecordAnswers(&seen, 8);
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "FileAddPassword"));
  fw::testing::ClearModalHooks();

  EXPECT_TRUE(stayedUp) << "the password typed was dropped";
  const std::string refusal = std::string("Unable to add the password.|") + kReplaced;
  EXPECT_EQ(seen, (Strings{refusal, kFollowLogin, kNotGiven, refusal, kFollowLogin, kNotGiven}));
  EXPECT_EQ(RowsOnDisk(DataFile(), "PwA-1", "Books", "Title"), (Strings{"Dune", "a1", "a2", "a3"}));
  EXPECT_EQ(RowsOnDisk(DataFile(), "PwB-2", "Books", "Title"), Strings{"<no open>"});
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "FileRemovePassword"));
  EXPECT_FALSE(fw::testing::MenuItemEnabled(*w, "FileAddPassword"));
}

}  // namespace
