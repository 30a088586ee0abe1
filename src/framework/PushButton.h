#pragma once
#include <functional>
#include <string>

#include "framework/Control.h"

namespace fw {

class PushButton : public Control {
 public:
  std::string Caption() const { return caption_; }
  void Caption(const std::string& c);
  // Return and Enter push the default button, Escape the cancel button.
  bool Default() const { return default_; }
  void Default(bool v);
  bool Cancel() const { return cancel_; }
  void Cancel(bool v) { cancel_ = v; }

  // Pushes the button as a click would (nothing happens when it is disabled or hidden).
  void Push();
  virtual void Event_Action();
  std::function<void()> Action;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void Attached() override;

 private:
  std::string caption_;
  bool default_ = false, cancel_ = false;
};

}  // namespace fw
