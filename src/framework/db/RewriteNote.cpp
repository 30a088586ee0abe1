#include "framework/db/RewriteNote.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "framework/AtomicFile.h"
#include "framework/FolderItem.h"

namespace fw::db {

namespace {

constexpr char kPrefix[] = ".orvanta-rewrite-";
// A note being written carries this ending until it is whole.
constexpr char kUnfinished[] = ".new";
// A note is a few paths; a larger file at such a name is none of ours.
constexpr off_t kLargestNote = 16384;

// The line a file's identity takes in a note: "=", its device and its inode, and where it is known
// its birth time (seconds and nanoseconds), in decimal.
constexpr char kFileMark = '=';

std::string FileLine(const FileId& id) {
  std::string line = std::string(1, kFileMark) + " " + std::to_string(id.dev) + " " + std::to_string(id.ino);
  if (id.born) line += " " + std::to_string(id.bornSec) + " " + std::to_string(id.bornNsec);
  return line;
}

bool ParseFileLine(const std::string& line, FileId* id) {
  if (line.size() < 5 || line[0] != kFileMark || line[1] != ' ') return false;
  const char *at = line.data() + 2, *end = line.data() + line.size();
  // Two numbers, or four; each but the last followed by one space.
  unsigned long long numbers[4] = {};
  int count = 0;
  for (; count < 4; ++count) {
    if (count > 0) {
      if (at == end) break;
      if (*at++ != ' ') return false;
    }
    auto [after, e] = std::from_chars(at, end, numbers[count]);
    if (e != std::errc() || after == at) return false;
    at = after;
  }
  if (at != end || (count != 2 && count != 4) || numbers[3] >= 1000000000ull) return false;
  id->dev = static_cast<dev_t>(numbers[0]);
  id->ino = static_cast<ino_t>(numbers[1]);
  id->born = count == 4;
  id->bornSec = static_cast<int64_t>(numbers[2]);
  id->bornNsec = static_cast<uint32_t>(numbers[3]);
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR)
      return false;
  }
  return true;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The note at `path`, opened and locked, when it is this user's regular file that no process holds
// (its rewrite ended); -1 otherwise.
int TakeAbandoned(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size > kLargestNote ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Removes `path` when it is still the file open as `fd` (another start may have removed it, and a
// new note been given its name meanwhile).
void RemoveIfStill(const std::string& path, int fd) {
  struct stat open {}, named {};
  if (::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
      open.st_ino == named.st_ino)
    ::unlink(path.c_str());
}

// What a note holds: one absolute path or one file's identity a line, nothing else.
RewriteNote::Noted ReadNote(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= static_cast<size_t>(kLargestNote);)
    text.append(buffer, static_cast<size_t>(n));
  RewriteNote::Noted noted;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) return {};  // cut short: no note of ours
    std::string line = text.substr(at, end - at);
    FileId id;
    if (ParseFileLine(line, &id))
      noted.files.push_back(id);
    else if (line.empty() || line[0] != '/' || line.find('\0') != std::string::npos)
      return {};
    else
      noted.places.push_back(std::move(line));
    at = end + 1;
  }
  return noted;
}

}  // namespace

