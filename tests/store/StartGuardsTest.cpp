// What a start removes of what a killed password change left, and what it keeps. Each change here
// is a real one, in a process of its own that the kernel holds at a system call and that is killed
// there; the start is the store's own opening, or another copy's look for what ended rewrites
// noted; and what stands afterwards is read from the disk. A note is only ever made through the
// note's own class, never written by hand.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "framework/AtomicFile.h"
#include "framework/db/Database.h"
#include "framework/db/RewriteNote.h"
#include "framework/db/SuperJournal.h"
#include "support/CallWatch.h"
#include "support/RivalProcess.h"
#include "support/SecondProcess.h"

using storetest::StoreTest;

namespace {

using Names = std::vector<std::string>;
using Pick = std::function<bool(const orvtest::HeldCall&)>;

const char kPassword[] = "guard pw";

// A data file whose list Notes holds `rows` rows, protected with kPassword or plain.
void MakeDataFile(const std::string& path, int rows, bool protect) {
  std::filesystem::create_directories(fw::FolderOf(path));
  fw::SQLDatabase d;
  d.DatabaseFile(fw::FolderItem::FromPath(path));
  ASSERT_TRUE(d.CreateDatabaseFile()) << d.ErrorMessage();
  d.SQLExecute("create table Notes (_rowid integer primary key,Body)");
  d.SQLExecute("insert into Notes (Body) with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
               std::to_string(rows) + ") select 'row ' || i from n");
  d.Commit();
  ASSERT_FALSE(d.Error()) << d.ErrorMessage();
  if (protect) {
    ASSERT_TRUE(d.Encrypt(kPassword)) << d.ErrorMessage();
  }
}

// The rows of Notes in the file at `path` for a connection with `key`; -1 when it does not open.
int RowsIn(const std::string& path, const std::string& key) {
  fw::SQLDatabase d;
  d.DatabaseFile(fw::FolderItem::FromPath(path));
  if (!key.empty()) d.EncryptionKey(key);
  if (!d.Connect()) return -1;
  fw::RecordSetPtr rs = d.SQLSelect("select count(*) from Notes");
  return rs && !rs->Eof() ? std::stoi(rs->IdxField(1)->StringValue()) : -1;
}

Names Listing(const std::string& folder) {
  Names names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool Stands(const std::string& path) {
  return std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found;
}

// The one file in `folder` beside `known`, journals and super-journals aside: the copy a killed
// change made there.
std::string MadeBeside(const std::string& folder, const Names& known) {
  std::string made;
  for (const std::string& name : Listing(folder))
    if (std::find(known.begin(), known.end(), name) == known.end() && !fw::db::IsJournalName(name) &&
        name.find("-mj") == std::string::npos) {
      if (!made.empty()) return "<more than one file: " + made + ", " + name + ">";
      made = name;
    }
  return made;
}

// The path a call opens, creates, exchanges or removes (its first path argument).
std::string PathOf(const orvtest::HeldCall& call) {
  return call.Text(call.nr == __NR_open || call.nr == __NR_rename ? 0 : 1);
}

bool Exchanges(const orvtest::HeldCall& call) { return call.nr == __NR_renameat2 && (call.args[4] & RENAME_EXCHANGE); }

// The call that puts the copy in place: the copy is written, checked and noted by then.
const Pick kPuttingInPlace = Exchanges;

// The opening of the super-journal of the commit that ends the copy: the copy's journal stands.
const Pick kCommitting = [](const orvtest::HeldCall& call) {
  const std::string path = (call.nr == __NR_open || call.nr == __NR_openat) ? PathOf(call) : "";
  return path.substr(path.rfind('/') + 1).rfind("OvData.db-mj", 0) == 0;
};

// Adds the password to the data file, or removes it, in a process of its own that the kernel holds
// at every call `at` picks until the test says go (Go), or kills it there (Kill); it reports 'h' at
// each, and once it has ended '1' when the password was changed, else 'e' and the message it gave.
class HeldChange : public orvtest::RivalProcess {
 public:
  HeldChange(const std::string& path, bool adding, const Pick& at)
      : RivalProcess([path, adding, at](orvtest::RivalProcess& self) {
          fw::SQLDatabase d;
          d.DatabaseFile(fw::FolderItem::FromPath(path));
          if (!adding) d.EncryptionKey(kPassword);
          if (!d.Connect()) return self.Report('x');
          orvtest::CallWatch watch(
              {__NR_open, __NR_openat, __NR_rename, __NR_renameat, __NR_renameat2, __NR_unlink, __NR_unlinkat},
              [&](const orvtest::HeldCall& call) {
                if (!at(call)) return;
                self.Report('h');
                self.AwaitGo(orvtest::kHangMs);
              });
          if (!watch.Permitted()) return self.Report('p');
          const bool done = adding ? d.Encrypt(kPassword) : d.Decrypt();
          self.Report(done ? '1' : 'e');
          if (!done)
            for (char c : d.ErrorMessage()) self.Report(c);
        }) {}
  // True once the change is held at the next call picked.
  bool Held() { return Next() == 'h'; }
  // What the change reported until it ended.
  std::string Outcome() {
    std::string text;
    for (char c; (c = Next()) != 0;) text += c;
    return text;
  }
};

// A second program that holds the file at `path` open (a backup tool reading it, a viewer) until
// it ends.
class HoldsOpen {
 public:
  explicit HoldsOpen(const std::string& path)
      : process_([path](orvtest::RivalProcess& self) {
          const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
          self.Report(fd >= 0 ? 'o' : 'x');
          self.AwaitGo(orvtest::kHangMs);
        }) {
    holding_ = process_.Next() == 'o';
  }
  bool Holding() const { return holding_; }
  void End() { process_.Stop(); }

 private:
  orvtest::RivalProcess process_;
  bool holding_ = false;
};

// Every change is held in its process by the kernel. Start is the store's opening: it opens the
// plain data file at the path, saying nothing.
class StartGuardsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  }

