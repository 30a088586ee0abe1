#pragma once
// What the search field needs around it: a window's content view and the three forms of a
// four-character code (a value, bytes in memory, text).
#include <cstdint>
#include <string>

namespace fw {
class Window;
}

namespace MacOSXSearchFieldModule {

// A view's frame in its superview's coordinates, as the view calls take it.
struct HIRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// A view identifier: the code's four bytes as they lie in memory, then the id.
struct ControlID {
  char signature[4] = {0, 0, 0, 0};
  int32_t id = 0;
};

// The content view of w's native window, or 0.
int32_t GetContentViewForWindow(fw::Window* w);
// The code's four bytes read as a big-endian number; missing bytes count as 0.
uint32_t OSTypeToUInt32(const std::string& code);
// The characters (not bytes) of s in reverse order.
std::string Reverse(const std::string& s);
// The platform is little-endian: a code goes into memory reversed.
std::string SmartReverse(const std::string& s);

}  // namespace MacOSXSearchFieldModule
