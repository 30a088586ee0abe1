/*
 * Drives and observes the windowing framework from tests on top of Qt: it synthesizes mouse and
 * key input, runs the event loop, grabs pictures, walks menus and records the messages shown.
 * Input goes one of two ways. Either a helper hands it to a widget with sendEvent, with TakesInput
 * first refusing a window that a modal dialog blocks, or it goes through the toolkit's platform
 * entry points, which make that check themselves. Modal dialogs are coordinated through static
 * state: a FIFO of hooks that OnNextModal fills and the framework drains with TakeModalHook, a
 * stack of windows whose modal loops run, and the g_ending flag. While EndModalLoops holds, a
 * posted call closes the innermost modal window, and each loop's end posts the next close, so
 * nested dialogs close innermost first.
 */
#include "framework/Testing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "framework/App.h"
#include "framework/Control.h"
#include "framework/MenuBar.h"
#include "framework/PushButton.h"
#include "framework/ToolButton.h"
#include "framework/Window.h"

// The toolkit's entries for input from the platform, which its own test library uses too: the
// input goes where the window system sends it, through the checks a dialog's modality makes.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* w, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

// The toolkit's own check whether a widget may take the user's input now: False while a modal
// window that is not its own blocks its window.
Q_WIDGETS_EXPORT bool qt_tryModalHelper(QWidget* widget, QWidget** rettop);

namespace fw::testing {

namespace {
// Input a helper hands straight to a widget skips the check the toolkit makes on input from the
// platform; a window that a dialog blocks must take none from a test either.
bool TakesInput(QObject* target) {
  // A target that is not a widget, such as the QWindow that TypeKey passes, is not checked and
  // takes the input; the null second argument asks only yes or no.
  auto* widget = qobject_cast<QWidget*>(target);
  return !widget || qt_tryModalHelper(widget, nullptr);
}
}  // namespace

namespace {
// FIFO order: OnNextModal appends at the back and TakeModalHook pops the front, so hooks run in
// the order they were queued.
std::deque<std::function<void(Window&)>>& Hooks() {
  static std::deque<std::function<void(Window&)>> hooks;
  return hooks;
}

// x and y are relative to Widget(), but the event goes to EventWidget(), which may be another
// widget, so the point is carried through window coordinates. Example: base at (10,20) in the
// window, target at (15,25), point (8,9) gives (18,29) in the window and (3,4) in the target.
void SendMouse(Control& c, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QWidget* base = c.Widget();
  QWidget* target = c.EventWidget();
  // Missing widgets and targets blocked by a modal window are dropped silently.
  if (!base || !target || !TakesInput(target)) return;
  QPoint inWindow = base->mapTo(base->window(), QPoint(x, y));
  QPoint local = target->mapFrom(base->window(), inWindow);
  QPointF global = target->mapToGlobal(QPointF(local));
  QMouseEvent e(type, QPointF(local), global, button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}
}  // namespace

namespace {
// Atomic because EndModalLoops may set it from any thread, while the event loop reads it.
std::atomic<bool> g_ending{false};

// The windows whose modal loops run, the innermost last.
std::vector<Window*>& ModalWindows() {
  // ModalLoopBegins pushes and ModalLoopEnded removes from any position, so the back is always the
  // latest loop still running.
  static std::vector<Window*> up;
  return up;
}

// One window at a time: the end of its loop hands the next one out the same way.
void CloseInnermostModal() {
  // Checked again because this call was posted; an EndModalLoops(false) that arrives first turns
  // it into a no-op.
  if (!g_ending) return;
  // Dropping the hooks keeps any of them from running on the window about to be closed.
  Hooks().clear();
  // Only the innermost window is closed, and only while visible; closing it ends its loop, and
  // ModalLoopEnded then schedules the next close.
  if (!ModalWindows().empty() && ModalWindows().back()->Visible()) CloseBox(*ModalWindows().back());
}
void CloseInnermostModalSoon() {
  // The close is handed to CallLater with a delay of 0 rather than done inside ModalLoopBegins or
  // ModalLoopEnded.
  if (g_ending) CallLater(0, CloseInnermostModal);
}
}  // namespace

void OnNextModal(std::function<void(Window&)> hook) {
  // While loops are being ended, new hooks are discarded rather than queued.
  if (!g_ending) Hooks().push_back(std::move(hook));
}
// Reports 0 while ending, even if older hooks are still queued until the next close clears them.
int PendingModalHooks() { return g_ending ? 0 : static_cast<int>(Hooks().size()); }
void ClearModalHooks() { Hooks().clear(); }

// Callers must test the result, which is empty while ending or when nothing is queued.
std::function<void(Window&)> TakeModalHook() {
  if (g_ending || Hooks().empty()) return {};
  auto h = std::move(Hooks().front());
  Hooks().pop_front();
  return h;
}

void EndModalLoops(bool end) {
  // The flag is set before the post, so the posted call sees the new value.
  g_ending = end;
  // Posted, so that no dialog's cancel runs inside the check that failed, and a caller on another
  // thread wakes the event loop.
  if (end && QCoreApplication::instance())
    QMetaObject::invokeMethod(QCoreApplication::instance(), CloseInnermostModalSoon, Qt::QueuedConnection);
}

// Every begin and end posts one more close attempt, so a dialog shown while ending is closed as
// soon as its loop starts.
void ModalLoopBegins(Window& w) {
  ModalWindows().push_back(&w);
  CloseInnermostModalSoon();
}
void ModalLoopEnded(Window& w) {
  std::erase(ModalWindows(), &w);
  CloseInnermostModalSoon();
}

// do/while makes even ProcessEvents(0) run one pass; each pass processes for at most 10 ms, then
// flushes posted events. ProcessEvents(25) repeats until 25 ms have elapsed.
void ProcessEvents(int milliseconds) {
  QElapsedTimer t;
  t.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::sendPostedEvents();
  } while (t.elapsed() < milliseconds);
}

// Sleeps in WaitForMoreEvents rather than polling; the single-shot watchdog both marks the timeout
// and wakes the loop.
bool WaitWithoutInput(const std::function<bool()>& done, int milliseconds) {
  bool late = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&late] { late = true; });
  watchdog.start(milliseconds);
  // late is tested first, so a condition that only became true during the timer's own wakening
  // still yields false.
  while (!late && !done()) {
    if (g_ending) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // The watchdog is a local, so it stops when destroyed and its lambda cannot touch `late` after
  // return.
  return !late;
}

