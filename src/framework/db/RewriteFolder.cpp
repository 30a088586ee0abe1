#include "framework/db/RewriteFolder.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "framework/AtomicFile.h"
#include "framework/db/Database.h"
#include "framework/db/PlaceVfs.h"

namespace fw::db {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What stands at `name` in the folder `dir` is `file` itself (a link there is not followed: it is
// another file than the one it leads to).
bool AtName(int dir, const std::string& name, const struct stat& file) {
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, file);
}

// The path, followed through every link in it, leads to `file`.
bool Leads(const std::string& path, const struct stat& file) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && SameFile(st, file);
}

// Removes `name` from `dir` while it is the file `id` (its inode, and its birth time where known).
void RemoveIfIs(int dir, const std::string& name, const FileId& id) {
  struct stat st {};
  FileId now;
  if (Identify(dir, name.c_str(), AT_SYMLINK_NOFOLLOW, &st, &now) && id.Is(now)) ::unlinkat(dir, name.c_str(), 0);
}

// What the user is told of a file at the copy's name or its journal's, `name` in `folder`.
std::string InTheWay(const std::string& folder, const std::string& name) {
  return "The temporary file cannot be made: another file stands at " + folder + "/" + name +
         ". Move that file elsewhere and try again.";
}

// The group's name as the system knows it, else its number.
std::string GroupName(gid_t gid) {
  struct group entry {}, *found = nullptr;
  std::vector<char> buffer(16384);
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
    return found->gr_name;
  return std::to_string(gid);
}

// The user's name as the system knows it, else its number.
std::string UserName(uid_t uid) {
  struct passwd entry {}, *found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return std::to_string(uid);
}

// Whether the file open as `fd` has the permission bits `mode` already.
bool HasMode(int fd, mode_t mode) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && (st.st_mode & 07777) == mode;
}

// What `call(buffer, size)` gives whole (a list of extended attributes, or one's value), asked again
// while it grows between the call that tells its size and the one that reads it. False, with errno,
// when it cannot be read.
template <typename Call>
bool ReadWhole(std::string* out, const Call& call) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return false;
    out->resize(static_cast<size_t>(size));
    const ssize_t got = call(out->data(), out->size());
    if (got >= 0) {
      out->resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// The names of the extended attributes of the file open as `fd`; none where the file system keeps
// none. False, with errno, when they cannot be read.
bool AttributeNames(int fd, std::vector<std::string>* names) {
  std::string list;
  if (!ReadWhole(&list, [fd](char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); }))
    return errno == ENOTSUP || errno == ENOSYS;
  for (size_t at = 0; at < list.size(); at = list.find('\0', at) + 1)
    if (list[at]) names->push_back(list.c_str() + at);
  return true;
}

bool AttributeValue(int fd, const std::string& name, std::string* value) {
  return ReadWhole(value, [&](char* buffer, size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); });
}

// An attribute in the system's namespace is a file's access list (POSIX's, or a network file
// system's): it says who may read and write the file beside the permission bits. The others (the
// user's own, a security module's label, those only an administrator sees) say nothing of that.
bool IsAccessList(std::string_view name) { return name.substr(0, 7) == "system."; }

int& UnnamedFileRefusal() {
  static int error = 0;
  return error;
}

// A file without a name in `dir`, as O_TMPFILE makes it; -1 with errno where the file system
// makes none.
int OpenUnnamed(int dir) {
  if (const int refusal = UnnamedFileRefusal()) {
    errno = refusal;
    return -1;
  }
  return ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

}  // namespace

void testing::RefuseUnnamedFiles(int error) { UnnamedFileRefusal() = error; }

std::string NotedPlace(const std::string& place) {
  if (place.find('\n') == std::string::npos) return place;
  std::string line = "//";
  for (char c : place) line += c == '%' ? "%25" : c == '\n' ? "%0A" : std::string(1, c);
  return line;
}

std::string PlaceNoted(const std::string& line) {
  if (line.rfind("//", 0) != 0) return line;
  std::string place;
  for (size_t i = 2; i < line.size(); ++i) {
    const bool escaped = line[i] == '%' && (line.compare(i, 3, "%25") == 0 || line.compare(i, 3, "%0A") == 0);
    place += escaped ? (line[i + 2] == '5' ? '%' : '\n') : line[i];
    if (escaped) i += 2;
  }
  return place;
}

RewriteFolder::~RewriteFolder() {
  CloseCopy();
  if (dir_ >= 0) ::close(dir_);
}

void RewriteFolder::CloseCopy() {
  if (copyFd_ >= 0) ::close(copyFd_);
  copyFd_ = -1;
}