bool Identify(int dir, const char* name, int flags, struct stat* st, FileId* id) {
  struct statx sx {};
  if (::statx(dir, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 ||
      (sx.stx_mask & (STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO)) !=
          (STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO))
    return false;
  *st = {};
  st->st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st->st_ino = sx.stx_ino;
  st->st_mode = sx.stx_mode;
  st->st_uid = sx.stx_uid;
  st->st_gid = sx.stx_gid;
  st->st_nlink = sx.stx_nlink;
  st->st_size = static_cast<off_t>(sx.stx_size);
  *id = {st->st_dev, st->st_ino};
  if (sx.stx_mask & STATX_BTIME) {
    id->born = true;
    id->bornSec = sx.stx_btime.tv_sec;
    id->bornNsec = sx.stx_btime.tv_nsec;
  }
  return true;
}

std::string RewriteNote::Folder() {
  const FolderItemPtr folder = SpecialFolder::Preferences();
  return folder ? folder->AbsolutePath() : std::string();
}

namespace {

// A note's name that no file may hold yet: the prefix and six letters or digits drawn at random.
std::string DrawnName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return "";
  std::string name = kPrefix;
  for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
  return name;
}

// The note `text`, locked, whole and on the disk, under a name in `folder` it takes for its own; its
// descriptor, with the path in `*named`, or -1. It is made without a name and named only once
// locked and whole: a start of another copy of the program, which removes each note it can lock,
// never meets this one unlocked while the rewrite runs.
int MakeLockedNote(const std::string& folder, const std::string& text, std::string* named) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  bool ok = ::flock(fd, LOCK_EX) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  // The file as the process's table of descriptors names it: linked, it takes a name of its own.
  const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
  for (int drawn = 0; ok && named->empty() && drawn < 64; ++drawn) {
    const std::string name = DrawnName();
    const std::string path = folder + "/" + name;
    if (!name.empty() && ::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
      *named = path;
    else if (name.empty() || errno != EEXIST)
      ok = false;
  }
  if (named->empty()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The same where the file system makes no file without a name: the note is made under a name no
// start reads but to remove it, locked, written and renamed to its own. A start between the making
// and the lock takes it for one of a killed rewrite's.
int MakeNoteUnderTemporaryName(const std::string& folder, const std::string& text, std::string* named) {
  std::string name = folder + "/" + kPrefix + "XXXXXX" + kUnfinished;
  const int fd = ::mkostemps(name.data(), static_cast<int>(sizeof kUnfinished - 1), O_CLOEXEC);
  if (fd < 0) return -1;
  const std::string final = name.substr(0, name.size() - (sizeof kUnfinished - 1));
  if (::flock(fd, LOCK_EX) != 0 || !WriteAll(fd, text) || ::fsync(fd) != 0 || ::rename(name.c_str(), final.c_str()) != 0) {
    ::unlink(name.c_str());
    ::close(fd);
    return -1;
  }
  *named = final;
  return fd;
}

}  // namespace

bool RewriteNote::Write(const std::vector<std::string>& places, const std::vector<FileId>& files) {
  std::string text;
  for (const std::string& place : places) {
    if (place.empty() || place[0] != '/' || place.find('\n') != std::string::npos) return false;
    text += place + "\n";
  }
  for (const FileId& id : files) text += FileLine(id) + "\n";
  const std::string folder = Folder();
  if (folder.empty() || text.empty()) return false;
  std::string final;
  int fd = MakeLockedNote(folder, text, &final);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) fd = MakeNoteUnderTemporaryName(folder, text, &final);
  if (fd < 0) return false;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  Drop();
  fd_ = fd;
  path_ = final;
  return true;
}

void RewriteNote::Drop() {
  if (fd_ < 0) return;
  // Removed while still locked: no start takes a note of a rewrite that has not yet ended.
  RemoveIfStill(path_, fd_);
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

void RewriteNote::TakeEnded(const std::function<void(const Noted& noted)>& clean) {
  const std::string folder = Folder();
  if (folder.empty()) return;
  const FolderNames notes =
      ReadNames(folder, [](std::string_view name) { return name.substr(0, sizeof kPrefix - 1) == kPrefix; });
  for (const std::string& name : notes.names) {
    const std::string path = folder + "/" + name;
    const int fd = TakeAbandoned(path);
    if (fd < 0) continue;
    // One killed while it was written noted nothing yet: its rewrite had made nothing.
    if (!EndsWith(name, kUnfinished)) {
      const Noted noted = ReadNote(fd);
      if (!noted.places.empty()) clean(noted);
    }
    RemoveIfStill(path, fd);
    ::close(fd);
  }
}

}  // namespace fw::db
