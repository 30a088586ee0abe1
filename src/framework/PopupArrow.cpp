/*
 * Draws a filled triangle pointing the PopupArrow's direction across its whole widget, black when
 * enabled and grey when disabled. Setting the direction calls Refresh.
 */
#include "framework/PopupArrow.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace fw {

namespace {
class ArrowWidget : public QWidget {
 public:
  ArrowWidget(PopupArrow* a, QWidget* parent) : QWidget(parent), a_(a) {}
  PopupArrow* a_;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = isEnabled() ? QColor(0, 0, 0) : QColor(160, 160, 160);
    double w = width(), h = height();
    QPainterPath path;
    // The base lies along one edge and the tip at the middle of the opposite edge; for example,
    // South on 20x10 runs (0,0), (20,0), (10,10).
    switch (a_->Direction()) {
      case PopupArrow::Facing::South:
        path.moveTo(0, 0); path.lineTo(w, 0); path.lineTo(w / 2, h); break;
      case PopupArrow::Facing::North:
        path.moveTo(0, h); path.lineTo(w, h); path.lineTo(w / 2, 0); break;
      case PopupArrow::Facing::East:
        path.moveTo(0, 0); path.lineTo(0, h); path.lineTo(w, h / 2); break;
      case PopupArrow::Facing::West:
        path.moveTo(w, 0); path.lineTo(w, h); path.lineTo(0, h / 2); break;
    }
    path.closeSubpath();
    p.fillPath(path, c);
  }
};
}  // namespace

QWidget* PopupArrow::CreateWidget(QWidget* parent) { return new ArrowWidget(this, parent); }

void PopupArrow::Direction(Facing f) {
  // Stored before Refresh so the next paint reads the new direction.
  facing_ = f;
  Refresh();
}

}  // namespace fw
