// Adding, changing and removing the password while other programs use the same file: the rewrite
// holds the file from before its copy until after its rename, loses no other program's commit, and
// leaves nothing of the plain file beside the protected one.
#define SQLITE_HAS_CODEC 1
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/db/Database.h"
#include "support/RivalProcess.h"
#include "support/SecondProcess.h"
#include "support/TestSupport.h"

namespace {

using fw::SQLDatabase;
using orvtest::FolderWatch;
using orvtest::LockAfterRename;
using orvtest::RivalProcess;

struct RestoreBusyTimeout {
  ~RestoreBusyTimeout() { fw::db::testing::BusyTimeout(-1); }
};

class PasswordRewriteTest : public ::testing::Test {
 protected:
  // A test that gave the special folders a home in its own folder gives them back: a later change's
  // note would make that folder again once it is gone.
  void TearDown() override { fw::testing::SetHomeForSpecialFolders(""); }
  std::string path() const { return dir.File("OvData.db"); }

  // A plain data file with one list of `rows` rows, each holding `text` and its number.
  void MakeFile(int rows, const std::string& text = "plain row text") {
    SQLDatabase db;
    db.DatabaseFile(fw::GetFolderItem(path()));
    ASSERT_TRUE(db.CreateDatabaseFile()) << db.ErrorMessage();
    db.SQLExecute("create table t (a)");
    for (int i = 0; i < rows; ++i) db.SQLExecute("insert into t values (?)", {text + " " + std::to_string(i)});
    db.Commit();
    ASSERT_FALSE(db.Error()) << db.ErrorMessage();
  }

  std::unique_ptr<SQLDatabase> Open(const std::string& key = "") {
    auto db = std::make_unique<SQLDatabase>();
    db->DatabaseFile(fw::GetFolderItem(path()));
    if (!key.empty()) db->EncryptionKey(key);
    EXPECT_TRUE(db->Connect()) << db->ErrorMessage();
    return db;
  }

  // What a fresh connection finds in the file on disk, opened with whichever of the keys opens it:
  // the result of `sql` (one number), or -1 when no key opens it.
  int Count(const std::string& sql, const std::vector<std::string>& keys = {"", "pw"}) {
    for (const std::string& key : keys) {
      SQLDatabase db;
      db.DatabaseFile(fw::GetFolderItem(path()));
      if (!key.empty()) db.EncryptionKey(key);
      if (!db.Connect()) continue;
      fw::RecordSetPtr rs = db.SQLSelect(sql);
      if (rs && !rs->Eof()) return std::stoi(rs->IdxField(1)->StringValue());
    }
    return -1;
  }

  // The names of the files in the data file's folder that hold `text` as written.
  std::vector<std::string> FilesHolding(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      if (orvtest::ReadFile(entry.path().string()).find(text) != std::string::npos)
        out.push_back(entry.path().filename().string());
    return out;
  }

  orvtest::TempDir dir;
  RestoreBusyTimeout restore;
};

// Another program's connection through the engine itself (as any program on the file uses it).
sqlite3* EngineConnection(const std::string& path, const std::string& key) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(h, 5000);
  if (!key.empty()) sqlite3_key(h, key.data(), static_cast<int>(key.size()));
  return h;
}

