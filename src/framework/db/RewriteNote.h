#pragma once
// Where a password rewrite works, noted in the program's configuration folder while it runs
// (private to this folder).
//
// A rewrite killed while it writes its copy leaves that copy, the data in the clear when the
// password was being removed, and perhaps the super-journal of its commit, in the data file's
// folder. A later start looks there for them; but by then the path may lead to another folder (the
// Documents link was made to lead elsewhere), and what the kill left would stay where the program
// never looks again. So each rewrite notes the places it works at before it makes anything there,
// and drops the note when it ends. A note holds those paths and nothing else (no data, no key),
// between a first line and a last one of its own: the folder is the user's too, and a start
// removes there only a file that reads as a whole note.
//
// The rewrite holds its note locked (flock) for as long as it runs, so a start tells the note of
// a rewrite under way, which it leaves alone, from one whose program was killed.
//
// A name alone proves nothing: once the program is killed, anything may come to stand at the
// copy's name (another program's file renamed over the path as the rewrite exchanged it, a file
// the user made, the file a link named so leads to). So the note also holds the identity of each
// file the rewrite may leave under that name (its copy, and the file the copy replaced), and a
// start removes a file there only while it is one of those.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fw::db {

// A file as the kernel tells it apart from every other one on the machine. Device and inode alone
// name a file only while it exists: once it is deleted, the file system may give its inode to the
// next file made (ext4 does so often). Two things set the new file apart, where the file system
// tells them: the time the file was made (statx's birth time), and the handle the file system gives
// the file for naming it across reboots (name_to_handle_at), which carries the inode's generation,
// drawn anew each time the inode is given out. ext4 made with 128-byte inodes keeps no birth time
// but hands out handles. Both stay as they are while the file is written, renamed or chmod-ed, so
// the copy a rewrite noted is still the noted file whatever moment the rewrite was killed at.
struct FileId {
  FileId() = default;
  FileId(dev_t d, ino_t i) : dev(d), ino(i) {}

  dev_t dev = 0;
  ino_t ino = 0;
  bool born = false;  // the birth time below is known
  int64_t bornSec = 0;
  uint32_t bornNsec = 0;
  // The file system's handle: its type, a colon and its bytes in hexadecimal; empty where the file
  // system gives none (ramfs, which never gives an inode number out again).
  std::string handle;

  bool SameInode(const FileId& other) const { return dev == other.dev && ino == other.ino; }
  // True when `now`, what the kernel tells of a file today, is the file this identity was taken
  // of: what was noted beside the inode (a birth time, a handle), `now` must have the same.
  bool Is(const FileId& now) const {
    return SameInode(now) && (!born || (now.born && bornSec == now.bornSec && bornNsec == now.bornNsec)) &&
           (handle.empty() || handle == now.handle);
  }
};

// What stands at `name` in the folder `dir` (AT_FDCWD: a path), with `flags` as fstatat takes them
// (AT_EMPTY_PATH with "" for the descriptor `dir` itself): its stat in `st`, its identity in `id`.
// False when nothing can be told of it. The file is opened as a path only: no lock the process
// holds on it (the engine's, on the data file) is dropped by the look.
bool Identify(int dir, const char* name, int flags, struct stat* st, FileId* id);

class RewriteNote {
 public:
  // What an ended rewrite noted: the places it worked at, and the files it may have left there.
  struct Noted {
    std::vector<std::string> places;
    std::vector<FileId> files;
  };

  RewriteNote() = default;
  ~RewriteNote() { Drop(); }
  RewriteNote(const RewriteNote&) = delete;
  RewriteNote& operator=(const RewriteNote&) = delete;

  // Notes `places` (absolute paths of files) and `files`, whole or not at all: the note is made
  // without a name, locked, written and synced, and only then given its name; only then is a note
  // this object held before dropped, so a kill at any moment leaves one whole note or the other,
  // and a start never meets a note of a rewrite that runs unlocked. False, the note held before
  // kept, when the folder takes no note.
  bool Write(const std::vector<std::string>& places, const std::vector<FileId>& files = {});
  // Removes the note: the rewrite has ended, and left nothing (or a start may look for what it left
  // where the path leads).
  void Drop();

  // Hands what each ended rewrite noted to `clean`, then removes its note. A note another
  // process holds (its rewrite runs) stays; so does every file that does not read as a whole note
  // of the program's own (the user's file under such a name, a note cut short), and anything but
  // this user's regular files. Notes earlier versions wrote (places, then devices and inodes, then
  // birth times, without a first or a last line) are read as they were.
  static void TakeEnded(const std::function<void(const Noted& noted)>& clean);

  // The folder notes are kept in (the program's configuration folder), as the user knows it.
  static std::string Folder();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace fw::db
