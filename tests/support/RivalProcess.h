#pragma once
// Other programs on the data file, as real processes forked from the test: each talks to the test
// through two pipes (bytes it reports, and a line the test closes or writes to tell it to go on).
// FolderWatch lets such a program act the moment a file appears in the data file's folder, and
// LockAfterRename is one that takes the file's lock the moment a new file is renamed into place,
// holding it until the test lets it go;
// ActBeforeOpen is one that acts while the kernel keeps this program waiting to open a file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "support/TestSupport.h"

namespace orvtest {

class RivalProcess {
 public:
  // `body` runs in the child: it reports with Report and waits for the test with AwaitGo.
  explicit RivalProcess(const std::function<void(RivalProcess&)>& body) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);
      report_ = up[1];
      go_ = down[0];
      body(*this);
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    report_ = up[0];
    go_ = down[1];
  }
  ~RivalProcess() { Stop(); }
  RivalProcess(const RivalProcess&) = delete;
  RivalProcess& operator=(const RivalProcess&) = delete;

  // In the child.
  void Report(char c) {
    if (write(report_, &c, 1) != 1) _exit(2);
  }
  // Waits until the test says go (a byte) or stops (the pipe closed) or the time is up; True for go.
  bool AwaitGo(int timeoutMs) {
    struct pollfd p {go_, POLLIN, 0};
    char c = 0;
    return poll(&p, 1, timeoutMs) == 1 && read(go_, &c, 1) == 1;
  }
  // What the test said meanwhile, without waiting: a byte it sent, 0 when it said nothing yet, or
  // -1 once it has stopped the child.
  int Heard() {
    struct pollfd p {go_, POLLIN, 0};
    unsigned char c = 0;
    if (poll(&p, 1, 0) != 1) return 0;
    return read(go_, &c, 1) == 1 ? c : -1;
  }
  // True once the test has stopped the child (without waiting).
  bool Stopped() {
    struct pollfd p {go_, POLLIN, 0};
    char c = 0;
    return poll(&p, 1, 0) == 1 && read(go_, &c, 1) != 1;
  }

  // In the test: the next byte the child reports, or 0 when none came in time (by default, only a
  // hung child gives none).
  char Next(int timeoutMs = kHangMs) {
    struct pollfd p {report_, POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, timeoutMs) != 1 || read(report_, &c, 1) != 1) return 0;
    return c;
  }
  void Go() { Tell('g'); }
  // Sends the child a byte of the test's own meaning.
  void Tell(char c) {
    if (write(go_, &c, 1) != 1) ADD_FAILURE() << "the other program is gone";
  }
  // Tells the child to end and waits for it.
  void Stop() {
    if (go_ >= 0) close(go_);
    go_ = -1;
    Wait();
  }
  // Ends the child at once, wherever it is, as a crash or a power cut would.
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Wait();
  }

 private:
  void Wait() {
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int report_ = -1, go_ = -1;
};

// Tells when a file of a given name arrives in a folder (made there, or renamed into it).
class FolderWatch {
 public:
  FolderWatch(const std::string& folder, uint32_t events) {
    fd_ = inotify_init1(IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), events) < 0) ::close(fd_), fd_ = -1;
  }
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Watching() const { return fd_ >= 0; }
  // True once `name` arrived within `timeoutMs`.
  bool Await(const std::string& name, int timeoutMs) {
    return !AwaitMatch([&](const std::string& arrived) { return arrived == name; }, timeoutMs).empty();
  }
  // The name of the first file whose name begins with `prefix` to arrive within `timeoutMs` (for
  // names the engine draws at random); "" when none came.
  std::string AwaitStartingWith(const std::string& prefix, int timeoutMs) {
    return AwaitMatch([&](const std::string& arrived) { return arrived.rfind(prefix, 0) == 0; }, timeoutMs);
  }
  // How often `name` has arrived since the watch began, without waiting (for a watch asked only
  // this).
  int Arrivals(const std::string& name) {
    alignas(struct inotify_event) char buffer[4096];
    struct pollfd p {fd_, POLLIN, 0};
    while (poll(&p, 1, 0) == 1) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        auto* e = reinterpret_cast<struct inotify_event*>(buffer + at);
        if (e->len && name == e->name) ++arrivals_;
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      }
    }
    return arrivals_;
  }

 private:
  std::string AwaitMatch(const std::function<bool(const std::string&)>& matches, int timeoutMs) {
    alignas(struct inotify_event) char buffer[4096];
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      struct pollfd p {fd_, POLLIN, 0};
      if (poll(&p, 1, 20) != 1) continue;
      ssize_t got = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        auto* e = reinterpret_cast<struct inotify_event*>(buffer + at);
        if (e->len && matches(e->name)) return e->name;
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      }
    }
    return "";
  }
  int fd_ = -1;
  int arrivals_ = 0;
};

