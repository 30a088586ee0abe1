#include "framework/Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QToolBar>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include "framework/App.h"
#include "framework/ContainerControl.h"
#include "framework/GroupBox.h"
#include "framework/MenuBar.h"
#include "framework/PushButton.h"
#include "framework/Screen.h"
#include "framework/QuitMenuItem.h"
#include "framework/Toolbar.h"
#include "framework/Testing.h"

namespace fw {

namespace {
int g_modalLoops = 0;  // modal windows up, over every window

class ContentArea : public QWidget {
 public:
  // The content area is only the ground the controls lie on: the keyboard focus goes to a control,
  // or to the window itself when it has none.
  ContentArea(Window* w, QWidget* parent) : QWidget(parent), w_(w) { setFocusPolicy(Qt::NoFocus); }
  Window* w_;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!w_->HasBackColor()) return;
    QPainter p(this);
    Color c = w_->BackColor();
    p.fillRect(rect(), QColor(c.Red, c.Green, c.Blue));
  }
  void resizeEvent(QResizeEvent* e) override { w_->NativeResized(e->size().width(), e->size().height()); }
  void keyPressEvent(QKeyEvent* e) override {
    std::string key = KeyText(e->key(), e->text().toStdString(), e->modifiers() & Qt::KeypadModifier);
    if (!key.empty() && w_->DispatchKey(nullptr, key)) return;
    QWidget::keyPressEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!InYield()) w_->Event_MouseDown(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
  }
};

// The window a closed dialog handed the keyboard back to. The desktop makes it active only a moment
// later; until then (no other window of ours having become active) it is still the one the user
// works in.
QPointer<QWidget>& HandedBackTo() {
  static QPointer<QWidget> window;
  return window;
}

class NativeFrame : public QMainWindow {
 public:
  explicit NativeFrame(Window* w) : w_(w) {}
  Window* w_;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    if (w_) w_->NativeFrameResized();
    QMainWindow::resizeEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    if (w_->NativeCloseRequested())
      e->accept();
    else
      e->ignore();
  }
  void moveEvent(QMoveEvent* e) override {
    QMainWindow::moveEvent(e);
    QPoint p = centralWidget() ? centralWidget()->mapToGlobal(QPoint(0, 0)) : e->pos();
    w_->NativeMoved(p.x(), p.y());
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!w_ || InYield()) {
      QMainWindow::keyPressEvent(e);
      return;
    }
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
      // A menu shortcut pressed in a window that shows no menu bar is the menu bar's to answer.
      if (w_->ForwardShortcut(QKeySequence(e->keyCombination()).toString(QKeySequence::PortableText).toStdString()))
        return;
    } else if (!focusWidget()) {
      // No control has the focus: the key is the window's own.
      std::string key = KeyText(e->key(), e->text().toStdString(), e->modifiers() & Qt::KeypadModifier);
      if (!key.empty() && w_->DispatchKey(nullptr, key)) return;
    }
    QMainWindow::keyPressEvent(e);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowBlocked) blocked_ = true;
    if (e->type() == QEvent::WindowUnblocked) blocked_ = false;
    return QMainWindow::event(e);
  }
  void changeEvent(QEvent* e) override {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && HandToModal()) return;
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) HandedBackTo() = nullptr;
    if (e->type() == QEvent::ActivationChange && !InYield()) {
      if (isActiveWindow())
        w_->Event_Activate();
      else
        w_->Event_Deactivate();
    }
  }

 private:
  // A window a dialog blocks takes no keys, yet the desktop may make it the active one all the
  // same: the second press of a double-click that opened the dialog lands on it, and the platform
  // activates what a press lands on (a window manager may also refuse the new dialog the focus
  // after that press). The keyboard then would go nowhere until the user clicked the dialog, so
  // the dialog takes the activation over.
  bool HandToModal() {
    if (!blocked_) return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this || !modal->isVisible()) return false;
    modal->raise();
    modal->activateWindow();
    return true;
  }
  bool blocked_ = false;
};

// The desktop's frame around a window: title bar and borders.
struct FrameMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The frame the desktop last put around a window of ours: the best guess for one not yet framed.
FrameMargins& LastFrameMargins() {
  static FrameMargins margins;
  return margins;
}

// The frame around a shown window, once the desktop has put one there.
bool FramedBy(QWidget* w, FrameMargins& m) {
  if (!w->isVisible() || !w->windowHandle()) return false;
  const QMargins f = w->windowHandle()->frameMargins();
  if (f.isNull()) return false;
  m = {f.left(), f.top(), f.right(), f.bottom()};
  return true;
}

}  // namespace

int Window::ModalLoopsRunning() { return g_modalLoops; }

QWidget* WorkingWindow(const QWidget* besides) {
  QWidget* active = QApplication::activeWindow();
  if (active && active != besides && active->isVisible()) return active;
  QWidget* handedBack = HandedBackTo();
  if (handedBack && handedBack != besides && handedBack->isVisible()) return handedBack;
  return nullptr;
}

