/*
 * Implements the shared test helpers: temporary folders are recorded with the pid that made them,
 * so a process that ends without running destructors can still remove its own. Files are read and
 * written through Qt, and an event loop runs until a condition holds. Fixtures change process-wide
 * state in their constructor (the file size limit and SIGXFSZ, the locale, PATH, privileges, a
 * FIFO watchdog) and put it back in their destructor. The forking helpers run a body in a child
 * and turn its exit status into a check of the calling test.
 */
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <clocale>
#include <cstdio>
#include <utility>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/Listbox.h"
#include "framework/Testing.h"

namespace orvtest {

namespace {
// The folders TempDir has made and not yet removed, each with the process that made it.
std::mutex g_tempDirsLock;
// A function-local static, so the list exists on first use whatever the order of static
// initialisation; every caller holds g_tempDirsLock around it.
std::vector<std::pair<std::string, pid_t>>& LiveTempDirs() {
  static std::vector<std::pair<std::string, pid_t>> dirs;
  return dirs;
}
void RemoveTempDir(const std::string& path) {
  // A test may have made files read-only; make them writable again so the folder goes.
  QDir(QString::fromStdString(path)).removeRecursively();
}
}  // namespace

TempDir::TempDir() {
  // QTemporaryDir fills in the XXXXXX. Auto-removal is turned off so the folder outlives this
  // local object and goes only in the destructor or RemoveOwnTempDirs.
  QTemporaryDir dir(QDir::tempPath() + "/orvanta-test-XXXXXX");
  dir.setAutoRemove(false);
  path_ = dir.path().toStdString();
  std::lock_guard<std::mutex> hold(g_tempDirsLock);
  // The pid is recorded because a forked child inherits this list, and it must remove only the
  // folders it made itself, not its parent's.
  LiveTempDirs().emplace_back(path_, getpid());
}

TempDir::~TempDir() {
  RemoveTempDir(path_);
  std::lock_guard<std::mutex> hold(g_tempDirsLock);
  auto& live = LiveTempDirs();
  // Erase-remove by path drops every entry with this path.
  live.erase(std::remove_if(live.begin(), live.end(), [&](const auto& d) { return d.first == path_; }), live.end());
}

void RemoveOwnTempDirs() {
  std::lock_guard<std::mutex> hold(g_tempDirsLock);
  // Folders made before a fork carry the parent's pid and are left to the parent.
  for (const auto& [path, maker] : LiveTempDirs())
    if (maker == getpid()) RemoveTempDir(path);
}

void EndProcess(int code) {
  RemoveOwnTempDirs();
  // _exit runs no destructors or atexit handlers, which is why the folders are removed first.
  _exit(code);
}

void WriteFile(const std::string& path, const std::string& content) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  QFile f(QString::fromStdString(path));
  // A failed open is ignored, and the file is simply not written.
  if (f.open(QIODevice::WriteOnly)) f.write(content.data(), static_cast<qint64>(content.size()));
}

bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    // The condition is tested before the failure check, so a condition that already holds still
    // returns true after a failed check.
    if (::testing::Test::HasFailure() || t.elapsed() >= timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Also dispatches events posted during the round of processing above.
    QApplication::sendPostedEvents();
  }
  return true;
}

// Each test starts with EndModalLoops(false), undoing the true that a failure in an earlier test
// set.
void FailedCheckEndsTest::OnTestStart(const ::testing::TestInfo&) { fw::testing::EndModalLoops(false); }

void FailedCheckEndsTest::OnTestPartResult(const ::testing::TestPartResult& result) {
  // Only a flag and a posted call: gtest holds its own lock while it reports.
  if (result.failed()) fw::testing::EndModalLoops(true);
}

std::string ReadFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "";
  return f.readAll().toStdString();
}

