#include "framework/Canvas.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "framework/App.h"

namespace fw {

namespace {
class CanvasWidget : public QWidget {
 public:
  CanvasWidget(Canvas* c, QWidget* parent) : QWidget(parent), c_(c) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

 protected:
  // The toolkit moves the focus on Tab before the key reaches the widget; a canvas that accepts
  // tabs keeps the focus (its KeyDown has already seen the key).
  bool focusNextPrevChild(bool next) override { return c_->AcceptTabs() ? true : QWidget::focusNextPrevChild(next); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    fw::Graphics g(&p, width(), height());
    c_->PaintInto(g);
    if (InYield()) RepaintAfterYield(this);
  }

 private:
  Canvas* c_;
};
}  // namespace

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

QWidget* Canvas::CreateWidget(QWidget* parent) {
  auto* w = new CanvasWidget(this, parent);
  w->setFocusPolicy(acceptFocus_ ? Qt::StrongFocus : Qt::NoFocus);
  w->setAttribute(Qt::WA_TransparentForMouseEvents, mouseTransparent_);
  return w;
}

void Canvas::MouseTransparent(bool v) {
  mouseTransparent_ = v;
  if (Widget()) Widget()->setAttribute(Qt::WA_TransparentForMouseEvents, v);
}

void Canvas::Backdrop(PicturePtr p) {
  backdrop_ = std::move(p);
  Refresh();
}

void Canvas::AcceptFocus(bool v) {
  acceptFocus_ = v;
  if (Widget()) Widget()->setFocusPolicy(v ? Qt::StrongFocus : Qt::NoFocus);
}

fw::Graphics& Canvas::Graphics() {
  int w = std::max(Width(), 1), h = std::max(Height(), 1);
  if (!backing_ || backing_->Width() != w || backing_->Height() != h) {
    backing_ = std::make_shared<Picture>(w, h);
    backing_->Image().fill(Qt::transparent);
  }
  Refresh();
  return backing_->Graphics();
}

void Canvas::PaintInto(fw::Graphics& g) {
  if (backdrop_) g.DrawPicture(backdrop_.get(), 0, 0);
  if (backing_) g.DrawPicture(backing_.get(), 0, 0);
  // Painting never runs the program's handler in the middle of a yielded loop.
  if (!InYield()) Event_Paint(g);
}

bool Canvas::Event_KeyDown(const std::string& key) {
  // A canvas that does not accept tabs lets Tab pass the focus on without seeing it.
  if (key == "\t" && !acceptTabs_) return false;
  return Control::Event_KeyDown(key);
}

void Canvas::Event_Paint(fw::Graphics& g) {
  if (Paint) Paint(g);
}

}  // namespace fw
