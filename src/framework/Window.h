#pragma once
// Windows: design properties, controls by index and name, events, modal loops and sheets.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/Color.h"
#include "framework/Control.h"

class QWidget;
class QMainWindow;

namespace fw {

class GroupBox;
class MenuBar;
class MenuItem;
class Toolbar;

class Window : public std::enable_shared_from_this<Window> {
 public:
  // Metal: the textured frame whose content sits on a dark background.
  enum class FrameType { Document, MovableModal, ModalDialog, Floating, Plain, Sheet, Metal };

  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  std::string Title() const { return title_; }
  void Title(const std::string& t);
  FrameType Frame() const { return frame_; }
  void Frame(FrameType f) { frame_ = f; }
  bool Resizeable() const { return resizeable_; }
  void Resizeable(bool r);
  bool HasBackColor() const { return hasBackColor_; }
  void HasBackColor(bool v);
  Color BackColor() const { return backColor_; }
  void BackColor(Color c);

  // The content area, in screen coordinates.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Left(int v);
  void Top(int v);
  void Width(int v);
  void Height(int v);
  void SetBounds(int left, int top, int width, int height);
  // How many times the content area has changed its size since the window was made: each change
  // moves or stretches every control locked to its right or bottom edge.
  int Resizes() const { return resizes_; }
  int MinWidth() const { return minWidth_; }
  int MinHeight() const { return minHeight_; }
  int MaxWidth() const { return maxWidth_; }
  int MaxHeight() const { return maxHeight_; }
  // The limits of the content area of a resizable window: the native window cannot be resized past
  // them, and a shown window's size set in code is kept within them.
  void MinWidth(int v);
  void MinHeight(int v);
  void MaxWidth(int v);
  void MaxHeight(int v);

  // The frame's buttons. Left at their defaults (all True) the desktop's own choice of buttons is
  // kept; turning one off makes the window name its buttons itself.
  bool MaximizeButton() const { return maximizeButton_; }
  void MaximizeButton(bool v);
  bool MinimizeButton() const { return minimizeButton_; }
  void MinimizeButton(bool v);
  bool CloseButton() const { return closeButton_; }
  void CloseButton(bool v);
  // Whether the window shows its menu bar (its own or the application's). A window shown with it
  // off gets no bar at all; its menu shortcuts go to the window that shows one.
  bool MenuBarVisible() const { return menuBarVisible_; }
  void MenuBarVisible(bool v);
  // The window covers the whole screen while this is True.
  bool FullScreen() const { return fullScreen_; }
  void FullScreen(bool v);
  // Kept for the program: the toolkit always lays out while the frame is dragged.
  bool LiveResize() const { return liveResize_; }
  void LiveResize(bool v) { liveResize_ = v; }
  // Where the window first opens (0: where the desktop puts it). Kept for the program.
  int Placement() const { return placement_; }
  void Placement(int v) { placement_ = v; }
  // Kept for the program: the toolkit always composites a window's controls.
  bool Composite() const { return composite_; }
  void Composite(bool v) { composite_ = v; }

  // Adds a control in the designed order; geometry is in content coordinates.
  template <class T>
  std::shared_ptr<T> Add(std::shared_ptr<T> c, const std::string& name, int left, int top, int width, int height,
                         int index = -1) {
    AddControl(c, name, left, top, width, height, index);
    return c;
  }
  template <class T>
  std::shared_ptr<T> Add(const std::string& name, int left, int top, int width, int height, int index = -1) {
    return Add(std::make_shared<T>(), name, left, top, width, height, index);
  }
  void AddControl(const ControlPtr& c, const std::string& name, int left, int top, int width, int height, int index);
  // Every control of the window, the controls of embedded containers included.
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  // nullptr for an index out of range or an unknown name.
  fw::Control* Control(int index) const;
  fw::Control* Control(const std::string& name, int index = -1) const;

