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
#include "framework/Text.h"
#include "framework/TextArea.h"
#include "framework/TextField.h"
#include "mainwindow/InputBox.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/NewColumn.h"
#include "mainwindow/wFieldList.h"
#include "store/wPassword.h"
#include "support/RivalProcess.h"
#include "support/SecondProcess.h"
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

template <class Dialog>
Dialog& As(fw::Window& win) {
  auto* dlg = dynamic_cast<Dialog*>(&win);
  if (!dlg) throw std::runtime_error("another dialog: " + win.Title());
  return *dlg;
}

// Queues the next dialog: `fill` fills it in or checks it (As<> throws for another window, which
// fails the test and is closed), `meanwhile` runs, and its button `press` is pushed.
void AnswerDialog(const std::function<void(fw::Window&)>& fill, const std::string& press,
                  const std::function<void()>& meanwhile = {}) {
  fw::testing::OnNextModal([=](fw::Window& win) {
    try {
      fill(win);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not the dialog expected: " << e.what();
      win.Hide();
      return;
    }
    if (meanwhile) meanwhile();
    EXPECT_TRUE(fw::testing::Push(win, press));
  });
}

// Queues the value-list editor, still up with `text`: its button `press` is pushed.
void ValueListKeptUp(const std::string& text, const std::string& press) {
  AnswerDialog([text](fw::Window& list) { EXPECT_EQ(As<wEditList>(list).efList->Text(), text); }, press);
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
    ASSERT_EQ(copyA.Next(), '1') << "the other copy could not add its password and rows";
    copyA.Stop();
  }

  // Documents/OvData.db made a link to `mine` (the data file so far), the window opened on it with
  // Books chosen; `other` is a plain data file with one list, Recipes.
  void LinkToMine(const std::string& mine, const std::string& other) {
    CloseWindow();
    ResetStore();
    ASSERT_EQ(::rename(DataFile().c_str(), mine.c_str()), 0);
    MakeDatabase({{"Recipes", {{"Dish", ""}}, {{"Soup"}}}});
    ASSERT_EQ(::rename(DataFile().c_str(), other.c_str()), 0);
    ASSERT_EQ(::symlink(mine.c_str(), DataFile().c_str()), 0);
    Open();
    ClickSource("Books");
  }

  // The window closed, and opened again on a new data file holding `tables`.
  void StartAgainWith(const std::vector<mwtest::TableSpec>& tables) {
    CloseWindow();
    ResetStore();
    ASSERT_EQ(::unlink(DataFile().c_str()), 0);
    MakeDatabase(tables);
    Open();
  }

  // What the command of `menuItem` asks for before its dialog opens: the file to import (two
  // records), the row to edit (the first).
  void ReadyFor(const std::string& menuItem) {
    const std::string import = dir.Path() + "/import.csv";
    orvtest::WriteFile(import, "x1\nx2\n");
    if (menuItem == "FileImport") fw::testing::OnNextFileDialog(import);
    if (menuItem == "DatabaseEditRow") w->lbItems->ListIndex(0);
  }

  // The record editor that opens next: the value list of its first field edited to `text` and OK
  // pressed once `meanwhile` has run; `answers` queues what follows that OK, then the record editor
  // is cancelled. What else opens goes to `opened`.
  void EditValueList(const std::string& text, const std::function<void()>& meanwhile,
                     const std::function<void()>& answers, std::vector<std::string>* opened) {
    fw::testing::OnNextModal([=](fw::Window& win) {
      auto* editor = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(editor, nullptr) << "expected the record editor";
      AnswerDialog([text](fw::Window& list) { As<wEditList>(list).efList->Text(text); }, "OK", meanwhile);
      answers();
      FailIfMoreOpens(opened);
      editor->Containers[0]->popList->ListIndex(0);
      fw::testing::ClearModalHooks();
      FailIfMoreOpens(opened);
      EXPECT_TRUE(fw::testing::Push(win, "Cancel"));
    });
  }

  // Another program renames over the data file's path a plain data file whose lists are made by
  // `lists` (SQL, the store's own tables made first).
  void AnotherFileRenamedOver(const std::vector<std::string>& lists) {
    const std::string other = dir.Path() + "/Documents/other.db", file = DataFile();
    {
      fw::SQLDatabase db;
      db.DatabaseFile(fw::FolderItem::FromPath(other));
      ASSERT_TRUE(db.CreateDatabaseFile()) << db.ErrorMessage();
      std::vector<std::string> statements = {"create table _prefs (section,id,value)",
                                             "create table _col_props (list_id,col_id,property,value)",
                                             "create table _attachments (list_id,row_id,name,type,path)"};
      statements.insert(statements.end(), lists.begin(), lists.end());
      for (const auto& sql : statements) {
        db.SQLExecute(sql);
        ASSERT_FALSE(db.Error()) << sql << ": " << db.ErrorMessage();
      }
      db.Commit();
      db.Close();
    }
    orvtest::RivalProcess renamer([&](orvtest::RivalProcess& self) {
      self.Report(::rename(other.c_str(), file.c_str()) == 0 ? '1' : '0');
    });
    ASSERT_EQ(renamer.Next(), '1');
    renamer.Stop();
  }

  // What the data file at the path holds: its lists with their columns, and its column properties.
  Strings FileNowInPlace() {
    Strings out;
    for (const auto& list : NamesOnDisk(DataFile(), "")) {
      std::string line = list + ":";
      for (const auto& column : NamesOnDisk(DataFile(), "", list)) line += " " + column;
      out.push_back(line + " (" + fw::Str(static_cast<int>(RowsOnDisk(DataFile(), "", list, "_rowid").size())) +
                    " rows)");
    }
    fw::SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(DataFile()));
    if (!db.Connect()) return {"<no open>"};
    fw::RecordSetPtr rs = db.SQLSelect("select list_id||'.'||col_id||'.'||property||'='||value from _col_props");
    for (; rs && !rs->Eof(); rs->MoveNext()) out.push_back(rs->IdxField(1)->StringValue());
    return out;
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
// row holds what the editor read, and otherwise changes nothing, says so and stays up.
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
       "The row was changed by another program.", {"Dune-A", "a1", "a2", "a3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (&c != cases) {
      StartAgainWith({{"Books", {{"Title", ""}}, {{"Dune"}}}});
      ClickSource("Books");
    }
    std::string refusal, told;
    std::vector<std::string> opened;
    SaveAcrossAnotherCopysPassword("-B", "Dune-B", &refusal, c.then);
    if (*c.told) {
      AnswerMessage("OK", &told);
      // The editor stays up on the row as it is now, with what was typed: cancelled here.
      fw::testing::OnNextModal([](fw::Window& win) {
        EXPECT_NE(dynamic_cast<RecordEditor*>(&win), nullptr) << "the record editor did not stay up";
        EXPECT_TRUE(fw::testing::Push(win, "Cancel"));
      });
    }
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
  EditValueList(
      "red\nblue", [this] { AnotherCopyAddsPasswordAndBooks(); },
      [&] {
        AnswerMessage("OK", &refusal);
        AnswerLogin("PwA-1");
        ValueListKeptUp("red\nblue", "OK");
      },
      &opened);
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
  ReadyFor(d.menuItem);
  std::string refusal;
  std::vector<std::string> opened;
  AnswerDialog(d.type, d.ok, [this] { AnotherCopyAddsPasswordAndBooks(); });
  if (*d.confirm) AnswerMessage(d.confirm);
  AnswerMessage("OK", &refusal);
  AnswerLogin("PwA-1");
  AnswerDialog(d.typed, d.ok);
  if (*d.confirm) AnswerMessage(d.confirm);
  FailIfMoreOpens(&opened);
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, d.menuItem));
  fw::testing::ClearModalHooks();

  EXPECT_NE(refusal.find(kReplaced), std::string::npos) << refusal;
  EXPECT_EQ(opened, Strings{});
  d.stored(DataFile());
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

