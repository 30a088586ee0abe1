/*
 * A scroll bar control whose fields hold the true state. Each setter updates them and calls Push,
 * which copies all of them onto the Qt widget. A value from the user comes back through Value,
 * which clamps it and raises ValueChanged only on a real change.
 */
#include "framework/ScrollBar.h"

#include <QScrollBar>
#include <algorithm>

namespace fw {

namespace {
QScrollBar* Bar(QWidget* w) { return static_cast<QScrollBar*>(w); }
}  // namespace

QWidget* ScrollBar::CreateWidget(QWidget* parent) {
  auto* b = new QScrollBar(parent);
  QObject::connect(b, &QScrollBar::valueChanged, [this](int v) {
    // Push sets the range and value on the widget, and Qt reports those as valueChanged. Without
    // this guard they would feed back into Value.
    if (!pushing_) Value(v);
  });
  return b;
}

void ScrollBar::Attached() { Push(); }

void ScrollBar::BoundsChanged(int, int) { Push(); }

void ScrollBar::Push() {
  QScrollBar* b = Bar(Widget());
  if (!b) return;
  pushing_ = true;
  b->setOrientation(Width() > Height() ? Qt::Horizontal : Qt::Vertical);
  // The widget's upper bound never falls below min_, even when max_ does.
  b->setRange(min_, std::max(min_, max_));
  b->setSingleStep(lineStep_);
  b->setPageStep(pageStep_);
  b->setTracking(live_);
  b->setFocusPolicy(acceptFocus_ ? Qt::StrongFocus : Qt::NoFocus);
  b->setValue(value_);
  pushing_ = false;
}

void ScrollBar::Minimum(int v) {
  min_ = v;
  // Moving a bound clamps the current value again. When that changes the value, ValueChanged is
  // raised.
  if (max_ < min_) max_ = min_;
  Value(value_);
  Push();
}

void ScrollBar::Maximum(int v) {
  max_ = std::max(v, min_);
  Value(value_);
  Push();
}

void ScrollBar::Value(int v) {
  // With min 0 and max 100, Value(150) stores 100; setting the value it already has returns early,
  // with no event.
  v = std::clamp(v, min_, std::max(min_, max_));
  if (v == value_) return;
  value_ = v;
  Push();
  Event_ValueChanged();
}

void ScrollBar::LineStep(int v) {
  lineStep_ = std::max(v, 1);
  Push();
}
void ScrollBar::PageStep(int v) {
  pageStep_ = std::max(v, 1);
  Push();
}
void ScrollBar::LiveScroll(bool v) {
  live_ = v;
  Push();
}
void ScrollBar::AcceptFocus(bool v) {
  acceptFocus_ = v;
  Push();
}

void ScrollBar::Event_ValueChanged() {
  if (ValueChanged) ValueChanged();
}

}  // namespace fw
