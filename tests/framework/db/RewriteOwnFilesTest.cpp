// A password change (Add or Remove Password) where the file system or another program does not go
// along: it removes at its copy's names only what it or the engine made, the data file keeps its
// owner, group and access list (or nothing changes, and the user is told which), another program's
// file put at the copy's name is said to be that, a home whose path holds a line break works, and
// where the file system makes no file without a name the copy is made at its name, never over a
// file there. The refusals are real: a FUSE file system, a user outside the file's group, a user
// not the file's owner, a second process.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/db/Database.h"
#include "support/CountRows.h"
#include "support/FuseMount.h"
#include "support/HeldChange.h"
#include "support/TestSupport.h"

namespace {

using fw::SQLDatabase;
using Strings = std::vector<std::string>;

constexpr char kPassword[] = "pw";
constexpr mode_t kDataMode = 0640;  // set on the data file: the change's own fchmod asks for it

class RewriteOwnFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { UseHome(home.Path()); }
  void TearDown() override {
    fw::testing::SetHomeForSpecialFolders("");
    fw::db::testing::RefuseUnnamedFiles(0);
  }

  void UseHome(const std::string& folder) {
    home_ = folder;
    std::filesystem::create_directories(Docs());
    fw::testing::SetHomeForSpecialFolders(home_);
  }
  std::string Docs() const { return home_ + "/Documents"; }
  std::string Data() const { return Docs() + "/OvData.db"; }
  std::string Copy() const { return Data() + ".rewrite"; }
  std::string Journal() const { return Copy() + "-journal"; }
  std::string Prefs() const { return home_ + "/Preferences"; }

  mode_t dataMode = kDataMode;  // the data file's permission bits, as MakeFile sets them
  std::string dataFolder;       // where MakeFile makes Documents' files, when not in Documents

  static Strings FilesIn(const std::string& folder) {
    Strings names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Documents holds only the data file, list t of 30 rows, protected when `key` is given; made in
  // `folder`, where Documents' files are kept (a mount shows them in Documents). Files are removed
  // one by one: Documents may be a mount point.
  void MakeFile(const std::string& key, std::string folder = "") {
    if (folder.empty()) folder = dataFolder.empty() ? Docs() : dataFolder;
    for (const std::string& name : FilesIn(folder)) std::filesystem::remove_all(folder + "/" + name);
    const std::string file = folder + "/OvData.db";
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(file));
    ASSERT_TRUE(db.CreateDatabaseFile()) << db.ErrorMessage();
    db.SQLExecute("create table t (a)");
    db.SQLExecute("insert into t (a) with recursive n(i) as (select 1 union all select i + 1 from n where i < 30) "
                  "select 'row ' || i from n");
    db.Commit();
    if (!key.empty()) {
      ASSERT_TRUE(db.Encrypt(key)) << db.ErrorMessage();
    }
    ASSERT_FALSE(db.Error()) << db.ErrorMessage();
    ASSERT_EQ(::chmod(file.c_str(), dataMode), 0);
  }

  // The rows of list t as a fresh connection with `key` counts them; -1 when it does not open.
  int Rows(const std::string& key) const { return orvtest::CountRows(Data(), key); }

  // Add Password on a plain data file, or Remove Password on one protected with kPassword, in this
  // process. False, with `*why`, when the change failed.
  bool ChangePassword(bool adding, std::string* why) const {
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(Data()));
    if (!adding) db.EncryptionKey(kPassword);
    if (!db.Connect()) {
      *why = "the data file did not open: " + db.ErrorMessage();
      return false;
    }
    const bool done = adding ? db.Encrypt(kPassword) : db.Decrypt();
    *why = db.ErrorMessage();
    return done;
  }

  // The same change in a process of its own, held at the calls `at` picks.
  orvtest::HeldChange HeldPasswordChange(bool adding, const std::vector<int>& calls,
                                         const orvtest::HeldChange::Pick& at) const {
    return orvtest::HeldChange(Data(), adding ? "" : kPassword, adding ? kPassword : "", calls, at);
  }

  // Each change works on a file of the state it needs, and ends with it in the other state.
  void ExpectChangeWorks(bool adding) {
    SCOPED_TRACE(adding ? "Add Password" : "Remove Password");
    ASSERT_NO_FATAL_FAILURE(MakeFile(adding ? "" : kPassword));
    std::string why;
    EXPECT_TRUE(ChangePassword(adding, &why)) << why;
    EXPECT_EQ(Rows(adding ? kPassword : ""), 30);
    EXPECT_EQ(Rows(adding ? "" : kPassword), -1);
    EXPECT_EQ(orvtest::FileMode(Data()), static_cast<int>(dataMode));
    EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
    EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the change's note stayed";
  }

  // What a start of the program removes.
  void Start() const {
    SQLDatabase start;
    start.DatabaseFile(fw::GetFolderItem(Data()));
    start.RemoveRewriteCopies();
    start.RemoveScratchFiles();
  }

  orvtest::TempDir home;
  std::string home_;
};