struct Window::Native {
  NativeFrame* window = nullptr;
  ContentArea* content = nullptr;
  QTimer settle;
  std::vector<QEventLoop*> loops;
  // The shown menu bar: one per window, built from the shared menu tree.
  QMenuBar* bar = nullptr;
  std::vector<std::pair<QAction*, std::weak_ptr<MenuItem>>> actions;
  std::uint64_t barRevision = 0;
  fw::MenuBar* barSource = nullptr;
  // The frame size last asked for, and whether the toolkit has not yet applied it.
  QSize requested;
  bool requestPending = false;
  int corrections = 0;  // bounded, in case the desktop never gives the content its size
  int barsAbove = 0;    // the room the bars above the content asked for when last laid out
  // Looks for the desktop's frame around a newly shown window, for a while.
  QTimer frameWatch;
  int frameWatchTries = 0;
  bool movedOnScreen = false;  // since it was last shown
};

Window::Window() : native_(std::make_unique<Native>()) {
  native_->window = new NativeFrame(this);
  native_->content = new ContentArea(this, native_->window);
  native_->window->setCentralWidget(native_->content);
  native_->window->setAttribute(Qt::WA_DeleteOnClose, false);
  native_->settle.setSingleShot(true);
  native_->settle.setInterval(40);
  QObject::connect(&native_->settle, &QTimer::timeout, [this] { Settle(false); });
  native_->frameWatch.setInterval(25);
  QObject::connect(&native_->frameWatch, &QTimer::timeout, [this] { CheckFirstFrame(); });
  PushNativeGeometry();
  if (App* app = App::Current()) app->WindowCreated(this);
}

Window::~Window() {
  if (App* app = App::Current()) app->WindowDestroyed(this);
  for (QEventLoop* loop : native_->loops) loop->quit();
  native_->settle.stop();
  native_->frameWatch.stop();
  for (auto& c : controls_) c->Detach();
  controls_.clear();
  listed_.clear();
  groupBoxes_.clear();
  NativeFrame* nw = native_->window;
  native_->window = nullptr;
  native_->content = nullptr;
  nw->w_ = nullptr;
  static_cast<ContentArea*>(nw->centralWidget())->w_ = nullptr;
  delete nw;
}

QWidget* Window::ContentWidget() const { return native_->content; }
QMainWindow* Window::NativeWindow() const { return native_->window; }

void Window::Title(const std::string& t) {
  title_ = t;
  native_->window->setWindowTitle(QString::fromStdString(t));
}

void Window::Resizeable(bool r) {
  resizeable_ = r;
  PushNativeGeometry();
}

void Window::HasBackColor(bool v) {
  hasBackColor_ = v;
  native_->content->update();
}

void Window::BackColor(Color c) {
  backColor_ = c;
  native_->content->update();
}

void Window::Left(int v) { SetBounds(v, top_, width_, height_); }
void Window::Top(int v) { SetBounds(left_, v, width_, height_); }
void Window::Width(int v) { SetBounds(left_, top_, v, height_); }
void Window::Height(int v) { SetBounds(left_, top_, width_, v); }

void Window::MinWidth(int v) {
  minWidth_ = v;
  PushNativeGeometry();
}
void Window::MinHeight(int v) {
  minHeight_ = v;
  PushNativeGeometry();
}
void Window::MaxWidth(int v) {
  maxWidth_ = v;
  PushNativeGeometry();
}
void Window::MaxHeight(int v) {
  maxHeight_ = v;
  PushNativeGeometry();
}

void Window::SetBounds(int left, int top, int width, int height) {
  if (Visible()) {
    // The native window cannot take a size outside its limits, so the shown content cannot either.
    width = LimitWidth(width);
    height = LimitHeight(height);
  }
  bool moved = left != left_ || top != top_;
  left_ = left;
  top_ = top;
  ApplySize(width, height, false);
  if (moved) {
    pendingMoved_ = true;
    native_->settle.start();
  }
  PushNativeGeometry();
}

int Window::LimitWidth(int width) const {
  return resizeable_ ? std::max(std::min(width, maxWidth_), minWidth_) : width;
}
int Window::LimitHeight(int height) const {
  return resizeable_ ? std::max(std::min(height, maxHeight_), minHeight_) : height;
}

void Window::ApplySize(int width, int height, bool fromNative) {
  if (width == width_ && height == height_) return;
  ++resizes_;
  int dx = width - width_, dy = height - height_;
  width_ = width;
  height_ = height;
  // Locks are applied before Resizing runs, so handlers see the new layout.
  for (auto& c : controls_)
    if (!c->Container()) c->ApplyLocks(dx, dy);
  if (opened_) {
    Event_Resizing();
    pendingResized_ = true;
    native_->settle.start();
  }
  (void)fromNative;
}

void Window::PushNativeGeometry() {
  if (!native_ || !native_->window) return;
  applyingNative_ = true;
  native_->corrections = 0;
  native_->barsAbove = BarsAbove();
  RequestFrame(native_->barsAbove);
  applyingNative_ = false;
}

