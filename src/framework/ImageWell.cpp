/*
 * Paints an ImageWell's picture. The widget keeps a pointer back to its ImageWell and reads the
 * current picture on every paint, then draws its composited image centred. Setting a new picture
 * calls Refresh, so the widget repaints.
 */
#include "framework/ImageWell.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace fw {

namespace {
class WellWidget : public QWidget {
 public:
  WellWidget(ImageWell* w, QWidget* parent) : QWidget(parent), w_(w) {}
  ImageWell* w_;

 protected:
  void paintEvent(QPaintEvent*) override {
    PicturePtr p = w_->Image();
    if (!p) return;
    QImage img = p->Composited();
    QPainter painter(this);
    painter.drawImage((width() - img.width()) / 2, (height() - img.height()) / 2, img);
  }
};
}  // namespace

QWidget* ImageWell::CreateWidget(QWidget* parent) { return new WellWidget(this, parent); }

void ImageWell::Image(PicturePtr p) {
  image_ = std::move(p);
  Refresh();
}

}  // namespace fw
