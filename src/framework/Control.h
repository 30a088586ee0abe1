#pragma once
// The base of every control: logical geometry in window-content coordinates, edge locks,
// visibility, focus, mouse and key events.
#include <functional>
#include <memory>
#include <string>

class QWidget;
class QObject;

namespace fw {

class Window;
class ContainerControl;

enum class MouseCursor { Standard, Arrow, PointingHand, IBeam, SplitterEastWest, SplitterNorthSouth, Wait, Cross };

class Control : public std::enable_shared_from_this<Control> {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  // The member's index in a control array, -1 for a control that is not in one.
  int Index() const { return index_; }
  fw::Window* Window() const { return window_; }
  // The window the control finally lies in (through any containers).
  fw::Window* TrueWindow() const { return window_; }
  // The logical parent (a canvas or group box the control lies on); geometry stays window-relative.
  // Like a view embedded in another, the control is cut off at its parent's edges.
  Control* Parent() const { return parent_; }
  void Parent(Control* p);
  // True: the control shows only while its parent holds it whole, instead of being cut off (what
  // a splitter asks of the controls lying on a container it moves: a half-covered caption would
  // read as another one). Its own Visible stays as the program set it.
  bool ShownOnlyWhole() const { return shownOnlyWhole_; }
  void ShownOnlyWhole(bool v);
  // The real container, when the control was embedded in one (its geometry is relative to it).
  ContainerControl* Container() const { return container_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Left(int v);
  void Top(int v);
  void Width(int v);
  void Height(int v);
  void SetBounds(int left, int top, int width, int height);

  bool LockLeft() const { return lockLeft_; }
  bool LockTop() const { return lockTop_; }
  bool LockRight() const { return lockRight_; }
  bool LockBottom() const { return lockBottom_; }
  void LockLeft(bool v) { lockLeft_ = v; }
  void LockTop(bool v) { lockTop_ = v; }
  void LockRight(bool v) { lockRight_ = v; }
  void LockBottom(bool v) { lockBottom_ = v; }
  // Moves or stretches the control for a change of its holder's size by (dx, dy), per its locks.
  void ApplyLocks(int dx, int dy);

  bool Visible() const { return visible_; }
  virtual void Visible(bool v);
  bool Enabled() const { return enabled_; }
  virtual void Enabled(bool v);
  // The place in the window's keyboard focus order (lower first; equal ones in creation order).
  int TabIndex() const { return tabIndex_; }
  void TabIndex(int v) { tabIndex_ = v; }
  // False keeps the Tab key from moving the focus here (a click still can).
  bool TabStop() const { return tabStop_; }
  void TabStop(bool v);
  std::string HelpTag() const { return helpTag_; }
  void HelpTag(const std::string& t);
  fw::MouseCursor MouseCursor() const { return cursor_; }
  void MouseCursor(fw::MouseCursor c);

  virtual void SetFocus();
  bool HasFocus() const;
  virtual void Refresh();
  // Invalidate a part (control coordinates).
  virtual void RefreshRect(int x, int y, int w, int h);

  // Events: the base implementation calls the handler the window connected, if any.
  virtual void Event_Open();
  virtual void Event_Close();
  virtual bool Event_MouseDown(int x, int y);
  virtual void Event_MouseDrag(int x, int y);
  virtual void Event_MouseUp(int x, int y);
  virtual void Event_MouseMove(int x, int y);
  virtual void Event_MouseEnter();
  virtual void Event_MouseExit();
  virtual bool Event_MouseWheel(int x, int y, int deltaX, int deltaY);
  virtual bool Event_KeyDown(const std::string& key);
  virtual void Event_KeyUp(const std::string& key);
  virtual void Event_GotFocus();
  virtual void Event_LostFocus();

  std::function<void()> Open;
  std::function<void()> Close;
  std::function<bool(int, int)> MouseDown;
  std::function<void(int, int)> MouseDrag;
  std::function<void(int, int)> MouseUp;
  std::function<void(int, int)> MouseMove;
  std::function<void()> MouseEnter;
  std::function<void()> MouseExit;
  std::function<bool(int, int, int, int)> MouseWheel;
  std::function<bool(const std::string&)> KeyDown;
  std::function<void(const std::string&)> KeyUp;
  std::function<void()> GotFocus;
  std::function<void()> LostFocus;

  // Framework use.
  QWidget* Widget() const { return widget_; }
  // Creates the toolkit widget under `parent`; called once when the control is added to a window.
  void Attach(fw::Window* window, ContainerControl* container, QWidget* parent, const std::string& name, int index);
  // Gives a control its name and index before it has a widget (a container's designed controls).
  void Designate(const std::string& name, int index, ContainerControl* container);
  // Forgets the toolkit widget (its window is going away and takes it along).
  void Detach();
  // Which widget gets the mouse and key events (a list's viewport, say); defaults to the widget.
  virtual QWidget* EventWidget() const { return widget_; }
  // A control that accepts typed text keeps unhandled keys for itself.
  virtual bool AcceptsText() const { return false; }
  // A control that takes Return itself (a multi-line text area) keeps it from the default button.
  virtual bool WantsReturn() const { return false; }
  // A control that the window frame lays out itself (the tool bar) keeps no content geometry.
  virtual bool LaidOutByFrame() const { return false; }
  bool mouseCaptured_ = false;

 protected:
  virtual QWidget* CreateWidget(QWidget* parent) = 0;
  // Called after the toolkit widget exists, to push the properties set so far.
  virtual void Attached() {}
  // Called after the logical bounds changed (a container moves its own controls along).
  virtual void BoundsChanged(int oldWidth, int oldHeight) {}
  void ApplyGeometry();

 private:
  // The part of the control its parent leaves showing, in the control's own coordinates (all of
  // it when no parent in the same coordinates judges it; empty when none shows).
  void PartInParent(int& x, int& y, int& w, int& h) const;
  std::string name_;
  int index_ = -1;
  fw::Window* window_ = nullptr;
  Control* parent_ = nullptr;
  ContainerControl* container_ = nullptr;
  QWidget* widget_ = nullptr;
  QObject* events_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 80, height_ = 22;
  bool lockLeft_ = true, lockTop_ = true, lockRight_ = false, lockBottom_ = false;
  bool visible_ = true, enabled_ = true, tabStop_ = true;
  bool shownOnlyWhole_ = false, masked_ = false;
  int tabIndex_ = 0;
  std::string helpTag_;
  fw::MouseCursor cursor_ = fw::MouseCursor::Standard;
};

using ControlPtr = std::shared_ptr<Control>;

// Run-time class test: IsA<Canvas>(ctl).
template <class T>
bool IsA(const Control* c) {
  return dynamic_cast<const T*>(c) != nullptr;
}

// Converts a key press to the one-character text the program's KeyDown handlers receive
// (Escape 27, Return 13, Enter 3, Tab 9, Backspace 8, arrows 28-31, forward delete 127).
std::string KeyText(int qtKey, const std::string& typed, bool keypad);

}  // namespace fw