// Watches the data file's folder and, each time a new file is renamed into the data file's place,
// takes the engine's exclusive lock on it at once, and holds it until the test lets it go: however
// long what the test does meanwhile takes, it meets the lock.
class LockAfterRename {
 public:
  LockAfterRename(const std::string& folder, const std::string& name)
      : process_([=](RivalProcess& self) {
          FolderWatch watch(folder, IN_MOVED_TO);
          if (!watch.Watching()) return;
          self.Report('w');
          while (!self.Stopped()) {
            if (!watch.Await(name, 20)) continue;
            int fd = ::open((folder + "/" + name).c_str(), O_RDWR | O_CLOEXEC);
            // The engine's pending, reserved and shared bytes: its exclusive lock.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 0x40000000;
            lock.l_len = 512;
            if (fd < 0 || fcntl(fd, F_SETLKW, &lock) != 0) return;
            self.Report('l');
            if (!self.AwaitGo(-1)) return;
            ::close(fd);
            self.Report('u');
          }
        }) {
    watching_ = process_.Next() == 'w';
  }
  bool Watching() const { return watching_; }
  // True once the lock was taken after the last rename; then lets it go, and waits until it is gone.
  bool TakenAndReleased() {
    if (process_.Next() != 'l') return false;
    process_.Go();
    return process_.Next() == 'u';
  }

 private:
  RivalProcess process_;
  bool watching_ = false;
};

// Has the kernel hold every opening of a file in a folder until this other program lets it go on
// (fanotify's permission events, which only a privileged user may ask for). The first time a file
// whose name begins with `prefix` is opened there, `act` runs while the opener still waits: the file
// has been made by then, and nothing has been written to it.
class ActBeforeOpen {
 public:
  ActBeforeOpen(const std::string& folder, const std::string& prefix, const std::function<bool()>& act)
      : process_([=](RivalProcess& self) {
          const int fan = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
          if (fan < 0 || fanotify_mark(fan, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                                       folder.c_str()) != 0) {
            // Not granted to this user, or not built into this kernel: nothing to test with here.
            self.Report('p');
            return;
          }
          self.Report('w');
          bool acted = false;
          alignas(struct fanotify_event_metadata) char buffer[4096];
          while (!self.Stopped()) {
            struct pollfd p {fan, POLLIN, 0};
            if (poll(&p, 1, 20) != 1) continue;
            ssize_t got = read(fan, buffer, sizeof buffer);
            for (auto* e = reinterpret_cast<struct fanotify_event_metadata*>(buffer); FAN_EVENT_OK(e, got);
                 e = FAN_EVENT_NEXT(e, got)) {
              if (e->fd < 0) continue;
              if (!acted && (e->mask & FAN_OPEN_PERM) && NameOf(e->fd).rfind(prefix, 0) == 0) {
                acted = true;
                self.Report(act() ? 'a' : 'x');
              }
              // Every opening goes on, this program's own included.
              struct fanotify_response allow {e->fd, FAN_ALLOW};
              if (write(fan, &allow, sizeof allow) != static_cast<ssize_t>(sizeof allow)) _exit(2);
              ::close(e->fd);
            }
          }
        }) {
    const char c = process_.Next();
    watching_ = c == 'w';
    permitted_ = c != 'p';
  }
  bool Watching() const { return watching_; }
  // False when the system does not hold openings for this user (it lacks the privilege, or the
  // kernel was built without permission events).
  bool Permitted() const { return permitted_; }
  // True once `act` has run, and done its part, while an opening waited.
  bool Acted() { return process_.Next() == 'a'; }
  // Lets every opening go on again, and the other program end.
  void Stop() { process_.Stop(); }

 private:
  // The name of the file a descriptor of this process has open.
  static std::string NameOf(int fd) {
    char target[PATH_MAX];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    const std::string path = n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
    return path.substr(path.rfind('/') + 1);
  }

  RivalProcess process_;
  bool watching_ = false, permitted_ = true;
};

}  // namespace orvtest
