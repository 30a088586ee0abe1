// Add Password and Remove Password when the configuration folder takes no note of the rewrite: a
// kill midway would leave the copy (the data in the clear, when the password was being removed)
// where no later start would look once the path leads elsewhere. The command changes nothing and
// says which folder it could not write, through the store's error message; the file, the
// "protected" state and the menus stay as they were. So it does, naming the file, when a file of
// the user's stands where the rewrite would make its copy.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// A password command, and the file's state it runs on.
struct Command {
  const char* name;
  std::string key;  // the file's password before the command
  const char* unable;
};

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

  // Add Password's dialog, when it shows, is given `password` twice and its OK button pushed.
  static void AnswerPassword(const std::string& password) {
    fw::testing::OnNextModal([password](fw::Window& win) {
      auto* dlg = dynamic_cast<wPassword*>(&win);
      ASSERT_NE(dlg, nullptr) << "expected the password dialog, not \"" << win.Title() << "\"";
      dlg->txtPassword->Text(password);
      dlg->txtConfirm->Text(password);
      dlg->btnOK->Push();
    });
  }

  void RunRefused(const Command& c, const std::function<void(const std::function<void()>&)>& around,
                  std::string* told);

  Strings FilesBesideTheData() const {
    Strings names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() + "/Documents"))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The two commands, each on a file of its own state.
const Command kCommands[] = {
    {"Add Password", "", "Unable to add the password.|"},
    {"Remove Password", "Old-pw", "Unable to remove the password.|"},
};

// Runs command `c` from its menu on list Books, while `around` has made the change refuse, and
// checks that it changed nothing: the file, the "protected" state, the menus, the window's work.
// What the user was told goes to `*told`.
void PasswordNoteTest::RunRefused(const Command& c, const std::function<void(const std::function<void()>&)>& around,
                                  std::string* told) {
  MakeDatabase({{"Books", {{"Title", ""}}, {{"Dune"}}}}, c.key);
  if (!c.key.empty()) mwtest::AnswerLogin(c.key);
  Open();
  ClickSource("Books");
  const std::string before = orvtest::ReadFile(DataFile());
  const bool protectedBefore = DBModule::DBEncrypted;
  ASSERT_EQ(protectedBefore, !c.key.empty());
  *told = "<nothing said>";
  around([&] {
    if (c.key.empty()) {
      AnswerPassword("New-pw");
      AnswerMessage("OK", told);
      EXPECT_TRUE(ChooseMenu(w->FileAddPassword()));
    } else {
      AnswerMessage("Remove");
      AnswerMessage("OK", told);
      EXPECT_TRUE(ChooseMenu(w->FileRemovePassword()));
    }
    EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  });
  EXPECT_EQ(DBModule::DBEncrypted, protectedBefore);
  EXPECT_EQ(MenuEnabled(w->FileAddPassword()), !protectedBefore);
  EXPECT_EQ(MenuEnabled(w->FileRemovePassword()), protectedBefore);
  EXPECT_TRUE(orvtest::ReadFile(DataFile()) == before) << "the data file changed";
  EXPECT_EQ(mwtest::RowsOnDisk(DataFile(), c.key, "Books", "Title"), Strings{"Dune"});
  // The window goes on working on the file, under its old password.
  ClickSource("Books");
  EXPECT_EQ(Column(0), Strings{"Dune"});
  CloseWindow();
  ResetStore();
}

TEST_F(PasswordNoteTest, ARewriteThatCannotNoteItselfChangesNothingAndNamesTheFolder) {
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    std::string told;
    RunRefused(c, [this](const std::function<void()>& run) { WithoutConfigurationFolder(run); }, &told);
    const std::string change = c.key.empty() ? "added" : "removed";
    EXPECT_EQ(told, c.unable + ("The password could not be " + change + ": the folder ") + Preferences() +
                        " cannot be written.");
    EXPECT_EQ(FilesBesideTheData(), Strings{"OvData.db"});
    std::filesystem::remove_all(dir.Path() + "/Documents");
  }
}

// The user's own file stands where the command would make its copy: it stays as it was, the
// command changes nothing, and the user is told which file is in the way.
TEST_F(PasswordNoteTest, AFileWhereTheCopyGoesStaysAndTheCommandNamesIt) {
  const std::string copy = dir.Path() + "/Documents/OvData.db.rewrite";
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    std::string told;
    RunRefused(c, [&](const std::function<void()>& run) {
      orvtest::WriteFile(copy, "the user's notes");
      run();
    }, &told);
    EXPECT_EQ(told, c.unable + ("The temporary file cannot be made: another file stands at " + copy +
                                ". Move that file elsewhere and try again."));
    EXPECT_EQ(orvtest::ReadFile(copy), "the user's notes");
    EXPECT_EQ(FilesBesideTheData(), (Strings{"OvData.db", "OvData.db.rewrite"}));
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
    AnswerPassword("New-pw");
    AnswerMessage("OK", &told);
    EXPECT_TRUE(ChooseMenu(w->FileAddPassword()));
    if (linked)
      EXPECT_EQ(told, "The password was added to the data file at " + DataFile() +
                          ".|The file has 1 other name (a hard link made elsewhere), and it still shows the file's "
                          "old content without the password. Delete it if that content must not stay readable.");
    else
      EXPECT_EQ(told, "<nothing said>");
    fw::testing::ClearModalHooks();
    EXPECT_TRUE(DBModule::DBEncrypted);
    EXPECT_EQ(mwtest::RowsOnDisk(DataFile(), "New-pw", "Books", "Title"), Strings{"Dune"});
    if (linked) EXPECT_EQ(mwtest::RowsOnDisk(elsewhere, "", "Books", "Title"), Strings{"Dune"});
    CloseWindow();
    ResetStore();
    std::filesystem::remove_all(dir.Path() + "/Documents");
    std::filesystem::remove(elsewhere);
  }
}

}  // namespace
