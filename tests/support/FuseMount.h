#pragma once
// A folder shown at another place through a FUSE file system (bindfs), for one test: a file system
// as a FUSE one behaves, made of real files. It makes no file without a name (O_TMPFILE meets
// EOPNOTSUPP) and cannot exchange two names; with "--chmod-deny" it refuses every change of a
// file's permission bits (EPERM), as many FUSE file systems do. Where bindfs is missing or the
// system refuses the mount (no /dev/fuse, no privilege), Mounted() is False and Why() says so: the
// test skips. The mount goes with the object, before the folders under it.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace orvtest {

class FuseMount {
 public:
  FuseMount(const std::string& source, const std::string& at, const std::vector<std::string>& options) : at_(at) {
    std::vector<std::string> args = {"bindfs"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(source);
    args.push_back(at);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    // bindfs returns once the file system is mounted; its server goes on in the background.
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
      why_ = "bindfs did not run";
      return;
    }
    if (WEXITSTATUS(status) == 127) {
      why_ = "bindfs is not installed (scripts/setup installs it)";
      return;
    }
    constexpr long kFuseMagic = 0x65735546;
    struct statfs fs {};
    mounted_ = WEXITSTATUS(status) == 0 && statfs(at.c_str(), &fs) == 0 && fs.f_type == kFuseMagic;
    if (!mounted_) why_ = "this system refused a FUSE mount";
  }
  // Unmounted, the file system's server ends.
  ~FuseMount() {
    if (mounted_ && umount2(at_.c_str(), 0) != 0) umount2(at_.c_str(), MNT_DETACH);
  }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

 private:
  std::string at_, why_;
  bool mounted_ = false;
};

}  // namespace orvtest
