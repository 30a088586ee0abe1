#include "framework/db/RewriteNote.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "framework/AtomicFile.h"
#include "framework/FolderItem.h"

namespace fw::db {

namespace {

constexpr char kPrefix[] = ".orvanta-rewrite-";
// A note being written carries this ending until it is whole.
constexpr char kUnfinished[] = ".new";
// After the prefix, a note's name has this many letters or digits, drawn at random.
constexpr size_t kDrawn = 6;
// A note is a few paths; a larger file at such a name is none of ours.
constexpr off_t kLargestNote = 16384;
// A note's first line and its last: a file that lacks either, or holds a line of another kind
// between them, is no whole note of the program's (the user's file, a note cut short).
constexpr char kFirstLine[] = "orvanta rewrite note";
constexpr char kLastLine[] = "end";

// The line a file's identity takes in a note: "=", its device and its inode in decimal, then where
// they are known "born" and its birth time (seconds and nanoseconds), and "handle" and its handle.
// Earlier versions wrote the birth time's two numbers with no word before them.
constexpr char kFileMark[] = "=";
constexpr char kBorn[] = "born";
constexpr char kHandle[] = "handle";

std::string FileLine(const FileId& id) {
  std::string line = std::string(kFileMark) + " " + std::to_string(id.dev) + " " + std::to_string(id.ino);
  if (id.born) line += std::string(" ") + kBorn + " " + std::to_string(id.bornSec) + " " + std::to_string(id.bornNsec);
  if (!id.handle.empty()) line += std::string(" ") + kHandle + " " + id.handle;
  return line;
}

bool Number(std::string_view text, unsigned long long* n) {
  auto [after, e] = std::from_chars(text.data(), text.data() + text.size(), *n);
  return e == std::errc() && !text.empty() && after == text.data() + text.size();
}

// A handle as FileLine writes it: its type in decimal, a colon, and at least one byte in hexadecimal.
bool IsHandle(std::string_view text) {
  const size_t colon = text.find(':');
  unsigned long long type = 0;
  if (colon == std::string_view::npos || !Number(text.substr(0, colon), &type)) return false;
  const std::string_view bytes = text.substr(colon + 1);
  return !bytes.empty() && bytes.size() % 2 == 0 && bytes.size() <= 2 * MAX_HANDLE_SZ &&
         bytes.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A file line of a note (`keyed`, as this version writes it) or of an earlier version's.
bool ParseFileLine(const std::string& line, bool keyed, FileId* id) {
  std::vector<std::string_view> words;
  for (size_t at = 0;;) {
    const size_t space = line.find(' ', at);
    words.emplace_back(std::string_view(line).substr(at, space == std::string::npos ? std::string::npos : space - at));
    if (words.back().empty()) return false;
    if (space == std::string::npos) break;
    at = space + 1;
  }
  unsigned long long dev = 0, ino = 0, sec = 0, nsec = 0;
  if (words.size() < 3 || words[0] != kFileMark || !Number(words[1], &dev) || !Number(words[2], &ino)) return false;
  *id = {static_cast<dev_t>(dev), static_cast<ino_t>(ino)};
  size_t at = 3;
  auto bornAt = [&](size_t first) {
    if (words.size() < first + 2 || !Number(words[first], &sec) || !Number(words[first + 1], &nsec) ||
        nsec >= 1000000000ull)
      return false;
    id->born = true;
    id->bornSec = static_cast<int64_t>(sec);
    id->bornNsec = static_cast<uint32_t>(nsec);
    at = first + 2;
    return true;
  };
  if (!keyed) return words.size() == 3 || (words.size() == 5 && bornAt(3));
  if (at < words.size() && words[at] == kBorn && !bornAt(at + 1)) return false;
  if (at < words.size() && words[at] == kHandle) {
    if (at + 1 >= words.size() || !IsHandle(words[at + 1])) return false;
    id->handle = words[at + 1];
    at += 2;
  }
  return at == words.size();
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

// Reads the note open as `fd` into `noted`; True when it is a whole note of the program's own: its
// first line, then one absolute path or one file's identity a line, then its last line; or, as
// earlier versions wrote it, such lines alone, the last one ended.
bool ReadNote(int fd, RewriteNote::Noted* noted) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= static_cast<size_t>(kLargestNote);)
    text.append(buffer, static_cast<size_t>(n));
  if (text.empty() || text.size() > static_cast<size_t>(kLargestNote) || text.back() != '\n') return false;
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const bool keyed = lines.front() == kFirstLine;
  if (keyed && (lines.size() < 2 || lines.back() != kLastLine)) return false;
  *noted = {};
  for (size_t i = keyed ? 1 : 0; i < lines.size() - (keyed ? 1 : 0); ++i) {
    std::string& line = lines[i];
    FileId id;
    if (ParseFileLine(line, keyed, &id))
      noted->files.push_back(std::move(id));
    else if (line.empty() || line[0] != '/' || line.find('\0') != std::string::npos)
      return false;
    else
      noted->places.push_back(std::move(line));
  }
  return true;
}

// A name a note has: the prefix, the letters or digits drawn, and the ending of one being written.
bool IsNoteName(std::string_view name) {
  if (name.substr(0, sizeof kPrefix - 1) != kPrefix) return false;
  name.remove_prefix(sizeof kPrefix - 1);
  if (name.size() < kDrawn || !std::all_of(name.begin(), name.begin() + kDrawn, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      }))
    return false;
  name.remove_prefix(kDrawn);
  return name.empty() || name == kUnfinished;
}

}  // namespace

