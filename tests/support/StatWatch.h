#pragma once
// Which files a thread looks at, as the kernel sees it: a seccomp filter stops the thread at every
// call of the stat family (stat, lstat, newfstatat, statx), at every read of a folder's names
// (getdents64) and at every geteuid, and a watching thread notes the path and lets the call go on
// unchanged (seccomp's user notifications). The filter stays on the thread for the rest of the
// process, and once the watch has gone those calls fail: use it in a process of its own (a death
// test's) and end that process while the watch still lives.
#include <sys/syscall.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support/CallWatch.h"

namespace orvtest {

class StatWatch {
 public:
  struct Look {
    bool euid = false;  // a geteuid call, not a look at a path
    bool read = false;  // a read of the names in the folder at `path`
    std::string path;
  };

  // Watches the calling thread from now on; Permitted is false when this system refuses the filter.
  StatWatch()
      : watch_({__NR_newfstatat, __NR_statx, __NR_lstat, __NR_stat, __NR_getdents64, __NR_geteuid},
               [this](const HeldCall& call) { Note(call); }) {}

  bool Permitted() const { return watch_.Permitted(); }

  // What the thread looked at since the last call, oldest first.
  std::vector<Look> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(seen_, {});
  }

  // Whether this system lets a process watch itself so (tried in a short-lived child).
  static bool Available() { return CallWatch::Available(); }

 private:
  void Note(const HeldCall& call) {
    Look look;
    look.euid = call.nr == __NR_geteuid;
    look.read = call.nr == __NR_getdents64;
    // newfstatat and statx take a folder first, stat and lstat the path, getdents64 an open folder.
    const bool atFolder = call.nr == __NR_newfstatat || call.nr == __NR_statx;
    if (look.read)
      look.path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(call.args[0]), ec_).string();
    else if (!look.euid)
      look.path = call.Text(atFolder ? 1 : 0);
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(std::move(look));
  }

  std::error_code ec_;
  std::mutex mutex_;
  std::vector<Look> seen_;
  CallWatch watch_;  // last: it stops watching before what it notes into goes
};

}  // namespace orvtest