// Another program writes while the password is added: the engine itself, or a second copy of this
// program reaching the file through a symbolic link. It either begins its change the moment the
// copy has been written (the copy's journal is gone), or has a change pending from before that it
// commits only once the rewrite has returned. When it is told its rows are committed, they are in
// the file on disk: the rewrite held the file from before its copy until after its rename, so the
// other program waited and was refused (its file had been replaced), or the rewrite waited for it
// in vain and was refused itself, leaving the file as it was.
TEST_F(PasswordRewriteTest, AnotherProgramsCommitIsNeverLostToTheRewrite) {
  struct Case {
    const char* what;
    bool secondCopy;   // a second copy of this program, through a link; else the engine
    bool afterCopy;    // begins when the copy is written; else pending from before the rewrite
  };
  for (const Case& k : {Case{"the engine, right after the copy", false, true},
                        Case{"the engine, pending from before", false, false},
                        Case{"a second copy, right after the copy", true, true},
                        Case{"a second copy, pending from before", true, false}}) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove_all(dir.Path());
    std::filesystem::create_directories(dir.Path());
    MakeFile(3);
    const std::string link = dir.File("link.db");
    ASSERT_EQ(symlink("OvData.db", link.c_str()), 0);
    fw::db::testing::BusyTimeout(300);
    auto db = Open();

    RivalProcess other([&](RivalProcess& self) {
      FolderWatch watch(dir.Path(), IN_DELETE);
      auto begin = [&] {
        if (k.afterCopy) {
          self.Report('r');
          watch.Await("OvData.db.rewrite-journal", orvtest::kHangMs);
        }
      };
      auto commit = [&] {
        if (!k.afterCopy) {
          self.Report('r');
          self.AwaitGo(orvtest::kHangMs);
        }
      };
      bool committed = false;
      if (k.secondCopy) {
        SQLDatabase d;
        d.DatabaseFile(fw::GetFolderItem(link));
        bool ok = d.Connect();
        begin();
        fw::DatabaseRecord rec;
        for (int i = 0; ok && i < 50; ++i) {
          rec.Column("a", "other " + std::to_string(i));
          d.InsertRecord("t", rec);
          ok = !d.Error();
        }
        commit();
        if (ok) d.Commit();
        committed = ok && !d.Error();
      } else {
        sqlite3* h = EngineConnection(path(), "");
        begin();
        bool ok = sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < 50; ++i) {
          std::string sql = "insert into t values ('other " + std::to_string(i) + "')";
          ok = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        commit();
        committed = ok && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(h);
      }
      self.Report(committed ? 'c' : 'f');
    });
    ASSERT_EQ(other.Next(), 'r');

    const bool added = db->Encrypt("pw");
    if (!k.afterCopy) other.Go();
    const bool committed = other.Next() == 'c';
    EXPECT_EQ(Count("select count(*) from t where a like 'other %'"), committed ? 50 : 0)
        << (committed ? "a commit the other program was told it made is not in the file" : "");
    if (k.afterCopy) {
      EXPECT_FALSE(committed) << "the other program wrote between the copy and the rename";
      EXPECT_TRUE(added) << db->ErrorMessage();
      EXPECT_EQ(Count("select count(*) from t", {""}), -1) << "the file is not protected";
    } else {
      EXPECT_TRUE(committed);
      EXPECT_FALSE(added);
      EXPECT_EQ(db->ErrorCode(), 5);
      EXPECT_EQ(db->ErrorMessage(), "database is locked");
      EXPECT_EQ(Count("select count(*) from t", {""}), 53) << "a refused rewrite changed the file";
    }
  }
}

