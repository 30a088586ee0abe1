/*
 * Holds the child controls a subclass adds before the container has a widget. Once the container
 * is attached, each child is attached under the ChildHost widget and adopted by the window.
 * Embedding adds the container to a window or to another container like any other control; in a
 * window that is already open it then reapplies the tab order and runs the Open events. Open runs
 * once, with the children before the container, and a change of size moves the children by their
 * locks.
 */
#include "framework/ContainerControl.h"

#include <QWidget>

#include "framework/GroupBox.h"
#include "framework/Window.h"

namespace fw {

ContainerControl::ContainerControl() { SetBounds(0, 0, 300, 200); }

QWidget* ContainerControl::CreateWidget(QWidget* parent) { return new QWidget(parent); }

void ContainerControl::Attached() {
  for (auto& c : controls_) AttachChild(c);
}

void ContainerControl::AttachChild(const ControlPtr& c) {
  // With no widget or window there is nothing to attach to yet; Attached later attaches every
  // child in order.
  if (!Widget() || !Window()) return;
  c->Attach(Window(), this, ChildHost(), c->Name(), c->Index());
  Window()->AdoptControl(c);
}

void ContainerControl::AddControl(const ControlPtr& c, const std::string& name, int left, int top, int width,
                                  int height, int index) {
  if (!c) return;
  c->SetBounds(left, top, width, height);
  if (!c->Parent())
    if (GroupBox* g = GroupBoxHolding(groupBoxes_, left, top, width, height)) c->Parent(g);
  // Until the container has a widget the name and index wait in the control itself.
  c->Designate(name, index, this);
  controls_.push_back(c);
  // Remembered so that later controls placed within a group box's bounds get it as their Parent.
  if (auto* g = dynamic_cast<GroupBox*>(c.get())) groupBoxes_.push_back(g);
  if (Widget()) AttachChild(c);
}

fw::Control* ContainerControl::Control(int index) const {
  if (index < 0 || index >= static_cast<int>(controls_.size())) return nullptr;
  return controls_[index].get();
}

fw::Control* ContainerControl::Control(const std::string& name, int index) const {
  // An index below 0 matches any index; the first control with the name wins.
  for (auto& c : controls_)
    if (c->Name() == name && (index < 0 || c->Index() == index)) return c.get();
  return nullptr;
}

void ContainerControl::EmbedWithin(fw::Window* window, int left, int top, int width, int height) {
  if (!window || Widget()) return;
  int w = width == -1 ? Width() : width;
  int h = height == -1 ? Height() : height;
  // shared_from_this needs the container to be held by a shared_ptr already.
  window->AddControl(std::static_pointer_cast<ContainerControl>(shared_from_this()), Name(), left, top, w, h,
                     Index());
  if (window->Opened()) {
    window->ApplyTabOrder();
    Event_Open();
  }
}

void ContainerControl::EmbedWithin(ContainerControl* holder, int left, int top, int width, int height) {
  if (!holder || holder == this || Widget()) return;
  int w = width == -1 ? Width() : width;
  int h = height == -1 ? Height() : height;
  holder->AddControl(std::static_pointer_cast<ContainerControl>(shared_from_this()), Name(), left, top, w, h,
                     Index());
  if (fw::Window* window = holder->Window(); window && window->Opened()) {
    window->ApplyTabOrder();
    Event_Open();
  }
}

void ContainerControl::Event_Open() {
  if (opened_) return;
  opened_ = true;
  // Goes by index, so an Open handler that adds a control does not break the loop, and the added
  // control gets its Open too.
  for (size_t i = 0; i < controls_.size(); ++i) controls_[i]->Event_Open();
  Control::Event_Open();
}

void ContainerControl::Event_Close() {
  for (auto& c : controls_) c->Event_Close();
  Control::Event_Close();
}

void ContainerControl::BoundsChanged(int oldWidth, int oldHeight) {
  int dx = Width() - oldWidth, dy = Height() - oldHeight;
  // dx and dy are the growth: a container widened from 300 to 340 passes dx = 40 to each child's
  // locks.
  for (auto& c : controls_) c->ApplyLocks(dx, dy);
}

}  // namespace fw
