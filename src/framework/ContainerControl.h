#pragma once
// A reusable group of controls embedded in a window. Unlike a group box it is a real container:
// its controls are in its own coordinates, move with it, and their locks follow its size.
#include <memory>
#include <string>
#include <vector>

#include "framework/Control.h"

namespace fw {

class GroupBox;

class ContainerControl : public Control {
 public:
  ContainerControl();

  // Adds a control in the designed order, in the container's coordinates. A subclass adds its
  // designed controls in its constructor; they come alive when the container is embedded.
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
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  // nullptr for an index out of range or an unknown name.
  fw::Control* Control(int index) const;
  fw::Control* Control(const std::string& name, int index = -1) const;
  const std::vector<ControlPtr>& Controls() const { return controls_; }

  // Places the container in a window at (left, top); a width or height of -1 keeps the designed one.
  // Its controls join the window's controls (after the container), and when the window is already
  // open their Open events run, then the container's.
  void EmbedWithin(fw::Window* window, int left, int top, int width = -1, int height = -1);
  // The same inside another container, at (left, top) in its coordinates.
  void EmbedWithin(ContainerControl* holder, int left, int top, int width = -1, int height = -1);

  // Runs the controls' Open events, then the container's own, once.
  void Event_Open() override;
  void Event_Close() override;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  // The widget its controls' widgets lie in (the container's own, unless it holds them in a part).
  virtual QWidget* ChildHost() const { return Widget(); }
  void Attached() override;
  void BoundsChanged(int oldWidth, int oldHeight) override;

 private:
  void AttachChild(const ControlPtr& c);
  std::vector<ControlPtr> controls_;
  // Its group boxes in the order added: a container of many controls finds the one a control lies
  // on without looking at all the others.
  std::vector<GroupBox*> groupBoxes_;
  bool opened_ = false;
};

using ContainerControlPtr = std::shared_ptr<ContainerControl>;

}  // namespace fw
