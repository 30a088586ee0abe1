#include "framework/db/PlaceVfs.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace fw::db {

namespace {

// A file opened through this layer: the system layer's own file follows it in the same block.
struct PlaceFile {
  sqlite3_file base;
  sqlite3_file* real;
  char* path;  // where the file is checked (its own copy)
  char* name;  // the engine's name for it: through a link, the file the link led to (its own copy)
  bool watched;  // a database file, whose place is checked
};

thread_local const std::string* t_place = nullptr;
// Where the system layer's next fstat on this thread is copied to (HeldFile), while one is asked,
// and the descriptor it was asked of.
thread_local struct stat* t_heldStat = nullptr;
thread_local int t_heldFd = -1;
// The journals whose making and deletion this thread watches, innermost first.
thread_local OwnJournal* t_journal = nullptr;

using FstatCall = int (*)(int, struct stat*);
FstatCall g_fstat = nullptr;

sqlite3_vfs g_vfs;
sqlite3_vfs* g_system = nullptr;
sqlite3_io_methods g_methods;

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<PlaceFile*>(f)->real; }

// What the kernel tells of the file the system layer holds as `real` (the fstat of its own
// descriptor, which it makes when asked the file's size), and, in `*fd`, that descriptor.
bool SystemStat(sqlite3_file* real, struct stat* out, int* fd = nullptr) {
  if (!g_fstat || !real->pMethods) return false;
  struct stat st {};
  sqlite3_int64 size = 0;
  t_heldStat = &st;
  const int rc = real->pMethods->xFileSize(real, &size);
  const bool seen = t_heldStat == nullptr;
  t_heldStat = nullptr;
  if (rc != SQLITE_OK || !seen) return false;
  *out = st;
  if (fd) *fd = t_heldFd;
  return true;
}

// The file at the path is the one opened: through a symbolic link, the file it leads to now. The
// file opened is the one the system layer holds a descriptor of, which it alone can compare with
// the file at its name; a look at the path when the file was opened could already see a file put
// there after the kernel had handed over the old one.
bool StillInPlace(const PlaceFile& f) {
  int moved = 1;
  if (f.real->pMethods->xFileControl(f.real, SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved) return false;
  if (std::strcmp(f.path, f.name) == 0) return true;
  struct stat atPath {}, atName {};
  return ::stat(f.path, &atPath) == 0 && ::stat(f.name, &atName) == 0 && atPath.st_dev == atName.st_dev &&
         atPath.st_ino == atName.st_ino;
}

// The system layer's fstat, which it calls on its own descriptor of a file to learn its size.
int SystemFstat(int fd, struct stat* st) {
  const int rc = g_fstat(fd, st);
  if (t_heldStat && rc == 0) {
    *t_heldStat = *st;
    t_heldFd = fd;
  }
  t_heldStat = nullptr;
  return rc;
}

int Close(sqlite3_file* f) {
  sqlite3_file* real = Real(f);
  const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  f->pMethods = nullptr;
  auto* pf = reinterpret_cast<PlaceFile*>(f);
  std::free(pf->path);
  std::free(pf->name);
  pf->path = pf->name = nullptr;
  return rc;
}
int Read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  return Real(f)->pMethods->xRead(Real(f), buf, amount, offset);
}
int Write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  return Real(f)->pMethods->xWrite(Real(f), buf, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }

// The first lock a read or write takes: granted only while the file is still in its place. Once
// it is held, another copy of the program cannot replace the file (its rewrite waits for the
// file's exclusive lock), so nothing later needs the check.
int Lock(sqlite3_file* f, int level) {
  auto* pf = reinterpret_cast<PlaceFile*>(f);
  const int rc = pf->real->pMethods->xLock(pf->real, level);
  if (rc != SQLITE_OK || level != SQLITE_LOCK_SHARED || !pf->watched || StillInPlace(*pf)) return rc;
  pf->real->pMethods->xUnlock(pf->real, SQLITE_LOCK_NONE);
  return SQLITE_IOERR_LOCK;
}
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) {
  // The engine's own view of "the file" (for its pointer and its name) is the system layer's.
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

}  // namespace

