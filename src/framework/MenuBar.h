#pragma once
#include "framework/MenuItem.h"

namespace fw {

// The menu bar: its children are the menus, in bar order.
class MenuBar : public MenuItem {};

using MenuBarPtr = std::shared_ptr<MenuBar>;

}  // namespace fw
