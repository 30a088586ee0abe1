#include "framework/Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QToolBar>

#include "framework/App.h"
#include "framework/PushButton.h"
#include "framework/Testing.h"

namespace fw {

namespace {

class ContentArea : public QWidget {
 public:
  ContentArea(Window* w, QWidget* parent) : QWidget(parent), w_(w) { setFocusPolicy(Qt::StrongFocus); }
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

class NativeFrame : public QMainWindow {
 public:
  explicit NativeFrame(Window* w) : w_(w) {}
  Window* w_;

 protected:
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
  void changeEvent(QEvent* e) override {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && !InYield()) {
      if (isActiveWindow())
        w_->Event_Activate();
      else
        w_->Event_Deactivate();
    }
  }
};

}  // namespace

struct Window::Native {
  NativeFrame* window = nullptr;
  ContentArea* content = nullptr;
  QTimer settle;
  std::vector<QEventLoop*> loops;
};

Window::Window() : native_(std::make_unique<Native>()) {
  native_->window = new NativeFrame(this);
  native_->content = new ContentArea(this, native_->window);
  native_->window->setCentralWidget(native_->content);
  native_->window->setAttribute(Qt::WA_DeleteOnClose, false);
  native_->settle.setSingleShot(true);
  native_->settle.setInterval(40);
  QObject::connect(&native_->settle, &QTimer::timeout, [this] { Settle(false); });
  PushNativeGeometry();
  if (App* app = App::Current()) app->WindowCreated(this);
}

Window::~Window() {
  if (App* app = App::Current()) app->WindowDestroyed(this);
  for (QEventLoop* loop : native_->loops) loop->quit();
  native_->settle.stop();
  for (auto& c : controls_) c->Detach();
  controls_.clear();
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

void Window::SetBounds(int left, int top, int width, int height) {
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

void Window::ApplySize(int width, int height, bool fromNative) {
  if (width == width_ && height == height_) return;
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
  NativeFrame* nw = native_->window;
  int extra = 0;
  if (nw->menuWidget() && nw->menuWidget()->isVisibleTo(nw)) extra += nw->menuWidget()->sizeHint().height();
  for (QToolBar* tb : nw->findChildren<QToolBar*>())
    if (tb->isVisibleTo(nw) && tb->parentWidget() == nw) extra += tb->sizeHint().height();
  nw->setGeometry(left_, top_ - extra, std::max(width_, 1), std::max(height_, 1) + extra);
  if (!resizeable_)
    nw->setFixedSize(std::max(width_, 1), std::max(height_, 1) + extra);
  else {
    nw->setMinimumSize(0, 0);
    nw->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  applyingNative_ = false;
}

void Window::NativeResized(int width, int height) {
  if (applyingNative_ || !native_->window) return;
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
  c->Attach(this, nullptr, native_->content, name, index);
  controls_.push_back(c);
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
  for (size_t i = 0; i < controls_.size(); ++i) controls_[i]->Event_Open();
  Event_Open();
}

void Window::Show() {
  EnsureOpen();
  if (App* app = App::Current(); app && app->QuitRequested()) return;
  PushNativeGeometry();
  native_->window->show();
  native_->window->raise();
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
  PushNativeGeometry();
  nw->show();
  QEventLoop loop;
  native_->loops.push_back(&loop);
  ++modalDepth_;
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
  if (nw->isVisible() && !(app && app->QuitRequested())) loop.exec();
  --modalDepth_;
  std::erase(native_->loops, &loop);
}

void Window::Hide() {
  if (!native_->window) return;
  native_->window->hide();
  for (QEventLoop* loop : native_->loops) loop->quit();
}

void Window::Close() {
  if (Event_CancelClose()) return;
  for (auto& c : controls_) c->Event_Close();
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
  for (auto& c : controls_) c->Event_Close();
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

}  // namespace fw