  std::string Docs() const { return home.Path() + "/Documents"; }

  void Start() {
    bool opened = false;
    auto msgs = Run([&] { opened = DBModule::OpenDatabase(); });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(msgs.empty()) << msgs[0].message;
    if (DBModule::db) DBModule::db->Close();
    DBModule::db.reset();
  }

  // Adds the password to a new plain data file and kills the change at the call `at` picks; the
  // copy it made is `copy` (in the data file's folder). The data file is `file` with a link to it at
  // the path, or by default the path's own.
  void KillAddingAt(const Pick& at, std::string& copy, const std::string& file = "") {
    std::filesystem::remove_all(Docs());
    const std::string data = file.empty() ? DataPath() : file;
    if (!file.empty()) {
      std::filesystem::remove_all(fw::FolderOf(file));
      std::filesystem::create_directories(Docs());
      ASSERT_EQ(::symlink(file.c_str(), DataPath().c_str()), 0);
    }
    MakeDataFile(data, 300, false);
    HeldChange change(DataPath(), true, at);
    ASSERT_TRUE(change.Held()) << "the change did not come to that call: " << change.Outcome();
    change.Kill();
    copy = fw::FolderOf(data) + "/" + MadeBeside(fw::FolderOf(data), {data.substr(data.rfind('/') + 1)});
    ASSERT_TRUE(std::filesystem::is_regular_file(copy)) << copy;
  }
};

// What an ended rewrite noted, read and taken through the note's own class (the note is gone then).
std::vector<fw::db::RewriteNote::Noted> TakeNotes() {
  std::vector<fw::db::RewriteNote::Noted> taken;
  fw::db::RewriteNote::TakeEnded([&](const fw::db::RewriteNote::Noted& noted) { taken.push_back(noted); });
  return taken;
}

// Notes `noted` as a rewrite does, in a process of its own that then ends without dropping it, as a
// killed rewrite ends.
bool NoteAsAKilledRewrite(const fw::db::RewriteNote::Noted& noted) {
  return orvtest::AnswerOfSecondProcess([&] {
           auto* note = new fw::db::RewriteNote;  // never dropped: the process ends as a kill ends it
           return std::string(note->Write(noted.places, noted.files) ? "noted" : "refused");
         }) == "noted";
}

