/*
 * A thin etched line drawn by a QFrame. Its orientation follows its bounds and is chosen again on
 * each resize; a square one is horizontal.
 */
#include "framework/Separator.h"

#include <QFrame>

namespace fw {

QWidget* Separator::CreateWidget(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameShadow(QFrame::Sunken);
  f->setFrameShape(Width() >= Height() ? QFrame::HLine : QFrame::VLine);
  return f;
}

void Separator::BoundsChanged(int, int) {
  if (auto* f = static_cast<QFrame*>(Widget())) f->setFrameShape(Width() >= Height() ? QFrame::HLine : QFrame::VLine);
}

}  // namespace fw
