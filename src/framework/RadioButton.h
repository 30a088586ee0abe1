#pragma once
#include <functional>
#include <string>

#include "framework/Control.h"

namespace fw {

// One choice of a group: the radio buttons with the same parent (window, group box or container)
// exclude each other.
class RadioButton : public Control {
 public:
  std::string Caption() const { return caption_; }
  void Caption(const std::string& c);
  bool Value() const { return value_; }
  // Setting True clears the other buttons of the group and raises Action (in code as by a click).
  void Value(bool v);
  // Chooses the button as a click would (nothing when it is disabled or hidden).
  void Push();

  virtual void Event_Action();
  std::function<void()> Action;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void Attached() override;

 private:
  void ShowValue();
  std::string caption_;
  bool value_ = false;
};

}  // namespace fw
