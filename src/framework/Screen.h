#pragma once
#include <memory>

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

}  // namespace fw
