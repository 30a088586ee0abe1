/*
 * Connects each fw::Control to a Qt widget. Attach creates the widget through CreateWidget, pushes
 * the properties stored so far, and installs a ControlEvents filter that turns the widget's mouse,
 * key and focus events into the Event_ methods. The base versions of those methods call whatever
 * handlers the window connected. The control keeps its own logical bounds; ApplyGeometry derives
 * the widget's clamped geometry from them, plus a mask for the part its logical parent cuts off,
 * and its visibility. Detach cuts the widget loose before the widget goes away.
 */
#include "framework/Control.h"

#include <QEnterEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRegion>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

#include "framework/App.h"
#include "framework/Window.h"

namespace fw {

namespace {

// Standard and Arrow, and any value without a case of its own, fall to the default arrow.
Qt::CursorShape Shape(fw::MouseCursor c) {
  switch (c) {
    case fw::MouseCursor::PointingHand: return Qt::PointingHandCursor;
    case fw::MouseCursor::IBeam: return Qt::IBeamCursor;
    case fw::MouseCursor::SplitterEastWest: return Qt::SplitHCursor;
    case fw::MouseCursor::SplitterNorthSouth: return Qt::SplitVCursor;
    case fw::MouseCursor::Wait: return Qt::WaitCursor;
    case fw::MouseCursor::Cross: return Qt::CrossCursor;
    default: return Qt::ArrowCursor;
  }
}

// Routes the toolkit's input events of one control to its framework events.
class ControlEvents : public QObject {
 public:
  ControlEvents(Control* c, QObject* parent) : QObject(parent), c_(c) {}

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    // While InYield() is true, every event passes through untouched and no handler runs.
    if (InYield()) return false;
    QWidget* ew = c_->EventWidget();
    QWidget* base = c_->Widget();
    if (!ew || !base) return false;
    // The event widget may be a child of the control's widget (a viewport), so points go through
    // the top-level window to land in the control's own coordinates.
    auto local = [&](QPointF p) {
      QPoint q = ew->mapTo(base->window(), p.toPoint());
      return base->mapFrom(base->window(), q);
    };
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        if (obj != ew) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        // Only the left and right buttons reach MouseDown; a middle click passes through to the
        // toolkit.
        if (me->button() != Qt::LeftButton && me->button() != Qt::RightButton) return false;
        // A double click is checked after the button so it falls through: the framework sees its
        // first press only, never a second MouseDown.
        if (e->type() == QEvent::MouseButtonDblClick) return false;
        QPoint p = local(me->position());
        bool handled = c_->Event_MouseDown(p.x(), p.y());
        // Capture starts only when the handler returned true; only then are the later moves and
        // the release taken as MouseDrag and MouseUp and withheld from the toolkit.
        c_->mouseCaptured_ = handled;
        return handled;
      }
      case QEvent::MouseMove: {
        if (obj != ew) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        QPoint p = local(me->position());
        if (c_->mouseCaptured_) {
          c_->Event_MouseDrag(p.x(), p.y());
          return true;
        }
        // A move with a button held but no capture reaches no handler, so an unclaimed drag does
        // not look like hovering.
        if (me->buttons() == Qt::NoButton) c_->Event_MouseMove(p.x(), p.y());
        return false;
      }
      case QEvent::MouseButtonRelease: {
        if (obj != ew || !c_->mouseCaptured_) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        QPoint p = local(me->position());
        c_->mouseCaptured_ = false;
        c_->Event_MouseUp(p.x(), p.y());
        return true;
      }
      case QEvent::Enter:
        if (obj == ew) c_->Event_MouseEnter();
        return false;
      case QEvent::Leave:
        if (obj == ew) c_->Event_MouseExit();
        return false;
      case QEvent::Wheel: {
        if (obj != ew) return false;
        auto* we = static_cast<QWheelEvent*>(e);
        QPoint p = local(we->position());
        // Qt reports eighths of a degree, 120 per notch, so one notch away from the user (y = 120)
        // gives dy = -120 / 40 = -3.
        return c_->Event_MouseWheel(p.x(), p.y(), -we->angleDelta().x() / 40, -we->angleDelta().y() / 40);
      }
      case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(e);
        // An empty key text (an unmapped key or a control character) stops here, and the toolkit
        // gets the event.
        std::string key = KeyText(ke->key(), ke->text().toStdString(), ke->modifiers() & Qt::KeypadModifier);
        if (key.empty() || !c_->Window()) return false;
        // Ctrl and Meta combinations are left to the toolkit and never reach DispatchKey.
        if (ke->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
        const bool atBase = obj == base;
        // The guard turns null if DispatchKey's handlers delete the widget, so the event is not
        // sent to a dead widget.
        QPointer<QWidget> target(base);
        if (c_->Window()->DispatchKey(c_, key)) return true;
        // A key that arrives at the event widget rather than the base widget is not re-sent and
        // continues on its normal toolkit path.
        if (!atBase || !target) return false;
        // The window has had its say. The control still gets the key, but what it leaves alone
        // goes no further: passed on to the window's content, it would reach the window twice.
        static_cast<QObject*>(target.data())->event(e);
        e->accept();
        return true;
      }
      case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        std::string key = KeyText(ke->key(), ke->text().toStdString(), ke->modifiers() & Qt::KeypadModifier);
        // Key releases are reported only from the base widget, and the event always continues to
        // the toolkit.
        if (!key.empty() && obj == base) c_->Event_KeyUp(key);
        return false;
      }
      case QEvent::FocusIn:
        // Focus changes of either widget are reported; the event is never consumed.
        if (obj == base || obj == ew) c_->Event_GotFocus();
        return false;
      case QEvent::FocusOut:
        if (obj == base || obj == ew) c_->Event_LostFocus();
        return false;
      default:
        return false;
    }
  }

 private:
  Control* c_;
};

}  // namespace