PicturePtr Snapshot(Window& w) {
  QWidget* content = w.ContentWidget();
  if (!content) return nullptr;
  // Polishing first applies the style to content that may never have been shown, before grab
  // renders it off-screen.
  content->ensurePolished();
  return Picture::FromImage(content->grab().toImage());
}

PicturePtr Snapshot(Control& c) {
  if (!c.Widget()) return nullptr;
  return Picture::FromImage(c.Widget()->grab().toImage());
}

// A press carries LeftButton both as the button and in the held state; a release carries it as the
// button with an empty state.
void MouseDown(Control& c, int x, int y) {
  SendMouse(c, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
}
void MouseMoveTo(Control& c, int x, int y, bool buttonDown) {
  SendMouse(c, QEvent::MouseMove, x, y, Qt::NoButton, buttonDown ? Qt::LeftButton : Qt::NoButton);
}
void MouseUp(Control& c, int x, int y) { SendMouse(c, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton); }

// A double-click follows Qt's own order: press, release, then a DblClick event in place of the
// second press, then a release.
void Click(Control& c, int x, int y, bool doubleClick) {
  MouseDown(c, x, y);
  MouseUp(c, x, y);
  if (doubleClick) {
    SendMouse(c, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton);
    MouseUp(c, x, y);
  }
}

namespace {
// Sent to the QWindow rather than to a widget, so the toolkit finds the widget under the point and
// keeps a drag on the widget that took the press. local is in frame (QMainWindow) coordinates.
void SendWindowMouse(Window& w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMainWindow* nw = w.NativeWindow();
  if (!nw) return;
  // Forces native window creation, so windowHandle() is non-null even for a window never shown.
  nw->winId();  // the native window exists from here on, as it does once shown
  QWindow* handle = nw->windowHandle();
  if (!handle) return;
  QPoint global = nw->mapToGlobal(local);
  QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(handle, &e);
}
// Maps content coordinates to frame coordinates. With content 24 px below the frame top, (10,10)
// becomes (10,34). Without content or a frame, the point passes unchanged.
QPoint InFrame(Window& w, int x, int y) {
  QWidget* content = w.ContentWidget();
  return content && w.NativeWindow() ? content->mapTo(w.NativeWindow(), QPoint(x, y)) : QPoint(x, y);
}
}  // namespace

void MouseDown(Window& w, int x, int y) {
  SendWindowMouse(w, QEvent::MouseButtonPress, InFrame(w, x, y), Qt::LeftButton, Qt::LeftButton);
}
void MouseMoveTo(Window& w, int x, int y, bool buttonDown) {
  SendWindowMouse(w, QEvent::MouseMove, InFrame(w, x, y), Qt::NoButton, buttonDown ? Qt::LeftButton : Qt::NoButton);
}
void MouseUp(Window& w, int x, int y) {
  SendWindowMouse(w, QEvent::MouseButtonRelease, InFrame(w, x, y), Qt::LeftButton, Qt::NoButton);
}
void Click(Window& w, int x, int y, bool doubleClick) {
  MouseDown(w, x, y);
  MouseUp(w, x, y);
  if (doubleClick) {
    SendWindowMouse(w, QEvent::MouseButtonDblClick, InFrame(w, x, y), Qt::LeftButton, Qt::LeftButton);
    MouseUp(w, x, y);
  }
}

void Activate(Window& w) {
  QMainWindow* nw = w.NativeWindow();
  if (!nw) return;
  nw->activateWindow();
  // Besides asking the window system, the application is told directly which window is active;
  // ProcessEvents then delivers the activation events.
  QApplication::setActiveWindow(nw);
  ProcessEvents();
}

namespace {
// A right click at a point of the frame (frame coordinates), then the pop-up it opened.
std::vector<PopupItem> RightClickAt(Window& w, QPoint at, const std::string& choose) {
  std::vector<PopupItem> items;
  SendWindowMouse(w, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  SendWindowMouse(w, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  // The pop-up the right click opened is found as the application's active pop-up widget.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return items;
  QAction* chosen = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    // Mnemonic ampersands are dropped, so "&Hide" reports and matches as "Hide".
    std::string text = a->text().remove('&').toStdString();
    items.push_back({text, a->isCheckable(), a->isChecked(), a->isEnabled()});
    // A disabled item is listed but never chosen; with duplicate texts, the last enabled one wins.
    if (!choose.empty() && text == choose && a->isEnabled()) chosen = a;
  }
  if (chosen) chosen->trigger();
  // The menu is closed whether or not an item was triggered, and ProcessEvents lets both take
  // effect.
  menu->close();
  ProcessEvents();
  return items;
}
}  // namespace

// Only tool bars directly under the frame count; with several, the last one found is used.
std::vector<PopupItem> RightClickFrame(Window& w, bool onMenuBar, const std::string& choose) {
  QMainWindow* nw = w.NativeWindow();
  if (!nw) return {};
  QWidget* target = nullptr;
  if (onMenuBar) {
    target = nw->menuWidget();
  } else {
    for (QToolBar* tb : nw->findChildren<QToolBar*>())
      if (tb->parentWidget() == nw) target = tb;
  }
  if (!target || !target->isVisible()) return {};
  // The bar's far end, clear of its menus and buttons.
  return RightClickAt(w, target->mapTo(nw, QPoint(target->width() - 3, target->height() / 2)), choose);
}

std::vector<PopupItem> RightClickToolItem(Window& w, ToolButton& item, const std::string& choose) {
  QMainWindow* nw = w.NativeWindow();
  if (!nw || !item.Action()) return {};
  QWidget* button = nullptr;
  for (QToolBar* tb : nw->findChildren<QToolBar*>())
    if (tb->parentWidget() == nw && tb->isVisible()) button = tb->widgetForAction(item.Action());
  if (!button || !button->isVisible()) return {};
  return RightClickAt(w, button->mapTo(nw, button->rect().center()), choose);
}

bool ClickToolItem(Window& w, ToolButton& item, bool doubleClick) {
  QMainWindow* nw = w.NativeWindow();
  if (!nw || !item.Action()) return false;
  QWidget* button = nullptr;
  for (QToolBar* tb : nw->findChildren<QToolBar*>())
    if (tb->parentWidget() == nw && tb->isVisible()) button = tb->widgetForAction(item.Action());
  if (!button || !button->isVisible()) return false;
  nw->winId();
  QWindow* handle = nw->windowHandle();
  if (!handle) return false;
  const QPoint local = button->mapTo(nw, button->rect().center());
  const QPointF global = nw->mapToGlobal(QPointF(local));
  auto event = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    return new QMouseEvent(type, QPointF(local), QPointF(local), global, Qt::LeftButton, buttons, Qt::NoModifier);
  };
  // The press and final release are sent synchronously and owned here; posted events must be
  // heap-allocated, and Qt takes them over.
  std::unique_ptr<QMouseEvent> press(event(QEvent::MouseButtonPress, Qt::LeftButton));
  QApplication::sendEvent(handle, press.get());
  if (doubleClick) {
    // Posting the second click puts it behind the synchronous release, so a modal loop that the
    // release opens receives it.
    QApplication::postEvent(handle, event(QEvent::MouseButtonDblClick, Qt::LeftButton));
    QApplication::postEvent(handle, event(QEvent::MouseButtonRelease, Qt::NoButton));
  }
  std::unique_ptr<QMouseEvent> release(event(QEvent::MouseButtonRelease, Qt::NoButton));
  QApplication::sendEvent(handle, release.get());
  // Delivers the posted double-click events before returning.
  ProcessEvents();
  return true;
}

// No toolkit event is made; the key is offered to DispatchKey for the control owning the focus
// widget (the widget itself or an ancestor of it).
void PressKey(Window& w, const std::string& key) {
  if (!w.NativeWindow() || !TakesInput(w.NativeWindow())) return;
  QWidget* target = w.NativeWindow()->focusWidget();
  for (int i = 0; i < w.ControlCount() && target; ++i) {
    Control* c = w.Control(i);
    if (c->Widget() && (c->Widget() == target || c->Widget()->isAncestorOf(target))) {
      // Whether handled or not, the search stops at the first owning control.
      if (w.DispatchKey(c, key)) return;
      break;
    }
  }
  // The window receives the key (null control) only when nothing has focus or the content widget
  // itself has it; a key a control left alone goes no further.
  if (!target) w.DispatchKey(nullptr, key);
  else if (target == w.ContentWidget()) w.DispatchKey(nullptr, key);
}

namespace {
// qtKey is the Qt::Key value, mods carries KeypadModifier for keypad Enter, and text is what a
// typed key would insert.
struct KeyPress {
  int qtKey = 0;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  QString text;
};

// A key as the program's KeyDown sees it, as the toolkit names it.
KeyPress QtKeyOf(const std::string& key) {
  int qtKey = 0;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  QString text = QString::fromStdString(key);
  switch (static_cast<unsigned char>(key[0])) {
    case 13: qtKey = Qt::Key_Return; text = "\r"; break;
    case 3: qtKey = Qt::Key_Enter; mods = Qt::KeypadModifier; text = "\r"; break;
    case 27: qtKey = Qt::Key_Escape; text = QString(QChar(27)); break;
    case 9: qtKey = Qt::Key_Tab; text = "\t"; break;
    case 8: qtKey = Qt::Key_Backspace; text = QString(QChar(8)); break;
    case 28: qtKey = Qt::Key_Left; text.clear(); break;
    case 29: qtKey = Qt::Key_Right; text.clear(); break;
    case 30: qtKey = Qt::Key_Up; text.clear(); break;
    case 31: qtKey = Qt::Key_Down; text.clear(); break;
    case 127: qtKey = Qt::Key_Delete; text.clear(); break;
    case 1: qtKey = Qt::Key_Home; text.clear(); break;
    case 4: qtKey = Qt::Key_End; text.clear(); break;
    case 11: qtKey = Qt::Key_PageUp; text.clear(); break;
    case 12: qtKey = Qt::Key_PageDown; text.clear(); break;
    default:
      if (text.size() == 1 && text[0].isLetterOrNumber()) qtKey = text[0].toUpper().unicode();
      else if (text.size() == 1 && text[0] == ' ') qtKey = Qt::Key_Space;
      else qtKey = Qt::Key_unknown;
      break;
  }
  return {qtKey, mods, text};
}

// Press and release are both delivered synchronously, after the modality check.
void SendKeyTo(QObject* target, const std::string& key) {
  if (!target || key.empty() || !TakesInput(target)) return;
  const KeyPress k = QtKeyOf(key);
  QKeyEvent press(QEvent::KeyPress, k.qtKey, k.mods, k.text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, k.qtKey, k.mods, k.text);
  QApplication::sendEvent(target, &release);
}
}  // namespace

// Returns when there is no native handle, which exists once the window has been created. The
// platform entry points route the key to the focused widget and apply modality themselves.
void TypeKeyIn(Window& w, const std::string& key) {
  QMainWindow* nw = w.NativeWindow();
  QWindow* handle = nw ? nw->windowHandle() : nullptr;
  if (!handle || key.empty()) return;
  const KeyPress k = QtKeyOf(key);
  qt_handleKeyEvent(handle, QEvent::KeyPress, k.qtKey, k.mods, k.text);
  qt_handleKeyEvent(handle, QEvent::KeyRelease, k.qtKey, k.mods, k.text);
}

void ClickIn(Control& c, int x, int y) {
  QWidget* base = c.Widget();
  QWidget* nw = base ? base->window() : nullptr;
  QWindow* handle = nw ? nw->windowHandle() : nullptr;
  if (!handle) return;
  const QPoint local = base->mapTo(nw, QPoint(x, y));
  const QPointF global = nw->mapToGlobal(QPointF(local));
  // The platform entry takes the held-button state before the changed button: the press has
  // LeftButton held, and the release has none held with LeftButton as the button.
  qt_handleMouseEvent(handle, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                      Qt::NoModifier, 0);
  qt_handleMouseEvent(handle, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                      Qt::NoModifier, 0);
}

// The focus window is a QWindow, not a widget, so TakesInput lets the key through.
void TypeKey(const std::string& key) { SendKeyTo(QGuiApplication::focusWindow(), key); }

void SendKey(Window& w, const std::string& key) {
  QWidget* target = w.NativeWindow() ? w.NativeWindow()->focusWidget() : nullptr;
  // With no control focused the window itself receives the key, as the toolkit delivers it.
  SendKeyTo(target ? target : w.NativeWindow(), key);
}

void SendShortcut(Window& w, const std::string& keys) {
  QMainWindow* nw = w.NativeWindow();
  if (!nw) return;
  // "Cmd+" is rewritten to "Ctrl+" in any letter case before parsing, so "Cmd+Shift+N" becomes
  // Ctrl+Shift+N.
  QKeySequence seq(QString::fromStdString(keys).replace("Cmd+", "Ctrl+", Qt::CaseInsensitive),
                   QKeySequence::PortableText);
  if (seq.isEmpty()) return;
  // Only the first combination of the sequence is sent, with no text; an unparseable string gives
  // an empty sequence and nothing is sent.
  QKeyCombination combo = seq[0];
  QWidget* target = nw->focusWidget() ? nw->focusWidget() : nw;
  if (!TakesInput(target)) return;
  QKeyEvent press(QEvent::KeyPress, combo.key(), combo.keyboardModifiers());
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, combo.key(), combo.keyboardModifiers());
  QApplication::sendEvent(target, &release);
}

