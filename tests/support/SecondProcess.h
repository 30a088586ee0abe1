#pragma once
// A second program on the same data file, as a real process: forked from the test, it opens the
// file on its own connection and takes the engine's exclusive lock (what a second copy of the
// program does while it imports), holding it until released, or until this program waits for it;
// or it asks for that lock once, without waiting, to tell whether this program still holds a lock
// on the file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include "framework/FolderItem.h"
#include "framework/db/Database.h"
#include "support/TestSupport.h"

namespace orvtest {

class LockHolder {
 public:
  // What the second program holds: the exclusive lock (nothing else reads or writes the file), the
  // lock of a write it has begun and not yet committed (others still read, but none writes), or the
  // lock of a read it has not yet ended (others begin writes, but none commits one).
  enum class Hold { Exclusive, Writing, Reading };
  // holdMs < 0: until Release (or the test's process goes); 0: lets go as soon as it holds.
  LockHolder(const std::string& path, const std::string& key, int holdMs, Hold hold = Hold::Exclusive) {
    // The release goes over a socket: a word to a holder already gone fails, with no SIGPIPE.
    int ready[2], release[2];
    if (pipe(ready) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, release) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      if (hold != Hold::Exclusive) HoldTransaction(path, hold, ready[1], release[0], holdMs);
      fw::SQLDatabase d;
      d.DatabaseFile(fw::FolderItem::FromPath(path));
      if (!key.empty()) d.EncryptionKey(key);
      // In exclusive locking mode the lock a write takes is kept after its commit; the write
      // stores the file's version number unchanged.
      bool ok = d.Connect();
      if (ok) d.SQLExecute("PRAGMA locking_mode = EXCLUSIVE");
      std::string version;
      if (ok && !d.Error())
        if (fw::RecordSetPtr rs = d.SQLSelect("PRAGMA user_version")) version = rs->IdxField(1)->StringValue();
      if (ok && !version.empty()) d.SQLExecute("PRAGMA user_version = " + version);
      if (ok && !d.Error()) d.Commit();
      ok = ok && !version.empty() && !d.Error();
      char c = ok ? '1' : '0';
      if (write(ready[1], &c, 1) != 1) _exit(2);
      AwaitRelease(release[0], holdMs);
      _exit(0);  // the kernel drops the lock with the process
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    struct pollfd p {ready[0], POLLIN, 0};
    char c = '0';
    if (poll(&p, 1, kHangMs) == 1 && read(ready[0], &c, 1) == 1) holding_ = c == '1';
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holding() const { return holding_; }
  // Ends the second process (its lock goes with it) and waits for it. A word as well as the socket's
  // end: another child forked meanwhile keeps the socket open.
  void Release() {
    if (release_ >= 0) send(release_, "r", 1, MSG_NOSIGNAL);
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // The child's part for Hold::Writing and Hold::Reading: the locks the engine takes for a read it
  // has begun (and, writing, for a write it has begun), taken on the file's bytes where the engine
  // takes them, on a descriptor of its own. Not through the engine: a forked child inherits the
  // engine's record of the locks its parent holds, and while the parent reads, the child's read is
  // only counted there, with no lock in the kernel, so the parent's write would not wait for it.
  [[noreturn]] static void HoldTransaction(const std::string& path, Hold hold, int ready, int release, int holdMs) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // As the engine does: the pending byte read-locked while the shared range is taken, so that a
    // writer already waiting for the readers to go is not kept waiting by a new one.
    bool ok = fd >= 0 && LockBytes(fd, F_RDLCK, kPendingByte, 1) && LockBytes(fd, F_RDLCK, kSharedFirst, kSharedSize);
    if (fd >= 0) LockBytes(fd, F_UNLCK, kPendingByte, 1);
    if (ok && hold == Hold::Writing) ok = LockBytes(fd, F_WRLCK, kPendingByte + 1, 1);
    char c = ok ? '1' : '0';
    if (write(ready, &c, 1) != 1) _exit(2);
    AwaitRelease(release, holdMs);
    _exit(0);
  }
  static constexpr off_t kPendingByte = 0x40000000, kSharedFirst = kPendingByte + 2, kSharedSize = 510;
  static bool LockBytes(int fd, short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
  }

  // The child waits for the test's word, or the test's end, or `holdMs` when that is not negative.
  static void AwaitRelease(int release, int holdMs) {
    struct pollfd p {release, POLLIN, 0};
    poll(&p, 1, holdMs);
  }

  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

// While it lives, `act` runs once, the first time a statement of this process waits for another
// program's lock: from within that wait (the framework's lock-wait hook), before its first pause
// ends. What another program does "while this one waits", told by the wait itself, not a time.
class OnFirstLockWait {
 public:
  explicit OnFirstLockWait(std::function<void()> act) {
    const pid_t owner = getpid();
    fw::db::testing::OnLockWait([this, owner, act = std::move(act)] {
      // A child forked meanwhile shares the hook, not what it acts on.
      if (ran_ || getpid() != owner) return;
      ran_ = true;
      act();
    });
  }
  ~OnFirstLockWait() { fw::db::testing::OnLockWait(nullptr); }
  OnFirstLockWait(const OnFirstLockWait&) = delete;
  OnFirstLockWait& operator=(const OnFirstLockWait&) = delete;
  bool Ran() const { return ran_; }

 private:
  bool ran_ = false;
};

// Another program's lock held "for a moment": held until a statement of this process waits for it,
// and let go from within that wait. The lock goes within the wait, however long the busy timeout
// and however slow the machine.
class BriefLock {
 public:
  explicit BriefLock(const std::string& path, const std::string& key = "")
      : holder_(path, key, -1), letGo_([this] { holder_.Release(); }) {}
  bool Holding() const { return holder_.Holding(); }
  // True once a wait of this process let it go.
  bool WaitedFor() const { return letGo_.Ran(); }
  void Release() { holder_.Release(); }

 private:
  LockHolder holder_;
  OnFirstLockWait letGo_;
};

// Runs `body` in a second process, a real program of its own, and gives back the text it answered;
// "the second program failed" when it could not answer.
inline std::string AnswerOfSecondProcess(const std::function<std::string()>& body) {
  int answer[2];
  if (pipe(answer) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    close(answer[0]);
    const std::string text = body();
    const bool sent = write(answer[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    _exit(sent ? 0 : 2);
  }
  close(answer[1]);
  std::string text;
  char buffer[256];
  struct pollfd p {answer[0], POLLIN, 0};
  while (poll(&p, 1, kHangMs) == 1) {
    const ssize_t n = read(answer[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(answer[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the second program failed";
  return text;
}

// A second program asks for the file's exclusive lock and takes no wait for it (what another copy
// of the program's write needs while this one waits for the user). "" when the lock was granted
// (it is let go at once); otherwise the engine's word, as "database is locked".
inline std::string ExclusiveLockRefusal(const std::string& path, const std::string& key = "") {
  return AnswerOfSecondProcess([&] {
    // The engine's own calls: the statement runs exactly as written, with no wait for the lock.
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK && !key.empty()) rc = sqlite3_key(h, key.data(), static_cast<int>(key.size()));
    if (rc == SQLITE_OK) rc = sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    const std::string refusal = rc == SQLITE_OK ? "" : h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
    if (rc == SQLITE_OK) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(h);
    return refusal;
  });
}

// A second copy of the program changes the file, as a real process: its own connection runs
// `statements` (SQL as written, so values keep the types the statements give them) in one
// transaction, commits and ends. "" when every statement ran; otherwise the engine's word.
inline std::string RunInSecondProgram(const std::string& path, const std::vector<std::string>& statements,
                                      const std::string& key = "") {
  return AnswerOfSecondProcess([&] {
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK && !key.empty()) rc = sqlite3_key(h, key.data(), static_cast<int>(key.size()));
    if (rc == SQLITE_OK) sqlite3_busy_timeout(h, 5000);
    if (rc == SQLITE_OK) rc = sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < statements.size(); ++i)
      rc = sqlite3_exec(h, statements[i].c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    const std::string why = rc == SQLITE_OK ? "" : h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
    sqlite3_close_v2(h);
    return why;
  });
}

}  // namespace orvtest
