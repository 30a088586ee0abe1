#pragma once
// Replacing a file as a whole. The new bytes go to a temporary file in the target's folder; only
// when every write was taken, the bytes are on the disk (fsync) and the file closed cleanly is it
// renamed over the target. Any failure removes the temporary file and leaves the target as it was,
// so a full disk or a refused write never leaves a truncated or emptied file.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

namespace fw {

// The folder a path names its file in ("." for a bare name, "/" for a file at the root).
std::string FolderOf(const std::string& path);

// The file a write to `path` replaces: `path` itself, or, for a symbolic link, the file the link
// points to (followed to its end), so the link keeps working. "" for links that loop.
std::string WriteTarget(const std::string& path);

// Removes what saves of `path` left when their process was killed midway: files named exactly
// "<file>.saving-<pid>-<n>" beside the file a write to `path` replaces, made by this user, whose
// process no longer runs (a save still going on keeps its file; nothing else is touched).
void RemoveAbandonedSaves(const std::string& path);

// Removes the files in `folder` named exactly `prefix` followed by the number of a process that has
// ended, made by this user: what a copy written under its process's own number left when a kill
// stopped it. A copy still being made, another user's file and any other name stay.
void RemoveAbandonedCopies(const std::string& folder, const std::string& prefix);

// Removes the files in `folder` that `abandoned` takes for leftovers, given their name and what
// lstat tells of them; it is asked only about regular files this user made (a link, whatever it
// points to, a folder and another user's file always stay).
void RemoveOwnLeftovers(const std::string& folder,
                        const std::function<bool(const std::string& name, const struct stat& st)>& abandoned);

// Whether a process has the file `st` describes open (any process whose descriptors this user may
// see: its own, and every one for root). A leftover some process still writes is in use, not left.
bool OpenInAProcess(const struct stat& st);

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
  // Syncs, closes, gives the new file the permission bits of the one it replaces, and renames it
  // into place. False (the target untouched) when anything before the rename failed.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
  bool keepMode_ = false;  // the target existed: its permission bits carry over
  unsigned mode_ = 0;
};

}  // namespace fw