  // The members of a control array, by index (those of T only).
  template <class T>
  std::vector<std::shared_ptr<T>> Members(const std::string& name) const {
    std::vector<std::shared_ptr<T>> out;
    for (auto& c : controls_)
      if (c->Name() == name && c->Index() >= 0)
        if (auto t = std::dynamic_pointer_cast<T>(c)) out.push_back(t);
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->Index() < b->Index(); });
    return out;
  }
  // Connects one handler to an event of every member of a control array; the handler receives the
  // member's index first: ConnectArray<StaticText>("StaticText1", &Control::MouseDown,
  //   [this](int index, int x, int y) { return StaticText1_MouseDown(index, x, y); }).
  template <class T, class Sig, class Base, class H>
  void ConnectArray(const std::string& name, std::function<Sig> Base::*event, H handler) {
    for (auto& m : Members<T>(name)) {
      int index = m->Index();
      (m.get()->*event) = [handler, index](auto&&... args) { return handler(index, args...); };
    }
  }

  // The window's tool bar (the first Toolbar control), nullptr when it has none.
  std::shared_ptr<fw::Toolbar> Toolbar() const;
  // The menu bar the window shows: its own, else the application's (document windows only).
  std::shared_ptr<fw::MenuBar> MenuBar() const;
  void MenuBar(std::shared_ptr<fw::MenuBar> bar);
  // A handler for the menu item of that name, registered by the window (True: handled).
  void MenuHandler(const std::string& itemName, std::function<bool()> handler);
  bool HasMenuHandler(const std::string& itemName) const;
  // Brings the menu items' enabled states up to date: the framework's automatic enabling, then
  // the window's EnableMenuItems. Runs before a menu opens and before a shortcut is dispatched.
  void RunEnableMenuItems();
  // Chooses an item as the user would: enabling first, then (when it is enabled) the item's own
  // Action, the window's handler, the application's, the framework's own. True when handled.
  bool ChooseMenuItem(MenuItem& item);
  // The item whose shortcut matches keys (either form, "Cmd+Shift+N" or "Ctrl+Shift+N"), chosen
  // as a key press would choose it. False when none matches or nothing handled it.
  bool DispatchShortcut(const std::string& keys);

  bool Visible() const;
  void Visible(bool v);
  // Shows the window. A window opens where the user can reach it: a frame that is not mostly on a
  // screen, or whose title bar is off it, is moved onto the nearest screen (checked again once the
  // desktop has framed it); one on a screen opens exactly where it was put.
  void Show();
  // Runs a nested event loop until the window hides itself (application-modal); the window opens
  // centred over the program's active window (the screen's middle when none is), kept on the screen.
  // It keeps its own title; only the placeholder "Untitled" takes the title of the window behind.
  void ShowModal();
  // A sheet: modal to parent only, over it (centred across it, just below its tool bar, kept on the
  // screen) and titled as the parent is. Opening any window focuses its first control in tab order.
  void ShowModalWithin(Window* parent);
  bool IsModal() const { return modalDepth_ > 0; }
  // How many modal windows are up, over every window.
  static int ModalLoopsRunning();
  // The tallest content area the window can have with its whole frame on the screen it opens on
  // (the screen of `over`, the window it will open over, else the main screen).
  int TallestContentOnScreen(const Window* over = nullptr) const;
  // The window is the active one (defined in WindowActive.cpp).
  bool Active() const;
  void Hide();
  void Close();
  bool Opened() const { return opened_; }
  // Runs the controls' Open events and the window's, once.
  void EnsureOpen();

  // Events.
  virtual void Event_Open();
  virtual void Event_Close();
  virtual bool Event_CancelClose();
  virtual void Event_Resizing();
  virtual void Event_Resized();
  virtual void Event_Moved();
  virtual bool Event_KeyDown(const std::string& key);
  virtual void Event_EnableMenuItems();
  virtual void Event_Activate();
  virtual void Event_Deactivate();
  virtual bool Event_MouseDown(int x, int y);
  std::function<void()> Open;
  std::function<void()> Close_;  // the Close event (named apart from the Close method)
  std::function<bool()> CancelClose;
  std::function<void()> Resizing;
  std::function<void()> Resized;
  std::function<void()> Moved;
  std::function<bool(const std::string&)> KeyDown;
  std::function<void()> EnableMenuItems;
  std::function<void()> Activate;
  std::function<void()> Deactivate;
  std::function<bool(int, int)> MouseDown;

  // Framework use.
  QWidget* ContentWidget() const;
  QMainWindow* NativeWindow() const;
  // Key routing: the focused control's KeyDown, then Default/Cancel buttons, then the window's KeyDown.
  bool DispatchKey(fw::Control* from, const std::string& key);
  void NativeResized(int width, int height);
  void NativeFrameResized();
  void NativeMoved(int left, int top);
  bool NativeCloseRequested();
  // Re-applies the locks to a control set in a holder of the given size change (containers).
  const std::vector<ControlPtr>& Controls() const { return controls_; }
  // Takes in a control that a container of this window has attached (it joins the index order).
  void AdoptControl(const ControlPtr& c);
  // Orders the keyboard focus chain by the controls' TabIndex (done when the window opens).
  void ApplyTabOrder();
  // A menu shortcut pressed in this window: when the window shows no menu bar of its own, the newest
  // visible window that shows one chooses the item. True when an item was chosen.
  bool ForwardShortcut(const std::string& keys);
  // The frame's bars (tool bar, menu bar) changed: the content area keeps its size. A shown
  // window's frame stays where it is and the content moves by the change.
  void FrameChanged();
  // The menu tree changed: the shown bar is rebuilt.
  void MenuStructureChanged();

 private:
  void ApplySize(int width, int height, bool fromNative);
  // A content size brought within the limits of a resizable window.
  int LimitWidth(int width) const;
  int LimitHeight(int height) const;
  void PushNativeGeometry();
  void RequestFrame(int extra);
  // The height the frame's shown bars take above the content, by their size hints.
  int BarsAbove() const;
  void RunModal(Window* parent);
  // The focus-taking widgets of the controls, in tab order.
  std::vector<QWidget*> TabChain() const;
  // Gives the keyboard focus to the first control in tab order that can take it.
  void FocusFirstControl();
  // Where a modal window opens: over its parent (a sheet), else over the active window or in the
  // middle of the screen.
  void PlaceOver(Window* parent);
  // Moves a frame that is not mostly on a screen, or whose title bar is off it, onto the nearest one.
  void KeepFrameOnScreen();
  // Once the desktop has framed a newly shown window, its frame is kept on the screen with the real
  // title bar; until then the frame is only a guess.
  void CheckFirstFrame();
  bool ShowsMenuBar() const;
  void Settle(bool resized);
  void RebuildMenuBar();
  void SyncMenuStates();
  void AutoEnable(MenuItem& item);
  // Brings the native frame's button hints and full-screen state in line with the properties.
  void ApplyFrameButtons();
  void ApplyFullScreen();
  void ApplyMenuBarVisible();

  struct Native;
  std::unique_ptr<Native> native_;
  std::vector<ControlPtr> controls_;
  // The window's own group boxes in the order added (a control added on one has it as its parent),
  // and every control listed: a window of many controls looks at neither by walking all of them.
  std::vector<GroupBox*> groupBoxes_;
  std::unordered_set<const fw::Control*> listed_;
  std::string title_;
  FrameType frame_ = FrameType::Document;
  bool resizeable_ = true;
  bool maximizeButton_ = true, minimizeButton_ = true, closeButton_ = true;
  bool menuBarVisible_ = true, fullScreen_ = false, liveResize_ = true, composite_ = false;
  int placement_ = 0;
  int resizes_ = 0;
  bool hasBackColor_ = false;
  Color backColor_ = Colors::White;
  int left_ = 100, top_ = 100, width_ = 300, height_ = 300;
  int minWidth_ = 64, minHeight_ = 64, maxWidth_ = 32000, maxHeight_ = 32000;
  bool opened_ = false;
  bool hiding_ = false;
  int modalDepth_ = 0;
  bool applyingNative_ = false;
  bool pendingResized_ = false, pendingMoved_ = false;
  std::shared_ptr<fw::MenuBar> menuBar_;
  std::vector<std::pair<std::string, std::function<bool()>>> menuHandlers_;
  bool menuRebuildPending_ = false;
};

using WindowPtr = std::shared_ptr<Window>;

// The program's window the user works in, over which dialogs open: the active one, else the one a
// dialog that just closed handed the keyboard back to (the desktop activates it a moment later);
// never `besides`. nullptr when no window of the program is active.
QWidget* WorkingWindow(const QWidget* besides = nullptr);

}  // namespace fw
