#pragma once
// The application object, start-up and the event loop.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Control.h"
#include "framework/FolderItem.h"

class QApplication;
class QWidget;

namespace fw {

class MenuBar;
class Window;

class App {
 public:
  // Creates the one application object (and the toolkit underneath). argv is not interpreted.
  App(int& argc, char** argv);
  virtual ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  static App* Current();

  FolderItemPtr ExecutableFile() const;
  // The folder the program loads its resources from: beside the executable, beside its
  // folder, then "resources" in either (nullptr when none exists).
  FolderItemPtr ResourcesFolder() const;
  // The program's own bin folder (where the tools it runs live).
  FolderItemPtr BinFolder() const;
  std::string ShortVersion() const;

  // Quit when the last window closes. Off until the program turns it on: its main window does,
  // at the end of its opening.
  bool AutoQuit() const { return autoQuit_; }
  void AutoQuit(bool v) { autoQuit_ = v; }

  std::shared_ptr<fw::MenuBar> MenuBar() const { return menuBar_; }
  void MenuBar(std::shared_ptr<fw::MenuBar> bar);

  // Menu handlers of the application, used when the front window does not handle an item.
  void MenuHandler(const std::string& itemName, std::function<bool()> handler);
  bool HasMenuHandler(const std::string& itemName) const;
  bool RunMenuHandler(const std::string& itemName);
  // What the Quit item does unless something handles it: closes the windows, newest first (each
  // may cancel with CancelClose, which stops the quit), then quits with exit code 0.
  void QuitClosingWindows();

  // The application-wide cursor, over every window; Standard gives each control its own again.
  fw::MouseCursor MouseCursor() const { return cursor_; }
  void MouseCursor(fw::MouseCursor c);

  // Ends the program with exitCode; also before the event loop runs and from inside modal loops.
  void Quit(int exitCode = 0);
  bool QuitRequested() const { return quitRequested_; }
  int ExitCode() const { return exitCode_; }

  // Runs `start` once, then the event loop (unless start asked to quit). Returns the exit code.
  int Run(const std::function<void()>& start);

  // A window that nobody holds (an About box): the application keeps it until it is closed and
  // lets it go once control is back in the event loop. A window only hidden stays kept.
  void KeepUntilClosed(std::shared_ptr<Window> w);
  // Lets go of every kept window, open or not. The program's finalisation calls it after the
  // event loop; the application object does it at the latest, while the toolkit still exists.
  void ReleaseKeptWindows();

  // Runs `hook` after each key or mouse event the user makes, once the command it set off has
  // ended: outside any modal window, menu or other event being handled. For what must never run
  // in the middle of a command (the data file opened anew under it). One hook; empty removes it.
  void AfterUserInput(std::function<void()> hook) { afterUserInput_ = std::move(hook); }
  // Framework use: an event of the user's has been handled.
  void UserInputHandled();

  // Windows that exist, oldest first (framework bookkeeping).
  const std::vector<Window*>& Windows() const { return windows_; }
  void WindowCreated(Window* w);
  void WindowDestroyed(Window* w);
  void WindowClosed(Window* w);
  // Raised when the menu bar changes, so windows can show it.
  std::function<void()> MenuBarChanged;

 private:
  std::unique_ptr<QApplication> qapp_;
  std::shared_ptr<fw::MenuBar> menuBar_;
  std::vector<Window*> windows_;
  std::vector<std::shared_ptr<Window>> kept_;
  std::vector<Window*> closedKept_;
  void ReleaseClosedKeptWindows();
  std::vector<std::pair<std::string, std::function<bool()>>> menuHandlers_;
  fw::MouseCursor cursor_ = fw::MouseCursor::Standard;
  std::function<void()> afterUserInput_;
  bool autoQuit_ = false;
  bool quitRequested_ = false;
  bool running_ = false;
  int exitCode_ = 0;
};

// Lets the framework repaint during a long loop. Cheap: a clock check, and at most one real pass
// every few tens of milliseconds, which never runs user input or the program's own handlers.
void Yield();
// True while Yield is running a pass (framework dispatch points defer the program's handlers then).
bool InYield();
// Runs `call` from the event loop once `milliseconds` have passed, never inside a yielded pass of a
// long loop (it waits for that loop's end). Nothing runs when the process ends first.
void CallLater(int milliseconds, std::function<void()> call);
// Framework use: a widget painted without the program's paint handlers during a yield is painted
// again, handlers included, once the loop is over.
void RepaintAfterYield(QWidget* w);

void Beep();

namespace testing {
int BeepCount();
}

}  // namespace fw