const bool kAddAndRemove[] = {true, false};  // Add Password, then Remove Password

std::string Verb(bool adding) { return adding ? "added" : "removed"; }

// The change sets the copy's permission bits to the data file's.
bool SetsTheCopysMode(const orvtest::HeldCall& call) { return call.nr == __NR_fchmod && call.args[1] == kDataMode; }

}  // namespace

// On a FUSE file system that refuses every change of permission bits, the change fails once its copy
// is written. A file the user put at the copy's journal's name meanwhile (the engine's journal was
// gone by then) stays, whole; the copy goes, and the data file is as it was.
TEST_F(RewriteOwnFilesTest, AFailedChangeLeavesAFileAtItsJournalsNameThatTheEngineDidNotMake) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  const std::string source = home.File("DocumentsOnDisk");
  std::filesystem::create_directories(source);
  orvtest::FuseMount mount(source, Docs(), {"--chmod-deny"});
  if (!mount.Mounted()) GTEST_SKIP() << mount.Why();
  for (const bool adding : kAddAndRemove) {
    SCOPED_TRACE(adding ? "Add Password" : "Remove Password");
    ASSERT_NO_FATAL_FAILURE(MakeFile(adding ? "" : kPassword, source));
    const std::string data = orvtest::ReadFile(Data());
    orvtest::HeldChange change = HeldPasswordChange(
        adding, {__NR_fchmod}, [](const orvtest::HeldCall& call, int) -> char { return SetsTheCopysMode(call) ? 'h' : 0; });
    ASSERT_EQ(change.Next(), 'h') << "the change never set its copy's permissions";
    EXPECT_EQ(FilesIn(Docs()), (Strings{"OvData.db", "OvData.db.rewrite"}));
    orvtest::WriteFile(Journal(), "the user's file");
    change.Go();
    EXPECT_EQ(change.Outcome(), "eCould not set the permissions of the copy: Operation not permitted");
    EXPECT_EQ(orvtest::ReadFile(Journal()), "the user's file");
    EXPECT_EQ(FilesIn(Docs()), (Strings{"OvData.db", "OvData.db.rewrite-journal"}));
    EXPECT_TRUE(orvtest::ReadFile(Data()) == data) << "the data file changed";
    EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the change's note stayed";
  }
}

// A file of the user's comes to stand at the copy's journal's name just as the engine makes its
// journal there (the kernel holds the engine's opening while the test writes the file): the engine
// neither writes into that file nor deletes it, the change fails naming it, and nothing changes.
TEST_F(RewriteOwnFilesTest, AFileAtTheJournalsNameAsTheEngineMakesItsJournalIsNeverTakenForIt) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  for (const bool adding : kAddAndRemove) {
    SCOPED_TRACE(adding ? "Add Password" : "Remove Password");
    ASSERT_NO_FATAL_FAILURE(MakeFile(adding ? "" : kPassword));
    const std::string data = orvtest::ReadFile(Data());
    orvtest::HeldChange change = HeldPasswordChange(adding, {__NR_openat}, [](const orvtest::HeldCall& call, int) -> char {
      return (call.args[2] & O_CREAT) && call.Name(1) == "OvData.db.rewrite-journal" ? 'h' : 0;
    });
    ASSERT_EQ(change.Next(), 'h') << "the engine made no journal for the copy";
    orvtest::WriteFile(Journal(), "the user's file");
    change.Go();
    EXPECT_EQ(change.Outcome(), "eThe temporary file cannot be made: another file stands at " + Journal() +
                                    ". Move that file elsewhere and try again.");
    EXPECT_EQ(orvtest::ReadFile(Journal()), "the user's file");
    EXPECT_EQ(FilesIn(Docs()), (Strings{"OvData.db", "OvData.db.rewrite-journal"}));
    EXPECT_TRUE(orvtest::ReadFile(Data()) == data) << "the data file changed";
    EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the change's note stayed";
  }
}