void SendKey(Control& c, const std::string& key) {
  // Disabled controls and controls without a widget get no key.
  if (c.Widget() && c.Enabled()) SendKeyTo(c.Widget(), key);
}

void CloseBox(Window& w) {
  // close() sends a close event, which the window's handlers may refuse.
  if (w.NativeWindow()) w.NativeWindow()->close();
}


// The first button whose Name or Caption matches decides the result; a disabled or hidden match
// returns false without looking further.
bool Push(Window& w, const std::string& nameOrCaption) {
  for (int i = 0; i < w.ControlCount(); ++i) {
    auto* b = dynamic_cast<fw::PushButton*>(w.Control(i));
    if (!b || (b->Name() != nameOrCaption && b->Caption() != nameOrCaption)) continue;
    if (!b->Enabled() || !b->Visible()) return false;
    b->Push();
    return true;
  }
  return false;
}

namespace {
std::vector<ShownMessage>& Messages() {
  // Grows until ClearShownMessages empties it.
  static std::vector<ShownMessage> m;
  return m;
}
}  // namespace

const std::vector<ShownMessage>& ShownMessages() { return Messages(); }
void ClearShownMessages() { Messages().clear(); }
void RecordMessage(const std::string& message, const std::string& explanation, bool sheet) {
  Messages().push_back(ShownMessage{message, explanation, sheet});
}

