// Add Password in the main window while something that is not a copy of the program changes the
// data file's path (a sync tool renames another file over it, the Documents link is made to lead to
// another folder, the file is deleted) as the rewrite waits for another program's read. The user
// is told the file was replaced; the window then follows the file now at the path as after another
// copy's rewrite (asking its password when it has one) and its commands work on it, or, with no
// file there, every command is refused, saying why, and nothing is made at the path.
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "mainwindow/MainWindowFixture.h"
#include "editing/RecordEditor.h"
#include "store/wPassword.h"
#include "support/ReadUntilWriterWaits.h"

namespace {

using mwtest::AnswerLogin;
using mwtest::MainWindowTest;
using mwtest::RowsOnDisk;
using Strings = std::vector<std::string>;

const char kReplaced[] = "The data file was replaced by another program";

// Types `password` and presses OK once; `stayedUp` says whether the dialog was still up after it,
// and if so it is cancelled.
void AnswerAddPassword(const std::string& password, bool* stayedUp) {
  fw::testing::OnNextModal([password, stayedUp](fw::Window& win) {
    auto* dlg = dynamic_cast<wPassword*>(&win);
    ASSERT_NE(dlg, nullptr) << "expected the password dialog, not \"" << win.Title() << "\"";
    dlg->txtPassword->Text(password);
    dlg->txtConfirm->Text(password);
    dlg->btnOK->Push();
    *stayedUp = dlg->Visible();
    if (*stayedUp) dlg->btnCancel->Push();
  });
}

void AnswerEditor(const std::string& typed) {
  fw::testing::OnNextModal([typed](fw::Window& win) {
    auto* e = dynamic_cast<RecordEditor*>(&win);
    ASSERT_NE(e, nullptr) << "expected the record editor, not \"" << win.Title() << "\"";
    ASSERT_FALSE(e->Containers.empty());
    e->Containers[0]->efValue->Type(typed);
    EXPECT_TRUE(fw::testing::Push(win, "Save"));
  });
}

// Documents is a link to the folder `mine`, whose data file lists Books; the folder `theirs` holds
// another data file, whose list is Recipes.
class AddPasswordPathChangeTest : public MainWindowTest {
 protected:
  std::string Mine() const { return dir.Path() + "/mine"; }
  std::string Theirs() const { return dir.Path() + "/theirs"; }
  std::string Documents() const { return dir.Path() + "/Documents"; }

  void SetUp() override {
    MainWindowTest::SetUp();
    MakeDatabase({{"Recipes", {{"Dish", ""}}, {{"Soup"}}}});
    ASSERT_EQ(::rename(Documents().c_str(), Theirs().c_str()), 0);
    MakeDatabase({{"Books", {{"Title", ""}}, {{"Dune"}}}});
    ASSERT_EQ(::rename(Documents().c_str(), Mine().c_str()), 0);
    ASSERT_EQ(::symlink(Mine().c_str(), Documents().c_str()), 0);
    Open();
    ClickSource("Books");
    ASSERT_EQ(Column(0), Strings{"Dune"});
  }

  // The user adds the password "PwB-2" while another program reads the data file; as the rewrite
  // waits for it, that program runs `change`. `answers` sets the answers to what shows after the
  // refusal. What the refusal said. The dialog stays up with what was typed, and is then cancelled.
  std::string AddPasswordWhile(const std::function<bool()>& change, const std::function<void()>& answers = {}) {
    orvtest::ReadUntilWriterWaits reader(Mine() + "/OvData.db", "", change);
    EXPECT_TRUE(reader.Reading());
    std::string refusal;
    AnswerAddPassword("PwB-2", &dialogStayedUp);
    AnswerMessage("OK", &refusal);
    if (answers) answers();
    EXPECT_TRUE(fw::testing::ChooseMenuItem(*w, "FileAddPassword"));
    EXPECT_TRUE(reader.Acted()) << "the other program did not see the rewrite wait, or could not change the path";
    return refusal;
  }