// Each dialog that writes into a list, up with what was typed when another program renames over the
// data file's path a plain file that lacks the list or a column the write names: the first OK says
// the file was replaced and follows it; the next says, in the program's words, what the file now in
// place lacks, and writes nothing; the dialog stays up with what was typed until it is cancelled.
struct MisplacedWrite {
  const char* name;
  const char* menuItem;
  const char* other;                       // the one list of the file put in place, as SQL
  const char* after;                       // that list as the file holds it at the end
  std::function<void(fw::Window&)> type;   // fills the dialog in
  std::function<void(fw::Window&)> typed;  // checks it still holds what was typed
  const char* ok;                          // the caption of its OK
  const char* confirm;                     // the answer to the question its OK asks ("" none)
  const char* told;                        // what its OK after the follow says
};

void PrintTo(const MisplacedWrite& d, std::ostream* os) { *os << d.name; }

class MisplacedWriteTest : public ReplacedDataFileTest, public ::testing::WithParamInterface<MisplacedWrite> {};

TEST_P(MisplacedWriteTest, AWriteAfterAFollowLandsOnlyWhereItsListAndColumnsAre) {
  const MisplacedWrite& d = GetParam();
  ReadyFor(d.menuItem);
  std::string refusal, told;
  std::vector<std::string> opened;
  AnswerDialog(d.type, d.ok, [this, &d] { AnotherFileRenamedOver({d.other}); });
  if (*d.confirm) AnswerMessage(d.confirm);
  AnswerMessage("OK", &refusal);
  AnswerDialog(d.typed, d.ok);
  if (*d.confirm) AnswerMessage(d.confirm);
  AnswerMessage("OK", &told);
  AnswerDialog(d.typed, "Cancel");
  FailIfMoreOpens(&opened);
  EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, d.menuItem));
  fw::testing::ClearModalHooks();

  EXPECT_NE(refusal.find(kReplaced), std::string::npos) << refusal;
  EXPECT_EQ(told, std::string(d.told) + "|Nothing was written to it.");
  EXPECT_EQ(opened, Strings{});
  EXPECT_EQ(FileNowInPlace(), Strings{d.after});
}

