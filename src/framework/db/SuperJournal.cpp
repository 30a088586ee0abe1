#include "framework/db/SuperJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "framework/AtomicFile.h"

namespace fw::db {

namespace {

// The magic number that begins a journal's header and ends a journal that names a super-journal.
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// A super-journal lists a path per file of its commit; anything longer is no list the engine wrote.
constexpr off_t kLongestList = 1 << 20;

// The regular file at `path` (links followed) opened for reading, its size in `size`; -1 for
// anything else. A pipe or a device is never opened, so nothing waits on it.
int OpenRegular(const std::string& path, off_t* size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  *size = st.st_size;
  return fd;
}

bool ReadAt(int fd, void* into, size_t count, off_t at) {
  return ::pread(fd, into, count, at) == static_cast<ssize_t>(count);
}

uint32_t BigEndian(const unsigned char* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Whether `path` leads to the file `st` describes.
bool SameFile(const std::string& path, const struct stat& st) {
  struct stat other {};
  return !path.empty() && ::stat(path.c_str(), &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
}

// The journals a super-journal lists: its paths, each ended by a zero byte.
std::vector<std::string> JournalsListed(const std::string& super) {
  off_t size = 0;
  const int fd = OpenRegular(super, &size);
  if (fd < 0) return {};
  std::string bytes(static_cast<size_t>(std::min(size, kLongestList)), '\0');
  if (!ReadAt(fd, bytes.data(), bytes.size(), 0)) bytes.clear();
  ::close(fd);
  std::vector<std::string> paths;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = std::min(bytes.find('\0', at), bytes.size());
    if (end > at) paths.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return paths;
}

}  // namespace

std::string SuperJournalNamed(const std::string& journal) {
  off_t size = 0;
  const int fd = OpenRegular(journal, &size);
  if (fd < 0) return "";
  // The journal ends with the path, its length, its checksum (the sum of its bytes as signed chars)
  // and the magic number; the engine takes a path whose checksum fails for none.
  // A journal whose header was never written (its first byte is zero: a commit killed before it
  // synced that journal) is no hot journal: the engine never plays it back, so it needs nothing.
  std::string path;
  unsigned char first = 0, tail[16];
  if (size >= 16 && ReadAt(fd, &first, 1, 0) && first != 0 && ReadAt(fd, tail, sizeof tail, size - 16) &&
      std::memcmp(tail + 8, kJournalMagic, 8) == 0) {
    const uint32_t length = BigEndian(tail), sum = BigEndian(tail + 4);
    if (length > 0 && length <= PATH_MAX && static_cast<off_t>(length) <= size - 16) {
      path.resize(length);
      uint32_t check = 0;
      if (ReadAt(fd, path.data(), length, size - 16 - length))
        for (char c : path) check += static_cast<uint32_t>(static_cast<signed char>(c));
      if (check != sum) path.clear();
    }
  }
  ::close(fd);
  // Read as a C string, as the engine reads it.
  return path.substr(0, path.find('\0'));
}

bool IsJournalName(std::string_view name) {
  static constexpr std::string_view kSuffix = "-journal";
  return name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

// The engine's name: "<base>-mj", six hexadecimal digits, a 9 and two more (it writes the digits in
// capitals).
bool IsSuperJournalName(std::string_view name, std::string_view base) {
  static constexpr std::string_view kMark = "-mj", kDigits = "0123456789ABCDEF";
  const size_t at = base.size() + kMark.size();
  if (name.size() != at + 9 || name.substr(0, base.size()) != base || name.substr(base.size(), kMark.size()) != kMark ||
      name[at + 6] != '9')
    return false;
  return name.find_first_not_of(kDigits, at) == std::string_view::npos;
}

void RemoveOrphanSuperJournals(const std::vector<std::string>& files, const std::vector<FolderNames>& read,
                               const std::function<bool(const struct stat&)>& kept) {
  // What the journals beside the files name, read now: a journal removed since the names were read
  // (a rewrite's copy's, just now) names nothing any more.
  std::vector<std::string> named;
  for (const FolderNames& folder : read)
    for (const std::string& name : folder.names)
      if (IsJournalName(name)) named.push_back(SuperJournalNamed(folder.folder + "/" + name));
  for (const std::string& file : files) {
    const std::string folder = FolderOf(file), base = file.substr(file.rfind('/') + 1);
    const auto listing =
        std::find_if(read.begin(), read.end(), [&](const FolderNames& f) { return f.folder == folder; });
    if (listing == read.end()) continue;
    RemoveOwnLeftovers(*listing, {[&](std::string_view name) { return IsSuperJournalName(name, base); },
                                [&](const std::string& name, const struct stat& st) {
                                  // A commit that runs has its super-journal open from its making until
                                  // its journals name it.
                                  if (kept(st) || OpenInAProcess(st)) return false;
                                  auto names = [&](const std::string& super) { return SameFile(super, st); };
                                  if (std::any_of(named.begin(), named.end(), names)) return false;
                                  // The engine's own test before it lets one go: none of the journals
                                  // it lists names it.
                                  for (const std::string& listed : JournalsListed(folder + "/" + name))
                                    if (names(SuperJournalNamed(listed))) return false;
                                  return true;
                                }});
  }
}

}  // namespace fw::db