  bool dialogStayedUp = false;
};

// The link now leads to the other folder, whose file is plain: its lists are shown, a new row goes
// into it, and neither file was touched by the rewrite.
TEST_F(AddPasswordPathChangeTest, ALinkMadeToLeadElsewhereIsFollowedAndNewRowWorksOnTheFileNowThere) {
  const std::string refusal = AddPasswordWhile([&] {
    const std::string swap = dir.Path() + "/Documents.swap";
    return ::symlink(Theirs().c_str(), swap.c_str()) == 0 && ::rename(swap.c_str(), Documents().c_str()) == 0;
  });
  EXPECT_EQ(refusal, std::string("Unable to add the password.|") + kReplaced);
  EXPECT_TRUE(dialogStayedUp) << "the password typed was dropped";
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(SourceRows(), Strings{"Recipes"});
  EXPECT_FALSE(DBModule::DBEncrypted);
  EXPECT_EQ(RowsOnDisk(Mine() + "/OvData.db", "", "Books", "Title"), Strings{"Dune"});
  EXPECT_EQ(RowsOnDisk(Theirs() + "/OvData.db", "", "Recipes", "Dish"), Strings{"Soup"});

  ClickSource("Recipes");
  AnswerEditor("Stew");
  EXPECT_TRUE(ChooseMenu(w->DatabaseNewRow()));
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(Column(0), (Strings{"Soup", "Stew"}));
  EXPECT_EQ(RowsOnDisk(Theirs() + "/OvData.db", "", "Recipes", "Dish"), (Strings{"Soup", "Stew"}));
}

// A sync tool renames a protected file over the data file: the window asks its password, shows its
// lists, and a new row goes into it, under its own password.
TEST_F(AddPasswordPathChangeTest, AProtectedFileRenamedOverTheDataFileAsksItsPasswordAndIsShown) {
  const std::string synced = Mine() + "/synced.db";
  {
    fw::SQLDatabase y;
    y.DatabaseFile(fw::GetFolderItem(synced));
    ASSERT_TRUE(y.CreateDatabaseFile());
    y.SQLExecute("create table _prefs (section,id,value)");
    y.SQLExecute("create table _col_props (list_id,col_id,property,value)");
    y.SQLExecute("create table _attachments (list_id,row_id,name,type,path)");
    y.SQLExecute("create table Films (_rowid integer primary key, Name)");
    y.SQLExecute("insert into Films (Name) values ('Alien')");
    y.Commit();
    ASSERT_TRUE(y.Encrypt("PwY"));
  }
  const std::string refusal = AddPasswordWhile(
      [&] { return ::rename(synced.c_str(), (Mine() + "/OvData.db").c_str()) == 0; }, [] { AnswerLogin("PwY"); });
  EXPECT_EQ(refusal, std::string("Unable to add the password.|") + kReplaced);
  EXPECT_TRUE(dialogStayedUp) << "the password typed was dropped";
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(SourceRows(), Strings{"Films"});
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_EQ(RowsOnDisk(DataFile(), "PwB-2", "Films", "Name"), Strings{"<no open>"});

  ClickSource("Films");
  AnswerEditor("Heat");
  EXPECT_TRUE(ChooseMenu(w->DatabaseNewRow()));
  EXPECT_EQ(Column(0), (Strings{"Alien", "Heat"}));
  EXPECT_EQ(RowsOnDisk(DataFile(), "PwY", "Films", "Name"), (Strings{"Alien", "Heat"}));
}

// The data file is deleted: the user is told, every command is refused saying why, and nothing is
// made at the path, by the rewrite or by the commands refused after it.
TEST_F(AddPasswordPathChangeTest, ADeletedDataFileIsNeverMadeAgainAndEveryCommandSaysWhy) {
  std::string follow;
  const std::string refusal =
      AddPasswordWhile([&] { return ::unlink(DataFile().c_str()) == 0; }, [&] { AnswerMessage("OK", &follow); });
  EXPECT_EQ(refusal, std::string("Unable to add the password.|") + kReplaced);
  EXPECT_EQ(follow, std::string(kReplaced) +
                        ".|It could not be opened: unable to open database file. Every command is refused until it "
                        "can be opened.");
  EXPECT_TRUE(dialogStayedUp) << "the password typed was dropped";
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(::access(DataFile().c_str(), F_OK), -1) << "a file was made at the path";

  // The click's read met the file missing, and the one message says so.
  std::string again;
  AnswerMessage("OK", &again);
  ClickSource("Books");
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(again, follow);
  EXPECT_EQ(::access(DataFile().c_str(), F_OK), -1) << "a file was made at the path";
}

}  // namespace
