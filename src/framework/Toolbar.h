#pragma once
// The window's tool bar: shown in the window frame above the content area, which keeps its size
// when the bar is shown or hidden. Add it to a window like any control.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Control.h"
#include "framework/ToolButton.h"

namespace fw {

class Toolbar : public Control {
 public:
  Toolbar();
  ~Toolbar() override;

  void Append(const ToolButtonPtr& item);
  int Count() const { return static_cast<int>(items_.size()); }
  // nullptr out of range or for an unknown name.
  ToolButtonPtr Item(int index) const;
  ToolButtonPtr Item(const std::string& name) const;

  void Visible(bool v) override;
  using Control::Visible;

  // Raised with the clicked item.
  virtual void Event_Action(ToolButton& item);
  std::function<void(ToolButton&)> Action;

  bool LaidOutByFrame() const override { return true; }
  // Framework use: the item was clicked.
  void ItemClicked(ToolButton& item);

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void Attached() override;

 private:
  void AddNative(const ToolButtonPtr& item);
  std::vector<ToolButtonPtr> items_;
};

using ToolbarPtr = std::shared_ptr<Toolbar>;

}  // namespace fw
