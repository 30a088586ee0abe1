#include "controls/sourcelist/CanvasLine.h"

void CanvasLine::Event_Paint(fw::Graphics& g) {
  // Drawn afresh from the current width, so a widened line reaches the new edge.
  g.ForeColor(fw::RGB(0, 0, 0));
  g.DrawLine(0, 0, g.Width(), 0);
}
