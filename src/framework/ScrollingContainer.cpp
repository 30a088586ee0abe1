#include "framework/ScrollingContainer.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <functional>

namespace fw {

namespace {

// A scroll area that says when its size changed, so that what scrolls keeps the width in view, and
// that brings a control taking the keyboard focus into view.
class ScrollPane : public QScrollArea {
 public:
  explicit ScrollPane(QWidget* parent) : QScrollArea(parent) {
    focus_ = QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Show(now); });
  }
  // Gone before the widgets it holds go (and the focus moves as they do).
  ~ScrollPane() override { QObject::disconnect(focus_); }
  std::function<void()> resized;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QScrollArea::resizeEvent(e);
    if (resized) resized();
    // The control with the focus stays in view (it may have taken it before the pane was laid out).
    Show(QApplication::focusWidget());
  }

 private:
  // Tabbing or clicking into a control brings the whole of the control it lies in into view.
  void Show(QWidget* focused) {
    QWidget* content = widget();
    if (!focused || !content || !content->isAncestorOf(focused)) return;
    QWidget* top = focused;
    while (top->parentWidget() && top->parentWidget() != content) top = top->parentWidget();
    // All of it, not only a text box's cursor (what ensureWidgetVisible would settle for); the least
    // scrolling that does it, and its top when it is taller than the view.
    QScrollBar* bar = verticalScrollBar();
    const int from = top->y(), to = top->y() + top->height(), view = viewport()->height();
    if (from < bar->value())
      bar->setValue(from);
    else if (to > bar->value() + view)
      bar->setValue(std::min(from, to - view));
  }

  QMetaObject::Connection focus_;
};

}  // namespace

ScrollingContainer::~ScrollingContainer() {
  // The widget outlives this part of the control for a moment: it must not call back into it.
  if (Widget()) static_cast<ScrollPane*>(Widget())->resized = nullptr;
}

QWidget* ScrollingContainer::CreateWidget(QWidget* parent) {
  auto* pane = new ScrollPane(parent);
  pane->setFrameShape(QFrame::NoFrame);
  pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  pane->setWidgetResizable(false);
  // Only its controls take the keyboard focus; the window's background shows through.
  pane->setFocusPolicy(Qt::NoFocus);
  pane->viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  pane->setWidget(content_);
  content_->setAutoFillBackground(false);  // after setWidget, which turns it on
  area_ = pane;
  pane->resized = [this] { SizeContent(); };
  return pane;
}

void ScrollingContainer::ContentHeight(int h) {
  contentHeight_ = std::max(h, 0);
  SizeContent();
}

void ScrollingContainer::SizeContent() {
  // Without a widget (not yet placed, or its window gone) there is nothing to size.
  if (!Widget() || !area_ || !content_) return;
  QWidget* view = area_->viewport();
  content_->resize(view->width(), std::max(contentHeight_, view->height()));
}

int ScrollingContainer::ScrollPosition() const {
  return Widget() && area_ ? area_->verticalScrollBar()->value() : 0;
}

void ScrollingContainer::ScrollPosition(int y) {
  if (Widget() && area_) area_->verticalScrollBar()->setValue(y);
}

void ScrollingContainer::BoundsChanged(int oldWidth, int oldHeight) {
  const int dx = Width() - oldWidth;
  for (auto& c : Controls()) c->ApplyLocks(dx, 0);
  SizeContent();
}

}  // namespace fw