// A device other than `dev` that a file stands on here (a tmpfs, the process table).
dev_t AnotherDevice(dev_t dev) {
  for (const char* path : {"/dev/shm", "/proc", "/sys", "/dev"}) {
    struct stat st {};
    if (::stat(path, &st) == 0 && st.st_dev != dev) return st.st_dev;
  }
  return dev + 1;
}

}  // namespace

// A password change killed as it puts its copy in place noted the copy as its own. A file of the
// same inode number on another device is another file: a note naming that one removes nothing at
// the copy's name, while the note naming the copy as it is removes it.
TEST_F(StartGuardsTest, ANotedFileIsTheCopyOnlyOnTheCopysOwnDevice) {
  for (bool sameDevice : {false, true}) {
    SCOPED_TRACE(sameDevice ? "the copy's own device" : "another device");
    std::string copy;
    ASSERT_NO_FATAL_FAILURE(KillAddingAt(kPuttingInPlace, copy));
    struct stat copied {};
    ASSERT_EQ(::lstat(copy.c_str(), &copied), 0);
    std::vector<fw::db::RewriteNote::Noted> noted = TakeNotes();
    ASSERT_EQ(noted.size(), 1u);
    const auto named = std::find_if(noted[0].files.begin(), noted[0].files.end(),
                                    [&](const fw::db::FileId& id) { return id.ino == copied.st_ino; });
    ASSERT_NE(named, noted[0].files.end()) << "the killed change did not note its copy";
    ASSERT_EQ(named->dev, copied.st_dev);
    if (!sameDevice)
      for (fw::db::FileId& id : noted[0].files) id.dev = AnotherDevice(copied.st_dev);
    ASSERT_TRUE(NoteAsAKilledRewrite(noted[0]));

    Start();
    EXPECT_EQ(Stands(copy), !sameDevice);
    EXPECT_EQ(RowsIn(DataPath(), ""), 300);
  }
}

// The data file's journal has a second name, at the name of the journal of a killed change's copy:
// the journal the engine keeps for the data file at the path, or for the file a link at the path
// leads to, or one beside that link (where an engine that follows no link keeps it). The start
// removes the copy, and keeps the data file's journal under that name.
TEST_F(StartGuardsTest, TheDataFilesJournalStaysUnderTheNameOfAKilledCopysJournal) {
  enum class Journal { OfTheFile, OfTheLinkedFile, BesideTheLink };
  for (Journal kept : {Journal::OfTheFile, Journal::OfTheLinkedFile, Journal::BesideTheLink}) {
    SCOPED_TRACE(kept == Journal::OfTheFile         ? "the data file at the path"
                 : kept == Journal::OfTheLinkedFile ? "the data file a link leads to"
                                                    : "beside the link");
    const std::string file = kept == Journal::OfTheFile ? "" : home.File("elsewhere/real.db");
    std::string copy;
    ASSERT_NO_FATAL_FAILURE(KillAddingAt(kPuttingInPlace, copy, file));
    // A program killed in the middle of its change leaves the data file's journal.
    orvtest::RivalProcess writer([&](orvtest::RivalProcess& self) {
      fw::SQLDatabase d;
      d.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
      if (!d.Connect()) return self.Report('x');
      d.SQLExecute("update Notes set Body = 'changed'");
      self.Report(d.Error() ? 'x' : 'w');
      self.AwaitGo(orvtest::kHangMs);
    });
    ASSERT_EQ(writer.Next(), 'w');
    writer.Kill();
    std::string journal = (file.empty() ? DataPath() : file) + "-journal";
    ASSERT_TRUE(std::filesystem::is_regular_file(journal)) << "the killed change left no journal";
    if (kept == Journal::BesideTheLink) {
      const std::string beside = DataPath() + "-journal";
      ASSERT_EQ(::rename(journal.c_str(), beside.c_str()), 0);
      journal = beside;
    }
    ASSERT_EQ(::link(journal.c_str(), (copy + "-journal").c_str()), 0);

    fw::SQLDatabase start;
    start.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
    start.RemoveRewriteCopies();
    EXPECT_FALSE(Stands(copy)) << "the killed change's copy stayed";
    EXPECT_TRUE(Stands(copy + "-journal")) << "a name of the data file's journal was removed";
    EXPECT_TRUE(Stands(journal));
  }
}