// Keys in the table map to fixed codes whatever text they typed; any other key yields its typed
// text unless that begins with a disallowed control character. Example: Ctrl+A types "\x01", code
// 1 is not allowed, so the result is "".
std::string KeyText(int qtKey, const std::string& typed, bool keypad) {
  switch (qtKey) {
    case Qt::Key_Escape: return std::string(1, char(27));
    case Qt::Key_Return: return std::string(1, char(13));
    // Return gives 13 always, Enter only off the keypad; keypad Enter gives 3.
    case Qt::Key_Enter: return std::string(1, keypad ? char(3) : char(13));
    case Qt::Key_Tab: return std::string(1, char(9));
    // Shift+Tab yields the same text as Tab.
    case Qt::Key_Backtab: return std::string(1, char(9));
    case Qt::Key_Backspace: return std::string(1, char(8));
    case Qt::Key_Left: return std::string(1, char(28));
    case Qt::Key_Right: return std::string(1, char(29));
    case Qt::Key_Up: return std::string(1, char(30));
    case Qt::Key_Down: return std::string(1, char(31));
    case Qt::Key_Delete: return std::string(1, char(127));
    case Qt::Key_Home: return std::string(1, char(1));
    case Qt::Key_End: return std::string(1, char(4));
    case Qt::Key_PageUp: return std::string(1, char(11));
    case Qt::Key_PageDown: return std::string(1, char(12));
    default: break;
  }
  if (typed.empty()) return "";
  unsigned char c0 = static_cast<unsigned char>(typed[0]);
  // Only the first byte is judged, and the allowed codes are those the table itself produces, so a
  // pasted-through 13 still passes.
  if (c0 < 32 && c0 != 3 && c0 != 8 && c0 != 9 && c0 != 13 && c0 != 27) return "";
  return typed;
}

Control::Control() = default;

// The widget pointer is taken first because Detach clears widget_.
Control::~Control() {
  // A control dropped while its window lives takes its widget with it.
  QWidget* w = widget_;
  Detach();
  delete w;
}

void Control::Detach() {
  // Nothing the toolkit does from here on (hiding and deleting children) may reach this control.
  if (widget_) QObject::disconnect(widget_, nullptr, nullptr, nullptr);
  // The filter has no Qt parent, so events_ is its only owner and it is freed here.
  delete events_;
  events_ = nullptr;
  widget_ = nullptr;
  window_ = nullptr;
}

void Control::Designate(const std::string& name, int index, ContainerControl* container) {
  name_ = name;
  index_ = index;
  container_ = container;
}

