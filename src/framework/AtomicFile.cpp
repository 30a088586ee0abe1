#include "framework/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstring>
#include <filesystem>

namespace fw {

std::string SystemErrorText(int error) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c ? strerror_l(error, c) : std::strerror(error);
}

namespace {
// A temporary file is named "<target>.saving-<pid>-<n>": whose process made it shows in its name.
constexpr const char* kSavingMark = ".saving-";

// A target that is there but is no regular file: the kernel would take the write, so no errno says it.
constexpr int kNotRegular = -1;

// Whether what is at `target` (links followed) may be replaced: nothing, or a regular file this
// user may write. A folder, a named pipe or a device node (/dev/null) stays what it is, and a file
// the user made read-only stays so. `st` holds what is there; its st_mode is 0 when nothing is.
// `error` says why not.
bool MayReplace(const std::string& target, struct stat& st, int& error) {
  st = {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    error = errno;
    return false;
  }
  if (S_ISDIR(st.st_mode)) error = EISDIR;
  else if (!S_ISREG(st.st_mode)) error = kNotRegular;
  else if (::access(target.c_str(), W_OK) != 0) error = errno;
  else return true;
  return false;
}
}  // namespace

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string WriteTarget(const std::string& path) {
  std::string p = path;
  // The kernel's own limit on links followed in one lookup.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return "";
    std::string link(buf, static_cast<size_t>(n));
    p = link[0] == '/' ? link : FolderOf(p) + "/" + link;
  }
  return "";
}

std::string MoveAside(const std::string& path, const std::string& suffix) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  for (int n = 1; n <= 1000; ++n) {
    const std::string to = path + suffix + (n == 1 ? std::string() : "-" + std::to_string(n));
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return "";
    // A file system that cannot rename without replacing: a second name, made only where none is,
    // then the first one removed.
    if (::link(path.c_str(), to.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return "";
    }
    if (::unlink(path.c_str()) == 0) return to;
    ::unlink(to.c_str());
    return "";
  }
  return "";
}

AtomicFile::AtomicFile(const std::string& path) : target_(WriteTarget(path)) {
  struct stat st {};
  // What may not be replaced is never opened either, so nothing waits on a pipe for a reader.
  if (target_.empty()) {
    error_ = ELOOP;
    return;
  }
  if (!MayReplace(target_, st, error_)) return;
  if (st.st_mode != 0) {
    keepMode_ = true;
    mode_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    group_ = st.st_gid;
  }
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = target_ + kSavingMark + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // A file that replaces another is owner-only until it takes that file's bits at Commit; a new
    // file gets the usual bits (the umask applied).
    fd_ = ::open(temp_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, keepMode_ ? 0600 : 0666);
    if (fd_ < 0) error_ = errno;
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) temp_.clear();
  else error_ = 0;
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Write(std::string_view bytes) {
  if (failed_ || fd_ < 0) return false;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing without saying why has met the end of the room on the disk.
      error_ = n < 0 ? errno : ENOSPC;
      failed_ = true;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool AtomicFile::Commit() {
  // The first refusal is the one to tell.
  auto refused = [this] {
    if (error_ == 0) error_ = errno;
    return false;
  };
  bool ok = !failed_ && fd_ >= 0 && (::fsync(fd_) == 0 || refused());
  // Before the permission bits: a change of owner clears the set-id ones.
  if (ok && keepMode_) KeepOwner();
  if (ok && keepMode_) ok = ::fchmod(fd_, mode_) == 0 || refused();
  // close reports the last write errors some file systems hold back until then.
  if (fd_ >= 0) {
    ok = (::close(fd_) == 0 || refused()) && ok;
    fd_ = -1;
  }
  // Looked at again: a pipe or a device made at the path while the file was written stays.
  struct stat st {};
  ok = ok && MayReplace(target_, st, error_) && (::rename(temp_.c_str(), target_.c_str()) == 0 || refused());
  if (!ok) {
    failed_ = true;
    Discard();
    return false;
  }
  // The bytes are on the disk before the rename, so whichever name survives a crash holds a whole
  // file; the folder itself is not synced, which would hold up every preferences save.
  temp_.clear();
  return true;
}

// Root (an administrator, or sudo with the user's home) saving a file of the user's gives it back
// to the user: else every later save of the user's own file fails. A user who may not give a file
// away, replacing in a folder of their own a file another user made, makes it theirs as before;
// the group is kept where this user may give it (one they belong to), else it is theirs.
void AtomicFile::KeepOwner() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || (st.st_uid == owner_ && st.st_gid == group_)) return;
  if (::fchown(fd_, owner_, group_) == 0 || st.st_gid == group_) return;
  ::fchown(fd_, static_cast<uid_t>(-1), group_);
}