// A killed change's copy that another program has open (a backup tool reading it) stays while that
// program holds it; the same copy held by none goes.
TEST_F(StartGuardsTest, ACopyAnotherProgramHoldsOpenStays) {
  for (bool held : {true, false}) {
    SCOPED_TRACE(held ? "held open" : "held by none");
    std::string copy;
    ASSERT_NO_FATAL_FAILURE(KillAddingAt(kPuttingInPlace, copy));
    const std::string bytes = orvtest::ReadFile(copy);
    std::unique_ptr<HoldsOpen> reader;
    if (held) {
      reader = std::make_unique<HoldsOpen>(copy);
      ASSERT_TRUE(reader->Holding());
    }
    Start();
    EXPECT_EQ(Stands(copy), held);
    if (held) {
      EXPECT_TRUE(orvtest::ReadFile(copy) == bytes) << "the held copy was changed";
      reader->End();
    }
    EXPECT_EQ(RowsIn(DataPath(), ""), 300);
  }
}

// Documents is a link to the folder `old`, where OvData.db is a link to the user's data file beside
// it, named OvData.db.rewrite: the name a rewrite's copy of the path itself would have. A password
// removal killed as it puts its copy in place noted that file as the one its copy replaces. Then
// Documents is made to lead to another folder. The start removes the killed change's copy from
// `old`, and keeps the data file there, whatever its name: it stands at a place the change noted.
TEST_F(StartGuardsTest, TheFileAtANotedPlacesOwnNameStays) {
  const std::string old = home.File("old"), other = home.File("other"), data = old + "/OvData.db.rewrite";
  MakeDataFile(data, 30, true);
  ASSERT_EQ(::symlink("OvData.db.rewrite", (old + "/OvData.db").c_str()), 0);
  ASSERT_EQ(::symlink(old.c_str(), Docs().c_str()), 0);
  MakeDataFile(other + "/OvData.db", 2, false);
  HeldChange change(DataPath(), false, kPuttingInPlace);
  ASSERT_TRUE(change.Held()) << "the removal did not come to putting its copy in place: " << change.Outcome();
  change.Kill();
  const std::string copy = MadeBeside(old, {"OvData.db", "OvData.db.rewrite"});
  ASSERT_TRUE(std::filesystem::is_regular_file(old + "/" + copy)) << copy;
  const std::string swap = home.File("Documents.swap");
  ASSERT_EQ(::symlink(other.c_str(), swap.c_str()), 0);
  ASSERT_EQ(::rename(swap.c_str(), Docs().c_str()), 0);

  Start();
  EXPECT_EQ(Listing(old), (Names{"OvData.db", "OvData.db.rewrite"})) << "the killed change's copy stayed";
  EXPECT_EQ(RowsIn(data, kPassword), 30) << "the user's data file was removed";
  EXPECT_EQ(RowsIn(other + "/OvData.db", ""), 2);
}

// A password change killed in its commit leaves its copy and the copy's journal. The journal goes
// only with the copy: while another program holds the copy open, or once the user has put a file
// of their own at the copy's name, both stay.
TEST_F(StartGuardsTest, TheCopysJournalGoesOnlyWithTheCopy) {
  enum class Then { Nothing, HeldOpen, UsersFile };
  for (Then then : {Then::HeldOpen, Then::UsersFile, Then::Nothing}) {
    SCOPED_TRACE(then == Then::HeldOpen    ? "the copy held open"
                 : then == Then::UsersFile ? "the user's file at its name"
                                           : "nothing more");
    std::string copy;
    ASSERT_NO_FATAL_FAILURE(KillAddingAt(kCommitting, copy));
    ASSERT_TRUE(std::filesystem::is_regular_file(copy + "-journal")) << "the killed commit left no journal of the copy";
    std::unique_ptr<HoldsOpen> reader;
    if (then == Then::HeldOpen) {
      reader = std::make_unique<HoldsOpen>(copy);
      ASSERT_TRUE(reader->Holding());
    } else if (then == Then::UsersFile) {
      // Made while the copy still stands, it has a number of its own (the copy's may be given again).
      const std::string mine = Docs() + "/mine";
      orvtest::WriteFile(mine, "the user's own file");
      ASSERT_EQ(::rename(mine.c_str(), copy.c_str()), 0);
    }
    Start();
    const bool stays = then != Then::Nothing;
    EXPECT_EQ(Stands(copy), stays);
    EXPECT_EQ(Stands(copy + "-journal"), stays) << "the copy's journal went without the copy, or stayed after it";
    if (then == Then::UsersFile) {
      EXPECT_EQ(orvtest::ReadFile(copy), "the user's own file");
    }
    if (reader) reader->End();
    EXPECT_EQ(RowsIn(DataPath(), ""), 300);
  }
}