void Control::Attach(fw::Window* window, ContainerControl* container, QWidget* parent, const std::string& name,
                     int index) {
  window_ = window;
  container_ = container;
  name_ = name;
  index_ = index;
  // A control whose CreateWidget returns null stays attached to the window with no widget, filter
  // or pushed properties.
  widget_ = CreateWidget(parent);
  if (!widget_) return;
  widget_->setObjectName(QString::fromStdString(name));
  auto* filter = new ControlEvents(this, nullptr);
  events_ = filter;
  widget_->installEventFilter(filter);
  // One filter serves both widgets; eventFilter tells them apart by the object it is given.
  if (QWidget* ew = EventWidget(); ew && ew != widget_) ew->installEventFilter(filter);
  widget_->setMouseTracking(true);
  if (QWidget* ew = EventWidget()) ew->setMouseTracking(true);
  widget_->setEnabled(enabled_);
  if (!helpTag_.empty()) widget_->setToolTip(QString::fromStdString(helpTag_));
  if (cursor_ != fw::MouseCursor::Standard) widget_->setCursor(Shape(cursor_));
  // Geometry is applied before Attached, and TabStop(false) runs last so it strips Tab focus from
  // whatever focus policy the widget and Attached left in place.
  ApplyGeometry();
  Attached();
  if (!tabStop_) TabStop(false);
}

void Control::ApplyGeometry() {
  if (!widget_) return;
  // A control laid out by the frame gets only its visibility; its stored bounds are never pushed.
  if (LaidOutByFrame()) {
    widget_->setVisible(visible_);
    return;
  }
  // The toolkit gets a clamped rectangle; the logical one is kept exactly as set.
  int w = width_ < 0 ? 0 : width_;
  int h = height_ < 0 ? 0 : height_;
  widget_->setGeometry(left_, top_, w, h);
  int px, py, pw, ph;
  PartInParent(px, py, pw, ph);
  // whole means the parent cuts nothing off; with no judging parent, PartInParent returns exactly
  // the clamped size.
  const bool whole = px == 0 && py == 0 && pw == w && ph == h;
  // The widget is a sibling of its logical parent, so the cut at the parent's edges is a mask.
  if (whole || pw <= 0 || ph <= 0) {
    if (masked_) widget_->clearMask();
    masked_ = false;
  } else {
    widget_->setMask(QRegion(px, py, pw, ph));
    masked_ = true;
  }
  // With ShownOnlyWhole the widget shows only uncut; otherwise any visible part is enough.
  const bool shows = shownOnlyWhole_ ? whole : pw > 0 && ph > 0;
  widget_->setVisible(visible_ && w > 0 && h > 0 && shows);
}

void Control::PartInParent(int& x, int& y, int& w, int& h) const {
  // The sums below use long long so that, for example, a left near INT_MAX plus the width cannot
  // overflow.
  const long long cw = std::max(width_, 0), ch = std::max(height_, 0);
  x = 0, y = 0, w = static_cast<int>(cw), h = static_cast<int>(ch);
  const Control* p = parent_;
  // Only a parent in the same coordinates is judged (a container's controls move with it).
  if (!p || p == this || p->Container() != container_) return;
  // Intersection of the two rectangles. Example: control at left 90, top 10, size 40x20, parent at
  // 0,0 size 100x100 gives l 90, t 10, r min(130,100) = 100, b 30, so the part is x 0, y 0, w 10,
  // h 20.
  const long long l = std::max<long long>(left_, p->Left()), t = std::max<long long>(top_, p->Top());
  const long long r = std::min<long long>(1LL * left_ + cw, 1LL * p->Left() + std::max(p->Width(), 0));
  const long long b = std::min<long long>(1LL * top_ + ch, 1LL * p->Top() + std::max(p->Height(), 0));
  x = static_cast<int>(l - left_);
  y = static_cast<int>(t - top_);
  // Disjoint rectangles make r - l or b - t negative, which clamps to 0.
  w = static_cast<int>(std::max<long long>(r - l, 0));
  h = static_cast<int>(std::max<long long>(b - t, 0));
}

void Control::ShownOnlyWhole(bool v) {
  shownOnlyWhole_ = v;
  ApplyGeometry();
}

void Control::Parent(Control* p) {
  parent_ = p;
  ApplyGeometry();
}

void Control::Left(int v) { SetBounds(v, top_, width_, height_); }
void Control::Top(int v) { SetBounds(left_, v, width_, height_); }
void Control::Width(int v) { SetBounds(left_, top_, v, height_); }
void Control::Height(int v) { SetBounds(left_, top_, width_, v); }

