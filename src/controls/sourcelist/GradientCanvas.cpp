#include "controls/sourcelist/GradientCanvas.h"

#include "framework/Text.h"

namespace {
int Blend(uint8_t from, uint8_t to, double f) { return fw::ToPixel(from * (1.0 - f) + to * f); }
}  // namespace

fw::PicturePtr GradientCanvas::CreateGradient(int width, int height) {
  // A bar with no rows or no columns has nothing to show.
  if (width <= 0 || height <= 0) return nullptr;
  auto pic = std::make_shared<fw::Picture>(width, height, 32);
  fw::Graphics& g = pic->Graphics();
  for (int y = 0; y < height; ++y) {
    double f = static_cast<double>(y) / height;
    g.ForeColor(fw::RGB(Blend(StartColor.Red, EndColor.Red, f), Blend(StartColor.Green, EndColor.Green, f),
                        Blend(StartColor.Blue, EndColor.Blue, f)));
    g.DrawLine(-1, y, width + 1, y);
    // No yield here: the gradient is built inside painting, where nothing else may run.
  }
  return pic;
}

void GradientCanvas::DrawBorder(fw::Graphics& g) {
  int w = g.Width(), h = g.Height();
  if (w <= 0 || h <= 0) return;
  if (DrawBottomLine) {
    g.ForeColor(kBorderColor);
    g.DrawLine(0, h - 1, w, h - 1);
  }
  if (DrawTopLine) {
    g.ForeColor(kBorderColor);
    g.DrawLine(-1, 0, w, 0);
  }
  if (DrawLeftLine) {
    g.ForeColor(kBorderColor);
    g.DrawLine(0, 0, 0, h);
  }
  if (DrawRightLine) {
    g.ForeColor(kBorderColor);
    g.DrawLine(w - 1, 0, w - 1, h - 1);
  }
}

void GradientCanvas::Event_Paint(fw::Graphics& g) {
  // The framework shows the backdrop before this handler runs, so the fresh gradient is painted
  // here as well. The backdrop is replaced only when the size changed: replacing it asks for
  // another paint, and doing that on every paint would never settle.
  auto pic = CreateGradient(g.Width(), g.Height());
  fw::PicturePtr old = Backdrop();
  if (!pic != !old || (pic && (old->Width() != pic->Width() || old->Height() != pic->Height()))) Backdrop(pic);
  if (pic) g.DrawPicture(pic.get(), 0, 0);
  DrawBorder(g);
  fw::Canvas::Event_Paint(g);
}

void GradientCanvas::DrawBackground() {
  fw::Graphics& g = Graphics();
  Backdrop(CreateGradient(Width(), Height()));
  DrawBorder(g);
}

void GradientCanvas::CreateGradient2() {
  fw::Graphics& g = Graphics();
  int w = g.Width(), h = g.Height();
  for (int y = 0; y < h; ++y) {
    double f = static_cast<double>(y) / h;
    g.ForeColor(fw::RGB(Blend(StartColor.Red, EndColor.Red, f), Blend(StartColor.Green, EndColor.Green, f),
                        Blend(StartColor.Blue, EndColor.Blue, f)));
    g.DrawLine(-1, y, w + 1, y);
  }
}