// A password removal finds another file renamed over the data file as it exchanges its copy with
// it, and exchanges them back; it is killed right after, as it is about to remove its copy (the
// data in the clear). The next start removes that copy, and keeps the other file at the path.
TEST_F(StartGuardsTest, ACopyExchangedBackIsStillNotedWhenTheChangeIsKilled) {
  MakeDataFile(DataPath(), 300, true);
  const std::string theirs = Docs() + "/theirs.db";
  MakeDataFile(theirs, 2, false);
  // Held at the exchange; then, once it has exchanged the files back, at its next call.
  HeldChange change(DataPath(), false, [exchanges = 0](const orvtest::HeldCall& call) mutable {
    if (exchanges == 2) return true;
    if (!Exchanges(call)) return false;
    return ++exchanges == 1;
  });
  ASSERT_TRUE(change.Held()) << "the removal did not come to putting its copy in place: " << change.Outcome();
  ASSERT_EQ(::rename(theirs.c_str(), DataPath().c_str()), 0);
  change.Go();
  ASSERT_TRUE(change.Held()) << "the removal did not exchange the files back: " << change.Outcome();
  change.Kill();
  const std::string copy = Docs() + "/" + MadeBeside(Docs(), {"OvData.db"});
  ASSERT_EQ(RowsIn(copy, ""), 300) << "no copy in the clear stands beside the other file";

  Start();
  EXPECT_EQ(Listing(Docs()), Names{"OvData.db"}) << "the copy in the clear stayed";
  EXPECT_EQ(RowsIn(DataPath(), ""), 2);
}

// The configuration folder becomes a file in the moment between the rewrite's first note (its
// places) and its second (the files it makes): the second cannot be written, the kernel refuses it.
// Nothing is changed then: the file stays protected with every row, nothing is left beside it, and
// the message names the folder.
TEST_F(StartGuardsTest, ARewriteWhoseSecondNoteIsRefusedChangesNothing) {
  const std::string prefs = home.Path() + "/Preferences", aside = home.Path() + "/Preferences.aside";
  std::filesystem::create_directories(prefs);
  MakeDataFile(DataPath(), 300, true);
  const std::string before = orvtest::ReadFile(DataPath());
  // Each file the rewrite makes in the configuration folder: the second is the second note.
  HeldChange change(DataPath(), false, [prefs, made = 0](const orvtest::HeldCall& call) mutable {
    if (call.nr != __NR_open && call.nr != __NR_openat) return false;
    const uint64_t flags = call.args[call.nr == __NR_open ? 1 : 2];
    const std::string path = PathOf(call);
    const bool makes = (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE;
    return makes && path.rfind(prefs, 0) == 0 && ++made == 2;
  });
  ASSERT_TRUE(change.Held()) << "the removal wrote no second note: " << change.Outcome();
  ASSERT_EQ(Listing(prefs).size(), 1u) << "the first note is not in place";
  ASSERT_EQ(::rename(prefs.c_str(), aside.c_str()), 0);
  orvtest::WriteFile(prefs, "not a folder");
  change.Go();
  const std::string outcome = change.Outcome();
  ASSERT_EQ(::unlink(prefs.c_str()), 0);
  ASSERT_EQ(::rename(aside.c_str(), prefs.c_str()), 0);

  EXPECT_EQ(outcome, "eThe password could not be removed: the folder " + prefs + " cannot be written.");
  EXPECT_TRUE(orvtest::ReadFile(DataPath()) == before) << "the data file changed";
  EXPECT_EQ(Listing(Docs()), Names{"OvData.db"});
  EXPECT_EQ(RowsIn(DataPath(), kPassword), 300);
}