const char kInboxOnly[] = "create table Inbox (_rowid integer primary key, Note)";
const char kInboxEmpty[] = "Inbox: Note (0 rows)";
const char kBooksByAuthor[] = "create table Books (_rowid integer primary key, Author)";
const char kBooksEmpty[] = "Books: Author (0 rows)";
const char kNoBooks[] = "The list Books is not in the data file now in place.";
const char kNoTitle[] = "The column Title of the list Books is not in the data file now in place.";

INSTANTIATE_TEST_SUITE_P(
    EachDialog, MisplacedWriteTest,
    ::testing::Values(
        MisplacedWrite{"NewColumnOfAMissingList", "DatabaseAddColumn", kInboxOnly, kInboxEmpty,
                       [](fw::Window& win) { As<NewColumn>(win).txtColumnName->Text("Year"); },
                       [](fw::Window& win) { EXPECT_EQ(As<NewColumn>(win).txtColumnName->Text(), "Year"); },
                       "Create", "", kNoBooks},
        MisplacedWrite{"DeleteColumnOfAMissingColumn", "DatabaseDeleteColumn", kBooksByAuthor, kBooksEmpty,
                       [](fw::Window& win) { As<wFieldList>(win).lbFields->ListIndex(0); },
                       [](fw::Window& win) { EXPECT_EQ(As<wFieldList>(win).lbFields->ListIndex(), 0); }, "Delete",
                       "Delete", kNoTitle},
        MisplacedWrite{"ImportIntoAMissingColumn", "FileImport", kBooksByAuthor, kBooksEmpty,
                       [](fw::Window& win) { As<wImport>(win).txtDelimiter->Text(";"); },
                       [](fw::Window& win) { EXPECT_EQ(As<wImport>(win).txtDelimiter->Text(), ";"); }, "Import", "",
                       kNoTitle},
        MisplacedWrite{"NewRowWithAMissingColumn", "DatabaseNewRow", kBooksByAuthor, kBooksEmpty,
                       [](fw::Window& win) { As<RecordEditor>(win).Containers[0]->efValue->Type("B-TYPED"); },
                       [](fw::Window& win) { EXPECT_EQ(As<RecordEditor>(win).Containers[0]->Value, "B-TYPED"); },
                       "Save", "", kNoTitle},
        MisplacedWrite{"EditedRowOfAMissingList", "DatabaseEditRow", kInboxOnly, kInboxEmpty,
                       [](fw::Window& win) { As<RecordEditor>(win).Containers[0]->efValue->Type("-B"); },
                       [](fw::Window& win) { EXPECT_EQ(As<RecordEditor>(win).Containers[0]->Value, "Dune-B"); },
                       "Save", "", kNoBooks}),
    [](const ::testing::TestParamInfo<MisplacedWrite>& info) { return std::string(info.param.name); });

