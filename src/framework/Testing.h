#pragma once
// Test hooks: everything a person would answer or see can be driven and observed from a test.
// Production code never asks whether a test runs; it only meets hooks a test has queued.
#include <functional>
#include <string>
#include <vector>

#include "framework/Picture.h"

namespace fw {
class Window;
class Control;
class ToolButton;
}  // namespace fw

namespace fw::testing {

// Queues a callback for the next modal window (ShowModal, ShowModalWithin, message dialogs).
// It runs once the window shows; it sets fields and presses buttons. When the window is still
// up after a hook, the next queued hook runs on it.
void OnNextModal(std::function<void(Window&)> hook);
int PendingModalHooks();
void ClearModalHooks();
// Framework use: the oldest queued hook (empty when none).
std::function<void(Window&)> TakeModalHook();

// A test whose check has failed ends at once rather than wait, a dialog up, for an answer that no
// longer comes (the test support calls this when a check fails, and with False as the next test
// begins; any thread may call it). While it holds, every modal window is closed as its close box
// closes it (the dialog's own cancel), the innermost first, as soon as its loop runs: each one up
// now and each one shown later. Queued hooks are dropped and none runs, and WaitWithoutInput
// stops waiting.
void EndModalLoops(bool end);
// Framework use: the loop of a modal window begins, or has ended.
void ModalLoopBegins(Window& w);
void ModalLoopEnded(Window& w);

// Runs the event loop for a while so that timers and posted events are delivered.
void ProcessEvents(int milliseconds = 0);
// Runs the event loop as the program's own loop runs it, asleep until something wakes it (never
// polling, and sending no input), until `done` holds. False when `milliseconds` passed first: the
// one timer it sets then wakes the loop, and what that wakening let through does not count. False
// at once, too, when a failed test is ending its modal loops (EndModalLoops).
bool WaitWithoutInput(const std::function<bool()>& done, int milliseconds);
// Renders a window's content or a control to a picture, as it would show on the screen.
PicturePtr Snapshot(Window& w);
PicturePtr Snapshot(Control& c);
// Every key and click below, as one from the desktop, reaches no window that a dialog blocks.
// A mouse press and release, or a drag, at control coordinates, delivered as the toolkit would.
void Click(Control& c, int x, int y, bool doubleClick = false);
void MouseDown(Control& c, int x, int y);
void MouseMoveTo(Control& c, int x, int y, bool buttonDown);
void MouseUp(Control& c, int x, int y);
// The same at window-content coordinates, delivered to the window as the platform delivers it: to
// whatever lies there (a see-through control lets it pass), a drag to where the press went.
void MouseDown(Window& w, int x, int y);
void MouseMoveTo(Window& w, int x, int y, bool buttonDown);
void MouseUp(Window& w, int x, int y);
void Click(Window& w, int x, int y, bool doubleClick = false);
// A right click on the window's tool bar (or, with onMenuBar, on its menu bar) as a person makes
// it. Returns the items of the pop-up menu that the click opened (empty when none opened); with a
// text to choose, then clicks the item of that text, as a person would, before the menu closes.
struct PopupItem {
  std::string text;
  bool checkable = false, checked = false, enabled = false;
};
std::vector<PopupItem> RightClickFrame(Window& w, bool onMenuBar, const std::string& choose = "");
// The same on an item of the window's tool bar, enabled or not.
std::vector<PopupItem> RightClickToolItem(Window& w, ToolButton& item, const std::string& choose = "");
// A click (or a double-click) on an item of the window's tool bar, delivered to the window as the
// platform delivers it. False when the window shows no such item. A double-click's second press
// and release come queued behind the first release, as a person's second click does: a dialog the
// first click opened (its loop running inside that release) is up when they arrive.
bool ClickToolItem(Window& w, ToolButton& item, bool doubleClick = false);
// A key typed on the keyboard: the platform hands it to the window that has the keyboard (the
// active one), which passes it to its focused control; a window that a dialog blocks takes none.
void TypeKey(const std::string& key);
// A key typed while the desktop gives the keyboard to this window, and a click at a control's
// coordinates, handed to the toolkit as the window system hands them to the window (a window
// manager may keep the keyboard on a window that a dialog over it blocks, and the user may click
// anywhere): a window that a dialog blocks takes neither.
void TypeKeyIn(Window& w, const std::string& key);
void ClickIn(Control& c, int x, int y);
// A key press at the focused control of the window (key as the program's KeyDown sees it).
void PressKey(Window& w, const std::string& key);
// A real key press (and release) sent through the toolkit to the window's focused widget: the
// key codes as above, printable text as typed. Unlike PressKey, a key nobody handles reaches the
// widget itself (a text area enters a typed Return as a line break).
void SendKey(Window& w, const std::string& key);
// The same key press sent to the control's own widget, as if it had the focus: its KeyDown first,
// then, when that leaves the key alone, the widget's own key handling (a list box's arrows).
// Home, End, Page Up and Page Down are the codes 1, 4, 11 and 12.
void SendKey(Control& c, const std::string& key);
// Makes the window the active one, as a click on its frame would; the one active before becomes
// inactive.
void Activate(Window& w);

// A real key press with modifiers ("Cmd+Shift+N" or "Ctrl+Shift+N") sent to the window's focused
// widget, or to the window itself when nothing has the focus: shortcuts answer it as they would a
// typed one.
void SendShortcut(Window& w, const std::string& keys);
// Asks the window manager to close the window (the close box).
void CloseBox(Window& w);

// Pushes the window's push button with that name or caption, as a click would. False when the
// window has no such button (or it is disabled or hidden).
bool Push(Window& w, const std::string& nameOrCaption);

// Every message dialog and alert shown, oldest first.
struct ShownMessage {
  std::string message, explanation;
  bool sheet = false;
};
const std::vector<ShownMessage>& ShownMessages();
void ClearShownMessages();
// Framework use.
void RecordMessage(const std::string& message, const std::string& explanation, bool sheet);

// Chooses the window's menu item of that name as the user would: EnableMenuItems first, then the
// handlers if the item is enabled. False when there is no such item or nothing handled it.
bool ChooseMenuItem(Window& w, const std::string& itemName);
// The item's enabled state after the window has brought the menus up to date (False when missing).
bool MenuItemEnabled(Window& w, const std::string& itemName);
// A menu shortcut pressed in the window ("Cmd+Shift+N" or "Ctrl+Shift+N").
bool PressShortcut(Window& w, const std::string& keys);
// What the window's native menu bar shows: each menu's title, and item texts with their key
// sequences ("&Quit\tCtrl+Q") when items is True.
std::vector<std::string> NativeMenus(Window& w, bool items = false);
// Opens the native menu that holds the item with that text, as a click on the menu bar would
// (EnableMenuItems runs), and tells whether the item shows enabled; with choose it then clicks the
// item. False when the window shows no such item.
bool NativeMenuItem(Window& w, const std::string& itemText, bool choose);
// The height of the window's frame above its content (menu bar and tool bar).
int FrameTopHeight(Window& w);

}  // namespace fw::testing