// Another program keeps adding rows, one commit at a time, each through a fresh connection that
// tries the file without and then with the password, while the password is added and removed
// again and again: every row it was told it committed is in the file at the end.
//
// Back to back without end, its commits leave the file free only for moments between two of them,
// and whether the rewrite's tries for the lock meet one of those before its wait runs out is luck
// (on a busy machine often not: each commit derives the key while it holds the file, and the
// rewrite is rightly refused as busy, the file untouched). So once a rewrite waits for the file,
// the other program ends the commit under way and rests until that rewrite has made its copy (it
// holds the file then), and commits again at once. What is proven stays the same: its commits
// wait for the rewrite's lock, meet the file it replaced, and race its rename.
TEST_F(PasswordRewriteTest, NoCommitOfAnotherProgramIsLostToTheRewrites) {
  MakeFile(3);
  // The rewrite waits out the one commit under way, however slowly it runs.
  fw::db::testing::BusyTimeout(orvtest::kHangMs);
  auto db = Open();
  const std::string copyName = "OvData.db.rewrite";
  RivalProcess other([&](RivalProcess& self) {
    FolderWatch copies(dir.Path(), IN_CREATE);
    if (!copies.Watching()) return;
    for (int n = 0;; ++n) {
      const int heard = self.Heard();
      if (heard < 0) break;
      // The number of a rewrite that waits for the file: rest until it has made its copy, or
      // has returned (the test's go).
      int word = 0;
      while (heard > 0 && heard != 'g' && copies.Arrivals(copyName) < heard && (word = self.Heard()) != 'g' &&
             word >= 0)
        ::usleep(1000);
      if (word < 0) break;
      bool committed = false;
      for (const char* key : {"", "pw"}) {
        sqlite3* h = EngineConnection(path(), key);
        std::string sql = "insert into t values ('other " + std::to_string(n) + "')";
        int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(h);
        committed = rc == SQLITE_OK;
        if (rc != SQLITE_NOTADB) break;
      }
      self.Report(committed ? 'c' : 'f');
    }
  });
  // Each attempt's outcome in order: the other program is under way before the first rewrite.
  std::string outcomes;
  for (int i = 0; i < 3; ++i) outcomes += other.Next();
  int rewrites = 0;
  auto rewrite = [&](bool protect) {
    const char number = static_cast<char>(++rewrites);
    const orvtest::OnFirstLockWait rest([&] { other.Tell(number); });
    const bool done = protect ? db->Encrypt("pw") : db->Decrypt();
    other.Go();
    return done;
  };
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(rewrite(true)) << db->ErrorMessage();
    ASSERT_TRUE(rewrite(false)) << db->ErrorMessage();
  }
  // A loaded machine may let the rewrites pass between two of its tries: wait for one commit of
  // the other program into the file as the rewrites left it, so it is seen writing either way.
  for (char c; (c = other.Next()) != 0;) {
    outcomes += c;
    if (c == 'c') break;
  }
  other.Stop();
  for (char c; (c = other.Next(0)) != 0;) outcomes += c;

  std::vector<int> committed;
  for (size_t n = 0; n < outcomes.size(); ++n)
    if (outcomes[n] == 'c') committed.push_back(static_cast<int>(n));
  ASSERT_GT(committed.size(), 3u);
  db.reset();
  std::set<std::string> kept;
  auto file = Open();
  fw::RecordSetPtr rs = file->SQLSelect("select a from t");
  ASSERT_TRUE(rs) << file->ErrorMessage();
  for (; !rs->Eof(); rs->MoveNext()) kept.insert(rs->IdxField(1)->StringValue());
  std::vector<int> lost;
  for (int id : committed)
    if (!kept.count("other " + std::to_string(id))) lost.push_back(id);
  EXPECT_TRUE(lost.empty()) << lost.size() << " of " << committed.size()
                            << " commits the other program was told were made are not in the file";
}

// Another program takes the file's lock the moment the new file is in place, and keeps it past
// the busy timeout: the rewrite has still done what it says (the file is protected, or plain
// again) and reports success, and once the lock is gone the same connection reads the file.
TEST_F(PasswordRewriteTest, ALockTakenJustAfterTheRenameDoesNotFailTheRewrite) {
  MakeFile(3);
  fw::db::testing::BusyTimeout(50);
  auto db = Open();
  LockAfterRename other(dir.Path(), "OvData.db");
  ASSERT_TRUE(other.Watching());
  int failed = 0;
  for (int round = 0; round < 4; ++round) {
    const bool protect = round % 2 == 0;
    const bool done = protect ? db->Encrypt("pw") : db->Decrypt();
    failed += !done;
    EXPECT_TRUE(done) << "round " << round << ": " << db->ErrorMessage();
    ASSERT_TRUE(other.TakenAndReleased());
    EXPECT_EQ(Count("select count(*) from t", {protect ? "pw" : ""}), 3);
    fw::RecordSetPtr rs = db->SQLSelect("select count(*) from t");
    ASSERT_TRUE(rs) << "round " << round << ": " << db->ErrorMessage();
    EXPECT_EQ(rs->IdxField(1)->StringValue(), "3");
  }
  EXPECT_EQ(failed, 0);
}

