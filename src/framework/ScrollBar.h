#pragma once
#include <functional>

#include "framework/Control.h"

namespace fw {

// A scroll bar; horizontal when it is wider than high.
class ScrollBar : public Control {
 public:
  int Minimum() const { return min_; }
  void Minimum(int v);
  int Maximum() const { return max_; }
  void Maximum(int v);
  int Value() const { return value_; }
  // Kept within Minimum..Maximum; a change raises ValueChanged, in code as by the user.
  void Value(int v);
  int LineStep() const { return lineStep_; }
  void LineStep(int v);
  int PageStep() const { return pageStep_; }
  void PageStep(int v);
  // When False, dragging the thumb reports the value only when it is let go.
  bool LiveScroll() const { return live_; }
  void LiveScroll(bool v);
  bool AcceptFocus() const { return acceptFocus_; }
  void AcceptFocus(bool v);

  virtual void Event_ValueChanged();
  std::function<void()> ValueChanged;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void Attached() override;
  void BoundsChanged(int oldWidth, int oldHeight) override;

 private:
  void Push();
  int min_ = 0, max_ = 100, value_ = 0, lineStep_ = 1, pageStep_ = 20;
  bool live_ = true, acceptFocus_ = true, pushing_ = false;
};

}  // namespace fw
