// Every command that writes, refused by another program's lock or by the disk: it says so, leaves
// the file as it was, and leaves nothing open behind it, so once the other program lets go and the
// user chooses a list, the program holds no lock on the data file while it waits for the user.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/FileTypes1.h"
#include "editing/RecordEditor.h"
#include "framework/AtomicFile.h"
#include "framework/FileDialogs.h"
#include "mainwindow/InputBox.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/NewColumn.h"
#include "mainwindow/wFieldList.h"
#include "store/wPassword.h"
#include "support/SecondProcess.h"
#include "transfer/wImport.h"

using mwtest::BusyTimeoutFor;
using mwtest::MainWindowTest;
using Hold = orvtest::LockHolder::Hold;

namespace {

// What the file holds (its tables, People's rows, the column properties), each row's fields joined
// by "|", read through a connection of its own.
std::vector<std::string> Stored(const std::string& path, const std::string& key) {
  fw::SQLDatabase db;
  db.DatabaseFile(fw::FolderItem::FromPath(path));
  if (!key.empty()) db.EncryptionKey(key);
  if (!db.Connect()) return {"<connect: " + db.ErrorMessage() + ">"};
  std::vector<std::string> out;
  for (const char* sql : {"select name from sqlite_master where type='table' order by name",
                          "select Name, Age from People order by _rowid",
                          "select list_id, col_id, property, value from _col_props order by rowid"}) {
    auto rs = db.SQLSelect(sql);
    if (!rs) return {"<error: " + db.ErrorMessage() + ">"};
    for (; !rs->Eof(); rs->MoveNext()) {
      std::string line;
      for (int i = 1; i <= rs->FieldCount(); ++i) line += (i > 1 ? "|" : "") + rs->IdxField(i)->StringValue();
      out.push_back(line);
    }
  }
  return out;
}

class FailedWritesTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    FileTypes1::_Initialize();
  }

  // Opens the window on two lists, People chosen and its first row selected; a `password` is
  // given to the file through the window's own command.
  void OpenPeople(const std::string& password) {
    MakeDatabase({{"People", {{"Name", ""}, {"Age", "Number"}}, {{"Ann", "30"}, {"Bob", "40"}}}, {"Books", {}, {}}});
    Open();
    if (!password.empty()) {
      Answer<wPassword>([&](wPassword& d) {
        d.txtPassword->Text(password);
        d.txtConfirm->Text(password);
        d.btnOK->Push();
      });
      ASSERT_TRUE(ChooseMenu(w->FileAddPassword()));
      ASSERT_TRUE(DBModule::DBEncrypted);
    }
    Choose("People");
    w->lbItems->ListIndex(0);
  }

  // Queues an answer for the next window, which must be a `Dialog`.
  template <class Dialog>
  void Answer(std::function<void(Dialog&)> act) {
    fw::testing::OnNextModal([act](fw::Window& win) {
      auto* d = dynamic_cast<Dialog*>(&win);
      if (!d) {
        ADD_FAILURE() << "another window opened: " << win.Title();
        win.Hide();
        return;
      }
      act(*d);
    });
  }

  // The refusal the command shows next, kept in `refused`. While it waits for the user, the other
  // program lets go, and a third one tells whether this program still holds a lock on the file.
  void AnswerRefusal() {
    fw::testing::OnNextModal([this](fw::Window& win) {
      fw::MessageDialog* dlg = fw::MessageDialog::FromWindow(win);
      if (!dlg) {
        ADD_FAILURE() << "expected the refusal, not the window \"" << win.Title() << "\"";
        win.Hide();
        return;
      }
      refused = dlg->Message() + "|" + dlg->Explanation();
      other.reset();
      lockWhileTold = orvtest::ExclusiveLockRefusal(DataFile(), key);
      dlg->Push(dlg->ActionButton());
    });
    mwtest::FailIfAnythingOpens(&opened);
  }

  std::unique_ptr<orvtest::LockHolder> other;
  std::string key, refused, lockWhileTold;
  std::vector<std::string> opened;
};

}  // namespace

