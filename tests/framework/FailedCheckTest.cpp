// A test whose check fails while a dialog is up ends at once with its failure: the dialog's answer
// that should have pressed its button may never come, and a wait for what the dialog should have
// done would otherwise last until the hang bound, or for ever. Each scenario fails on purpose, so it
// runs in a forked copy of the test process, where its failure is a real failure of the running
// test (the test support's listener sees it) without failing this one; every wait in it is bounded
// by far more than the hang bound, so only the failure can end it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "framework/MessageDialog.h"
#include "framework/PushButton.h"
#include "framework/Testing.h"
#include "framework/Window.h"
#include "support/TestSupport.h"

using namespace fw;

namespace {

constexpr int kNever = std::numeric_limits<int>::max();

// What `scenario` tells back when it runs in a forked copy of this process, followed by "|failed"
// when the copy's test then counts a failure; "<no end>" when the copy did not finish within the
// hang bound. The copy's own report of its failure is left unprinted.
std::string InAFailingCopy(const std::function<std::string()>& scenario) {
  int answer[2];
  if (pipe(answer) != 0) return "<no pipe>";
  const pid_t child = fork();
  if (child == 0) {
    // A copy left waiting goes with this process, whatever ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(answer[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet < 0 || dup2(quiet, STDOUT_FILENO) < 0) _exit(2);
    std::string told = scenario();
    if (::testing::Test::HasFailure()) told += "|failed";
    const bool sent = write(answer[1], told.data(), told.size()) == static_cast<ssize_t>(told.size());
    _exit(sent ? 0 : 2);
  }
  close(answer[1]);
  std::string told;
  bool ended = false;
  char buffer[256];
  struct pollfd p {answer[0], POLLIN, 0};
  while (child > 0 && poll(&p, 1, orvtest::kHangMs) == 1) {
    const ssize_t n = read(answer[0], buffer, sizeof buffer);
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    told.append(buffer, static_cast<size_t>(n));
  }
  close(answer[0]);
  if (child > 0 && !ended) kill(child, SIGKILL);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (!ended) return "<no end>";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? told : "<the copy failed> " + told;
}

// A message dialog with OK and Cancel; what it returned.
std::string Ask(Window* parent = nullptr) {
  MessageDialog d;
  d.Message("Go on?");
  d.CancelButton()->Visible(true);
  const MessageDialogButtonPtr pressed = parent ? d.ShowModalWithin(parent) : d.ShowModal();
  return pressed == d.ActionButton() ? "OK" : pressed == d.CancelButton() ? "Cancel" : "?";
}

void FailOnPurpose() { ADD_FAILURE() << "a check that fails on purpose"; }

struct Scenario {
  const char* what;
  std::function<std::string()> run;
  const char* told;
};

class FailedCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::testing::ClearModalHooks();
    fw::testing::ClearShownMessages();
  }
  void TearDown() override { EXPECT_EQ(fw::testing::PendingModalHooks(), 0); }

  void RunEach(const std::vector<Scenario>& scenarios) {
    for (const Scenario& s : scenarios) EXPECT_EQ(InAFailingCopy(s.run), s.told) << s.what;
  }
};

// The answer that should have pressed a button fails a check and presses nothing: the dialog is
// cancelled, and so is each dialog under it, innermost first. A dialog shown after the failure is
// cancelled at once, its queued answer dropped.
TEST_F(FailedCheck, EndsEveryDialogUpAndEachShownLater) {
  RunEach({
      {"a message dialog whose answer fails",
       [] {
         fw::testing::OnNextModal([](Window&) { FailOnPurpose(); });
         return Ask();
       },
       "Cancel|failed"},
      {"a sheet whose answer fails, over a sheet over a window",
       [] {
         auto main = std::make_shared<Window>();
         main->Show();
         auto editor = std::make_shared<Window>();
         std::string log;
         auto ask = editor->Add<PushButton>("btnAsk", 10, 10, 80, 22);
         ask->Action = [&] { log += "sheet: " + Ask(editor.get()) + ";"; };
         auto cancel = editor->Add<PushButton>("btnCancel", 100, 10, 80, 22);
         cancel->Cancel(true);
         cancel->Action = [&] {
           log += "editor cancelled;";
           editor->Hide();
         };
         fw::testing::OnNextModal([](Window& w) { EXPECT_TRUE(fw::testing::Push(w, "btnAsk")); });
         fw::testing::OnNextModal([](Window&) { FailOnPurpose(); });
         editor->ShowModalWithin(main.get());
         main->Close();
         return log + "editor ended";
       },
       "sheet: Cancel;editor cancelled;editor ended|failed"},
      {"a dialog shown after the failure, its answer queued",
       [] {
         FailOnPurpose();
         fw::testing::OnNextModal([](Window& w) { fw::testing::Push(w, "OK"); });
         const std::string pressed = Ask();
         return pressed + (fw::testing::PendingModalHooks() == 0 ? "" : ", an answer left");
       },
       "Cancel|failed"},
  });
}

// A wait for what a dialog should have done never comes once a check has failed, in the dialog's
// answer or after it: the wait gives up at once (its bound is far past the hang bound).
TEST_F(FailedCheck, EndsTheWaitsForWhatNoLongerComes) {
  const auto never = [] { return false; };
  RunEach({
      {"events processed within the answer",
       [never] {
         std::string log;
         fw::testing::OnNextModal([&](Window&) {
           FailOnPurpose();
           log += orvtest::ProcessEventsUntil(never, kNever) ? "came;" : "gave up;";
         });
         return log + Ask();
       },
       "gave up;Cancel|failed"},
      {"a wait without input within the answer",
       [never] {
         std::string log;
         fw::testing::OnNextModal([&](Window&) {
           FailOnPurpose();
           log += fw::testing::WaitWithoutInput(never, kNever) ? "came;" : "gave up;";
         });
         return log + Ask();
       },
       "gave up;Cancel|failed"},
      {"both after the failure",
       [never] {
         FailOnPurpose();
         std::string log = orvtest::ProcessEventsUntil(never, kNever) ? "came;" : "gave up;";
         return log + (fw::testing::WaitWithoutInput(never, kNever) ? "came" : "gave up");
       },
       "gave up;gave up|failed"},
      {"what has come still counts",
       [] {
         FailOnPurpose();
         return orvtest::ProcessEventsUntil([] { return true; }, kNever) ? "came" : "gave up";
       },
       "came|failed"},
  });
}

// The next test begins as usual: its dialogs are driven by their answers again.
TEST_F(FailedCheck, TheNextTestDrivesItsDialogsAgain) {
  RunEach({
      {"an answer queued as the next test begins",
       [] {
         FailOnPurpose();
         orvtest::FailedCheckEndsTest().OnTestStart(*::testing::UnitTest::GetInstance()->current_test_info());
         fw::testing::OnNextModal([](Window& w) { fw::testing::Push(w, "OK"); });
         return Ask();
       },
       "OK|failed"},
  });
}

}  // namespace