// Another program renames a file of its own over the copy's journal once the engine has made it
// (the kernel holds the engine's first write to its journal while the test does so). The engine
// goes on with the journal it holds open, and once done with it deletes nothing at its name: the
// other program's file stays, whole, and the data file as it was.
TEST_F(RewriteOwnFilesTest, AFileRenamedOverTheEnginesJournalIsNeverDeletedByTheEngine) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  const std::string theirs = home.File("their-journal");
  for (const bool adding : kAddAndRemove) {
    SCOPED_TRACE(adding ? "Add Password" : "Remove Password");
    ASSERT_NO_FATAL_FAILURE(MakeFile(adding ? "" : kPassword));
    const std::string data = orvtest::ReadFile(Data());
    orvtest::WriteFile(theirs, "another program's file");
    orvtest::HeldChange change = HeldPasswordChange(
        adding, {__NR_pwrite64}, [held = false](const orvtest::HeldCall& call, int) mutable -> char {
          if (held) return 0;
          // The call runs in this process: its descriptor names the file it writes to.
          std::error_code ec;
          const auto file = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(call.args[0]), ec);
          held = !ec && file.filename() == "OvData.db.rewrite-journal";
          return held ? 'h' : 0;
        });
    ASSERT_EQ(change.Next(), 'h') << "the engine wrote no journal for the copy";
    ASSERT_EQ(::rename(theirs.c_str(), Journal().c_str()), 0);
    change.Go();
    // The copy, checked with that file beside it, does not open: the change is not made.
    const std::string outcome = change.Outcome();
    EXPECT_EQ(outcome.substr(0, 1), "e") << outcome;
    EXPECT_EQ(orvtest::ReadFile(Journal()), "another program's file") << outcome;
    EXPECT_TRUE(orvtest::ReadFile(Data()) == data) << "the data file changed";
    EXPECT_EQ(FilesIn(Docs()), (Strings{"OvData.db", "OvData.db.rewrite-journal"}));
    EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the change's note stayed";
  }
}

// On a FUSE file system (no file without a name, no exchange of two names) the copy is made at its
// name: Add and Remove Password work.
TEST_F(RewriteOwnFilesTest, OnAFuseFileSystemThePasswordIsAddedAndRemoved) {
  const std::string source = home.File("DocumentsOnDisk");
  std::filesystem::create_directories(source);
  orvtest::FuseMount mount(source, Docs(), {});
  if (!mount.Mounted()) GTEST_SKIP() << mount.Why();
  for (const bool adding : kAddAndRemove) ExpectChangeWorks(adding);
}

// Many FUSE file systems refuse every change of permission bits. A data file that is owner-only
// already has the bits its copy is made with, so the change has nothing to set and still works.
TEST_F(RewriteOwnFilesTest, WhereTheFileSystemRefusesPermissionChangesAnOwnerOnlyFileTakesThePassword) {
  const std::string source = home.File("DocumentsOnDisk");
  std::filesystem::create_directories(source);
  orvtest::FuseMount mount(source, Docs(), {"--chmod-deny"});
  if (!mount.Mounted()) GTEST_SKIP() << mount.Why();
  dataMode = 0600;
  dataFolder = source;
  for (const bool adding : kAddAndRemove) ExpectChangeWorks(adding);
}