bool ChooseMenuItem(Window& w, const std::string& itemName) {
  auto bar = w.MenuBar();
  MenuItemPtr item = bar ? bar->Child(itemName) : nullptr;
  const bool handled = item ? w.ChooseMenuItem(*item) : false;
  // The choice is a user's event like any other: what waits for its command to end runs now.
  if (App* app = App::Current()) app->UserInputHandled();
  return handled;
}

bool MenuItemEnabled(Window& w, const std::string& itemName) {
  auto bar = w.MenuBar();
  MenuItemPtr item = bar ? bar->Child(itemName) : nullptr;
  if (!item) return false;
  // The window updates enabled states first, so a stale state is never returned.
  w.RunEnableMenuItems();
  return item->Enabled();
}

bool PressShortcut(Window& w, const std::string& keys) {
  const bool handled = w.DispatchShortcut(keys);
  if (App* app = App::Current()) app->UserInputHandled();
  return handled;
}

// Top-level titles keep their ampersands. Separators appear as "-", and a submenu's items follow
// directly after its own entry, depth first. walk is a std::function so that it can call itself.
std::vector<std::string> NativeMenus(Window& w, bool items) {
  std::vector<std::string> out;
  QMainWindow* nw = w.NativeWindow();
  auto* bar = nw ? qobject_cast<QMenuBar*>(nw->menuWidget()) : nullptr;
  if (!bar) return out;
  std::function<void(QMenu*)> walk = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->isSeparator()) {
        out.push_back("-");
        continue;
      }
      std::string t = a->text().toStdString();
      if (!a->shortcut().isEmpty()) t += "\t" + a->shortcut().toString(QKeySequence::PortableText).toStdString();
      out.push_back(t);
      if (a->menu()) walk(a->menu());
    }
  };
  for (QAction* a : bar->actions()) {
    out.push_back(a->text().toStdString());
    if (items && a->menu()) walk(a->menu());
  }
  return out;
}