std::vector<std::string> RewriteFolder::Places() const {
  std::vector<std::string> places;
  char real[PATH_MAX];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(dir_)).c_str(), real, sizeof real);
  if (n > 0 && static_cast<size_t>(n) < sizeof real && real[0] == '/')
    places.push_back(NotedPlace(std::string(real, static_cast<size_t>(n)) + "/" + name_));
  char* named = ::realpath(FolderOf(link).c_str(), nullptr);
  if (named) {
    const std::string place = NotedPlace(std::string(named) + "/" + link.substr(link.rfind('/') + 1));
    if (places.empty() || place != places.front()) places.push_back(place);
    std::free(named);
  }
  return places;
}

bool RewriteFolder::Resolve(const std::string& path, std::string* why) {
  link = path;
  const std::string target = WriteTarget(path);
  if (!target.empty()) dir_ = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) {
    *why = "Could not find the database file " + path;
    return false;
  }
  folder_ = FolderOf(target);
  name_ = target.substr(target.rfind('/') + 1);
  copy_ = name_ + ".rewrite";
  // The engine opens files by name. The folder's descriptor, named through the process's own table
  // of descriptors, is the folder opened above whatever a link on the way now leads to: the copy,
  // and the journal the engine writes beside it, are made there and nowhere else.
  copyPath = "/proc/self/fd/" + std::to_string(dir_) + "/" + copy_;
  journal_ = std::make_unique<OwnJournal>(copyPath);
  return true;
}

bool RewriteFolder::HoldsPlace(sqlite3* handle) {
  if (!replaced && !(HeldFile(handle, "main", &held_) && AtName(dir_, name_, held_) && Leads(link, held_)))
    replaced = true;
  return !replaced;
}

bool RewriteFolder::MakeCopy(const std::function<void()>& removeEnded, std::string* why) {
  // Without a note (a configuration folder that takes no file) nothing is made: what a kill left
  // would stay where no start looks once the path leads elsewhere.
  auto refused = [&] {
    noteRefused = true;
    *why = "The configuration folder " + RewriteNote::Folder() + " cannot be written";
    return false;
  };
  if (!note_.Write(Places())) return refused();
  // The copy's name and its journal's are every copy's of the program, and of nothing else: what
  // stands there may be the user's, another user's, a link, the data file's other name. Only what
  // a killed rewrite noted as its own goes (another copy of the program may have been killed since
  // this one started); anything else stays, and the rewrite does not run.
  const std::string journal = copy_ + "-journal";
  struct stat st {};
  auto stands = [&](const std::string& name) { return ::fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0; };
  auto inTheWay = [&](const std::string& name) {
    *why = InTheWay(folder_, name);
    return false;
  };
  if ((stands(copy_) || stands(journal)) && removeEnded) removeEnded();
  // The engine takes a file at the journal's name for the copy's journal: it would remove it.
  if (stands(journal)) return inTheWay(journal);
  // Made without a name, the copy is noted before it has one: a kill at any moment leaves either
  // nothing (the kernel frees a file no name holds) or a copy a start finds noted.
  copyFd_ = OpenUnnamed(dir_);
  const bool unnamed = copyFd_ >= 0;
  if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR)) {
    // A file system that makes no file without a name: the copy is made at its name, only where
    // nothing stands, and noted at once (a kill in between leaves it unnoted, for the user to
    // remove: the one moment no note covers, on such file systems alone).
    copyFd_ = ::openat(dir_, copy_.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
    if (copyFd_ < 0 && errno == EEXIST) return inTheWay(copy_);
    made = copyFd_ >= 0;
  }
  FileId copyId, heldId;
  if (copyFd_ < 0 || !Identify(copyFd_, "", AT_EMPTY_PATH, &copied_, &copyId)) {
    *why = "Could not create the temporary file " + folder_ + "/" + copy_ + ": " + fw::SystemErrorText(errno);
    return false;
  }
  // The owner first: only one who may give files away gives the copy another owner, and may then
  // give it any group too. Both before the copy holds a byte, and before its permission bits and
  // access list are set (a change of owner clears the set-id bits).
  if (copied_.st_uid != held_.st_uid && !GiveHeldOwner(why)) return false;
  if (copied_.st_gid != held_.st_gid && !GiveHeldGroup(why)) return false;
  // The held file's birth time, when what stands at its name is still that file.
  struct stat named {};
  if (!Identify(dir_, name_.c_str(), AT_SYMLINK_NOFOLLOW, &named, &heldId) || !SameFile(named, held_))
    heldId = {held_.st_dev, held_.st_ino};
  // From here on a kill can leave the copy, or, once the two are exchanged, the held file at the
  // copy's name: those two and nothing else.
  if (!note_.Write(Places(), {copyId, heldId})) return refused();
  if (unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(copyFd_);
    if (::linkat(AT_FDCWD, self.c_str(), dir_, copy_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) return inTheWay(copy_);
      *why = "Could not create the temporary file " + folder_ + "/" + copy_ + ": " + fw::SystemErrorText(errno);
      return false;
    }
    made = true;
  }
  return true;
}

