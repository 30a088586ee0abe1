#pragma once
// A bar that shows a vertical two-colour gradient with optional one-pixel border lines.
#include "framework/Canvas.h"
#include "framework/Color.h"

class GradientCanvas : public fw::Canvas {
 public:
  fw::Color StartColor = fw::Colors::Black;
  fw::Color EndColor = fw::Colors::Black;
  bool DrawBottomLine = false;
  bool DrawTopLine = false;
  bool DrawLeftLine = false;
  bool DrawRightLine = false;

  void Event_Paint(fw::Graphics& g) override;
  // Rebuilds the backdrop for the current size and draws the border lines at once.
  void DrawBackground();

  static constexpr fw::Color kBorderColor = fw::RGB(76, 76, 76);

 private:
  fw::PicturePtr CreateGradient(int width, int height);
  void DrawBorder(fw::Graphics& g);
  void CreateGradient2();
};
