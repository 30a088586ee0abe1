#pragma once
// System calls of a thread, held by the kernel while a watching thread looks at each: a seccomp
// filter stops the calling thread at every call of the chosen numbers, and a watching thread is
// handed the call (its number and arguments, and the text its path arguments name) before it lets
// the call go on unchanged (seccomp's user notifications). What the watcher does meanwhile (a
// change to a file, made at that very moment) happens before the call runs. The filter stays on the
// thread for the rest of the process, and once the watch has gone those calls fail: use it in a
// process of its own (a death test's, a forked child's) and end that process while the watch lives.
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
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvtest {

// One call the kernel holds.
struct HeldCall {
  int nr = 0;
  uint64_t args[6] = {};
  // The text at argument `i` (a path), read through the kernel so a bad pointer is no crash.
  std::string Text(int i) const {
    std::string text;
    char chunk[256];
    while (text.size() < 4096) {
      struct iovec local {chunk, sizeof chunk}, remote {reinterpret_cast<void*>(args[i] + text.size()), sizeof chunk};
      const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
      if (got <= 0) break;
      const size_t end = strnlen(chunk, static_cast<size_t>(got));
      text.append(chunk, end);
      if (end < static_cast<size_t>(got)) break;
    }
    return text;
  }
  // The final part of the path at argument `i`.
  std::string Name(int i) const {
    const std::string path = Text(i);
    return path.substr(path.rfind('/') + 1);
  }
};

class CallWatch {
 public:
  // Holds the calling thread at each call numbered in `calls` from now on, and hands it to `seen`
  // (on the watching thread) before the call runs. Permitted is false when the system refuses it.
  CallWatch(const std::vector<int>& calls, std::function<void(const HeldCall&)> seen) : seen_(std::move(seen)) {
#if defined(__x86_64__)
    std::promise<int> listener;
    std::future<int> handed = listener.get_future();
    // The watcher exists before the filter, so it is not stopped by it itself.
    watcher_ = std::thread([this, fd = std::move(handed)]() mutable { Watch(fd.get()); });
    const int fd = Install(calls);
    permitted_ = fd >= 0;
    listener.set_value(fd);
#endif
  }
  ~CallWatch() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
  }
  CallWatch(const CallWatch&) = delete;
  CallWatch& operator=(const CallWatch&) = delete;

  bool Permitted() const { return permitted_; }

  // Whether this system lets a process hold its own calls so (tried in a short-lived child).
  static bool Available() {
#if defined(__x86_64__)
    const pid_t child = fork();
    if (child == 0) _exit(Install({__NR_geteuid}) >= 0 ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#else
    return false;
#endif
  }

 private:
#if defined(__x86_64__)
  // The filter on the calling thread; its listener, or -1.
  static int Install(const std::vector<int>& calls) {
    std::vector<struct sock_filter> code = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
    };
    // Each number matched jumps past the rest and the allowing return, to the notification.
    for (size_t i = 0; i < calls.size(); ++i)
      code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(calls[i]),
                              static_cast<uint8_t>(calls.size() - i), 0));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    struct sock_fprog program {static_cast<unsigned short>(code.size()), code.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
  }

  void Watch(int fd) {
    if (fd < 0) return;
    while (!stop_) {
      struct pollfd p {fd, POLLIN, 0};
      if (poll(&p, 1, 20) != 1) continue;
      struct seccomp_notif note {};
      if (ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, &note) != 0) continue;
      HeldCall call;
      call.nr = note.data.nr;
      for (int i = 0; i < 6; ++i) call.args[i] = note.data.args[i];
      seen_(call);
      struct seccomp_notif_resp answer {};
      answer.id = note.id;
      answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      ioctl(fd, SECCOMP_IOCTL_NOTIF_SEND, &answer);
    }
    close(fd);
  }
#endif

  std::function<void(const HeldCall&)> seen_;
  std::thread watcher_;
  std::atomic<bool> stop_{false};
  bool permitted_ = false;
};

}  // namespace orvtest