bool RewriteFolder::GiveHeldOwner(std::string* why) {
  if (::fchown(copyFd_, held_.st_uid, static_cast<gid_t>(-1)) == 0) {
    copied_.st_uid = held_.st_uid;
    return true;
  }
  // Unlike a group's, an owner's loss does not hang on the permission bits: the owner may give
  // the file any bits, and loses that with it.
  const std::string refusal = fw::SystemErrorText(errno), owner = UserName(held_.st_uid);
  *why = "The data file belongs to the user " + owner + ", to whom the file with the new password cannot be given (" +
         refusal + "): " + owner + " would lose the file. Nothing was changed. Only " + owner +
         " or an administrator can change its password.";
  return false;
}

bool RewriteFolder::GiveHeldGroup(std::string* why) {
  if (::fchown(copyFd_, static_cast<uid_t>(-1), held_.st_gid) == 0) {
    copied_.st_gid = held_.st_gid;
    return true;
  }
  // A group given no permission bits loses nothing with the file.
  if ((held_.st_mode & S_IRWXG) == 0) return true;
  const std::string refusal = fw::SystemErrorText(errno), group = GroupName(held_.st_gid);
  *why = "The data file belongs to the group " + group + ", which the file with the new password cannot be given (" +
         refusal + "): the members of " + group +
         " would lose the file. Nothing was changed. Give the data file a group you belong to, and try again.";
  return false;
}

bool RewriteFolder::IsCopy(sqlite3* handle, const char* schema) const {
  struct stat st {};
  return HeldFile(handle, schema, &st) && SameFile(st, copied_);
}