void Control::SetBounds(int left, int top, int width, int height) {
  int oldW = width_, oldH = height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  ApplyGeometry();
  // BoundsChanged runs only when the size changed, and it gets the old size; a pure move does not
  // call it.
  if (oldW != width || oldH != height) BoundsChanged(oldW, oldH);
  // The controls lying on this one show or hide as it comes to hold them whole or not.
  if (window_)
    for (int i = 0; i < window_->ControlCount(); ++i)
      if (fw::Control* c = window_->Control(i); c && c != this && c->parent_ == this) c->ApplyGeometry();
}

// Example: a holder grows by dx = 20. With both left and right locked, the width grows by 20; with
// only right locked, the control moves 20 to the right; with right unlocked, nothing changes
// horizontally.
void Control::ApplyLocks(int dx, int dy) {
  int l = left_, t = top_, w = width_, h = height_;
  if (lockRight_) {
    if (lockLeft_)
      w += dx;
    else
      l += dx;
  }
  if (lockBottom_) {
    if (lockTop_)
      h += dy;
    else
      t += dy;
  }
  // SetBounds (and its refresh of child controls) is skipped when the locks change nothing.
  if (l != left_ || t != top_ || w != width_ || h != height_) SetBounds(l, t, w, h);
}

void Control::Visible(bool v) {
  visible_ = v;
  ApplyGeometry();
}

void Control::Enabled(bool v) {
  enabled_ = v;
  if (widget_) widget_->setEnabled(v);
}

void Control::TabStop(bool v) {
  tabStop_ = v;
  // Only the Tab bit is cleared; TabStop(true) leaves the widget's current policy as it is.
  if (widget_ && !v && (widget_->focusPolicy() & Qt::TabFocus))
    widget_->setFocusPolicy(Qt::FocusPolicy(widget_->focusPolicy() & ~Qt::TabFocus));
}

void Control::HelpTag(const std::string& t) {
  helpTag_ = t;
  if (widget_) widget_->setToolTip(QString::fromStdString(t));
}

void Control::MouseCursor(fw::MouseCursor c) {
  cursor_ = c;
  if (!widget_) return;
  // Standard unsets the cursor so the widget shows its own default cursor.
  if (c == fw::MouseCursor::Standard)
    widget_->unsetCursor();
  else
    widget_->setCursor(Shape(c));
}

void Control::SetFocus() {
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

// A focused descendant (such as a viewport inside the widget) also counts as focus on this
// control.
bool Control::HasFocus() const {
  if (!widget_) return false;
  QWidget* f = widget_->window() ? widget_->window()->focusWidget() : nullptr;
  return f && (f == widget_ || widget_->isAncestorOf(f));
}

void Control::Refresh() {
  if (widget_) widget_->update();
}

// The rectangle is passed on as given, in control coordinates, with no clamping.
void Control::RefreshRect(int x, int y, int w, int h) {
  if (widget_) widget_->update(x, y, w, h);
}

void Control::Event_Open() {
  if (Open) Open();
}
void Control::Event_Close() {
  if (Close) Close();
}
// With no handler the result is false, so no mouse capture starts and the toolkit keeps the press.
bool Control::Event_MouseDown(int x, int y) { return MouseDown ? MouseDown(x, y) : false; }
void Control::Event_MouseDrag(int x, int y) {
  if (MouseDrag) MouseDrag(x, y);
}
void Control::Event_MouseUp(int x, int y) {
  if (MouseUp) MouseUp(x, y);
}
void Control::Event_MouseMove(int x, int y) {
  if (MouseMove) MouseMove(x, y);
}
void Control::Event_MouseEnter() {
  if (MouseEnter) MouseEnter();
}
void Control::Event_MouseExit() {
  if (MouseExit) MouseExit();
}
// An unhandled wheel event returns false and continues to the toolkit (a scroll area scrolls).
bool Control::Event_MouseWheel(int x, int y, int dx, int dy) { return MouseWheel ? MouseWheel(x, y, dx, dy) : false; }
bool Control::Event_KeyDown(const std::string& key) { return KeyDown ? KeyDown(key) : false; }
void Control::Event_KeyUp(const std::string& key) {
  if (KeyUp) KeyUp(key);
}
void Control::Event_GotFocus() {
  if (GotFocus) GotFocus();
}
void Control::Event_LostFocus() {
  if (LostFocus) LostFocus();
}

}  // namespace fw