int DamageMiddlePage(const std::string& path) {
  std::string bytes = ReadFile(path);
  // Fewer than 100 bytes cannot hold the header that is read below.
  if (bytes.size() < 100) return 0;
  // The page size is the big-endian 16-bit number at offset 16 of the header (1 stands for 65536).
  size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  if (pageSize == 1) pageSize = 65536;
  // At least three pages are required, so the page chosen below is never page 1. Example: 40960
  // bytes of 4096-byte pages make 10 pages, so page 6 is chosen and bytes 20480 to 24575 are
  // overwritten.
  if (pageSize < 512 || bytes.size() < 3 * pageSize) return 0;
  const size_t pages = bytes.size() / pageSize;
  const size_t page = pages / 2 + 1;
  for (size_t i = 0; i < pageSize; ++i) bytes[(page - 1) * pageSize + i] = static_cast<char>(0xA5 ^ (i * 7));
  WriteFile(path, bytes);
  return static_cast<int>(page);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // SIGXFSZ is ignored first, so a write past the limit fails with EFBIG instead of killing the
  // process. The old disposition is kept for the destructor.
  sigaction(SIGXFSZ, &ignore, &previousSignal_);
  getrlimit(RLIMIT_FSIZE, &previous_);
  struct rlimit limited = previous_;
  // Only the soft limit is lowered; the hard limit stays as it was, so raising the soft limit back
  // later is allowed.
  limited.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) ADD_FAILURE() << "could not limit the file size";
}

FileSizeLimit::~FileSizeLimit() {
  // The limit is restored before the signal, so no write meets the limit while SIGXFSZ has its old
  // disposition.
  setrlimit(RLIMIT_FSIZE, &previous_);
  sigaction(SIGXFSZ, &previousSignal_, nullptr);
}

bool GiveUpPrivileges(const std::string& folder) {
  if (geteuid() != 0) return true;
  namespace fs = std::filesystem;
  const uid_t nobody = 65534;
  bool handed = lchown(folder.c_str(), nobody, nobody) == 0;
  std::error_code ec;
  // The walk stops at the first lchown or iteration failure. lchown changes symbolic links
  // themselves, not their targets.
  for (auto it = fs::recursive_directory_iterator(folder, ec); handed && !ec && it != fs::end(it); it.increment(ec)) {
    handed = lchown(it->path().c_str(), nobody, nobody) == 0;
  }
  // The order matters: groups and gid must be dropped while still root, because after setuid the
  // process can no longer change them.
  return handed && !ec && setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
}

void AsUnprivilegedUser(const std::string& folder, const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return;
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Status 3 marks that privileges could not be dropped; the parent reports it like any other
    // nonzero status.
    if (!GiveUpPrivileges(folder)) _exit(3);
    body();
    // Failures are reported inside the child; only its exit status tells the parent whether any
    // occurred.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the unprivileged part failed (its messages are above), status " << status;
}

void InAProcessOfItsOwn(const std::function<void()>& body) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool failed = true;
    {
      // The inner scope ends the interception and calls Tell before _exit, which runs no
      // destructors.
      FailuresOnStderr failures;
      body();
      failed = failures.Tell();
    }
    _exit(failed ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the checks in a process of their own failed (their messages are above), status " << status;
}

bool FailuresOnStderr::Tell() const {
  bool failed = false;
  for (int i = 0; i < results_.size(); ++i) {
    const ::testing::TestPartResult& result = results_.GetTestPartResult(i);
    if (!result.failed()) continue;
    failed = true;
    // A result without a file name is printed with "?".
    std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                 result.message());
  }
  return failed;
}

