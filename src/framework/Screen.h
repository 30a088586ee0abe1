#pragma once
#include <memory>
#include <vector>

namespace fw {

// A display, in desktop coordinates; the Available* rectangle leaves out panels and docks.
class Screen {
 public:
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int AvailableLeft() const { return availLeft_; }
  int AvailableTop() const { return availTop_; }
  int AvailableWidth() const { return availWidth_; }
  int AvailableHeight() const { return availHeight_; }
  // Bits per pixel.
  int Depth() const { return depth_; }

  Screen(int l, int t, int w, int h, int al, int at, int aw, int ah, int depth)
      : left_(l), top_(t), width_(w), height_(h), availLeft_(al), availTop_(at), availWidth_(aw), availHeight_(ah),
        depth_(depth) {}

 private:
  int left_, top_, width_, height_, availLeft_, availTop_, availWidth_, availHeight_, depth_;
};

using ScreenPtr = std::shared_ptr<Screen>;

int ScreenCount();
// Screen 0 is the main screen; nullptr for an index out of range.
ScreenPtr GetScreen(int index);
// The same as GetScreen; the type is then written ScreenPtr (or `class Screen`).
ScreenPtr Screen(int index);

// A rectangle in desktop coordinates.
struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The areas of the screens that windows may use (panels and docks left out), main screen first.
std::vector<ScreenRect> AvailableAreas();

// Where a window's frame may open, given the areas of the screens. A frame that lies mostly on one
// area with its title bar (the titleBar pixels at its top) on that area stays exactly where it is.
// Any other is moved onto the nearest area, the least distance that puts it wholly there, keeping
// its size where it fits and shrunk to the area where it does not: the user can always reach its
// title bar. With no areas the frame stays as it is.
ScreenRect FrameOnScreen(const ScreenRect& frame, int titleBar, const std::vector<ScreenRect>& areas);
// The frame moved wholly onto the nearest area (the area holding most of it, else the closest),
// the least distance, shrunk to the area where it does not fit. With no areas it stays as it is.
ScreenRect FrameWhollyOnScreen(const ScreenRect& frame, const std::vector<ScreenRect>& areas);

}  // namespace fw