// Where the file system refuses a file without a name (as an older kernel refuses it, EISDIR, or a
// file system that cannot make one, EOPNOTSUPP), the copy is made at its name: Add and Remove
// Password work. A file of the user's standing at that name is never opened over: it stays whole,
// nothing changes, and the user is told which file is in the way.
TEST_F(RewriteOwnFilesTest, WhereUnnamedFilesAreRefusedTheCopyIsMadeAtItsNameOnlyWhereNothingStands) {
  for (const int refusal : {EOPNOTSUPP, EISDIR}) {
    SCOPED_TRACE(refusal == EISDIR ? "EISDIR" : "EOPNOTSUPP");
    fw::db::testing::RefuseUnnamedFiles(refusal);
    for (const bool adding : kAddAndRemove) ExpectChangeWorks(adding);
    for (const bool adding : kAddAndRemove) {
      SCOPED_TRACE(std::string("a file at the copy's name, ") + (adding ? "Add Password" : "Remove Password"));
      ASSERT_NO_FATAL_FAILURE(MakeFile(adding ? "" : kPassword));
      orvtest::WriteFile(Copy(), "the user's file");
      const std::string data = orvtest::ReadFile(Data());
      std::string why;
      EXPECT_FALSE(ChangePassword(adding, &why));
      EXPECT_EQ(why, "The temporary file cannot be made: another file stands at " + Copy() +
                         ". Move that file elsewhere and try again.");
      EXPECT_EQ(orvtest::ReadFile(Copy()), "the user's file");
      EXPECT_TRUE(orvtest::ReadFile(Data()) == data) << "the data file changed";
      EXPECT_EQ(FilesIn(Docs()), (Strings{"OvData.db", "OvData.db.rewrite"}));
    }
  }
}

namespace {

// Where another program acts on the copy while the change runs.
enum class Moment {
  Check,   // the engine opens the copy to check it
  Finish,  // the copy is given the data file's permissions
  Place,   // the copy is put at the data file's name
};

// The change's call at `moment`.
bool At(Moment moment, const orvtest::HeldCall& call) {
  switch (moment) {
    case Moment::Check:
      return call.nr == __NR_openat && (call.args[2] & O_ACCMODE) == O_RDONLY && call.Name(1) == "OvData.db.rewrite";
    case Moment::Finish:
      return SetsTheCopysMode(call);
    case Moment::Place:
      return (call.nr == __NR_renameat2 || call.nr == __NR_renameat) && call.Name(1) == "OvData.db.rewrite" &&
             call.Name(3) == "OvData.db";
  }
  return false;
}

}  // namespace

// Another program renames a file of its own over the copy's name, or removes the copy, while the
// change checks, finishes or places its copy (the change in a process of its own, held there by the
// kernel). The change fails saying just that: the data file is unchanged and still the data file,
// the password was not added or removed, and the other program's file stays.
TEST_F(RewriteOwnFilesTest, AnotherProgramsFileAtTheCopysNameIsSaidToBeThatAndTheDataFileStaysInUse) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  const std::string theirs = home.File("their.db");
  for (const Moment moment : {Moment::Check, Moment::Finish, Moment::Place}) {
    for (const bool removed : {false, true}) {
      for (const bool adding : kAddAndRemove) {
        SCOPED_TRACE(std::string(moment == Moment::Check ? "as it is checked" : moment == Moment::Finish ? "as it is finished" : "as it is placed") +
                     (removed ? ", the copy removed" : ", a file renamed over the copy") +
                     (adding ? ", Add Password" : ", Remove Password"));
        ASSERT_NO_FATAL_FAILURE(MakeFile(adding ? "" : kPassword));
        const std::string data = orvtest::ReadFile(Data());
        orvtest::WriteFile(theirs, "another program's file");
        orvtest::HeldChange change = HeldPasswordChange(
            adding, {__NR_openat, __NR_fchmod, __NR_renameat, __NR_renameat2},
            [moment, held = false](const orvtest::HeldCall& call, int) mutable -> char {
              if (held || !At(moment, call)) return 0;
              held = true;
              return 'h';
            });
        ASSERT_EQ(change.Next(), 'h') << "the change never came to that step";
        ASSERT_EQ(removed ? ::unlink(Copy().c_str()) : ::rename(theirs.c_str(), Copy().c_str()), 0);
        change.Go();
        EXPECT_EQ(change.Outcome(),
                  "e" + (removed ? "Another program removed the temporary copy " + Copy() +
                                       " while the password was being " + Verb(adding) + "."
                                 : "Another program put a file of its own at " + Copy() +
                                       ", the name of the temporary copy, while the password was being " +
                                       Verb(adding) + ". That file was left as it is.") +
                      " The data file is unchanged, and the password was not " + Verb(adding) + ".");
        EXPECT_TRUE(orvtest::ReadFile(Data()) == data) << "the data file changed";
        EXPECT_EQ(Rows(adding ? "" : kPassword), 30);
        if (!removed) {
          EXPECT_EQ(orvtest::ReadFile(Copy()), "another program's file");
        }
        EXPECT_EQ(FilesIn(Docs()), removed ? Strings{"OvData.db"} : (Strings{"OvData.db", "OvData.db.rewrite"}));
        EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the change's note stayed";
      }
    }
  }
}

