#pragma once
// Which files a thread looks at, as the kernel sees it: a seccomp filter stops the thread at every
// call of the stat family (stat, lstat, newfstatat, statx), at every read of a folder's names
// (getdents64) and at every geteuid, and a watching thread notes the path and lets the call go on
// unchanged (seccomp's user notifications). The filter stays on the thread for the rest of the
// process, and once the watch has gone those calls fail: use it in a process of its own (a death
// test's) and end that process while the watch still lives.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvtest {

class StatWatch {
 public:
  struct Look {
    bool euid = false;  // a geteuid call, not a look at a path
    bool read = false;  // a read of the names in the folder at `path`
    std::string path;
  };

  // Watches the calling thread from now on; Permitted is false when this system refuses the filter.
  StatWatch() {
#if defined(__x86_64__)
    std::promise<int> listener;
    std::future<int> handed = listener.get_future();
    // The watcher exists before the filter, so it is not stopped by it itself.
    watcher_ = std::thread([this, fd = std::move(handed)]() mutable { Watch(fd.get()); });
    const int fd = Install();
    permitted_ = fd >= 0;
    listener.set_value(fd);
#endif
  }
  ~StatWatch() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
  }
  StatWatch(const StatWatch&) = delete;
  StatWatch& operator=(const StatWatch&) = delete;

  bool Permitted() const { return permitted_; }

  // What the thread looked at since the last call, oldest first.
  std::vector<Look> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(seen_, {});
  }

  // Whether this system lets a process watch itself so (tried in a short-lived child).
  static bool Available() {
#if defined(__x86_64__)
    const pid_t child = fork();
    if (child == 0) _exit(Install() >= 0 ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#else
    return false;
#endif
  }

 private:
#if defined(__x86_64__)
  // The filter on the calling thread; its listener, or -1.
  static int Install() {
    static struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_newfstatat, 5, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_lstat, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_stat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getdents64, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_geteuid, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
  }

  // The text at `at` in this process, read through the kernel so a bad pointer is no crash.
  static std::string TextAt(uint64_t at) {
    std::string text;
    char chunk[256];
    while (text.size() < 4096) {
      struct iovec local {chunk, sizeof chunk}, remote {reinterpret_cast<void*>(at + text.size()), sizeof chunk};
      const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
      if (got <= 0) break;
      const size_t end = strnlen(chunk, static_cast<size_t>(got));
      text.append(chunk, end);
      if (end < static_cast<size_t>(got)) break;
    }
    return text;
  }

  void Watch(int fd) {
    if (fd < 0) return;
    while (!stop_) {
      struct pollfd p {fd, POLLIN, 0};
      if (poll(&p, 1, 20) != 1) continue;
      struct seccomp_notif note {};
      if (ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, &note) != 0) continue;
      Look look;
      const int nr = note.data.nr;
      look.euid = nr == __NR_geteuid;
      look.read = nr == __NR_getdents64;
      // newfstatat and statx take a folder first, stat and lstat the path, getdents64 an open folder.
      const bool atFolder = nr == __NR_newfstatat || nr == __NR_statx;
      if (look.read)
        look.path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(note.data.args[0]), ec_).string();
      else if (!look.euid)
        look.path = TextAt(atFolder ? note.data.args[1] : note.data.args[0]);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(std::move(look));
      }
      struct seccomp_notif_resp answer {};
      answer.id = note.id;
      answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      ioctl(fd, SECCOMP_IOCTL_NOTIF_SEND, &answer);
    }
    close(fd);
  }
#endif

  std::thread watcher_;
  std::error_code ec_;
  std::atomic<bool> stop_{false};
  bool permitted_ = false;
  std::mutex mutex_;
  std::vector<Look> seen_;
};

}  // namespace orvtest