int Window::BarsAbove() const {
  NativeFrame* nw = native_->window;
  int extra = 0;
  if (nw->menuWidget() && nw->menuWidget()->isVisibleTo(nw)) extra += nw->menuWidget()->sizeHint().height();
  // Only the frame's own bars: a look through every widget would cost a window of many controls
  // a walk of all of them on each resize.
  for (QToolBar* tb : nw->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
    if (tb->isVisibleTo(nw)) extra += tb->sizeHint().height();
  return extra;
}

void Window::RequestFrame(int extra) {
  NativeFrame* nw = native_->window;
  QSize want(std::max(width_, 1), std::max(height_, 1) + extra);
  native_->requested = want;
  native_->requestPending = nw->isVisible() && nw->size() != want;
  if (!resizeable_) {
    nw->setFixedSize(want);
  } else {
    // The limits are the content's: the bars above it come on top.
    auto limit = [](int v, int add) { return std::clamp(v + add, 0, QWIDGETSIZE_MAX); };
    nw->setMinimumSize(limit(minWidth_, 0), limit(minHeight_, extra));
    nw->setMaximumSize(limit(std::max(maxWidth_, minWidth_), 0), limit(std::max(maxHeight_, minHeight_), extra));
  }
  nw->setGeometry(left_, top_ - extra, want.width(), want.height());
  // The frame's layout may be mid-way (a bar just shown): have it lay out again at the new size.
  if (nw->isVisible() && nw->layout()) nw->layout()->invalidate();
}

void Window::NativeFrameResized() { native_->requestPending = false; }

void Window::NativeResized(int width, int height) {
  if (applyingNative_ || !native_->window) return;
  NativeFrame* nw = native_->window;
  // A frame size the window asked for is still on its way: the content's size is a transient.
  if (native_->requestPending && nw->size() != native_->requested) return;
  if (nw->isVisible() && nw->size() == native_->requested && (width != width_ || height != height_) &&
      native_->corrections < 3) {
    ++native_->corrections;
    // The frame is as requested, so the bars above the content took other room than their hints
    // said: correct the frame so that the content keeps its logical size.
    int extra = nw->height() - height;
    QTimer::singleShot(0, nw, [this, extra] {
      applyingNative_ = true;
      RequestFrame(extra);
      applyingNative_ = false;
    });
    return;
  }
  native_->requested = nw->size();
  // The toolkit can lag behind a size set in code; only a real difference counts as the user's.
  if (width == width_ && height == height_) return;
  if (!native_->window->isVisible()) return;
  ApplySize(width, height, true);
}

void Window::NativeMoved(int left, int top) {
  if (applyingNative_ || !native_->window || !native_->window->isVisible()) return;
  if (left == left_ && top == top_) return;
  left_ = left;
  top_ = top;
  pendingMoved_ = true;
  native_->settle.start();
}

void Window::Settle(bool) {
  if (InYield()) {
    native_->settle.start();
    return;
  }
  if (pendingResized_) {
    pendingResized_ = false;
    Event_Resized();
  }
  if (pendingMoved_) {
    pendingMoved_ = false;
    if (opened_) Event_Moved();
  }
}

void Window::AddControl(const ControlPtr& c, const std::string& name, int left, int top, int width, int height,
                        int index) {
  if (!c) return;
  c->SetBounds(left, top, width, height);
  // A control lying wholly on a group box has it as its logical parent.
  if (!c->Parent())
    if (GroupBox* g = GroupBoxHolding(groupBoxes_, left, top, width, height)) c->Parent(g);
  // Listed before attaching, so that the controls an embedded container brings follow it.
  controls_.push_back(c);
  listed_.insert(c.get());
  if (auto* g = dynamic_cast<GroupBox*>(c.get())) groupBoxes_.push_back(g);
  c->Attach(this, nullptr, native_->content, name, index);
}

std::vector<QWidget*> Window::TabChain() const {
  // Each holder's controls by TabIndex; a container's controls take the container's place.
  std::function<void(const std::vector<ControlPtr>&, const ContainerControl*, std::vector<QWidget*>&)> collect =
      [&](const std::vector<ControlPtr>& all, const ContainerControl* holder, std::vector<QWidget*>& out) {
        std::vector<fw::Control*> mine;
        for (auto& c : all)
          if (c->Container() == holder) mine.push_back(c.get());
        std::stable_sort(mine.begin(), mine.end(),
                         [](fw::Control* a, fw::Control* b) { return a->TabIndex() < b->TabIndex(); });
        for (fw::Control* c : mine) {
          if (auto* cc = dynamic_cast<ContainerControl*>(c)) {
            collect(cc->Controls(), cc, out);
            continue;
          }
          if (c->Widget() && !c->LaidOutByFrame() && (c->Widget()->focusPolicy() & Qt::TabFocus))
            out.push_back(c->Widget());
        }
      };
  std::vector<QWidget*> order;
  collect(controls_, nullptr, order);
  return order;
}

void Window::ApplyTabOrder() {
  std::vector<QWidget*> order = TabChain();
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void Window::FocusFirstControl() {
  NativeFrame* nw = native_->window;
  if (!nw) return;
  // A control the window's own Open gave the focus keeps it.
  if (QWidget* f = nw->focusWidget(); f && f != native_->content && f->isVisibleTo(nw) && f->isEnabled()) return;
  for (QWidget* w : TabChain())
    if (w->isVisibleTo(nw) && w->isEnabled()) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
}

void Window::AdoptControl(const ControlPtr& c) {
  if (c && listed_.insert(c.get()).second) controls_.push_back(c);
}

void Window::FrameChanged() {
  // The user shows or hides a bar of a shown window: its title bar stays put, as everywhere on the
  // desktop, and the content moves by the bar. Showing the bar again so brings the content back
  // exactly, and the frame never grows past the screen's top, where the desktop would push it down.
  if (native_ && native_->window && Visible()) {
    const int moved = BarsAbove() - native_->barsAbove;
    if (moved != 0) {
      top_ += moved;
      pendingMoved_ = true;
      native_->settle.start();
    }
  }
  PushNativeGeometry();
}

std::shared_ptr<fw::Toolbar> Window::Toolbar() const {
  for (auto& c : controls_)
    if (auto t = std::dynamic_pointer_cast<fw::Toolbar>(c)) return t;
  return nullptr;
}

fw::Control* Window::Control(int index) const {
  if (index < 0 || index >= static_cast<int>(controls_.size())) return nullptr;
  return controls_[index].get();
}

fw::Control* Window::Control(const std::string& name, int index) const {
  for (auto& c : controls_)
    if (c->Name() == name && (index < 0 || c->Index() == index)) return c.get();
  return nullptr;
}

bool Window::Visible() const { return native_->window && native_->window->isVisible(); }

void Window::Visible(bool v) {
  if (v)
    Show();
  else
    Hide();
}

void Window::EnsureOpen() {
  if (opened_) return;
  opened_ = true;
  // A container runs its own controls' Open events before its own.
  for (size_t i = 0; i < controls_.size(); ++i)
    if (!controls_[i]->Container()) controls_[i]->Event_Open();
  ApplyTabOrder();
  Event_Open();
}

void Window::Show() {
  EnsureOpen();
  if (App* app = App::Current(); app && app->QuitRequested()) return;
  RebuildMenuBar();
  ApplyFullScreen();
  // A size set while the window was hidden (a stored one, say) comes within the limits.
  ApplySize(LimitWidth(width_), LimitHeight(height_), false);
  PushNativeGeometry();
  const bool shown = native_->window->isVisible();
  if (!shown) {
    native_->movedOnScreen = false;
    KeepFrameOnScreen();
  }
  native_->window->show();
  native_->window->raise();
  FocusFirstControl();
  if (!shown) {
    native_->frameWatchTries = 0;
    CheckFirstFrame();
  }
}

void Window::KeepFrameOnScreen() {
  NativeFrame* nw = native_->window;
  if (!nw || fullScreen_) return;
  ScreenRect frame;
  int titleBar = 0;
  if (FrameMargins m; FramedBy(nw, m)) {
    const QRect g = nw->geometry();
    frame = {g.x() - m.left, g.y() - m.top, g.width() + m.left + m.right, g.height() + m.top + m.bottom};
    titleBar = m.top;
  } else {
    // Not framed yet: framed as the desktop framed the last window, around the content and its bars.
    m = LastFrameMargins();
    const int bars = BarsAbove();
    frame = {left_ - m.left, top_ - bars - m.top, width_ + m.left + m.right, height_ + bars + m.top + m.bottom};
    titleBar = m.top;
  }
  // A window already being moved onto the screen comes there whole, now that its frame is known.
  const std::vector<ScreenRect> areas = AvailableAreas();
  const ScreenRect placed =
      native_->movedOnScreen ? FrameWhollyOnScreen(frame, areas) : FrameOnScreen(frame, titleBar, areas);
  if (placed == frame) return;
  native_->movedOnScreen = true;
  SetBounds(left_ + placed.left - frame.left, top_ + placed.top - frame.top, width_ + placed.width - frame.width,
            height_ + placed.height - frame.height);
}

void Window::CheckFirstFrame() {
  NativeFrame* nw = native_->window;
  FrameMargins m;
  if (nw && FramedBy(nw, m)) {
    // The desktop's frame is known only now: the title bar it added must be on the screen too.
    native_->frameWatch.stop();
    LastFrameMargins() = m;
    KeepFrameOnScreen();
    return;
  }
  // A desktop that frames nothing never says so: stop looking after a second.
  if (!nw || !nw->isVisible() || ++native_->frameWatchTries > 40) {
    native_->frameWatch.stop();
    return;
  }
  if (!native_->frameWatch.isActive()) native_->frameWatch.start();
}

void Window::ShowModal() { RunModal(nullptr); }

void Window::ShowModalWithin(Window* parent) { RunModal(parent); }

void Window::RunModal(Window* parent) {
  EnsureOpen();
  App* app = App::Current();
  if (app && app->QuitRequested()) return;
  NativeFrame* nw = native_->window;
  if (parent && parent->native_->window) {
    nw->setParent(parent->native_->window, Qt::Sheet | Qt::Dialog);
    nw->setWindowModality(Qt::WindowModal);
  } else {
    nw->setParent(nullptr, Qt::Dialog);
    nw->setWindowModality(Qt::ApplicationModal);
  }
  // Reparenting gave the frame the dialog's default buttons.
  ApplyFrameButtons();
  ApplyFullScreen();
  ApplySize(LimitWidth(width_), LimitHeight(height_), false);
  PlaceOver(parent && parent->native_->window ? parent : nullptr);
  // A sheet is part of its parent: it carries the parent's title, not its own designed one. A
  // window opened for the whole application keeps its own title; only the placeholder "Untitled",
  // never meant to be seen, gives way to the title of the window it opens over.
  QWidget* over = parent ? parent->native_->window : nullptr;
  QPointer<QWidget> workedIn = WorkingWindow(nw);
  if (!over && title_ == "Untitled") over = workedIn;
  if (over) nw->setWindowTitle(over->windowTitle());
  // The window the user worked in gets the keyboard back when the dialog is done.
  nw->show();
  FocusFirstControl();
  // Asked for, not left to the desktop: a window manager may keep a new window from the focus when
  // the user pressed a button in another window after it was opened (the second press of a
  // double-click), but gives it to a window that asks once it is shown.
  nw->activateWindow();
  QEventLoop loop;
  native_->loops.push_back(&loop);
  ++modalDepth_;
  ++g_modalLoops;
  auto self = shared_from_this();  // the dialog stays alive while its loop runs
  std::function<void()> runHook;
  runHook = [this, &runHook, &loop] {
    if (InYield()) {
      QTimer::singleShot(10, &loop, runHook);
      return;
    }
    if (!Visible()) return;
    auto hook = testing::TakeModalHook();
    if (!hook) return;
    hook(*this);
    if (Visible() && testing::PendingModalHooks() > 0) QTimer::singleShot(0, &loop, runHook);
  };
  if (testing::PendingModalHooks() > 0) QTimer::singleShot(0, &loop, runHook);
  testing::ModalLoopBegins(*this);
  if (nw->isVisible() && !(app && app->QuitRequested())) loop.exec();
  --modalDepth_;
  --g_modalLoops;
  std::erase(native_->loops, &loop);
  testing::ModalLoopEnded(*this);
  if (workedIn && workedIn->isVisible() && (!QApplication::activeWindow() || QApplication::activeWindow() == nw)) {
    HandedBackTo() = workedIn;
    workedIn->activateWindow();
  }
  if (NativeFrame* frame = native_->window) {
    frame->setWindowTitle(QString::fromStdString(title_));
    // The parent may go first: its native window must not take the sheet's along.
    if (frame->parentWidget() && !frame->isVisible()) frame->setParent(nullptr, frame->windowFlags());
  }
}

void Window::PlaceOver(Window* parent) {
  NativeFrame* nw = native_->window;
  // A sheet lies over its parent; any other modal window over the window the user works in.
  QWidget* anchor = parent ? static_cast<QWidget*>(parent->native_->window) : WorkingWindow(nw);
  if (anchor == nw || (anchor && !anchor->isVisible())) anchor = nullptr;
  QScreen* screen = anchor ? anchor->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  // The desktop's frame around a window, as it framed the anchor (nothing before a window is framed).
  int side = 0, title = 0;
  if (anchor) {
    side = std::max(0, anchor->geometry().x() - anchor->frameGeometry().x());
    title = std::max(0, anchor->geometry().y() - anchor->frameGeometry().y());
  }
  int bars = 0;
  if (nw->menuWidget() && nw->menuWidget()->isVisibleTo(nw)) bars += nw->menuWidget()->sizeHint().height();
  int left, top;
  if (parent) {
    // Centred across the parent, its frame just below the parent's tool bar: the content top.
    left = parent->Left() + (parent->Width() - width_) / 2;
    top = parent->Top() + title + bars;
  } else if (anchor) {
    // Its frame centred over the anchor's, as the desktop places a transient dialog.
    const QRect over = anchor->frameGeometry();
    left = over.x() + (over.width() - width_ - 2 * side) / 2 + side;
    top = over.y() + (over.height() - height_ - bars - title - side) / 2 + title + bars;
  } else {
    QRect a = screen ? screen->availableGeometry() : QRect(0, 0, width_, height_);
    left = a.x() + (a.width() - width_) / 2;
    top = a.y() + (a.height() - height_ - bars) / 2 + bars;
  }
  if (screen) {
    // Kept on the screen, its top edge first.
    QRect a = screen->availableGeometry();
    left = std::max(std::min(left, a.x() + a.width() - side - width_), a.x() + side);
    top = std::max(std::min(top, a.y() + a.height() - side - height_), a.y() + title + bars);
  }
  left_ = left;
  top_ = top;
  PushNativeGeometry();
}

int Window::TallestContentOnScreen(const Window* over) const {
  QWidget* anchor = over && over->native_ ? over->native_->window : nullptr;
  QScreen* screen = anchor ? anchor->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return maxHeight_;
  // Framed as the desktop framed the window it opens over, or the last window it framed.
  FrameMargins m = LastFrameMargins();
  if (anchor) FramedBy(anchor, m);
  return screen->availableGeometry().height() - m.top - m.bottom - BarsAbove();
}

void Window::Hide() {
  if (!native_->window) return;
  native_->window->hide();
  for (QEventLoop* loop : native_->loops) loop->quit();
}

void Window::Close() {
  if (Event_CancelClose()) return;
  for (auto& c : controls_)
    if (!c->Container()) c->Event_Close();
  Event_Close();
  Hide();
  if (App* app = App::Current()) app->WindowClosed(this);
}

bool Window::NativeCloseRequested() {
  if (!native_->window) return true;
  if (modalDepth_ > 0) {
    // The close box of a dialog is its own cancel.
    for (auto& c : controls_)
      if (auto* b = dynamic_cast<PushButton*>(c.get()); b && b->Cancel() && b->Enabled() && b->Visible()) {
        b->Push();
        break;
      }
    if (Visible()) Hide();
    return false;
  }
  if (Event_CancelClose()) return false;
  for (auto& c : controls_)
    if (!c->Container()) c->Event_Close();
  Event_Close();
  Hide();
  if (App* app = App::Current()) app->WindowClosed(this);
  return false;
}

bool Window::DispatchKey(fw::Control* from, const std::string& key) {
  if (from && from->Event_KeyDown(key)) return true;
  if (key.size() == 1 && (key[0] == 13 || key[0] == 3) && !(from && from->WantsReturn())) {
    for (auto& c : controls_)
      if (auto* b = dynamic_cast<PushButton*>(c.get()); b && b->Default() && b->Enabled() && b->Visible()) {
        b->Push();
        return true;
      }
  }
  if (key.size() == 1 && key[0] == 27) {
    for (auto& c : controls_)
      if (auto* b = dynamic_cast<PushButton*>(c.get()); b && b->Cancel() && b->Enabled() && b->Visible()) {
        b->Push();
        return true;
      }
  }
  return Event_KeyDown(key);
}

void Window::Event_Open() {
  if (Open) Open();
}
void Window::Event_Close() {
  if (Close_) Close_();
}
bool Window::Event_CancelClose() { return CancelClose ? CancelClose() : false; }
void Window::Event_Resizing() {
  if (Resizing) Resizing();
}
void Window::Event_Resized() {
  if (Resized) Resized();
}
void Window::Event_Moved() {
  if (Moved) Moved();
}
bool Window::Event_KeyDown(const std::string& key) { return KeyDown ? KeyDown(key) : false; }
void Window::Event_EnableMenuItems() {
  if (EnableMenuItems) EnableMenuItems();
}
void Window::Event_Activate() {
  if (Activate) Activate();
}
void Window::Event_Deactivate() {
  if (Deactivate) Deactivate();
}
bool Window::Event_MouseDown(int x, int y) { return MouseDown ? MouseDown(x, y) : false; }


// ---- menus ----

namespace {

// The framework serves the standard Edit items for the focused text control.
struct EditCommand {
  const char* name;
  const char* slot;
};
constexpr EditCommand kEditCommands[] = {{"EditUndo", "undo"},   {"EditCut", "cut"},     {"EditCopy", "copy"},
                                         {"EditPaste", "paste"}, {"EditClear", "clear"}, {"EditSelectAll", "selectAll"}};

QWidget* FocusedText() {
  QWidget* f = QApplication::focusWidget();
  if (!f) return nullptr;
  for (const char* k : {"QLineEdit", "QTextEdit", "QPlainTextEdit"})
    if (f->inherits(k)) return f;
  return nullptr;
}

const EditCommand* EditCommandFor(const std::string& name) {
  for (auto& e : kEditCommands)
    if (name == e.name) return &e;
  return nullptr;
}

bool RunEditCommand(const EditCommand& e) {
  QWidget* f = FocusedText();
  if (!f) return false;
  if (std::string(e.slot) == "clear") {
    // Clear deletes the selection, not the whole text, and leaves the clipboard alone.
    if (auto* line = qobject_cast<QLineEdit*>(f)) {
      if (line->isReadOnly()) return false;
      line->del();
      return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(f)) {
      if (plain->isReadOnly()) return false;
      plain->textCursor().removeSelectedText();
      return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(f)) {
      if (rich->isReadOnly()) return false;
      rich->textCursor().removeSelectedText();
      return true;
    }
    return false;
  }
  return QMetaObject::invokeMethod(f, e.slot);
}

}  // namespace

std::shared_ptr<fw::MenuBar> Window::MenuBar() const {
  if (menuBar_) return menuBar_;
  // Document windows (plain or textured) show the application's bar; dialogs show none.
  if (frame_ != FrameType::Document && frame_ != FrameType::Metal) return nullptr;
  App* app = App::Current();
  return app ? app->MenuBar() : nullptr;
}

void Window::MenuBar(std::shared_ptr<fw::MenuBar> bar) {
  menuBar_ = std::move(bar);
  MenuStructureChanged();
}

void Window::MenuHandler(const std::string& itemName, std::function<bool()> handler) {
  for (auto& h : menuHandlers_)
    if (h.first == itemName) {
      h.second = std::move(handler);
      return;
    }
  menuHandlers_.emplace_back(itemName, std::move(handler));
}

bool Window::HasMenuHandler(const std::string& itemName) const {
  for (auto& h : menuHandlers_)
    if (h.first == itemName && h.second) return true;
  return false;
}

void Window::MenuStructureChanged() {
  if (menuRebuildPending_ || !native_->window) return;
  menuRebuildPending_ = true;
  QTimer::singleShot(0, native_->window, [this] {
    menuRebuildPending_ = false;
    if (Visible()) RebuildMenuBar();
  });
}

void Window::RebuildMenuBar() {
  NativeFrame* nw = native_->window;
  if (!nw) return;
  std::shared_ptr<fw::MenuBar> model = MenuBar();
  // A window that is not to show its menu bar gets none (until it is to show one).
  if (!menuBarVisible_ && !native_->bar) model = nullptr;
  if (native_->bar && native_->barSource == model.get() && native_->barRevision == MenuItem::Revision()) return;
  native_->actions.clear();
  if (!model) {
    if (native_->bar) {
      nw->setMenuBar(nullptr);  // deletes the old bar
      native_->bar = nullptr;
      native_->barSource = nullptr;
      PushNativeGeometry();
    }
    return;
  }
  auto* bar = new QMenuBar(nw);
  // Keeps the same menus in the window on every desktop, instead of a global menu.
  bar->setNativeMenuBar(false);
  auto addItem = [&](QMenu* menu, const MenuItemPtr& item) {
    QAction* a = menu->addAction(QString::fromStdString(item->Text()));
    std::string keys = item->ShortcutKeys();
    if (!keys.empty()) a->setShortcut(QKeySequence(QString::fromStdString(keys), QKeySequence::PortableText));
    a->setShortcutContext(Qt::WindowShortcut);
    std::weak_ptr<MenuItem> weak = item;
    QObject::connect(a, &QAction::triggered, [this, weak] {
      if (InYield()) return;
      if (auto it = weak.lock()) ChooseMenuItem(*it);
    });
    native_->actions.emplace_back(a, item);
  };
  std::function<void(QMenu*, MenuItem&)> fill = [&](QMenu* menu, MenuItem& parent) {
    MenuItemPtr quit;
    for (int i = 0; i < parent.Count(); ++i) {
      MenuItemPtr item = parent.Item(i);
      if (!item->Visible()) continue;
      if (item->IsSeparator()) {
        menu->addSeparator();
        continue;
      }
      if (item->Count() > 0) {
        QMenu* sub = menu->addMenu(QString::fromStdString(item->Text()));
        QObject::connect(sub, &QMenu::aboutToShow, [this] { SyncMenuStates(); });
        native_->actions.emplace_back(sub->menuAction(), item);
        fill(sub, *item);
        continue;
      }
      // Quit ends its menu on this desktop, wherever the program listed it.
      if (dynamic_cast<QuitMenuItem*>(item.get()) && !quit) {
        quit = item;
        continue;
      }
      addItem(menu, item);
    }
    if (!quit) return;
    QList<QAction*> shown = menu->actions();
    if (!shown.isEmpty() && !shown.last()->isSeparator()) menu->addSeparator();
    addItem(menu, quit);
  };
  for (int i = 0; i < model->Count(); ++i) {
    MenuItemPtr top = model->Item(i);
    if (!top->Visible()) continue;
    QMenu* menu = bar->addMenu(QString::fromStdString(top->Text()));
    QObject::connect(menu, &QMenu::aboutToShow, [this] { SyncMenuStates(); });
    // Shortcuts stay live while no menu is open; EnableMenuItems decides when one is pressed.
    QObject::connect(menu, &QMenu::aboutToHide, [this] {
      for (auto& [a, w] : native_->actions) a->setEnabled(true);
    });
    native_->actions.emplace_back(menu->menuAction(), top);
    fill(menu, *top);
  }
  nw->setMenuBar(bar);
  native_->bar = bar;
  native_->barSource = model.get();
  native_->barRevision = MenuItem::Revision();
  if (!menuBarVisible_) bar->setVisible(false);
  PushNativeGeometry();
}

void Window::SyncMenuStates() {
  RunEnableMenuItems();
  for (auto& [a, weak] : native_->actions) {
    auto item = weak.lock();
    if (!item) continue;
    a->setEnabled(item->Enabled());
    a->setCheckable(item->Checked());
    a->setChecked(item->Checked());
    a->setText(QString::fromStdString(item->Text()));
  }
}

void Window::AutoEnable(MenuItem& item) {
  if (!item.AutoEnable()) return;
  bool handled = item.Count() > 0 || item.IsSeparator() || static_cast<bool>(item.Action) ||
                 HasMenuHandler(item.Name()) || dynamic_cast<QuitMenuItem*>(&item) != nullptr;
  if (App* app = App::Current(); !handled && app) handled = app->HasMenuHandler(item.Name());
  if (!handled)
    if (const EditCommand* e = EditCommandFor(item.Name())) {
      QWidget* f = FocusedText();
      bool readOnly = f && f->property("readOnly").toBool();
      std::string slot = e->slot;
      handled = f && (!readOnly || slot == "copy" || slot == "selectAll");
    }
  item.Enabled(handled);
}

void Window::RunEnableMenuItems() {
  if (InYield()) return;
  if (std::shared_ptr<fw::MenuBar> bar = MenuBar()) {
    bar->ForEach([this](MenuItem& item) {
      if (&item != static_cast<MenuItem*>(MenuBar().get())) AutoEnable(item);
    });
  }
  Event_EnableMenuItems();
}

bool Window::ChooseMenuItem(MenuItem& item) {
  if (InYield()) return false;
  auto keep = item.shared_from_this();
  RunEnableMenuItems();
  if (!item.Enabled() || item.IsSeparator()) return false;
  for (MenuItem* p = item.Parent(); p && p->Parent(); p = p->Parent())
    if (!p->Enabled()) return false;
  if (item.Event_Action()) return true;
  for (auto& h : menuHandlers_)
    if (h.first == item.Name() && h.second) {
      auto fn = h.second;  // a handler may register others
      if (fn()) return true;
      break;
    }
  App* app = App::Current();
  if (app && app->RunMenuHandler(item.Name())) return true;
  if (const EditCommand* e = EditCommandFor(item.Name()); e && RunEditCommand(*e)) return true;
  if (dynamic_cast<QuitMenuItem*>(&item) && app) {
    app->QuitClosingWindows();
    return true;
  }
  return false;
}

bool Window::DispatchShortcut(const std::string& keys) {
  std::string wanted = MenuItem::PortableShortcut(keys);
  if (wanted.empty()) return false;
  std::shared_ptr<fw::MenuBar> bar = MenuBar();
  if (!bar) return false;
  MenuItemPtr found;
  bar->ForEach([&](MenuItem& item) {
    if (!found && item.Visible() && item.ShortcutKeys() == wanted) found = item.shared_from_this();
  });
  return found ? ChooseMenuItem(*found) : false;
}

void Window::MaximizeButton(bool v) {
  maximizeButton_ = v;
  ApplyFrameButtons();
}

void Window::MinimizeButton(bool v) {
  minimizeButton_ = v;
  ApplyFrameButtons();
}

void Window::CloseButton(bool v) {
  closeButton_ = v;
  ApplyFrameButtons();
}

void Window::ApplyFrameButtons() {
  QMainWindow* nw = native_ ? native_->window : nullptr;
  if (!nw) return;
  const bool chosen = !(maximizeButton_ && minimizeButton_ && closeButton_);
  Qt::WindowFlags f = nw->windowFlags();
  // Without the customize hint the desktop picks the buttons and ignores the ones named here.
  if (!chosen && !f.testFlag(Qt::CustomizeWindowHint)) return;
  f.setFlag(Qt::CustomizeWindowHint, chosen);
  if (chosen) {
    f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    f.setFlag(Qt::WindowMaximizeButtonHint, maximizeButton_);
    f.setFlag(Qt::WindowMinimizeButtonHint, minimizeButton_);
    f.setFlag(Qt::WindowCloseButtonHint, closeButton_);
  }
  if (f == nw->windowFlags()) return;
  // New flags hide a shown frame: it is shown again where it was.
  const bool shown = nw->isVisible();
  nw->setWindowFlags(f);
  PushNativeGeometry();
  if (shown) nw->show();
}

void Window::FullScreen(bool v) {
  fullScreen_ = v;
  ApplyFullScreen();
}

void Window::ApplyFullScreen() {
  QMainWindow* nw = native_ ? native_->window : nullptr;
  if (!nw) return;
  Qt::WindowStates st = nw->windowState();
  if (st.testFlag(Qt::WindowFullScreen) == fullScreen_) return;
  st.setFlag(Qt::WindowFullScreen, fullScreen_);
  nw->setWindowState(st);
}

void Window::MenuBarVisible(bool v) {
  menuBarVisible_ = v;
  ApplyMenuBarVisible();
}

bool Window::ShowsMenuBar() const {
  return native_ && native_->bar && native_->bar->isVisibleTo(native_->window) && native_->bar->isVisible();
}

bool Window::ForwardShortcut(const std::string& keys) {
  App* app = App::Current();
  if (!app || ShowsMenuBar() || IsModal()) return false;
  const std::vector<Window*>& all = app->Windows();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    Window* w = *it;
    if (w == this || !w->Visible() || !w->ShowsMenuBar()) continue;
    return w->DispatchShortcut(keys);
  }
  return false;
}

void Window::ApplyMenuBarVisible() {
  if (!native_) return;
  if (!native_->bar) {
    if (menuBarVisible_ && Visible()) RebuildMenuBar();
    return;
  }
  if (native_->bar->isVisibleTo(native_->window) == menuBarVisible_) return;
  native_->bar->setVisible(menuBarVisible_);
  // The content keeps its size: the frame grows or shrinks by the bar.
  PushNativeGeometry();
}

}  // namespace fw
