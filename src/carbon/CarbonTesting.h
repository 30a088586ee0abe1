#pragma once
// Test hooks of the Carbon layer: drive the real widgets behind views and menus the way a person
// would, and observe what they show. Production code never calls these.
#include <functional>
#include <string>
#include <vector>

#include "carbon/Carbon.h"

namespace fw {
class Window;
}

namespace carbon::testing {

// Key presses delivered to the view's edit widget: printable text, or 8 (Backspace), 13 (Return),
// 3 (Enter), 27 (Escape).
void TypeText(HIViewRef view, const std::string& text);
void PressKey(HIViewRef view, int key);
// A mouse click on the field's cancel button or its search icon.
void ClickCancelButton(HIViewRef view);
void ClickSearchIcon(HIViewRef view);
// A mouse press and release at window-content coordinates, delivered to the window as the
// platform would (to whatever widget lies there).
void ClickInWindow(fw::Window& w, int x, int y);
// Gives the window the activation and the view the keyboard focus as a click would; moves it away.
void FocusView(HIViewRef view);
void FocusElsewhere(fw::Window& w);

// The next pop-up menu: the hook gets the menu shown and returns the item to choose (0 dismisses);
// a choice in a submenu is given as that submenu's reference.
struct PopUpChoice {
  MenuRef menu = 0;  // 0: the menu shown
  int item = 0;
};
void OnNextPopUp(std::function<PopUpChoice(MenuRef shown)> hook);
int PendingPopUps();
// Where on the screen the last pop-up menu was shown (its top left).
void LastPopUpPoint(int& x, int& y);

// What the view shows.
std::string ShownText(HIViewRef view);
std::string ShownPlaceholder(HIViewRef view);
bool CancelButtonShown(HIViewRef view);
bool SearchIconShown(HIViewRef view);
bool WidgetVisible(HIViewRef view);  // visible to its window
bool WidgetEnabled(HIViewRef view);
bool HasKeyboardFocus(HIViewRef view);
// The edit widget's geometry in its parent's coordinates.
void WidgetGeometry(HIViewRef view, int& x, int& y, int& w, int& h);

// The next call of the named layer function fails with the status (for failures the platform
// cannot be made to produce on demand). Cleared by ClearFailures.
void FailNextCall(const std::string& call, OSStatus status);
void ClearFailures();

// Installed handlers of a target, and whether a reference still names a live object.
int HandlerCount(EventTargetRef target);
bool IsLive(ObjectRef ref);
// CFStrings alive now (a leak shows as a count that grows).
int LiveStringCount();

}  // namespace carbon::testing
