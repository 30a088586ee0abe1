#pragma once
// Replacing a file as a whole. The new bytes go to a temporary file in the target's folder; only
// when every write was taken, the bytes are on the disk (fsync) and the file closed cleanly is it
// renamed over the target. Any failure removes the temporary file and leaves the target as it was,
// so a full disk or a refused write never leaves a truncated or emptied file.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The C library's text for an error number, in English like every message it is part of, whatever
// the desktop's language.
std::string SystemErrorText(int error);

// The folder a path names its file in ("." for a bare name, "/" for a file at the root).
std::string FolderOf(const std::string& path);

// The file a write to `path` replaces: `path` itself, or, for a symbolic link, the file the link
// points to (followed to its end), so the link keeps working. "" for links that loop.
std::string WriteTarget(const std::string& path);

// A kind of leftover a folder may hold. `named` tells from a name alone whether an entry may be
// one: it is asked of every name in the folder, before anything else of the entry is looked at, so
// a folder of thousands of the user's own files costs a read of their names and no more.
// `abandoned` then tells, given what lstat tells of such a file, whether its maker left it.
struct LeftoverKind {
  std::function<bool(std::string_view name)> named;
  std::function<bool(const std::string& name, const struct stat& st)> abandoned;
};

// The names in one folder that some kind of leftover may have, read in one pass over the folder.
struct FolderNames {
  std::string folder;
  std::vector<std::string> names;
};

// Reads `folder` once and keeps the names `wanted` picks; nothing but the names is looked at.
FolderNames ReadNames(const std::string& folder, const std::function<bool(std::string_view name)>& wanted);

// Removes the files among `read` that `kind` names and takes for abandoned; it is asked only about
// regular files this user made (a link, whatever it points to, a folder and another user's file
// always stay).
void RemoveOwnLeftovers(const FolderNames& read, const LeftoverKind& kind);

// Files named exactly "<file>.saving-<pid>-<n>" (the temporary files of saves of `fileName`) whose
// process no longer runs: what a kill left midway through a save (a save still going on keeps its
// file).
LeftoverKind AbandonedSaves(const std::string& fileName);

// Files named exactly `prefix` followed by the number of a process that has ended: what a copy
// written under its process's own number left when a kill stopped it. A copy still being made stays.
LeftoverKind AbandonedCopies(const std::string& prefix);

// Removes the abandoned saves of each of `paths`, this user's only, beside the file a write to that
// path replaces; a folder is read once for all the files in it.
void RemoveAbandonedSaves(const std::vector<std::string>& paths);

// Whether a process has the file `st` describes open (any process whose descriptors this user may
// see: its own, and every one for root). A leftover some process still writes is in use, not left.
bool OpenInAProcess(const struct stat& st);

// Gives the regular file at `path` (a link is none) the first free name of `path` + `suffix`,
// then `path` + `suffix` + "-2", "-3" ..., never one another file holds: the file keeps its bytes,
// and its place is free. The new path, or "" when nothing was moved.
std::string MoveAside(const std::string& path, const std::string& suffix);

class AtomicFile {
 public:
  // Opens the temporary file; IsOpen is false when the folder cannot take it, an existing target
  // is not a regular file (a folder, a named pipe, a device), or it may not be written.
  explicit AtomicFile(const std::string& path);
  // A file never committed is discarded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Writes all of `bytes`; false (and every later call false) once the kernel refused any of them.
  bool Write(std::string_view bytes);
  // Syncs, closes, gives the new file the owner, group and permission bits of the one it replaces
  // (the owner and group as far as this user may give them), and renames it into place. False (the
  // target untouched) when anything before the rename failed.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard();
  // Why the file could not be opened, written or put in place, in the system's words ("No space
  // left on device", "Permission denied"); "" while nothing failed.
  std::string Why() const;

 private:
  void KeepOwner() const;

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
  // The refusal: an errno value, or kNotRegular for a target that is no regular file.
  int error_ = 0;
  bool keepMode_ = false;  // the target existed: its owner, group and permission bits carry over
  unsigned mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

}  // namespace fw
