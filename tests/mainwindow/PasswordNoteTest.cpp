// Add Password and Remove Password when the configuration folder takes no note of the rewrite: a
// kill midway would leave the copy (the data in the clear, when the password was being removed)
// where no later start would look once the path leads elsewhere. The command changes nothing and
// says which folder it could not write, through the store's error message; the file, the
// "protected" state and the menus stay as they were.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "mainwindow/MainWindowFixture.h"
#include "store/wPassword.h"

namespace {

using mwtest::MainWindowTest;
using Strings = std::vector<std::string>;

class PasswordNoteTest : public MainWindowTest {
 protected:
  std::string Preferences() const { return dir.Path() + "/Preferences"; }

  // The configuration folder becomes a plain file (a refusal root meets as well) while `run`
  // runs; the folder comes back after it.
  void WithoutConfigurationFolder(const std::function<void()>& run) {
    const std::string aside = dir.Path() + "/Preferences.aside";
    std::filesystem::create_directories(Preferences());
    ASSERT_EQ(::rename(Preferences().c_str(), aside.c_str()), 0);
    orvtest::WriteFile(Preferences(), "not a folder");
    run();
    ASSERT_EQ(::unlink(Preferences().c_str()), 0);
    ASSERT_EQ(::rename(aside.c_str(), Preferences().c_str()), 0);
  }

  Strings FilesBesideTheData() const {
    Strings names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() + "/Documents"))
      names.push_back(entry.path().filename());
    return names;
  }
};

TEST_F(PasswordNoteTest, ARewriteThatCannotNoteItselfChangesNothingAndNamesTheFolder) {
  struct Case {
    const char* name;
    std::string key;  // the file's password before the command
    std::string told;
  };
  const Case cases[] = {
      {"Add Password", "", "Unable to add the password.|The password could not be added: the folder "},
      {"Remove Password", "Old-pw", "Unable to remove the password.|The password could not be removed: the folder "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDatabase({{"Books", {{"Title", ""}}, {{"Dune"}}}}, c.key);
    if (!c.key.empty()) mwtest::AnswerLogin(c.key);
    Open();
    ClickSource("Books");
    const std::string before = orvtest::ReadFile(DataFile());
    const bool protectedBefore = DBModule::DBEncrypted;
    ASSERT_EQ(protectedBefore, !c.key.empty());
    std::string told = "<nothing said>";
    WithoutConfigurationFolder([&] {
      if (c.key.empty()) {
        fw::testing::OnNextModal([&](fw::Window& win) {
          auto* dlg = dynamic_cast<wPassword*>(&win);
          ASSERT_NE(dlg, nullptr) << "expected the password dialog, not \"" << win.Title() << "\"";
          dlg->txtPassword->Text("New-pw");
          dlg->txtConfirm->Text("New-pw");
          dlg->btnOK->Push();
        });
        AnswerMessage("OK", &told);
        EXPECT_TRUE(ChooseMenu(w->FileAddPassword()));
      } else {
        AnswerMessage("Remove");
        AnswerMessage("OK", &told);
        EXPECT_TRUE(ChooseMenu(w->FileRemovePassword()));
      }
      EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
    });
    EXPECT_EQ(told, c.told + Preferences() + " cannot be written.");
    EXPECT_EQ(DBModule::DBEncrypted, protectedBefore);
    EXPECT_EQ(MenuEnabled(w->FileAddPassword()), !protectedBefore);
    EXPECT_EQ(MenuEnabled(w->FileRemovePassword()), protectedBefore);
    EXPECT_TRUE(orvtest::ReadFile(DataFile()) == before) << "the data file changed";
    EXPECT_EQ(FilesBesideTheData(), Strings{"OvData.db"});
    EXPECT_EQ(mwtest::RowsOnDisk(DataFile(), c.key, "Books", "Title"), Strings{"Dune"});
    // The window goes on working on the file, under its old password.
    ClickSource("Books");
    EXPECT_EQ(Column(0), Strings{"Dune"});
    CloseWindow();
    DBModule::db.reset();
    DBModule::DBEncrypted = false;
    std::filesystem::remove_all(dir.Path() + "/Documents");
  }
}

// A data file with another name (a hard link the user made elsewhere): the protected file takes the
// path alone, and the other name goes on showing the old content in the clear. Said once the
// password is in place; a file with one name hears nothing.
TEST_F(PasswordNoteTest, APasswordAddedToAFileWithOtherNamesSaysTheyKeepItsContentUnprotected) {
  const std::string elsewhere = dir.Path() + "/Elsewhere.db";
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "another name" : "one name");
    MakeDatabase({{"Books", {{"Title", ""}}, {{"Dune"}}}});
    if (linked) ASSERT_EQ(::link(DataFile().c_str(), elsewhere.c_str()), 0);
    Open();
    ClickSource("Books");
    std::string told = "<nothing said>";
    fw::testing::OnNextModal([&](fw::Window& win) {
      auto* dlg = dynamic_cast<wPassword*>(&win);
      ASSERT_NE(dlg, nullptr) << "expected the password dialog, not \"" << win.Title() << "\"";
      dlg->txtPassword->Text("New-pw");
      dlg->txtConfirm->Text("New-pw");
      dlg->btnOK->Push();
    });
    AnswerMessage("OK", &told);
    EXPECT_TRUE(ChooseMenu(w->FileAddPassword()));
    if (linked)
      EXPECT_EQ(told, "The password was added to the data file at " + DataFile() +
                          ".|The file has 1 other name (hard links made elsewhere), and it still shows the file's "
                          "old content without the password. Delete it if that content must not stay readable.");
    else
      EXPECT_EQ(told, "<nothing said>");
    fw::testing::ClearModalHooks();
    EXPECT_TRUE(DBModule::DBEncrypted);
    EXPECT_EQ(mwtest::RowsOnDisk(DataFile(), "New-pw", "Books", "Title"), Strings{"Dune"});
    if (linked) EXPECT_EQ(mwtest::RowsOnDisk(elsewhere, "", "Books", "Title"), Strings{"Dune"});
    CloseWindow();
    DBModule::db.reset();
    DBModule::DBEncrypted = false;
    std::filesystem::remove_all(dir.Path() + "/Documents");
    std::filesystem::remove(elsewhere);
  }
}

}  // namespace