int FileMode(const std::string& path) {
  struct stat st {};
  // 07777 keeps the permission bits together with setuid, setgid and sticky; stat follows links.
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

pid_t EndedProcess() {
  const pid_t child = fork();
  // The child exits at once and is reaped, so its pid names a process that no longer exists. When
  // fork fails, -1 is returned.
  if (child == 0) _exit(0);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return child;
}

DesktopLocale::DesktopLocale(const std::string& name) {
  // A null name only queries the current locale and does not change it.
  const char* now = std::setlocale(LC_ALL, nullptr);
  previousC_ = now ? now : "C";
  previousQt_ = QLocale().name().toStdString();
  // When the locale is missing, nothing is changed and active_ stays false, so the destructor
  // restores nothing.
  if (!std::setlocale(LC_ALL, name.c_str())) return;
  QLocale::setDefault(QLocale(QString::fromStdString(name)));
  active_ = true;
}

DesktopLocale::~DesktopLocale() {
  if (!active_) return;
  std::setlocale(LC_ALL, previousC_.c_str());
  QLocale::setDefault(QLocale(QString::fromStdString(previousQt_)));
}

CommaDecimalLocale::CommaDecimalLocale() : DesktopLocale("de_DE.UTF-8") {
  if (!Active()) ADD_FAILURE() << "the locale de_DE.UTF-8 is not installed (scripts/setup generates it)";
}

NamedPipe::NamedPipe(std::string path, int seconds) : path_(std::move(path)) {
  made_ = mkfifo(path_.c_str(), 0600) == 0;
  if (!made_) {
    ADD_FAILURE() << "cannot make the named pipe " << path_;
    return;
  }
  watchdog_ = std::thread([this, seconds] {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once when the destructor sets stop_ before the time is up.
    if (wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stop_; })) return;
    timedOut_ = true;
    // A reader blocked in open() or read() gets a writer that leaves at once (end of file); a
    // writer blocked in open() or write() gets a reader that takes everything.
    int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    char sink[4096];
    // Repeats every 20 ms, with the mutex released during each wait, until the destructor sets
    // stop_.
    while (!wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; })) {
      // Without a reader, this non-blocking open fails. When it succeeds, a blocked reader sees a
      // writer, then end of file once it is closed.
      int writer = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) close(writer);
      while (reader >= 0 && read(reader, sink, sizeof sink) > 0) {
      }
    }
    if (reader >= 0) close(reader);
  });
}

NamedPipe::~NamedPipe() {
  // When mkfifo failed, no thread was started.
  if (!watchdog_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // stop_ is set under the mutex so the watchdog cannot miss it between testing its predicate
    // and going to sleep.
    stop_ = true;
  }
  wake_.notify_all();
  watchdog_.join();
}

DesktopOpener::DesktopOpener(const std::string& folder) : folder_(folder) {
  const char* path = getenv("PATH");
  previousPath_ = path ? path : "";
  // The exit status is read from a file at each run, so ExitWith takes effect on the next run
  // without rewriting the script.
  WriteFile(folder_ + "/bin/xdg-open", "#!/bin/sh\nif [ $# -eq 1 ]; then printf '%s' \"$1\"; else printf '<%d arguments>' $#; fi > '" +
                                           folder_ + "/argument'\nexit $(cat '" + folder_ + "/exit')\n");
  chmod((folder_ + "/bin/xdg-open").c_str(), 0755);
  // The exit file must exist before the script first runs.
  ExitWith(0);
  setenv("PATH", (folder_ + "/bin:" + previousPath_).c_str(), 1);
  fw::testing::RecordOpened(false);
}

DesktopOpener::~DesktopOpener() {
  fw::testing::RecordOpened(true);
  setenv("PATH", previousPath_.c_str(), 1);
}

void DesktopOpener::ExitWith(int code) { WriteFile(folder_ + "/exit", std::to_string(code)); }

std::string DesktopOpener::TakeArgument() {
  const std::string file = folder_ + "/argument";
  if (!QFileInfo::exists(QString::fromStdString(file))) return "";
  std::string argument = ReadFile(file);
  // Removing the file makes the next call return "" until the opener runs again.
  std::remove(file.c_str());
  return argument;
}

void ClickCheckBox(fw::Listbox& list, int row, int column) {
  int x = 0, y = 0, w = 0, h = 0;
  list.CellBounds(row, column, x, y, w, h);
  // A cell above the header or below the list's bottom edge is out of sight. After scrolling, its
  // bounds are read again.
  if (y < list.HeaderHeight() || y + h > list.Height()) {
    list.ScrollPosition(row);
    list.CellBounds(row, column, x, y, w, h);
  }
  // The box sits at the cell's left, a few pixels in, across the row's middle.
  fw::testing::Click(list, x + 8, y + h / 2);
}

}  // namespace orvtest
