#pragma once
#include "framework/Control.h"

namespace fw {

// A thin etched line; horizontal when it is wider than high.
class Separator : public Control {
 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void BoundsChanged(int oldWidth, int oldHeight) override;
};

}  // namespace fw
