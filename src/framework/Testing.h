#pragma once
// Test hooks: everything a person would answer or see can be driven and observed from a test.
// Production code never asks whether a test runs; it only meets hooks a test has queued.
#include <functional>
#include <string>

#include "framework/Picture.h"

namespace fw {
class Window;
class Control;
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

// Runs the event loop for a while so that timers and posted events are delivered.
void ProcessEvents(int milliseconds = 0);
// Renders a window's content or a control to a picture, as it would show on the screen.
PicturePtr Snapshot(Window& w);
PicturePtr Snapshot(Control& c);
// A mouse press and release, or a drag, at control coordinates, delivered as the toolkit would.
void Click(Control& c, int x, int y, bool doubleClick = false);
void MouseDown(Control& c, int x, int y);
void MouseMoveTo(Control& c, int x, int y, bool buttonDown);
void MouseUp(Control& c, int x, int y);
// A key press at the focused control of the window (key as the program's KeyDown sees it).
void PressKey(Window& w, const std::string& key);
// Asks the window manager to close the window (the close box).
void CloseBox(Window& w);

}  // namespace fw::testing
