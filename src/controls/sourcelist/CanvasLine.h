#pragma once
// A separator: one black pixel line along the control's top edge, whatever its height.
#include "framework/Canvas.h"

class CanvasLine : public fw::Canvas {
 public:
  void Event_Paint(fw::Graphics& g) override;
};