// The connection the change ran on goes on with the data file, which was never replaced: no
// reopening, no password asked again.
TEST_F(RewriteOwnFilesTest, AfterAnotherProgramTookTheCopysNameTheConnectionGoesOnWithTheDataFile) {
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  ASSERT_NO_FATAL_FAILURE(MakeFile(""));
  const std::string theirs = home.File("their.db");
  orvtest::WriteFile(theirs, "another program's file");
  orvtest::InAProcessOfItsOwn([&] {
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(Data()));
    ASSERT_TRUE(db.Connect());
    int renamed = 0;
    orvtest::CallWatch watch({__NR_renameat, __NR_renameat2}, [&](const orvtest::HeldCall& call) {
      if (renamed == 0 && At(Moment::Place, call)) renamed = ::rename(theirs.c_str(), Copy().c_str()) == 0 ? 1 : -1;
    });
    ASSERT_TRUE(watch.Permitted());
    EXPECT_FALSE(db.Encrypt(kPassword));
    ASSERT_EQ(renamed, 1);
    EXPECT_FALSE(db.Replaced());
    EXPECT_FALSE(db.Protected());
    fw::RecordSetPtr rs = db.SQLSelect("select count(*) from t");
    ASSERT_TRUE(rs) << db.ErrorMessage();
    EXPECT_EQ(rs->IdxField(1)->StringValue(), "30");
  });
}

// A data file whose group is not its owner's keeps that group, and its permission bits, through Add
// and Remove Password: as root, and as a user of that group. A user outside the group cannot give
// a file that group: when the group may use the file, nothing changes, and the user is told whose
// group it is; when it may not, the change goes on (the group loses nothing).
TEST_F(RewriteOwnFilesTest, TheDataFileKeepsItsGroupOrNothingChangesAndTheGroupIsNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make files of other users and groups";
  const gid_t group = 100;
  const struct group* named = getgrgid(group);
  if (!named) GTEST_SKIP() << "this system has no group " << group;
  const std::string groupName = named->gr_name;
  const uid_t nobody = 65534;
  struct Case {
    const char* who;
    bool root, member;  // root runs the change; else nobody, a member of the group or not
    mode_t mode;
    bool kept;  // the group is kept and the change made; else refused (or made without the group)
  };
  const Case cases[] = {
      {"root", true, false, 0660, true},
      {"a user of the group", false, true, 0660, true},
      {"a user outside the group, the group able to read", false, false, 0640, false},
      {"a user outside the group, the group given nothing", false, false, 0600, false},
  };
  for (const Case& c : cases) {
    for (const bool adding : kAddAndRemove) {
      SCOPED_TRACE(std::string(c.who) + (adding ? ", Add Password" : ", Remove Password"));
      ASSERT_NO_FATAL_FAILURE(MakeFile(adding ? "" : kPassword));
      const uid_t owner = c.root ? 0 : nobody;
      if (!c.root) {
        ASSERT_EQ(::lchown(home_.c_str(), nobody, nobody), 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_))
          ASSERT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0);
      }
      ASSERT_EQ(::chown(Data().c_str(), owner, group), 0);
      ASSERT_EQ(::chmod(Data().c_str(), c.mode), 0);
      const std::string data = orvtest::ReadFile(Data());
      orvtest::InAProcessOfItsOwn([&] {
        if (!c.root) {
          ASSERT_EQ(::setgroups(c.member ? 1 : 0, &group), 0);
          ASSERT_EQ(::setgid(nobody), 0);
          ASSERT_EQ(::setuid(nobody), 0);
        }
        std::string why;
        const bool done = ChangePassword(adding, &why);
        struct stat st {};
        ASSERT_EQ(::stat(Data().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, owner);
        if (c.kept) {
          EXPECT_TRUE(done) << why;
          EXPECT_EQ(st.st_gid, group);
          EXPECT_EQ(Rows(adding ? kPassword : ""), 30);
        } else if (c.mode & 070) {
          EXPECT_FALSE(done) << "the change went on and the group " << groupName << " lost the file";
          EXPECT_EQ(why, "The data file belongs to the group " + groupName +
                             ", which the file with the new password cannot be given (Operation not permitted): the "
                             "members of " + groupName + " would lose the file. Nothing was changed. Give the data "
                             "file a group you belong to, and try again.");
          EXPECT_EQ(st.st_gid, group);
          EXPECT_TRUE(orvtest::ReadFile(Data()) == data) << "the data file changed";
        } else {
          EXPECT_TRUE(done) << why;
          EXPECT_EQ(Rows(adding ? kPassword : ""), 30);
        }
        EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
      });
    }
  }
}