bool NativeMenuItem(Window& w, const std::string& itemText, bool choose) {
  QMainWindow* nw = w.NativeWindow();
  auto* bar = nw ? qobject_cast<QMenuBar*>(nw->menuWidget()) : nullptr;
  if (!bar) return false;
  std::function<QAction*(QMenu*)> find = [&](QMenu* m) -> QAction* {
    // Emitting aboutToShow lets whatever listens update the items, as opening the menu would; each
    // submenu searched gets one too.
    emit m->aboutToShow();
    for (QAction* a : m->actions()) {
      // Compared exactly, ampersands included; the first match in menu-bar order wins.
      if (a->text().toStdString() == itemText) return a;
      if (a->menu())
        if (QAction* found = find(a->menu())) return found;
    }
    return nullptr;
  };
  for (QAction* top : bar->actions()) {
    if (!top->menu()) continue;
    QAction* a = find(top->menu());
    if (!a) {
      emit top->menu()->aboutToHide();
      continue;
    }
    bool enabled = a->isEnabled();
    // The item is triggered only when it is enabled and choose is set.
    if (choose && enabled) a->trigger();
    emit top->menu()->aboutToHide();
    return enabled;
  }
  return false;
}

int FrameTopHeight(Window& w) {
  QMainWindow* nw = w.NativeWindow();
  QWidget* content = w.ContentWidget();
  if (!nw || !content) return 0;
  // The y of the content's origin in frame coordinates; 0 when the window has no frame or no
  // content.
  return content->mapTo(nw, QPoint(0, 0)).y();
}

}  // namespace fw::testing