struct OwnJournalAccess {
  // The watched journal named `name`, if any.
  static OwnJournal* Named(const char* name) {
    for (OwnJournal* own = t_journal; own && name; own = own->outer_)
      if (own->name_ == name) return own;
    return nullptr;
  }
  // The engine has made the journal, and holds it as `real`: its identity, as the kernel tells it.
  static void Made(OwnJournal& own, sqlite3_file* real) {
    struct stat held {}, named {};
    FileId id;
    if (!SystemStat(real, &held)) return;
    // The birth time is read at the name, while that still leads to the file held.
    if (!Identify(AT_FDCWD, own.name_.c_str(), AT_SYMLINK_NOFOLLOW, &named, &id) ||
        !id.SameInode({held.st_dev, held.st_ino}))
      id = {held.st_dev, held.st_ino};
    own.id_ = id;
    own.made_ = true;
  }
  // The engine could not make the journal: whether a file stood in its way.
  static void Refused(OwnJournal& own) {
    struct stat st {};
    own.refused_ = own.refused_ || ::lstat(own.name_.c_str(), &st) == 0;
  }
  // The engine deletes the journal at `own`'s name: True when what stands there is the one it made.
  // Either way, that one is gone from the name after this.
  static bool Deletes(OwnJournal& own) {
    struct stat st {};
    FileId now;
    const bool made = own.made_ && Identify(AT_FDCWD, own.name_.c_str(), AT_SYMLINK_NOFOLLOW, &st, &now) &&
                      own.id_.Is(now);
    own.made_ = false;
    return made;
  }
};