bool Identify(int dir, const char* name, int flags, struct stat* st, FileId* id) {
  // One file, opened as a path only, is asked both things. Closing a descriptor of a file drops every
  // lock the process has on it, but not one opened so.
  int fd = dir;
  if (!(flags & AT_EMPTY_PATH) || name[0] != '\0') {
    fd = ::openat(dir, name, O_PATH | O_CLOEXEC | ((flags & AT_SYMLINK_NOFOLLOW) ? O_NOFOLLOW : 0));
    if (fd < 0) return false;
  }
  struct statx sx {};
  const bool told = ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0 &&
                    (sx.stx_mask & (STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO)) ==
                        (STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO);
  union {
    struct file_handle head;
    char room[sizeof(struct file_handle) + MAX_HANDLE_SZ];
  } handle{};
  handle.head.handle_bytes = MAX_HANDLE_SZ;
  int mount = 0;
  const bool handed = told && ::name_to_handle_at(fd, "", &handle.head, &mount, AT_EMPTY_PATH) == 0;
  if (fd != dir) ::close(fd);
  if (!told) return false;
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
  if (handed && handle.head.handle_bytes > 0) {
    static constexpr char kHex[] = "0123456789abcdef";
    id->handle = std::to_string(handle.head.handle_type) + ":";
    for (unsigned i = 0; i < handle.head.handle_bytes; ++i) {
      const auto byte = static_cast<unsigned char>(handle.head.f_handle[i]);
      id->handle += kHex[byte >> 4];
      id->handle += kHex[byte & 15];
    }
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

// The same where the file system makes no file without a name: the note is made under a name of
// its own ending, locked, written, synced and renamed. A start between the making and the writing
// finds no whole note there and leaves it; one after the writing finds it locked; a note killed
// before it was renamed is whole, and taken as any other.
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
  if (places.empty() && files.empty()) return false;
  std::string text = std::string(kFirstLine) + "\n";
  for (const std::string& place : places) {
    if (place.empty() || place[0] != '/' || place.find('\n') != std::string::npos) return false;
    text += place + "\n";
  }
  for (const FileId& id : files) text += FileLine(id) + "\n";
  text += std::string(kLastLine) + "\n";
  const std::string folder = Folder();
  if (folder.empty()) return false;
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
  const FolderNames notes = ReadNames(folder, IsNoteName);
  for (const std::string& name : notes.names) {
    const std::string path = folder + "/" + name;
    const int fd = TakeAbandoned(path);
    if (fd < 0) continue;
    // A note whole under the name it was written under was killed before it was named: its
    // rewrite may have made what it notes, as much as one named.
    Noted noted;
    if (ReadNote(fd, &noted)) {
      if (!noted.places.empty()) clean(noted);
      RemoveIfStill(path, fd);
    }
    ::close(fd);
  }
}

}  // namespace fw::db