std::string AtomicFile::Why() const {
  if (error_ == 0) return "";
  if (error_ == kNotRegular) return "Not a regular file";
  return SystemErrorText(error_);
}

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

namespace {

// Whether the text is a number exactly as std::to_string writes it (no sign, no leading zero).
bool IsWrittenNumber(std::string_view text, long long& n) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size() && n >= 0 && std::to_string(n) == text;
}

// The process that made a temporary file, from the rest of its name after the mark ("<pid>-<n>");
// 0 when the name has any other form.
pid_t SaverOf(std::string_view rest) {
  const size_t dash = rest.find('-');
  long long pid = 0, n = 0;
  if (dash == std::string_view::npos || !IsWrittenNumber(rest.substr(0, dash), pid) ||
      !IsWrittenNumber(rest.substr(dash + 1), n))
    return 0;
  return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// The process that made a copy, from the rest of its name after the prefix ("<pid>"); 0 when the
// name has any other form.
pid_t CopierOf(std::string_view rest) {
  long long pid = 0;
  return IsWrittenNumber(rest, pid) && pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool NoLongerRuns(pid_t pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

// Files named `prefix` and a rest from which `maker` reads the process that made them, once that
// process has ended.
LeftoverKind MadeByEndedProcess(const std::string& prefix, pid_t (*maker)(std::string_view)) {
  auto madeBy = [prefix, maker](std::string_view name) -> pid_t {
    return name.substr(0, prefix.size()) == prefix ? maker(name.substr(prefix.size())) : 0;
  };
  return {[madeBy](std::string_view name) { return madeBy(name) != 0; },
          [madeBy](const std::string& name, const struct stat&) { return NoLongerRuns(madeBy(name)); }};
}

}  // namespace

bool OpenInAProcess(const struct stat& st) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::end(it);
       it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string fds = "/proc/" + pid + "/fd/";
    DIR* dir = ::opendir(fds.c_str());
    if (!dir) continue;
    bool open = false;
    while (const dirent* entry = ::readdir(dir)) {
      struct stat other {};
      if (entry->d_name[0] != '.' && ::stat((fds + entry->d_name).c_str(), &other) == 0 &&
          other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
        open = true;
        break;
      }
    }
    ::closedir(dir);
    if (open) return true;
  }
  return false;
}

FolderNames ReadNames(const std::string& folder, const std::function<bool(std::string_view name)>& wanted) {
  FolderNames read{folder, {}};
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return read;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && wanted(name)) read.names.emplace_back(name);
  }
  ::closedir(dir);
  return read;
}

void RemoveOwnLeftovers(const FolderNames& read, const LeftoverKind& kind) {
  uid_t self = 0;
  bool selfKnown = false;
  for (const std::string& name : read.names) {
    if (!kind.named(name)) continue;
    const std::string path = read.folder + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!selfKnown) self = ::geteuid(), selfKnown = true;
    // Only a file of ours: a regular file this user made.
    if (st.st_uid == self && kind.abandoned(name, st)) ::unlink(path.c_str());
  }
}

LeftoverKind AbandonedSaves(const std::string& fileName) { return MadeByEndedProcess(fileName + kSavingMark, SaverOf); }

LeftoverKind AbandonedCopies(const std::string& prefix) { return MadeByEndedProcess(prefix, CopierOf); }

void RemoveAbandonedSaves(const std::vector<std::string>& paths) {
  struct Saved {
    std::string folder;
    LeftoverKind saves;
  };
  std::vector<Saved> files;
  for (const std::string& path : paths) {
    const std::string target = WriteTarget(path);
    if (!target.empty()) files.push_back({FolderOf(target), AbandonedSaves(target.substr(target.rfind('/') + 1))});
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& folder = files[i].folder;
    auto inFolder = [&](const Saved& f) { return f.folder == folder; };
    if (std::any_of(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(i), inFolder)) continue;
    const FolderNames read = ReadNames(folder, [&](std::string_view name) {
      return std::any_of(files.begin() + static_cast<std::ptrdiff_t>(i), files.end(),
                         [&](const Saved& f) { return inFolder(f) && f.saves.named(name); });
    });
    for (size_t j = i; j < files.size(); ++j)
      if (inFolder(files[j])) RemoveOwnLeftovers(read, files[j].saves);
  }
}

}  // namespace fw
