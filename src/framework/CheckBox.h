#pragma once
#include <functional>
#include <string>

#include "framework/Control.h"

namespace fw {

class CheckBox : public Control {
 public:
  std::string Caption() const { return caption_; }
  void Caption(const std::string& c);
  bool Value() const { return value_; }
  // A change of value raises Action, in code as by a click.
  void Value(bool v);
  // Toggles the box as a click would (nothing when it is disabled or hidden).
  void Push();

  virtual void Event_Action();
  std::function<void()> Action;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void Attached() override;

 private:
  std::string caption_;
  bool value_ = false;
};

}  // namespace fw