TEST_F(FailedWritesTest, AWriteAnotherProgramsLockRefusesLeavesNoLockBehind) {
  const std::string file = dir.File("import.csv");
  orvtest::WriteFile(file, "Cy,50\nDee,60\n");
  const BusyTimeoutFor timeout(150);
  struct Case {
    const char* name;
    Hold hold;
    const char* key;  // the password the file has ("" for none)
    // Queues the answers to the command's dialogs, up to its refusal, and gives the command.
    std::function<void()> command;
    const char* refusal;                              // what the user is told
  };
  const Case cases[] = {
      {"New List", Hold::Exclusive, "",
       [this] {
         Answer<InputBox>([](InputBox& d) {
           d.efFieldName->Text("Films");
           d.btnCreate->Push();
         });
         AnswerRefusal();
         w->Toolbar11->tiNewList->Push();
       },
       "Error creating list: database is locked|"},
      {"Delete List", Hold::Writing, "",
       [this] {
         AnswerMessage("Delete");
         AnswerRefusal();
         w->Toolbar11->tiDeleteList->Push();
       },
       "Error deleting list: database is locked|"},
      {"Add Column", Hold::Exclusive, "",
       [this] {
         Answer<NewColumn>([](NewColumn& d) {
           d.txtColumnName->Text("City");
           d.btnCreate->Push();
         });
         AnswerRefusal();
         w->Toolbar11->tiAddColumn->Push();
       },
       "Error altering table: database is locked|"},
      {"Delete Column", Hold::Writing, "",
       [this] {
         Answer<wFieldList>([](wFieldList& d) {
           d.lbFields->ListIndex(1);
           d.btnDelete->Push();
         });
         AnswerMessage("Delete");
         AnswerRefusal();
         w->Toolbar11->tiDeleteColumn->Push();
       },
       "Error creating temp table: database is locked|"},
      {"a new row's Save", Hold::Writing, "",
       [this] {
         // The editor stays up with what was typed after the refusal; the user then cancels.
         Answer<RecordEditor>([](RecordEditor& e) {
           e.Containers[0]->efValue->Type("Cy");
           EXPECT_TRUE(fw::testing::Push(e, "Save"));
           EXPECT_TRUE(fw::testing::Push(e, "Cancel"));
         });
         AnswerRefusal();
         fw::testing::SendShortcut(*w, "Cmd+N");
       },
       "Error saving record: database is locked|"},
      {"an edited row's Save", Hold::Writing, "",
       [this] {
         Answer<RecordEditor>([](RecordEditor& e) {
           e.Containers[0]->efValue->Type("nie");
           EXPECT_TRUE(fw::testing::Push(e, "Save"));
           EXPECT_TRUE(fw::testing::Push(e, "Cancel"));
         });
         AnswerRefusal();
         w->Toolbar11->tiEditRow->Push();
       },
       "Error updating record: database is locked|"},
      {"Delete Row", Hold::Exclusive, "",
       [this] {
         AnswerMessage("Delete");
         AnswerRefusal();
         fw::testing::SendShortcut(*w, "Cmd+D");
       },
       "Unable to delete selected row|database is locked"},
      {"Import", Hold::Writing, "",
       [this, file] {
         fw::testing::OnNextFileDialog(file);
         Answer<wImport>([](wImport& d) { EXPECT_TRUE(fw::testing::Push(d, "Import")); });
         AnswerRefusal();
         EXPECT_TRUE(ChooseMenu(w->FileImport()));
       },
       "Error importing file|database is locked"},
      {"Add Password", Hold::Exclusive, "",
       [this] {
         Answer<wPassword>([](wPassword& d) {
           d.txtPassword->Text("pw");
           d.txtConfirm->Text("pw");
           d.btnOK->Push();
         });
         AnswerRefusal();
         EXPECT_TRUE(ChooseMenu(w->FileAddPassword()));
       },
       nullptr},
      {"Remove Password", Hold::Exclusive, "secret",
       [this] {
         AnswerMessage("Remove");
         AnswerRefusal();
         EXPECT_TRUE(ChooseMenu(w->FileRemovePassword()));
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPeople(c.key);
    const std::vector<std::string> before = Stored(DataFile(), c.key);
    ASSERT_EQ(before.size(), 8u) << ::testing::PrintToString(before);
    other = std::make_unique<orvtest::LockHolder>(DataFile(), c.key, -1, c.hold);
    ASSERT_TRUE(other->Holding());
    key = c.key;
    refused.clear();
    lockWhileTold = "<not told>";
    c.command();
    fw::testing::ClearModalHooks();
    other.reset();
    if (c.refusal) {
      EXPECT_EQ(refused, c.refusal);
    } else {
      EXPECT_NE(refused.find("database is locked"), std::string::npos) << refused;
    }
    EXPECT_EQ(lockWhileTold, "") << "the program holds a lock on the file while it tells the user";
    // The other program has let go; the user chooses a list, and then waits.
    ChooseNone();
    ClickSource("Books");
    ClickSource("People");
    fw::testing::ProcessEvents(50);
    EXPECT_EQ(orvtest::ExclusiveLockRefusal(DataFile(), c.key), "");
    EXPECT_EQ(Stored(DataFile(), c.key), before);
    CloseWindow();
    ResetStore();
    std::remove(DataFile().c_str());
  }
}

// The disk takes no more of the file while an import writes (a real file-size limit on the
// program): the import says so, and the file is at once as it was, with no journal beside it and
// no lock held, while the message waits for the user and after it.
TEST_F(FailedWritesTest, AnImportTheDiskRefusesLeavesTheFileAsItWas) {
  OpenPeople("");
  const std::string before = orvtest::ReadFile(DataFile());
  const std::vector<std::string> stored = Stored(DataFile(), "");
  std::string records;
  // More than the engine keeps in memory, so it writes to the file before the commit.
  for (int i = 0; i < 25; ++i) records += "Name " + std::to_string(i) + "," + std::string(100000, '7') + "\n";
  const std::string file = dir.File("import.csv");
  orvtest::WriteFile(file, records);

  std::unique_ptr<orvtest::FileSizeLimit> full;
  fw::testing::OnNextFileDialog(file);
  Answer<wImport>([&](wImport& d) {
    full = std::make_unique<orvtest::FileSizeLimit>(before.size() + 65536);
    EXPECT_TRUE(fw::testing::Push(d, "Import"));
  });
  std::string seen, refusal;
  bool journal = true, same = false;
  fw::testing::OnNextModal([&](fw::Window& win) {
    journal = fw::FolderItem(DataFile() + "-journal").Exists();
    same = orvtest::ReadFile(DataFile()) == before;
    refusal = orvtest::ExclusiveLockRefusal(DataFile());
    full.reset();
    fw::MessageDialog* dlg = fw::MessageDialog::FromWindow(win);
    ASSERT_NE(dlg, nullptr) << win.Title();
    seen = dlg->Message() + "|" + dlg->Explanation();
    dlg->Push(dlg->ActionButton());
  });
  mwtest::FailIfAnythingOpens(&opened);
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  fw::testing::ClearModalHooks();
  full.reset();
  EXPECT_EQ(seen, "Error importing file|disk I/O error");
  EXPECT_FALSE(journal) << "a journal lies beside the file while the message waits";
  EXPECT_TRUE(same) << "the file is not as it was while the message waits";
  EXPECT_EQ(refusal, "");

  EXPECT_FALSE(fw::FolderItem(DataFile() + "-journal").Exists());
  const std::string after = orvtest::ReadFile(DataFile());
  EXPECT_EQ(after.size(), before.size());
  EXPECT_TRUE(after == before) << "the file is not as it was";
  EXPECT_EQ(orvtest::ExclusiveLockRefusal(DataFile()), "");
  EXPECT_EQ(Stored(DataFile(), ""), stored);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob"}));
}

namespace {

// The Documents folder read-only to the program for one test, with the data file open in it: by its
// permission bits for a user; for root, whom the bits do not stop, by a read-only mount of the
// folder over itself. Reason() is what the system says of a file made there.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
    if (geteuid() != 0) {
      made_ = ::chmod(path_.c_str(), 0555) == 0;
      reason_ = fw::SystemErrorText(EACCES);
      return;
    }
    mounted_ = ::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    made_ = mounted_ && ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    reason_ = fw::SystemErrorText(EROFS);
  }
  ~ReadOnlyFolder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (geteuid() != 0) ::chmod(path_.c_str(), 0755);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool Made() const { return made_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string path_, reason_;
  bool made_ = false, mounted_ = false;
};

}  // namespace

// The data file is open, but its folder may not be written: a write cannot make the journal beside
// the file. Each command that writes says so, naming the folder and the system's reason after its
// own words, and the file stays as it was.
TEST_F(FailedWritesTest, AWriteInAFolderThatCannotBeWrittenNamesTheFolder) {
  struct Case {
    const char* name;
    std::function<void()> answers;  // queues the answers to the command's dialogs before its refusal
    std::function<void()> command;
    const char* refusal;            // the command's own words, before the folder and the reason
  };
  const auto answerEditor = [this](const std::string& typed) {
    Answer<RecordEditor>([typed](RecordEditor& e) {
      e.Containers[0]->efValue->Type(typed);
      EXPECT_TRUE(fw::testing::Push(e, "Save"));
      EXPECT_TRUE(fw::testing::Push(e, "Cancel"));
    });
  };
  const Case cases[] = {
      {"an edited row's Save",
       [&] { answerEditor("nie"); }, [this] { w->Toolbar11->tiEditRow->Push(); },
       "Error updating record: "},
      {"a new row's Save",
       [&] { answerEditor("Cy"); }, [this] { fw::testing::SendShortcut(*w, "Cmd+N"); },
       "Error saving record: "},
      {"New List",
       [this] {
         Answer<InputBox>([](InputBox& d) {
           d.efFieldName->Text("Films");
           d.btnCreate->Push();
         });
       },
       [this] { w->Toolbar11->tiNewList->Push(); },
       "Error creating list: "},
      {"Delete List",
       [this] { AnswerMessage("Delete"); }, [this] { w->Toolbar11->tiDeleteList->Push(); },
       "Error deleting list: "},
      {"Delete Row",
       [this] { AnswerMessage("Delete"); }, [this] { fw::testing::SendShortcut(*w, "Cmd+D"); },
       "Unable to delete selected row|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPeople("");
    const std::vector<std::string> before = Stored(DataFile(), "");
    std::string seen;
    {
      ReadOnlyFolder documents(dir.Path() + "/Documents");
      ASSERT_TRUE(documents.Made());
      c.answers();
      // The refusal is the window after the command's own.
      fw::testing::OnNextModal([&seen](fw::Window& win) {
        fw::MessageDialog* dlg = fw::MessageDialog::FromWindow(win);
        seen = dlg ? dlg->Message() + "|" + dlg->Explanation() : "<the window " + win.Title() + ">";
        if (dlg)
          dlg->Push(dlg->ActionButton());
        else
          win.Hide();
      });
      mwtest::FailIfAnythingOpens(&opened);
      c.command();
      fw::testing::ClearModalHooks();
      const std::string folder = std::filesystem::canonical(dir.Path() + "/Documents").string();
      const std::string named = "the data file's folder " + folder + " cannot be written: " + documents.Reason();
      const std::string wanted = std::string(c.refusal) + named;
      EXPECT_EQ(seen.substr(0, wanted.size()), wanted) << seen;
    }
    EXPECT_EQ(Stored(DataFile(), ""), before);
    CloseWindow();
    ResetStore();
    std::remove(DataFile().c_str());
  }
}