// The value-list editor of Colors' Shade, opened from the record editor, up with ZZ-TYPED added when
// another program renames over the path a file without that list, or without that column: its first
// OK says the file was replaced, the next says what the file now in place lacks and stores nothing
// there; both editors stay up until they are cancelled.
TEST_F(ReplacedDataFileTest, AValueListForAListOrColumnTheFileNowInPlaceLacksIsStoredNowhere) {
  struct Case {
    const char* what;
    const char* other;
    const char* told;
    Strings after;
  };
  const Case cases[] = {
      {"list missing", kInboxOnly, "The list Colors is not in the data file now in place.", {kInboxEmpty}},
      {"column missing", "create table Colors (_rowid integer primary key, Hue)",
       "The column Shade of the list Colors is not in the data file now in place.", {"Colors: Hue (0 rows)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (&c != cases) StartAgainWith({{"Colors", {{"Shade", "List"}}, {}}});
    ASSERT_EQ(orvtest::RunInSecondProgram(
                  DataFile(), {"insert into Colors (Shade) values ('red')",
                               "insert into _col_props values ('Colors','Shade','List','red')"}),
              "");
    ClickSource("Colors");
    w->lbItems->ListIndex(0);
    std::string refusal, told;
    std::vector<std::string> opened;
    EditValueList(
        "red\nZZ-TYPED", [&] { AnotherFileRenamedOver({c.other}); },
        [&] {
          AnswerMessage("OK", &refusal);
          ValueListKeptUp("red\nZZ-TYPED", "OK");
          AnswerMessage("OK", &told);
          ValueListKeptUp("red\nZZ-TYPED", "Cancel");
        },
        &opened);
    EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "DatabaseEditRow"));
    fw::testing::ClearModalHooks();

    EXPECT_EQ(refusal.rfind(kReplaced), refusal.size() - std::string(kReplaced).size() - 1) << refusal;
    EXPECT_EQ(told, std::string(c.told) + "|Nothing was written to it.");
    EXPECT_EQ(opened, Strings{});
    EXPECT_EQ(FileNowInPlace(), c.after);
  }
}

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
    EXPECT_EQ(copyA.Next(), '1') << "the other copy could not change the password";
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
                               "The list Books is not in the data file now in place."}));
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

// A protected data file with a byte added at its end, or its last byte gone (as a copy cut short or
// padded by a sync tool leaves it), opens with its password: put in place of the data file, it is
// asked for as any protected file is, a wrong password is said as ever, and the right one shows
// every row.
class OddSizeFileTest : public ReplacedDataFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(OddSizeFileTest, AProtectedFileOneByteLongerOrShorterPutInPlaceAsksForItsPasswordAndShowsEveryRow) {
  const std::string file = DataFile(), other = dir.Path() + "/Documents/other.db";
  Strings films;
  for (int i = 1; i <= 300; ++i) films.push_back("Film " + std::to_string(i) + std::string(60, '.'));
  {
    fw::SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(other));
    ASSERT_TRUE(db.CreateDatabaseFile()) << db.ErrorMessage();
    db.SQLExecute("create table Books (_rowid integer primary key,Title)");
    db.SQLExecute("create table Films (_rowid integer primary key,Name)");
    for (const std::string& name : films) db.SQLExecute("insert into Films (Name) values (?)", {name});
    db.Commit();
    ASSERT_FALSE(db.Error()) << db.ErrorMessage();
    ASSERT_TRUE(db.Encrypt("PwO-1")) << db.ErrorMessage();
  }
  const std::string bytes = orvtest::ReadFile(other);
  orvtest::WriteFile(other, GetParam() > 0 ? bytes + "\n" : bytes.substr(0, bytes.size() - 1));
  orvtest::RivalProcess renamer([&](orvtest::RivalProcess& self) {
    self.Report(::rename(other.c_str(), file.c_str()) == 0 ? '1' : '0');
  });
  ASSERT_EQ(renamer.Next(), '1');
  renamer.Stop();

  bool wrongSaid = false;
  std::string asked;
  fw::testing::OnNextModal([&wrongSaid, &asked](fw::Window& login) {
    auto* field = dynamic_cast<fw::TextField*>(login.Control("txtPassword"));
    auto* said = dynamic_cast<fw::StaticText*>(login.Control("stError"));
    auto* says = dynamic_cast<fw::StaticText*>(login.Control("StaticText1"));
    ASSERT_TRUE(field && said && says) << "expected the log-in dialog, not \"" << login.Title() << "\"";
    asked = "log-in: " + says->Text();
    field->Text("PwO-2");
    fw::testing::Push(login, "OK");
    wrongSaid = login.Visible() && said->Visible();
    field->Text("PwO-1");
    fw::testing::Push(login, "OK");
  });
  std::vector<std::string> opened;
  FailIfMoreOpens(&opened);
  ClickSource("Films");
  fw::testing::ClearModalHooks();

  EXPECT_EQ(asked, kFollowLogin);
  EXPECT_TRUE(wrongSaid) << "a wrong password was not said in the log-in dialog";
  EXPECT_EQ(opened, Strings{});
  EXPECT_EQ(SourceRows(), (Strings{"Books", "Films"}));
  EXPECT_EQ(w->stTable->Text(), "Films");
  EXPECT_EQ(Column(0), films);
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_TRUE(fw::testing::MenuItemEnabled(*w, "FileRemovePassword"));
}

INSTANTIATE_TEST_SUITE_P(SizeChange, OddSizeFileTest, ::testing::Values(+1, -1),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(i.param > 0 ? "OneByteAdded" : "OneByteMissing");
                         });

}  // namespace
