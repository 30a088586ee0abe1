#pragma once
// Shared test fixtures: a temporary folder per test and the application object.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace fw {
class Listbox;
}

namespace orvtest {

// How long a test waits for what must come (another process's word, a file's arrival, a settle
// timer) before it takes it as hung. A loaded machine can be slower than an idle one a hundredfold
// (a second process's password change, a few seconds alone, has taken over two minutes), so this
// is far past any real wait, and meets only a hang.
constexpr int kHangMs = 600000;

// A fresh folder for one test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A death test's child runs the test's body again up to the death statement and ends within it,
// where no destructor runs: it removes every TempDir this process made and still has (not those a
// forked child shares with its parent) before it ends, with EndProcess, or before it dies.
void RemoveOwnTempDirs();
[[noreturn]] void EndProcess(int code);

// Writes text to a file (creating folders), for fixtures.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

// Runs the event loop until the condition holds or the time is up, and says whether it held. A
// settle timer of a few tens of milliseconds can take far longer on a loaded machine, so tests wait
// for what they expect rather than for a fixed time, bounded only against a hang. Once a check of
// the test has failed it waits no more: False, unless the condition holds.
bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs = kHangMs);

// A failed check ends its test at once (main.cpp installs this for every test): from then on every
// dialog up, and each one shown later, is closed as its close box closes it, no queued answer runs,
// and the waits stop waiting (fw::testing::EndModalLoops), so that the test reports its failure
// instead of waiting out the hang bound, or for ever, for an answer that no longer comes.
class FailedCheckEndsTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override;
  void OnTestPartResult(const ::testing::TestPartResult& result) override;
};

// Overwrites the page halfway through an unprotected database file with garbage, as a damaged
// disk would leave it. Returns the page's number (1-based), or 0 when the file is no database.
int DamageMiddlePage(const std::string& path);

// While it lives, the kernel refuses this process any byte of a regular file beyond `bytes`, as a
// full disk refuses it: the write returns EFBIG (SIGXFSZ is ignored). Keep its scope to the one
// step under test, so nothing else the test process writes meets the limit.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit previous_ {};
  struct sigaction previousSignal_ {};
};

// Runs `body` as a user without privileges, so read-only files and folders are read-only to it:
// as it is when the tests do not run as root; as root, in a forked child that hands `folder` to
// the unprivileged user and drops to it (its failures fail the calling test).
void AsUnprivilegedUser(const std::string& folder, const std::function<void()>& body);

// Makes this process a user without privileges for good, as AsUnprivilegedUser does in its child:
// as root, `folder` and everything in it go to that user first. False when that could not be done.
bool GiveUpPrivileges(const std::string& folder);

// Runs `body` in a forked child and waits for it: for checks that must run in a process of their
// own (one whose calls a seccomp filter holds for the rest of its life). The child's failures are
// written to the standard error, and fail the calling test.
void InAProcessOfItsOwn(const std::function<void()>& body);

// Keeps the failures of the checks made while it lives, to write them to the standard error: what
// a death test's child process finds (it reports to no one else) then shows with its exit status.
class FailuresOnStderr {
 public:
  FailuresOnStderr()
      : reporter_(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results_) {}
  // Writes the failures kept so far; true when there were any.
  bool Tell() const;

 private:
  ::testing::TestPartResultArray results_;
  ::testing::ScopedFakeTestPartResultReporter reporter_;
};

// The permission bits of a file (links followed); -1 when it does not exist.
int FileMode(const std::string& path);

// The number of a process that has ended (a child that exited and was reaped): what a file named
// after a process that was killed carries.
pid_t EndedProcess();

// For one test, the process runs as on a desktop set to the language `name` ("tr_TR.UTF-8"): the
// C library's locale and Qt's default locale are set as Qt sets them at start, and restored after.
// Active() is false when the system lacks the locale (scripts/setup generates the ones the tests use).
class DesktopLocale {
 public:
  explicit DesktopLocale(const std::string& name);
  ~DesktopLocale();
  DesktopLocale(const DesktopLocale&) = delete;
  DesktopLocale& operator=(const DesktopLocale&) = delete;
  bool Active() const { return active_; }

 private:
  std::string previousC_, previousQt_;
  bool active_ = false;
};

// For one test, the process runs as on a desktop set to German: the C library and Qt's default
// locale both write numbers with a decimal comma. When the system lacks the locale the test fails
// (scripts/setup generates it); it never passes silently.
class CommaDecimalLocale : public DesktopLocale {
 public:
  CommaDecimalLocale();
};

// A named pipe made at `path` for one test (a real FIFO). Code that would block opening, reading
// or writing it is woken once `seconds` have passed (a bound on a hang, well past what a loaded
// machine takes for the test's own work): a watchdog then keeps opening the pipe's other ends and
// draining it, so the test ends and TimedOut() tells it failed.
class NamedPipe {
 public:
  explicit NamedPipe(std::string path, int seconds = kHangMs / 1000);
  ~NamedPipe();
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;
  bool Made() const { return made_; }
  bool TimedOut() const { return timedOut_; }

 private:
  std::string path_;
  bool made_ = false;
  std::atomic<bool> timedOut_{false};
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread watchdog_;
};

// While it lives, ShowURL and Launch hand their target to the desktop's opener for real, and the
// opener found first on the PATH is a stand-in made in `folder`: it writes the one argument it got
// to a file (or how many it got, when that is not one), then ends with the status set by ExitWith
// (0, as when it opened the target; 3, as xdg-open ends when it found nothing to open it with).
class DesktopOpener {
 public:
  explicit DesktopOpener(const std::string& folder);
  ~DesktopOpener();
  DesktopOpener(const DesktopOpener&) = delete;
  DesktopOpener& operator=(const DesktopOpener&) = delete;
  void ExitWith(int code);
  // The argument of the last run ("" when it has not run since the last call), forgotten then.
  std::string TakeArgument();

 private:
  std::string folder_, previousPath_;
};

// A click on the check box of the list's cell (row, column), as a person makes it: the row is
// scrolled into view first when it is out of sight. The list's window must be showing.
void ClickCheckBox(fw::Listbox& list, int row, int column = 0);

}  // namespace orvtest
