#include "framework/FolderItem.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "framework/App.h"
#include "framework/AtomicFile.h"

namespace fw {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

struct OpenRecord {
  bool recording = false;
  bool failing = false;
  std::vector<std::string> opened;
  std::string home;
  // Openers started and not settled yet: still running, or their failure not told yet.
  int unsettled = 0;
};
OpenRecord& Record() {
  static OpenRecord r;
  return r;
}

// Characters the shell treats specially; each is escaped with a backslash.
bool NeedsEscape(char c) {
  static const std::string special = " \t\n\\'\"`$&|;<>()[]{}*?!#~=%^,";
  return special.find(c) != std::string::npos;
}

std::string Normalise(std::string path) {
  if (path.empty()) return path;
  QString p = QDir::cleanPath(QFileInfo(Q(path)).absoluteFilePath());
  return p.toStdString();
}
}  // namespace

FolderItem::FolderItem(std::string absolutePath) : path_(Normalise(std::move(absolutePath))) {}

std::string FolderItem::Name() const { return QFileInfo(Q(path_)).fileName().toStdString(); }
std::string FolderItem::ShellPath() const { return ShellEscape(path_); }
bool FolderItem::Exists() const { return !path_.empty() && QFileInfo::exists(Q(path_)); }
bool FolderItem::Directory() const { return QFileInfo(Q(path_)).isDir(); }
bool FolderItem::IsWriteable() const { return QFileInfo(Q(path_)).isWritable(); }
int64_t FolderItem::Length() const { return QFileInfo(Q(path_)).size(); }

FolderItemPtr FolderItem::Child(const std::string& name) const {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return nullptr;
  return std::make_shared<FolderItem>(path_ == "/" ? "/" + name : path_ + "/" + name);
}

FolderItemPtr FolderItem::Parent() const {
  if (path_.empty() || path_ == "/") return nullptr;
  return std::make_shared<FolderItem>(QFileInfo(Q(path_)).absolutePath().toStdString());
}

int FolderItem::Count() const {
  if (!Directory()) return 0;
  return static_cast<int>(QDir(Q(path_)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                   QDir::Name).size());
}

FolderItemPtr FolderItem::Item(int oneBased) const {
  if (!Directory()) return nullptr;
  QStringList names =
      QDir(Q(path_)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  if (oneBased < 1 || oneBased > names.size()) return nullptr;
  return Child(names[oneBased - 1].toStdString());
}

int OpenRegularFile(const std::string& path) {
  if (path.empty()) return -1;
  // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

namespace {
// Every byte of `from` written to `to`, each write's result checked.
bool CopyBytes(int from, int to) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w == 0) errno = EIO;
      if (w <= 0) return false;
      done += w;
    }
  }
}
}  // namespace

bool FolderItem::CopyFileTo(const FolderItem& destination, std::string* why) const {
  auto refused = [why](int error) {
    if (why) *why = SystemErrorText(error);
    return false;
  };
  if (!Exists()) return refused(ENOENT);
  if (Directory()) return refused(EISDIR);
  std::string target = destination.Directory() ? destination.AbsolutePath() + "/" + Name() : destination.AbsolutePath();
  int from = OpenRegularFile(path_);
  if (from < 0) return refused(errno);
  struct stat st {};
  fstat(from, &st);
  int to = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  int error = to < 0 ? errno : 0;
  bool ok = to >= 0 && CopyBytes(from, to);
  if (to >= 0 && !ok) error = errno;
  // A disk may take every write and refuse the bytes only when the file is closed.
  if (to >= 0 && ::close(to) != 0 && ok) {
    ok = false;
    error = errno;
  }
  ::close(from);
  if (!ok && to >= 0) ::unlink(target.c_str());
  return ok || refused(error);
}

bool FolderItem::Delete() const {
  if (!Exists()) return false;
  if (Directory()) return QDir().rmdir(Q(path_));
  return QFile::remove(Q(path_));
}

bool FolderItem::CreateAsFolder() const { return !path_.empty() && QDir().mkpath(Q(path_)); }