namespace {

constexpr char kAccessList[] = "system.posix_acl_access";
constexpr char kDefaultList[] = "system.posix_acl_default";
constexpr char kUserAttribute[] = "user.orvanta-test";

// An access list as the kernel keeps it: the owner may read and write, so may the user nobody
// (65534) and the mask; the owning group may read, and so may the others, or what `others` says
// (4 read, 0 nothing). It shows as the mode 0664 (0660 for others given nothing).
std::string NobodyMayWrite(uint32_t others = 4) {
  std::string list;
  auto put = [&list](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) list += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(2, 4);  // the format's version
  const uint32_t none = 0xffffffff;
  const uint32_t entries[][3] = {{0x01, 6, none}, {0x02, 6, 65534}, {0x04, 4, none}, {0x10, 6, none}, {0x20, others, none}};
  for (const auto& entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(entry[2], 4);
  }
  return list;
}

// The extended attribute `name` of the file at `path`; none when it has none.
std::optional<std::string> Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<size_t>(size));
  return value;
}

// Sets it, or says why the file system refuses.
std::string SetAttribute(const std::string& path, const char* name, const std::string& value) {
  if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0) return "";
  return std::string("the file system of ") + path + " refuses the attribute " + name + ": " + std::strerror(errno);
}

}  // namespace

// A data file with an access list that lets another user write (and an attribute of the user's own)
// keeps both, and its mode, through Add and Remove Password. A default access list the folder was
// given after the data file was made there is not given to the file that replaces it.
TEST_F(RewriteOwnFilesTest, APasswordChangeKeepsTheDataFilesAccessListAndItsOtherAttributes) {
  for (const bool inherited : {false, true}) {
    for (const bool adding : kAddAndRemove) {
      SCOPED_TRACE(std::string(inherited ? "the folder's default list, which the data file does not have"
                                         : "a list that lets nobody write") +
                   (adding ? ", Add Password" : ", Remove Password"));
      ASSERT_NO_FATAL_FAILURE(MakeFile(adding ? "" : kPassword));
      if (inherited) {
        const std::string refused = SetAttribute(Docs(), kDefaultList, NobodyMayWrite());
        if (!refused.empty()) GTEST_SKIP() << refused;
      } else {
        const std::string refused = SetAttribute(Data(), kAccessList, NobodyMayWrite());
        if (!refused.empty()) GTEST_SKIP() << refused;
        ASSERT_EQ(SetAttribute(Data(), kUserAttribute, "the user's note"), "");
      }
      const std::optional<std::string> list = Attribute(Data(), kAccessList);
      const std::optional<std::string> note = Attribute(Data(), kUserAttribute);
      const int mode = orvtest::FileMode(Data());
      ASSERT_EQ(mode, inherited ? static_cast<int>(kDataMode) : 0664);
      std::string why;
      EXPECT_TRUE(ChangePassword(adding, &why)) << why;
      EXPECT_EQ(Rows(adding ? kPassword : ""), 30);
      EXPECT_EQ(Attribute(Data(), kAccessList), list);
      EXPECT_EQ(Attribute(Data(), kUserAttribute), note);
      EXPECT_EQ(orvtest::FileMode(Data()), mode);
      EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
      ::removexattr(Docs().c_str(), kDefaultList);
    }
  }
}

