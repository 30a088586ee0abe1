#include "framework/App.h"

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QCursor>

#include "framework/Graphics.h"
#include "framework/UserAction.h"
#include "framework/Window.h"

#ifndef ORV_VERSION
#define ORV_VERSION "1.0.0"
#endif

namespace fw {

namespace {
App* g_app = nullptr;
bool g_inYield = false;
int g_beeps = 0;

bool IsPress(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:  // a double click belongs to its second press, delivered just before it
    case QEvent::KeyPress:
    case QEvent::Shortcut:  // a menu shortcut: the key press itself is never delivered
      return true;
    default:
      return false;
  }
}

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
      return true;
    default:
      return false;
  }
}

// Sees every press the user makes first, so that each begins one user action. A press is handed on
// inside its first delivery (from the native window to the widget under it): only that first
// delivery, at each loop level, counts. Once an event of the user's is handled, outermost, the
// application's after-input work runs.
class Application : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* e) override {
    const bool input = e && IsUserInput(e->type());
    ++depth_;
    const bool handled = Deliver(receiver, e);
    --depth_;
    if (input && depth_ == 0 && g_app) g_app->UserInputHandled();
    return handled;
  }

 private:
  bool Deliver(QObject* receiver, QEvent* e) {
    if (!e || !IsPress(e->type())) return QApplication::notify(receiver, e);
    const int level = QThread::currentThread()->loopLevel();
    if (level <= pressLevel_) return QApplication::notify(receiver, e);
    UserAction::Begin(level);
    const int outer = pressLevel_;
    pressLevel_ = level;
    bool handled = QApplication::notify(receiver, e);
    pressLevel_ = outer;
    return handled;
  }

  int pressLevel_ = -1;  // the loop level of the press being delivered (-1: none)
  int depth_ = 0;        // deliveries under way, the outermost first
};
}  // namespace

App::App(int& argc, char** argv) {
  g_app = this;
  if (!QCoreApplication::instance()) {
    qapp_ = std::make_unique<Application>(argc, argv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  // Every control shows the program's system face, the one its drawing uses, at the system size in
  // pixels. The size goes in as the points that make those pixels on the screen: the toolkit's own
  // dialogs scale the application font's point size (the page set-up's preview takes a quarter of
  // it), and a font given in pixels has no point size to scale.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QFont font(QString::fromStdString(Graphics::SystemFontFamily()));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(Graphics::kSystemTextSize * 72.0 / dpi);
    QApplication::setFont(font);
  }
  QCoreApplication::setApplicationName("Orvanta");
  QCoreApplication::setOrganizationName("Orvanta");
  QCoreApplication::setApplicationVersion(ORV_VERSION);
}

App::~App() {
  // Kept windows go before the toolkit does: their widgets need it to be destroyed.
  ReleaseKeptWindows();
  if (g_app == this) g_app = nullptr;
}

App* App::Current() { return g_app; }

void App::UserInputHandled() {
  // Inside a modal window, a pop-up menu or a yield, the command that opened it is still running.
  if (!afterUserInput_ || g_inYield || Window::ModalLoopsRunning() > 0 || QApplication::activeModalWidget() ||
      QApplication::activePopupWidget())
    return;
  auto hook = afterUserInput_;  // the hook may replace itself
  hook();
}

FolderItemPtr App::ExecutableFile() const {
  return FolderItem::FromPath(QCoreApplication::applicationFilePath().toStdString());
}

FolderItemPtr App::ResourcesFolder() const {
  FolderItemPtr exe = ExecutableFile();
  FolderItemPtr here = exe ? exe->Parent() : nullptr;
  std::vector<FolderItemPtr> candidates;
  if (here) {
    candidates.push_back(here->Child("resources"));
    if (FolderItemPtr up = here->Parent()) candidates.push_back(up->Child("resources"));
  }
  for (auto& c : candidates)
    if (c && c->Directory()) return c;
  return nullptr;
}

FolderItemPtr App::BinFolder() const {
  FolderItemPtr exe = ExecutableFile();
  FolderItemPtr here = exe ? exe->Parent() : nullptr;
  if (!here) return nullptr;
  if (here->Name() == "bin") return here;
  if (FolderItemPtr up = here->Parent()) {
    FolderItemPtr bin = up->Child("bin");
    if (bin && bin->Directory()) return bin;
  }
  return here;
}

std::string App::ShortVersion() const { return ORV_VERSION; }

void App::MenuBar(std::shared_ptr<fw::MenuBar> bar) {
  menuBar_ = std::move(bar);
  for (Window* w : windows_) w->MenuStructureChanged();
  if (MenuBarChanged) MenuBarChanged();
}

void App::MenuHandler(const std::string& itemName, std::function<bool()> handler) {
  for (auto& h : menuHandlers_)
    if (h.first == itemName) {
      h.second = std::move(handler);
      return;
    }
  menuHandlers_.emplace_back(itemName, std::move(handler));
}

bool App::HasMenuHandler(const std::string& itemName) const {
  for (auto& h : menuHandlers_)
    if (h.first == itemName && h.second) return true;
  return false;
}

bool App::RunMenuHandler(const std::string& itemName) {
  for (auto& h : menuHandlers_)
    if (h.first == itemName && h.second) {
      auto fn = h.second;
      return fn();
    }
  return false;
}

void App::QuitClosingWindows() {
  std::vector<Window*> open = windows_;
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    // A window closed by an earlier one's Close handler is gone from the list.
    if (std::find(windows_.begin(), windows_.end(), *it) == windows_.end() || !(*it)->Visible()) continue;
    (*it)->Close();
    if ((*it)->Visible()) return;  // cancelled
  }
  Quit(0);
}