// The new file is in place but cannot be opened again (its owner took away the right to read it
// while the program ran): the rewrite says what happened to the file, Protected tells the file's
// new state, a read meanwhile fails as for a file that cannot be opened, and once the file can be
// read again the next call opens it with the new password, without the program being started anew.
TEST_F(PasswordRewriteTest, AFileThatCannotBeOpenedAgainIsReportedAndOpenedLater) {
  MakeFile(3);
  orvtest::AsUnprivilegedUser(dir.Path(), [&] {
    // A configuration folder this user may write, for the rewrites' notes.
    fw::testing::SetHomeForSpecialFolders(dir.File("home"));
    auto db = Open();
    ASSERT_EQ(chmod(path().c_str(), 0200), 0);
    EXPECT_FALSE(db->Encrypt("pw"));
    EXPECT_EQ(db->ErrorMessage(),
              "The data file is now protected by the password, but it could not be opened again: unable to open "
              "database file");
    EXPECT_TRUE(db->Protected());
    EXPECT_FALSE(db->SQLSelect("select count(*) from t"));
    EXPECT_EQ(db->ErrorCode(), 14);
    EXPECT_TRUE(fw::db::IsUnreadableFile(db->ErrorCode()));

    ASSERT_EQ(chmod(path().c_str(), 0600), 0);
    fw::RecordSetPtr rs = db->SQLSelect("select count(*) from t");
    ASSERT_TRUE(rs) << db->ErrorMessage();
    EXPECT_EQ(rs->IdxField(1)->StringValue(), "3");
    EXPECT_EQ(Count("select count(*) from t", {""}), -1);
    EXPECT_EQ(Count("select count(*) from t", {"pw"}), 3);

    // Removing the password in the same way says so too.
    ASSERT_EQ(chmod(path().c_str(), 0200), 0);
    EXPECT_FALSE(db->Decrypt());
    EXPECT_EQ(db->ErrorMessage(),
              "The data file is no longer protected by a password, but it could not be opened again: unable to "
              "open database file");
    EXPECT_FALSE(db->Protected());
    ASSERT_EQ(chmod(path().c_str(), 0600), 0);
    db->SQLExecute("insert into t values ('after')");
    db->Commit();
    EXPECT_FALSE(db->Error()) << db->ErrorMessage();
    EXPECT_EQ(Count("select count(*) from t", {""}), 4);
  });
}

// A journal of the plain file, left by another program: one killed in the middle of a change (its
// journal's header still zero, so the engine ignores it), or one that kept its journal open in
// exclusive locking mode. It holds rows or the schema as plain text. Once the password is added,
// nothing of the plain file is left in the folder, and the protected file holds every row.
TEST_F(PasswordRewriteTest, AddingThePasswordLeavesNoJournalOfThePlainFile) {
  for (bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "a writer killed in its change" : "a writer in exclusive locking mode");
    std::filesystem::remove_all(dir.Path());
    std::filesystem::create_directories(dir.Path());
    MakeFile(300);
    const std::string journal = path() + "-journal";
    if (killed) {
      RivalProcess writer([&](RivalProcess& self) {
        sqlite3* h = EngineConnection(path(), "");
        bool ok = sqlite3_exec(h, "BEGIN; update t set a = 'changed'", nullptr, nullptr, nullptr) == SQLITE_OK;
        self.Report(ok ? 'w' : 'x');
        self.AwaitGo(orvtest::kHangMs);
      });
      ASSERT_EQ(writer.Next(), 'w');
      writer.Kill();
    } else {
      orvtest::LockHolder holder(path(), "", 0);
      ASSERT_TRUE(holder.Holding());
    }
    const std::string left = orvtest::ReadFile(journal);
    ASSERT_GT(left.size(), 512u) << "no journal was left";
    ASSERT_EQ(left[0], '\0') << "the journal is hot, not left over";
    ASSERT_NE(left.find(killed ? "plain row text" : "CREATE TABLE t"), std::string::npos);

    auto db = Open();
    ASSERT_TRUE(db->Encrypt("pw")) << db->ErrorMessage();
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(FilesHolding("plain row text"), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding("CREATE TABLE"), std::vector<std::string>{});
    db.reset();
    EXPECT_EQ(Count("select count(*) from t where a like 'plain row text %'", {"pw"}), 300);
  }
}