// A FUSE file system that shows the attributes of its files but lets none be set: a data file with
// an access list does not take the password, nothing changes, and the user is told which list the
// new file could not be given. An attribute that says nothing of who may use the file (the user's
// own) is left behind, and the change is made.
TEST_F(RewriteOwnFilesTest, WhereTheFileSystemRefusesTheAccessListNothingChangesAndTheListIsNamed) {
  const std::string source = home.File("DocumentsOnDisk");
  std::filesystem::create_directories(source);
  orvtest::FuseMount mount(source, Docs(), {"--xattr-ro"});
  if (!mount.Mounted()) GTEST_SKIP() << mount.Why();
  dataFolder = source;
  for (const bool withList : {true, false}) {
    for (const bool adding : kAddAndRemove) {
      SCOPED_TRACE(std::string(withList ? "an access list" : "the user's own attribute") +
                   (adding ? ", Add Password" : ", Remove Password"));
      ASSERT_NO_FATAL_FAILURE(MakeFile(adding ? "" : kPassword));
      const std::string onDisk = source + "/OvData.db";
      const std::string refused = withList ? SetAttribute(onDisk, kAccessList, NobodyMayWrite())
                                           : SetAttribute(onDisk, kUserAttribute, "the user's note");
      if (!refused.empty()) GTEST_SKIP() << refused;
      const std::string data = orvtest::ReadFile(Data());
      std::string why;
      const bool done = ChangePassword(adding, &why);
      if (withList) {
        EXPECT_FALSE(done) << "the change went on and nobody lost the file";
        EXPECT_EQ(why, "The data file's access list (system.posix_acl_access) cannot be given to the file with the "
                       "new password (Permission denied): the users and groups it names would lose the file. "
                       "Nothing was changed.");
        EXPECT_TRUE(orvtest::ReadFile(Data()) == data) << "the data file changed";
        EXPECT_EQ(Attribute(onDisk, kAccessList), NobodyMayWrite());
        EXPECT_EQ(Rows(adding ? "" : kPassword), 30);
      } else {
        EXPECT_TRUE(done) << why;
        EXPECT_EQ(Rows(adding ? kPassword : ""), 30);
      }
      EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
      EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the change's note stayed";
    }
  }
}

// A home folder whose path holds a line break: Add and Remove Password work, and a change killed once
// its copy is made leaves a copy that the next start finds noted, and removes.
TEST_F(RewriteOwnFilesTest, AHomeWhosePathHoldsALineBreakTakesThePasswordAndItsCopiesAreFound) {
  UseHome(home.File("line\nbreak"));
  for (const bool adding : kAddAndRemove) ExpectChangeWorks(adding);
  if (!orvtest::CallWatch::Available()) GTEST_SKIP() << "this system does not let a process hold its own calls";
  ASSERT_NO_FATAL_FAILURE(MakeFile(""));
  {
    orvtest::HeldChange change = HeldPasswordChange(true, {__NR_openat}, [](const orvtest::HeldCall& call, int) -> char {
      return call.Text(1).rfind("/proc/self/fd/", 0) == 0 && call.Name(1) == "OvData.db.rewrite" ? 'h' : 0;
    });
    ASSERT_EQ(change.Next(), 'h') << "the change did not open its copy: " << change.Outcome();
    change.Kill();
  }
  ASSERT_EQ(FilesIn(Docs()), (Strings{"OvData.db", "OvData.db.rewrite"}));
  Start();
  EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
  EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the killed change's note stayed";
  EXPECT_EQ(Rows(""), 30);
}

