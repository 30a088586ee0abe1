#pragma once
// Python's plistlib, the reference reader and writer of both forms, as one Python process that a
// test starts once and asks as often as it needs: on a busy machine a start of Python costs
// seconds, a question next to nothing. Each question names a function of the test's script and
// hands it texts (paths, Python expressions); the answer is the text the function returns.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "support/TestSupport.h"

extern char** environ;

namespace plisttest {

class Plistlib {
 public:
  // `script` defines the functions asked for; plistlib, pprint, datetime and sys are imported.
  explicit Plistlib(const std::string& script) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      ADD_FAILURE() << "no socket pair for Python";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    const std::string program = kPrelude + script + kServe;
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-c"), const_cast<char*>(program.c_str()),
                    nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) {
      pid_ = -1;
      ADD_FAILURE() << "python3 could not be started";
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    fd_ = ends[0];
  }
  ~Plistlib() {
    if (fd_ >= 0) ::close(fd_);  // Python reads the end of its questions and ends
    if (pid_ > 0) {
      if (hung_) ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Plistlib(const Plistlib&) = delete;
  Plistlib& operator=(const Plistlib&) = delete;

  // What `function(args...)` returns, as text; "<python: ...>" with the error when it raised, or
  // when Python is gone or gives no answer in a time that only a hang exceeds.
  std::string Ask(const std::string& function, const std::vector<std::string>& args) {
    std::string question = function;
    for (const std::string& arg : args) question += '\0' + arg;
    if (!Send(std::to_string(question.size()) + "\n" + question)) return "<python: gone>";
    std::string line;
    while (line.empty() || line.back() != '\n')
      if (!Receive(line, 1)) return "<python: no answer>";
    std::string answer;
    if (!Receive(answer, std::stoul(line))) return "<python: answer cut short>";
    return answer;
  }

 private:
  static constexpr const char* kPrelude =
      "import datetime, plistlib, pprint, sys, traceback\n"
      "sys.setrecursionlimit(100000)\n";
  // A question is its size in digits, a line feed, and the function's name and arguments with a NUL
  // after each but the last; an answer is its size, a line feed and the text. Both go as UTF-8, and
  // bytes that are not UTF-8 pass through as they are.
  static constexpr const char* kServe =
      "\ndef _serve():\n"
      "    inp, out = sys.stdin.buffer, sys.stdout.buffer\n"
      "    sys.stdout = sys.stderr\n"
      "    while True:\n"
      "        size = inp.readline()\n"
      "        if not size:\n"
      "            return\n"
      "        name, *args = [f.decode('utf-8', 'surrogateescape') for f in inp.read(int(size)).split(b'\\0')]\n"
      "        try:\n"
      "            answer = str(globals()[name](*args))\n"
      "        except Exception:\n"
      "            answer = '<python: ' + traceback.format_exc().strip().splitlines()[-1] + '>'\n"
      "        data = answer.encode('utf-8', 'surrogateescape')\n"
      "        out.write(b'%d\\n' % len(data) + data)\n"
      "        out.flush()\n"
      "_serve()\n";

  bool Send(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Appends `count` bytes to `out`.
  bool Receive(std::string& out, size_t count) {
    char buf[65536];
    while (count > 0) {
      struct pollfd p {fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, orvtest::kHangMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) hung_ = true;
      if (ready <= 0) return false;
      const ssize_t n = ::recv(fd_, buf, std::min(count, sizeof buf), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out.append(buf, static_cast<size_t>(n));
      count -= static_cast<size_t>(n);
    }
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  bool hung_ = false;
};

}  // namespace plisttest
