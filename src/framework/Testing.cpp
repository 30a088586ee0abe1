#include "framework/Testing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QWidget>
#include <deque>

#include "framework/Control.h"
#include "framework/Window.h"

namespace fw::testing {

namespace {
std::deque<std::function<void(Window&)>>& Hooks() {
  static std::deque<std::function<void(Window&)>> hooks;
  return hooks;
}

void SendMouse(Control& c, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QWidget* base = c.Widget();
  QWidget* target = c.EventWidget();
  if (!base || !target) return;
  QPoint inWindow = base->mapTo(base->window(), QPoint(x, y));
  QPoint local = target->mapFrom(base->window(), inWindow);
  QPointF global = target->mapToGlobal(QPointF(local));
  QMouseEvent e(type, QPointF(local), global, button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}
}  // namespace

void OnNextModal(std::function<void(Window&)> hook) { Hooks().push_back(std::move(hook)); }
int PendingModalHooks() { return static_cast<int>(Hooks().size()); }
void ClearModalHooks() { Hooks().clear(); }

std::function<void(Window&)> TakeModalHook() {
  if (Hooks().empty()) return {};
  auto h = std::move(Hooks().front());
  Hooks().pop_front();
  return h;
}

void ProcessEvents(int milliseconds) {
  QElapsedTimer t;
  t.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::sendPostedEvents();
  } while (t.elapsed() < milliseconds);
}

PicturePtr Snapshot(Window& w) {
  QWidget* content = w.ContentWidget();
  if (!content) return nullptr;
  content->ensurePolished();
  return Picture::FromImage(content->grab().toImage());
}

PicturePtr Snapshot(Control& c) {
  if (!c.Widget()) return nullptr;
  return Picture::FromImage(c.Widget()->grab().toImage());
}

void MouseDown(Control& c, int x, int y) {
  SendMouse(c, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
}
void MouseMoveTo(Control& c, int x, int y, bool buttonDown) {
  SendMouse(c, QEvent::MouseMove, x, y, Qt::NoButton, buttonDown ? Qt::LeftButton : Qt::NoButton);
}
void MouseUp(Control& c, int x, int y) { SendMouse(c, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton); }

void Click(Control& c, int x, int y, bool doubleClick) {
  MouseDown(c, x, y);
  MouseUp(c, x, y);
  if (doubleClick) {
    SendMouse(c, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton);
    MouseUp(c, x, y);
  }
}

void PressKey(Window& w, const std::string& key) {
  QWidget* target = w.NativeWindow() ? w.NativeWindow()->focusWidget() : nullptr;
  for (int i = 0; i < w.ControlCount() && target; ++i) {
    Control* c = w.Control(i);
    if (c->Widget() && (c->Widget() == target || c->Widget()->isAncestorOf(target))) {
      if (w.DispatchKey(c, key)) return;
      break;
    }
  }
  if (!target) w.DispatchKey(nullptr, key);
  else if (target == w.ContentWidget()) w.DispatchKey(nullptr, key);
}

void CloseBox(Window& w) {
  if (w.NativeWindow()) w.NativeWindow()->close();
}

}  // namespace fw::testing
