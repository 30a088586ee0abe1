#pragma once
// A second program on the same data file, as a real process: forked from the test, it opens the
// file on its own connection and takes the engine's exclusive lock (what a second copy of the
// program does while it imports), holding it until released or for a given time.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "framework/FolderItem.h"
#include "framework/db/Database.h"

namespace orvtest {

class LockHolder {
 public:
  // holdMs < 0: until Release (or the holder goes).
  LockHolder(const std::string& path, const std::string& key, int holdMs) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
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
      struct pollfd p {release[0], POLLIN, 0};
      poll(&p, 1, holdMs < 0 ? 20000 : holdMs);
      _exit(0);  // the kernel drops the lock with the process
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    struct pollfd p {ready[0], POLLIN, 0};
    char c = '0';
    if (poll(&p, 1, 20000) == 1 && read(ready[0], &c, 1) == 1) holding_ = c == '1';
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holding() const { return holding_; }
  // Ends the second process (its lock goes with it) and waits for it.
  void Release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

}  // namespace orvtest
