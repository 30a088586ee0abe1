#include "framework/db/RewriteNote.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// The line a file's identity takes in a note: "=", its device and its inode, in decimal.
constexpr char kFileMark = '=';

std::string FileLine(const FileId& id) {
  return std::string(1, kFileMark) + " " + std::to_string(id.dev) + " " + std::to_string(id.ino);
}

bool ParseFileLine(const std::string& line, FileId* id) {
  unsigned long long dev = 0, ino = 0;
  const char *at = line.data() + 2, *end = line.data() + line.size();
  if (line.size() < 5 || line[0] != kFileMark || line[1] != ' ') return false;
  auto [afterDev, e1] = std::from_chars(at, end, dev);
  if (e1 != std::errc() || afterDev == end || *afterDev != ' ') return false;
  auto [afterIno, e2] = std::from_chars(afterDev + 1, end, ino);
  if (e2 != std::errc() || afterIno != end) return false;
  id->dev = static_cast<dev_t>(dev);
  id->ino = static_cast<ino_t>(ino);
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

std::string RewriteNote::Folder() {
  const FolderItemPtr folder = SpecialFolder::Preferences();
  return folder ? folder->AbsolutePath() : std::string();
}

bool RewriteNote::Write(const std::vector<std::string>& places, const std::vector<FileId>& files) {
  std::string text;
  for (const std::string& place : places) {
    if (place.empty() || place[0] != '/' || place.find('\n') != std::string::npos) return false;
    text += place + "\n";
  }
  for (const FileId& id : files) text += FileLine(id) + "\n";
  const std::string folder = Folder();
  if (folder.empty() || text.empty()) return false;
  std::string name = folder + "/" + kPrefix + "XXXXXX" + kUnfinished;
  const int fd = ::mkostemps(name.data(), static_cast<int>(sizeof kUnfinished - 1), O_CLOEXEC);
  if (fd < 0) return false;
  const std::string final = name.substr(0, name.size() - (sizeof kUnfinished - 1));
  // Locked before it has its name: a start never finds it whole and unheld while the rewrite runs.
  if (::flock(fd, LOCK_EX) != 0 || !WriteAll(fd, text) || ::fsync(fd) != 0 || ::rename(name.c_str(), final.c_str()) != 0) {
    ::unlink(name.c_str());
    ::close(fd);
    return false;
  }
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