// Copy A removes the password while copy B, which holds it too, begins removing it as well: the
// kernel holds A's last opening of its finished copy (the check's: A writes the copy to the disk
// through the descriptor it has held since the copy's making), and lets B go on meanwhile. B must
// not touch the rewrite's copy beside the data file before it holds the file: had it made its own
// copy there, A's rename would put B's empty copy in place of the data file, every row lost, and
// say the password was removed.
TEST_F(PasswordRewriteTest, AnotherCopysRewriteBegunMeanwhileNeverPutsItsCopyInPlace) {
  MakeFile(50);
  ASSERT_TRUE(Open()->Encrypt("pw"));
  auto copyA = Open("pw");
  const std::string file = path(), copyName = file.substr(file.rfind('/') + 1) + ".rewrite";
  const pid_t self = ::getpid();
  RivalProcess kernelHold([&](RivalProcess& report) {
    // Whether the kernel lets this user hold openings is asked before copy B exists, so a system
    // that does not ends here with nothing left behind.
    const int probe = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
    if (probe < 0) return report.Report('p');
    ::close(probe);
    // Copy B, connected before A's rewrite begins; it removes the password when told, waiting for
    // another program's lock no longer than a moment. Each side closes the pipe ends it does not
    // use, so B reads the end of its pipe, and ends, once this program has gone.
    int go[2], told[2];
    if (::pipe(go) != 0 || ::pipe(told) != 0) _exit(2);
    const pid_t copyB = ::fork();
    if (copyB == 0) {
      ::close(go[1]);
      ::close(told[0]);
      fw::db::testing::BusyTimeout(300);
      SQLDatabase db;
      db.DatabaseFile(fw::GetFolderItem(file));
      db.EncryptionKey("pw");
      char c = db.Connect() ? 'c' : 'x';
      if (::write(told[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) _exit(2);
      c = db.Decrypt() ? '1' : '0';
      _exit(::write(told[1], &c, 1) == 1 ? 0 : 2);
    }
    ::close(go[0]);
    ::close(told[1]);
    // On a way out before B was told to go on, B is ended and reaped here.
    auto endB = [&](char why) {
      ::kill(copyB, SIGKILL);
      ::waitpid(copyB, nullptr, 0);
      report.Report(why);
    };
    char ready = 0;
    if (::read(told[0], &ready, 1) != 1 || ready != 'c') return endB('x');
    const int fan = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
    if (fan < 0 ||
        ::fanotify_mark(fan, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, dir.Path().c_str()) != 0)
      return endB('p');
    report.Report('w');
    int held = -1, openingsByB = 0;
    bool released = false;
    char outcomeB = 0;
    auto allow = [fan](int fd) {
      struct fanotify_response answer {fd, FAN_ALLOW};
      if (::write(fan, &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) _exit(2);
      ::close(fd);
    };
    while (!report.Stopped() || (held >= 0 && !released)) {
      struct pollfd p[2] = {{fan, POLLIN, 0}, {told[0], POLLIN, 0}};
      if (::poll(p, 2, 20) <= 0) continue;
      if ((p[1].revents & POLLIN) && ::read(told[0], &outcomeB, 1) == 1) report.Report(outcomeB);
      if (p[0].revents & POLLIN) {
        alignas(struct fanotify_event_metadata) char buffer[4096];
        ssize_t got = ::read(fan, buffer, sizeof buffer);
        for (auto* e = reinterpret_cast<struct fanotify_event_metadata*>(buffer); FAN_EVENT_OK(e, got);
             e = FAN_EVENT_NEXT(e, got)) {
          if (e->fd < 0) continue;
          char target[PATH_MAX];
          const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(e->fd)).c_str(), target, sizeof target);
          const std::string name = n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
          const bool theCopy = name.substr(name.rfind('/') + 1) == copyName;
          struct stat st {};
          // A's opening of its copy once the copy is written: the check's.
          if (held < 0 && e->pid == self && theCopy && ::fstat(e->fd, &st) == 0 && st.st_size > 0) {
            held = e->fd;
            report.Report('h');
            if (::write(go[1], "g", 1) != 1) _exit(2);
            continue;
          }
          if (e->pid != self && theCopy) ++openingsByB;
          allow(e->fd);
        }
      }
      // A goes on once B has opened a copy of its own, or has ended.
      if (held >= 0 && !released && (openingsByB >= 2 || outcomeB)) {
        allow(held);
        released = true;
      }
    }
    ::waitpid(copyB, nullptr, 0);
  });
  const char watching = kernelHold.Next();
  if (watching == 'p') GTEST_SKIP() << "this system does not let a test hold another program's openings";
  ASSERT_EQ(watching, 'w');

  const bool removed = copyA->Decrypt();
  EXPECT_EQ(kernelHold.Next(), 'h') << "A's copy was not held before its rename";
  const std::string said = copyA->ErrorMessage();
  copyA.reset();
  const char outcomeB = kernelHold.Next();
  kernelHold.Stop();
  EXPECT_TRUE(removed) << said;
  EXPECT_EQ(outcomeB, '0') << "B removed a password A had removed already";
  EXPECT_EQ(Count("select count(*) from t", {""}), 50) << "the data file lost its rows";
}

}  // namespace
