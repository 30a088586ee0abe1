#pragma once
#include "framework/MenuItem.h"

namespace fw {

// The application's Quit item (in the File menu): unless something handles it, choosing it closes
// every window (each may cancel) and then ends the program.
class QuitMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
};

}  // namespace fw