namespace {

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* pf = reinterpret_cast<PlaceFile*>(f);
  pf->base.pMethods = nullptr;
  pf->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(pf) + sizeof(PlaceFile));
  pf->path = pf->name = nullptr;
  pf->watched = false;
  // A watched journal is made new, or not at all: a file standing at its name is not opened, not
  // even for reading (the system layer falls back to that when it may not write).
  OwnJournal* own = (flags & SQLITE_OPEN_MAIN_JOURNAL) ? OwnJournalAccess::Named(name) : nullptr;
  const bool making = own && (flags & SQLITE_OPEN_CREATE);
  int opened = 0;
  int rc = g_system->xOpen(g_system, name, pf->real, making ? flags | SQLITE_OPEN_EXCLUSIVE : flags, &opened);
  if (outFlags) *outFlags = opened;
  if (making && rc == SQLITE_OK && pf->real->pMethods && !(opened & SQLITE_OPEN_READWRITE)) {
    pf->real->pMethods->xClose(pf->real);
    pf->real->pMethods = nullptr;
    rc = SQLITE_CANTOPEN;
  }
  if (making && rc != SQLITE_OK) OwnJournalAccess::Refused(*own);
  if (rc != SQLITE_OK || !pf->real->pMethods) return rc;
  if (making) OwnJournalAccess::Made(*own, pf->real);
  pf->base.pMethods = &g_methods;
  const char* place = t_place && (flags & SQLITE_OPEN_MAIN_DB) ? t_place->c_str() : name;
  if ((flags & SQLITE_OPEN_MAIN_DB) && place && name) {
    pf->path = strdup(place);
    pf->name = strdup(name);
    pf->watched = pf->path && pf->name;
  }
  // The system layer's files all share one table of calls; ours mirrors as much of it as it has.
  g_methods.iVersion = pf->real->pMethods->iVersion < 3 ? pf->real->pMethods->iVersion : 3;
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  // What stands at a watched journal's name, but the journal the engine made, is not the engine's
  // to delete: its own is gone already.
  if (OwnJournal* own = OwnJournalAccess::Named(name); own && !OwnJournalAccess::Deletes(*own)) return SQLITE_OK;
  return g_system->xDelete(g_system, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_system->xAccess(g_system, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_system->xFullPathname(g_system, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_system->xDlOpen(g_system, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_system->xDlError(g_system, n, out); }
void (*DlSym(sqlite3_vfs*, void* lib, const char* symbol))(void) { return g_system->xDlSym(g_system, lib, symbol); }
void DlClose(sqlite3_vfs*, void* lib) { g_system->xDlClose(g_system, lib); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_system->xRandomness(g_system, n, out); }
int Sleep(sqlite3_vfs*, int micro) { return g_system->xSleep(g_system, micro); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_system->xCurrentTime(g_system, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) {
  return g_system->xGetLastError ? g_system->xGetLastError(g_system, n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_system->xCurrentTimeInt64(g_system, out); }

void Register() {
  sqlite3_initialize();
  g_system = sqlite3_vfs_find(nullptr);
  if (!g_system) return;
  g_methods = sqlite3_io_methods{3,        Close,     Read,      Write,     Truncate,          Sync,
                                 FileSize, Lock,      Unlock,    CheckReservedLock, FileControl, SectorSize,
                                 DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch};
  g_vfs = sqlite3_vfs{};
  g_vfs.iVersion = g_system->iVersion < 2 ? g_system->iVersion : 2;
  g_vfs.szOsFile = static_cast<int>(sizeof(PlaceFile)) + g_system->szOsFile;
  g_vfs.mxPathname = g_system->mxPathname;
  g_vfs.zName = "orvanta-place";
  g_vfs.xOpen = Open;
  g_vfs.xDelete = Delete;
  g_vfs.xAccess = Access;
  g_vfs.xFullPathname = FullPathname;
  g_vfs.xDlOpen = DlOpen;
  g_vfs.xDlError = DlError;
  g_vfs.xDlSym = DlSym;
  g_vfs.xDlClose = DlClose;
  g_vfs.xRandomness = Randomness;
  g_vfs.xSleep = Sleep;
  g_vfs.xCurrentTime = CurrentTime;
  g_vfs.xGetLastError = GetLastError;
  g_vfs.xCurrentTimeInt64 = g_system->iVersion >= 2 ? CurrentTimeInt64 : nullptr;
  sqlite3_vfs_register(&g_vfs, 0);
  // The system layer keeps its descriptors to itself; its fstat on one (when it is asked the
  // file's size) is the one way to learn which file it has open.
  if (g_system->iVersion >= 3 && g_system->xGetSystemCall && g_system->xSetSystemCall) {
    g_fstat = reinterpret_cast<FstatCall>(g_system->xGetSystemCall(g_system, "fstat"));
    if (g_fstat &&
        g_system->xSetSystemCall(g_system, "fstat", reinterpret_cast<sqlite3_syscall_ptr>(&SystemFstat)) != SQLITE_OK)
      g_fstat = nullptr;
  }
}

}  // namespace

PlaceOf::PlaceOf(const std::string& path) : outer_(t_place) { t_place = &path; }
PlaceOf::~PlaceOf() { t_place = outer_; }

bool InPlace(sqlite3* handle) {
  sqlite3_file* f = nullptr;
  if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
      f->pMethods != &g_methods)
    return true;
  const auto* pf = reinterpret_cast<const PlaceFile*>(f);
  return !pf->watched || StillInPlace(*pf);
}

bool HeldFile(sqlite3* handle, const char* schema, struct stat* out, int* fd) {
  sqlite3_file* f = nullptr;
  if (!handle || sqlite3_file_control(handle, schema, SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
      !f->pMethods)
    return false;
  return SystemStat(f->pMethods == &g_methods ? Real(f) : f, out, fd);
}

OwnJournal::OwnJournal(const std::string& database) : name_(database + "-journal"), outer_(t_journal) {
  t_journal = this;
}
OwnJournal::~OwnJournal() { t_journal = outer_; }

bool OwnJournal::Made(FileId* id) const {
  if (made_) *id = id_;
  return made_;
}

const char* PlaceVfsName() {
  static std::once_flag once;
  std::call_once(once, Register);
  return g_system ? g_vfs.zName : nullptr;
}

}  // namespace fw::db