namespace {

// Hands a file or an address to the desktop's opener, xdg-open, which asks the desktop's own tool
// (no shell in between). It ends with a failure status when nothing can open the target, which may
// be after a while (it runs a viewer it found until that viewer ends), so that failure is reported
// to `failed` later. Without xdg-open the toolkit's own way is tried.
bool OpenThroughDesktop(const QString& target, const QUrl& url, const std::function<void()>& failed) {
  auto* opener = new QProcess(qApp);
  opener->setProgram("xdg-open");
  opener->setArguments({target});
  opener->setStandardInputFile(QProcess::nullDevice());
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int code, QProcess::ExitStatus status) {
    opener->deleteLater();
    if ((status == QProcess::NormalExit && code == 0) || !failed) {
      --Record().unsettled;
      return;
    }
    CallLater(0, [failed] {
      --Record().unsettled;
      failed();
    });
  });
  opener->start();
  if (opener->waitForStarted(5000)) {
    ++Record().unsettled;
    return true;
  }
  delete opener;
  return QDesktopServices::openUrl(url);
}

}  // namespace

bool FolderItem::Launch(const std::function<void()>& failed) const {
  // A missing file has nothing that could open it.
  if (!Exists()) return false;
  if (Record().recording) {
    Record().opened.push_back(path_);
    return !Record().failing;
  }
  return OpenThroughDesktop(Q(path_), QUrl::fromLocalFile(Q(path_)), failed);
}

std::string ShellEscape(const std::string& path) {
  std::string out;
  out.reserve(path.size() + 8);
  for (char c : path) {
    // A backslash before a newline is a line continuation to the shell, so a newline is quoted.
    if (c == '\n') {
      out += "'\n'";
      continue;
    }
    if (NeedsEscape(c)) out += '\\';
    out += c;
  }
  return out;
}

std::string ShellUnescape(const std::string& shellPath) {
  std::string out;
  out.reserve(shellPath.size());
  for (size_t i = 0; i < shellPath.size(); ++i) {
    if (shellPath[i] == '\'') {
      size_t close = shellPath.find('\'', i + 1);
      if (close == std::string::npos) close = shellPath.size();
      out += shellPath.substr(i + 1, close - i - 1);
      i = close;
      continue;
    }
    if (shellPath[i] == '\\' && i + 1 < shellPath.size()) ++i;
    out += shellPath[i];
  }
  return out;
}

FolderItemPtr GetFolderItem(const std::string& path, bool shellForm) {
  std::string p = shellForm ? ShellUnescape(path) : path;
  if (p.empty()) return nullptr;
  return std::make_shared<FolderItem>(p);
}

namespace SpecialFolder {
namespace {
// Where HOME is not set, or set empty (a service manager's or `env -i`'s environment), the
// account's home is the one the password database gives, as other desktop programs take it. The
// toolkit's folders and the programs this one runs follow HOME, so it is set once for the run;
// left unset, every path would start at "/".
void SettleHome() {
  const char* home = std::getenv("HOME");
  if (home && *home) return;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (found && found->pw_dir && *found->pw_dir) ::setenv("HOME", found->pw_dir, 1);
}

FolderItemPtr Ensure(const QString& path) {
  QDir().mkpath(path);
  return std::make_shared<FolderItem>(path.toStdString());
}
}  // namespace

FolderItemPtr Documents() {
  if (!Record().home.empty()) return Ensure(Q(Record().home) + "/Documents");
  SettleHome();
  return Ensure(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

FolderItemPtr Preferences() {
  if (!Record().home.empty()) return Ensure(Q(Record().home) + "/Preferences");
  SettleHome();
  return Ensure(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

FolderItemPtr Temporary() { return Ensure(QDir::tempPath()); }
}  // namespace SpecialFolder

bool ShowURL(const std::string& url, const std::function<void()>& failed) {
  if (Record().recording) {
    Record().opened.push_back(url);
    return !Record().failing;
  }
  return OpenThroughDesktop(Q(url), QUrl(Q(url)), failed);
}

namespace testing {
std::vector<std::string> TakeOpened() {
  std::vector<std::string> out;
  out.swap(Record().opened);
  return out;
}
void RecordOpened(bool on) { Record().recording = on; }
void FailOpening(bool on) { Record().failing = on; }
int OpenersRunning() { return Record().unsettled; }
void SetHomeForSpecialFolders(const std::string& folder) { Record().home = folder; }
}  // namespace testing

}  // namespace fw
