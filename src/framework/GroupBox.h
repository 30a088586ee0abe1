#pragma once
#include <string>
#include <vector>

#include "framework/Control.h"

namespace fw {

// A framed, captioned area. Controls added later that lie wholly on it take it as their logical
// Parent; they stay window-content controls (geometry and stacking as for any control).
class GroupBox : public Control {
 public:
  std::string Caption() const { return caption_; }
  void Caption(const std::string& c);
  bool Bold() const { return bold_; }
  void Bold(bool b);
  double TextSize() const { return size_; }
  void TextSize(double px);
  void TextFont(const std::string& f);
  // True when the rectangle lies wholly inside the box.
  bool Holds(int left, int top, int width, int height) const;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void Attached() override;

 private:
  std::string caption_, font_ = "System";
  bool bold_ = false;
  double size_ = 0;
};

// The box a control at the rectangle takes as its parent: the last added of `boxes` that holds it
// whole, or none.
GroupBox* GroupBoxHolding(const std::vector<GroupBox*>& boxes, int left, int top, int width, int height);

}  // namespace fw
