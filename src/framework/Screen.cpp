/*
 * Reports the displays and places window frames on them. GetScreen rebuilds the list on every
 * call, with the primary screen moved to the front, and copies one screen's geometry into a Screen
 * object. AvailableAreas collects each screen's usable rectangle in that order. FrameOnScreen
 * keeps a frame that mostly lies on one area with its title bar there, and otherwise hands it to
 * FrameWhollyOnScreen, which clamps it into the best-matching area.
 */
#include "framework/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace fw {

int ScreenCount() {
  // Before a QGuiApplication exists there are no screens: the count is 0 and every index gives
  // nullptr.
  if (!qGuiApp) return 0;
  return static_cast<int>(QGuiApplication::screens().size());
}

ScreenPtr GetScreen(int index) {
  if (!qGuiApp) return nullptr;
  QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  // The main screen comes first, the others in the desktop's order.
  if (primary) {
    screens.removeAll(primary);
    screens.prepend(primary);
  }
  if (index < 0 || index >= screens.size()) return nullptr;
  QScreen* s = screens[index];
  if (!s) return nullptr;
  QRect g = s->geometry(), a = s->availableGeometry();
  // The function named Screen hides the type, so the class keyword is needed to name it.
  return std::make_shared<class Screen>(g.x(), g.y(), g.width(), g.height(), a.x(), a.y(), a.width(), a.height(),
                                  s->depth());
}

ScreenPtr Screen(int index) { return GetScreen(index); }

}  // namespace fw

namespace fw {

namespace {

// The shared area of two rectangles, or 0 when they do not meet. For a = {0,0,100,100} and b =
// {50,50,100,100}: w = 100 − 50 = 50, h = 50, giving 2500.
long long Overlap(const ScreenRect& a, const ScreenRect& b) {
  const long long w = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
  const long long h = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// More than half of the frame must lie in the area, and the titleBar strip must run from the
// area's top edge to its bottom. A frame with zero area never qualifies, because 0 > 0 is false.
bool Holds(const ScreenRect& area, const ScreenRect& frame, int titleBar) {
  const long long frameArea = static_cast<long long>(std::max(frame.width, 0)) * std::max(frame.height, 0);
  return 2 * Overlap(area, frame) > frameArea && frame.top >= area.top &&
         frame.top + std::max(titleBar, 0) <= area.top + area.height;
}

// How far the frame's centre lies from the area (0 inside it), squared.
long long DistanceToCentre(const ScreenRect& area, const ScreenRect& frame) {
  const long long x = frame.left + frame.width / 2, y = frame.top + frame.height / 2;
  // The area's last pixel column is left + width − 1, so a centre on that column counts as inside.
  const long long dx = x < area.left ? area.left - x : std::max(0LL, x - (area.left + area.width - 1));
  const long long dy = y < area.top ? area.top - y : std::max(0LL, y - (area.top + area.height - 1));
  return dx * dx + dy * dy;
}

}  // namespace

std::vector<ScreenRect> AvailableAreas() {
  std::vector<ScreenRect> out;
  for (int i = 0; i < ScreenCount(); ++i)
    if (ScreenPtr s = GetScreen(i))
      out.push_back({s->AvailableLeft(), s->AvailableTop(), s->AvailableWidth(), s->AvailableHeight()});
  return out;
}

ScreenRect FrameOnScreen(const ScreenRect& frame, int titleBar, const std::vector<ScreenRect>& areas) {
  for (const ScreenRect& a : areas)
    if (a.width > 0 && a.height > 0 && Holds(a, frame, titleBar)) return frame;
  return FrameWhollyOnScreen(frame, areas);
}

ScreenRect FrameWhollyOnScreen(const ScreenRect& frame, const std::vector<ScreenRect>& areas) {
  const ScreenRect* nearest = nullptr;
  long long bestOverlap = 0, bestDistance = 0;
  for (const ScreenRect& a : areas) {
    if (a.width <= 0 || a.height <= 0) continue;
    // The area holding most of the frame, else the one closest to its centre.
    const long long overlap = Overlap(a, frame), distance = DistanceToCentre(a, frame);
    // The first area with the largest overlap wins; the distance only breaks ties, which matters
    // mostly when nothing overlaps (all 0).
    if (!nearest || overlap > bestOverlap || (overlap == bestOverlap && distance < bestDistance)) {
      nearest = &a;
      bestOverlap = overlap;
      bestDistance = distance;
    }
  }
  // No area with a positive size: the frame is returned unchanged.
  if (!nearest) return frame;
  const ScreenRect& a = *nearest;
  ScreenRect out;
  out.width = std::min(frame.width, a.width);
  out.height = std::min(frame.height, a.height);
  // For the area {0,0,1000,800} and the frame {900,100,300,200}: the width stays 300 and left =
  // clamp(900, 0, 700) = 700.
  out.left = std::clamp(frame.left, a.left, a.left + a.width - out.width);
  out.top = std::clamp(frame.top, a.top, a.top + a.height - out.height);
  return out;
}

}  // namespace fw
