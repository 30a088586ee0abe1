#pragma once
#include "framework/Control.h"

namespace fw {

// A small triangle that opens something when pressed (the program handles MouseDown).
class PopupArrow : public Control {
 public:
  enum class Facing { North, South, East, West };
  Facing Direction() const { return facing_; }
  void Direction(Facing f);

 protected:
  QWidget* CreateWidget(QWidget* parent) override;

 private:
  Facing facing_ = Facing::South;
};

}  // namespace fw