bool RewriteFolder::GiveHeldAttributes(int held, std::string* why) const {
  std::vector<std::string> names, own;
  if (!AttributeNames(held, &names) || !AttributeNames(copyFd_, &own)) {
    *why = std::string("Could not read the extended attributes of the data file: ") + fw::SystemErrorText(errno);
    return false;
  }
  std::string value, had;
  for (const std::string& name : names) {
    // One removed since the list was read is not the file's any more.
    if (!AttributeValue(held, name, &value)) {
      if (errno == ENODATA) continue;
    } else if ((AttributeValue(copyFd_, name, &had) && had == value) ||
               ::fsetxattr(copyFd_, name.c_str(), value.data(), value.size(), 0) == 0) {
      continue;
    }
    // What the file system does not let the copy take is left behind, but an access list: without
    // it, whom it lets use the file would lose the file, or others than those it names gain it.
    if (!IsAccessList(name)) continue;
    *why = "The data file's access list (" + name + ") cannot be given to the file with the new password (" +
           fw::SystemErrorText(errno) + "): the users and groups it names would lose the file. Nothing was changed.";
    return false;
  }
  // A list the copy got from its folder's default one, which the data file does not have (any more).
  for (const std::string& name : own) {
    if (!IsAccessList(name) || std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (::fremovexattr(copyFd_, name.c_str()) != 0 && errno != ENODATA) {
      *why = "The file with the new password has an access list (" + name +
             ") that the data file does not have, and it cannot be removed (" + fw::SystemErrorText(errno) +
             "). Nothing was changed.";
      return false;
    }
  }
  return true;
}

bool RewriteFolder::FinishCopy(sqlite3* handle, std::string* why) const {
  // The copy still stands at its name, and its data reaches the disk.
  bool ok = copyFd_ >= 0 && AtName(dir_, copy_, copied_);
  struct stat st {};
  int held = -1;
  if (!ok) {
    *why = "Could not write the copy to disk";
  } else if (!HeldFile(handle, "main", &st, &held) || !SameFile(st, held_)) {
    *why = "Could not read the extended attributes of the data file";
    ok = false;
  } else if (!GiveHeldAttributes(held, why)) {
    // Taken before the permission bits: an access list sets those of the group to its mask.
    ok = false;
  } else if (!HasMode(copyFd_, held_.st_mode & 07777) && ::fchmod(copyFd_, held_.st_mode & 07777) != 0) {
    // The copy was made owner-only; the file it replaces keeps the permission bits it had. Where
    // they are the same nothing is asked of the file system, which may refuse every change of
    // permissions (as many FUSE file systems do).
    *why = std::string("Could not set the permissions of the copy: ") + fw::SystemErrorText(errno);
    ok = false;
  } else if (::fsync(copyFd_) != 0) {
    *why = "Could not write the copy to disk";
    ok = false;
  }
  return ok;
}

void RewriteFolder::RemoveCopy() {
  if (made) {
    // The journal first: a kill between the two leaves the copy, which a start finds noted, and
    // removes with whatever journal stands beside it then. Once the engine is done with its
    // journal it deletes it: what stands at that name after, a file of the user's perhaps, stays.
    FileId journal;
    if (journal_ && journal_->Made(&journal)) RemoveIfIs(dir_, copy_ + "-journal", journal);
    if (AtName(dir_, copy_, copied_)) ::unlinkat(dir_, copy_.c_str(), 0);
    made = false;
  }
  // Let go only now: the engine keeps no lock on it once it is detached, and nothing else has it.
  CloseCopy();
}

bool RewriteFolder::JournalInTheWay(std::string* why) const {
  if (!journal_ || !journal_->Refused()) return false;
  *why = InTheWay(folder_, copy_ + "-journal");
  return true;
}

bool RewriteFolder::CopyTaken(bool* another) const {
  struct stat st {};
  *another = ::fstatat(dir_, copy_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  return made && !(*another && SameFile(st, copied_));
}

// The journal the data file's previous content left beside it: a program stopped in the middle of a
// change, or one in exclusive locking mode, leaves it with a zero header, which the engine ignores
// (it is not hot). It still holds pages of that content, unprotected when the file was plain, and
// the file that replaces it must not have it. Called while the file is held exclusively: no other
// program's change is under way, and a journal the engine had to play back, it played back when
// the lock was taken. One that still looks hot is left alone, and the file is not replaced.
bool RewriteFolder::RemoveLeftJournal(std::string* why) const {
  const std::string journal = name_ + "-journal";
  const std::string shown = folder_ + "/" + journal;
  struct stat st {};
  if (::fstatat(dir_, journal.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  char first = 0;
  int fd = S_ISREG(st.st_mode) ? ::openat(dir_, journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
  const bool read = fd >= 0 && ::read(fd, &first, 1) >= 0;
  if (fd >= 0) ::close(fd);
  if (!read || first != 0) {
    *why = "A journal beside the database file is still needed: " + shown;
    return false;
  }
  if (::unlinkat(dir_, journal.c_str(), 0) != 0) {
    *why = "Could not remove the old journal " + shown + ": " + fw::SystemErrorText(errno);
    return false;
  }
  return true;
}

bool RewriteFolder::PutInPlace(sqlite3* handle, std::string* why) {
  bool another = false;
  if (!HoldsPlace(handle) || CopyTaken(&another)) return false;
  // The copy and what stands at the name trade places in one step, so whatever was put there since
  // the look just taken is never lost: it comes out under the copy's name, and goes back.
  if (::renameat2(dir_, copy_.c_str(), dir_, name_.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == ENOENT) {
      // The data file is gone (nothing is put where it was), or the copy is.
      struct stat st {};
      replaced = replaced || ::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
      *why = std::string("Could not replace the database file: ") + fw::SystemErrorText(ENOENT);
      return false;
    }
    // A file system that cannot trade two names (a network share, FAT): the look just taken is
    // all there is, and the copy is renamed over the name as a plain rename does.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
      *why = std::string("Could not replace the database file: ") + fw::SystemErrorText(errno);
      return false;
    }
    if (::renameat(dir_, copy_.c_str(), dir_, name_.c_str()) != 0) {
      *why = std::string("Could not replace the database file: ") + fw::SystemErrorText(errno);
      return false;
    }
    made = false;
    CloseCopy();
    SyncFolder();
    return true;
  }
  if (AtName(dir_, copy_, held_) && Leads(link, copied_)) {
    // The old file, under the copy's name now, goes; so does the name the copy had. The copy is
    // the data file now, and its descriptor is let go before the engine opens it: closing one
    // descriptor of a file drops every lock the process has on it.
    made = false;
    CloseCopy();
    ::unlinkat(dir_, copy_.c_str(), 0);
    SyncFolder();
    return true;
  }
  // Another file was put at the name, or the path made to lead elsewhere, since the look: it goes
  // back where it was, and the copy comes out under its own name again, to be removed. Or the held
  // file came out, and what went in was not the copy: another file had taken the copy's name, and
  // the data file, back at its name, was never replaced.
  if (!AtName(dir_, copy_, held_) || AtName(dir_, name_, copied_)) replaced = true;
  ::renameat2(dir_, copy_.c_str(), dir_, name_.c_str(), RENAME_EXCHANGE);
  return false;
}

bool RewriteFolder::Placed(sqlite3* handle) const {
  struct stat st {};
  return HeldFile(handle, "main", &st) && SameFile(st, copied_);
}

bool RewriteFolder::PathLeadsToPlaced() const { return Leads(link, copied_); }

void RewriteFolder::SyncFolder() const { ::fsync(dir_); }

}  // namespace fw::db