void App::MouseCursor(fw::MouseCursor c) {
  if (c == cursor_) return;
  if (qApp && cursor_ != fw::MouseCursor::Standard) QApplication::restoreOverrideCursor();
  cursor_ = c;
  if (!qApp || c == fw::MouseCursor::Standard) return;
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (c) {
    case fw::MouseCursor::PointingHand: shape = Qt::PointingHandCursor; break;
    case fw::MouseCursor::IBeam: shape = Qt::IBeamCursor; break;
    case fw::MouseCursor::SplitterEastWest: shape = Qt::SplitHCursor; break;
    case fw::MouseCursor::SplitterNorthSouth: shape = Qt::SplitVCursor; break;
    case fw::MouseCursor::Wait: shape = Qt::WaitCursor; break;
    case fw::MouseCursor::Cross: shape = Qt::CrossCursor; break;
    default: break;
  }
  QApplication::setOverrideCursor(QCursor(shape));
}

void App::Quit(int exitCode) {
  quitRequested_ = true;
  exitCode_ = exitCode;
  // exit() also ends every nested (modal) loop on this thread.
  if (running_ || QCoreApplication::instance()) QCoreApplication::exit(exitCode);
}

int App::Run(const std::function<void()>& start) {
  if (start) start();
  if (quitRequested_) return exitCode_;
  running_ = true;
  int code = QApplication::exec();
  running_ = false;
  return quitRequested_ ? exitCode_ : code;
}

void App::WindowCreated(Window* w) { windows_.push_back(w); }

void App::WindowDestroyed(Window* w) {
  std::erase(windows_, w);
  std::erase(closedKept_, w);
}

void App::KeepUntilClosed(std::shared_ptr<Window> w) {
  if (!w || std::find(kept_.begin(), kept_.end(), w) != kept_.end()) return;
  kept_.push_back(std::move(w));
}

void App::ReleaseKeptWindows() {
  closedKept_.clear();
  // Moved out first: a window's destructor may reach this object again.
  std::vector<std::shared_ptr<Window>> kept;
  kept.swap(kept_);
  kept.clear();
}

void App::ReleaseClosedKeptWindows() {
  std::vector<Window*> closed;
  closed.swap(closedKept_);
  std::vector<std::shared_ptr<Window>> released;
  for (Window* w : closed)
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      // A window shown again since it closed is in use once more.
      if (it->get() == w && !w->Visible()) {
        released.push_back(std::move(*it));
        kept_.erase(it);
        break;
      }
}

void App::WindowClosed(Window* w) {
  // A kept window is let go after its Close has run to the end, never from inside it.
  for (auto& k : kept_)
    if (k.get() == w) {
      if (std::find(closedKept_.begin(), closedKept_.end(), w) == closedKept_.end()) closedKept_.push_back(w);
      if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
          if (App* app = App::Current()) app->ReleaseClosedKeptWindows();
        });
      break;
    }
  if (!autoQuit_ || !running_) return;
  for (Window* other : windows_)
    if (other != w && other->Visible()) return;
  Quit(0);
}

bool InYield() { return g_inYield; }

void CallLater(int milliseconds, std::function<void()> call) {
  if (!QCoreApplication::instance() || !call) return;
  QTimer::singleShot(milliseconds, QCoreApplication::instance(), [call = std::move(call)]() mutable {
    if (InYield())
      CallLater(10, std::move(call));
    else
      call();
  });
}

namespace {
std::vector<QPointer<QWidget>>& Deferred() {
  static std::vector<QPointer<QWidget>> widgets;
  return widgets;
}
}  // namespace

void RepaintAfterYield(QWidget* w) {
  if (!w) return;
  for (auto& d : Deferred())
    if (d == w) return;
  Deferred().emplace_back(w);
}

void Yield() {
  static QElapsedTimer clock;
  static bool started = false;
  static unsigned calls = 0;
  // Loops call this once per byte or row: even the clock is read only every few hundred calls.
  if ((++calls & 255u) != 0) return;
  if (!started) {
    clock.start();
    started = true;
    return;
  }
  if (g_inYield || clock.elapsed() < 40) return;
  clock.restart();
  if (!QCoreApplication::instance()) return;
  g_inYield = true;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 5);
  g_inYield = false;
  // A zero timer fires in the next real pass of the event loop; if that is another yield, the
  // widget is deferred again, so the handlers run only once the loop is over.
  std::vector<QPointer<QWidget>> deferred;
  deferred.swap(Deferred());
  for (auto& w : deferred)
    if (w) QTimer::singleShot(0, w.data(), [w] { if (w) w->update(); });
}

void Beep() {
  ++g_beeps;
  if (qApp) QApplication::beep();
}

namespace testing {
int BeepCount() { return g_beeps; }
}  // namespace testing

}  // namespace fw
