#pragma once
#include "framework/MenuItem.h"

namespace fw {

// An item that belongs to the application (the About item); on this platform it stays in the menu
// where the program puts it (Help).
class AppleMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
};

}  // namespace fw
