#pragma once
// A file system of a chosen kind, mounted at a fresh folder for one test and unmounted afterwards:
// an ext4 image made with 128-byte inodes (it keeps no birth time, and gives a deleted file's inode
// to the next file made), or a ramfs (no birth time, no file handles). Mounting takes root and a
// kernel that allows it: where it is refused, Mounted() is false and Why() says why, for a skip.
// A small tmpfs (64 KiB) is a disk that a test can fill; it may be mounted over a folder of the
// test's own (its contents hidden until the test ends).
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace orvtest {

class ScratchMount {
 public:
  enum class Kind { Ext4SmallInodes, Ramfs, SmallTmpfs };

  // Mounted at `at` when given, else at a fresh folder.
  explicit ScratchMount(Kind kind, const std::string& at = "") : point_(at.empty() ? dir_.File("mounted") : at) {
    std::filesystem::create_directories(point_);
    if (kind == Kind::Ramfs || kind == Kind::SmallTmpfs) {
      const bool ramfs = kind == Kind::Ramfs;
      if (::mount("none", point_.c_str(), ramfs ? "ramfs" : "tmpfs", 0, ramfs ? "mode=0755" : "size=64k,mode=0755") == 0)
        mounted_ = true;
      else
        why_ = std::string("mounting a ") + (ramfs ? "ramfs" : "tmpfs") + " was refused: " + std::strerror(errno);
      return;
    }
    const std::string image = dir_.File("ext4.img");
    const std::string make = "truncate -s 32M '" + image + "' && mkfs.ext4 -q -F -I 128 '" + image + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
      why_ = "mkfs.ext4 -I 128 could not make an image";
      return;
    }
    if (std::system(("mount -o loop '" + image + "' '" + point_ + "' >/dev/null 2>&1").c_str()) == 0)
      mounted_ = true;
    else
      why_ = "mounting an ext4 image on a loop device was refused";
  }
  ~ScratchMount() {
    if (mounted_) ::umount2(point_.c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  // The folder the file system is mounted at.
  const std::string& Path() const { return point_; }

 private:
  TempDir dir_;
  std::string point_, why_;
  bool mounted_ = false;
};

}  // namespace orvtest