namespace {

constexpr uid_t kNobody = 65534;

// Makes the home folder and all it holds nobody's, as a user's own home is theirs.
void GiveToNobody(const std::string& home) {
  ASSERT_EQ(::lchown(home.c_str(), kNobody, kNobody), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
    ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
}

// This process becomes nobody for good (run it in a process of its own).
void BecomeNobody() {
  ASSERT_EQ(::setgroups(0, nullptr), 0);
  ASSERT_EQ(::setgid(kNobody), 0);
  ASSERT_EQ(::setuid(kNobody), 0);
}

// The name the system knows the user by, else the number.
std::string UserNamed(uid_t uid) {
  const struct passwd* entry = ::getpwuid(uid);
  return entry ? entry->pw_name : std::to_string(uid);
}

}  // namespace

// Root (an administrator, or sudo keeping the user's home) adds and then removes the password of a
// file of the user nobody's, which only nobody may read: the file stays nobody's, with its mode and
// group, and nobody opens it with the new key, then with none.
TEST_F(RewriteOwnFilesTest, RootGivesTheDataFileBackToItsOwnerThroughAddAndRemovePassword) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to change the password of another user's file";
  ASSERT_NO_FATAL_FAILURE(MakeFile(""));
  ASSERT_NO_FATAL_FAILURE(GiveToNobody(home_));
  ASSERT_EQ(::chmod(Data().c_str(), 0600), 0);
  for (const bool adding : kAddAndRemove) {
    SCOPED_TRACE(adding ? "Add Password" : "Remove Password");
    std::string why;
    EXPECT_TRUE(ChangePassword(adding, &why)) << why;
    struct stat st {};
    ASSERT_EQ(::stat(Data().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody) << "the data file became root's";
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    orvtest::InAProcessOfItsOwn([&] {
      ASSERT_NO_FATAL_FAILURE(BecomeNobody());
      EXPECT_EQ(Rows(adding ? kPassword : ""), 30) << "nobody cannot open their own file";
    });
    EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
    EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the change's note stayed";
  }
}

// Another user's file (mode 0660 through its access list, others given nothing) that the access
// list lets nobody write: nobody's Add or Remove Password cannot give the new file its owner, so
// nothing changes, not a byte, nothing is left beside it, and the user is told whose file it is.
TEST_F(RewriteOwnFilesTest, AnotherUsersFileThatAnAccessListLetsUsWriteKeepsItsOwnerAndNothingChanges) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a file of another user's that nobody may write";
  const struct passwd* suiteUser = ::getpwnam("orvtest");
  const uid_t owner = suiteUser ? suiteUser->pw_uid : 1;
  const std::string ownerName = UserNamed(owner);
  for (const bool adding : kAddAndRemove) {
    SCOPED_TRACE(adding ? "Add Password" : "Remove Password");
    ASSERT_NO_FATAL_FAILURE(MakeFile(adding ? "" : kPassword));
    ASSERT_NO_FATAL_FAILURE(GiveToNobody(home_));
    ASSERT_EQ(::chown(Data().c_str(), owner, kNobody), 0);
    const std::string refused = SetAttribute(Data(), kAccessList, NobodyMayWrite(0));
    if (!refused.empty()) GTEST_SKIP() << refused;
    ASSERT_EQ(orvtest::FileMode(Data()), 0660);
    const std::string data = orvtest::ReadFile(Data());
    orvtest::InAProcessOfItsOwn([&] {
      ASSERT_NO_FATAL_FAILURE(BecomeNobody());
      std::string why;
      EXPECT_FALSE(ChangePassword(adding, &why)) << "the change went on and " << ownerName << " lost the file";
      EXPECT_EQ(why, "The data file belongs to the user " + ownerName + ", to whom the file with the new password "
                     "cannot be given (Operation not permitted): " + ownerName + " would lose the file. Nothing was "
                     "changed. Only " + ownerName + " or an administrator can change its password.");
      EXPECT_EQ(Rows(adding ? "" : kPassword), 30);
      EXPECT_EQ(FilesIn(Docs()), Strings{"OvData.db"});
      EXPECT_EQ(FilesIn(Prefs()), Strings{}) << "the change's note stayed";
    });
    struct stat st {};
    ASSERT_EQ(::stat(Data().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner) << "the data file became nobody's";
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(Attribute(Data(), kAccessList), NobodyMayWrite(0));
    EXPECT_TRUE(orvtest::ReadFile(Data()) == data) << "the data file changed";
  }
}
