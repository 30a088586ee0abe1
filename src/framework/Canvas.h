#pragma once
#include <functional>
#include <memory>

#include "framework/Control.h"
#include "framework/Graphics.h"
#include "framework/Picture.h"

namespace fw {

// A control the program draws itself.
class Canvas : public Control {
 public:
  Canvas();
  ~Canvas() override;

  PicturePtr Backdrop() const { return backdrop_; }
  void Backdrop(PicturePtr p);
  bool AcceptFocus() const { return acceptFocus_; }
  void AcceptFocus(bool v);
  // While True a focused canvas receives the Tab key in its KeyDown instead of passing the focus on.
  bool AcceptTabs() const { return acceptTabs_; }
  void AcceptTabs(bool v) { acceptTabs_ = v; }
  bool UseFocusRing() const { return useFocusRing_; }
  void UseFocusRing(bool v) { useFocusRing_ = v; }
  // While True every mouse event passes through the canvas to whatever lies under it.
  bool MouseTransparent() const { return mouseTransparent_; }
  void MouseTransparent(bool v);
  bool EraseBackground() const { return eraseBackground_; }
  void EraseBackground(bool v) { eraseBackground_ = v; }

  // Drawing outside a paint event goes to a backing picture that every paint shows.
  fw::Graphics& Graphics();

  virtual void Event_Paint(fw::Graphics& g);
  bool Event_KeyDown(const std::string& key) override;
  std::function<void(fw::Graphics&)> Paint;

  // Framework use: draws the canvas as a paint would (backdrop, backing picture, Paint).
  void PaintInto(fw::Graphics& g);

 protected:
  QWidget* CreateWidget(QWidget* parent) override;

 private:
  PicturePtr backdrop_, backing_;
  bool acceptTabs_ = false;
  bool acceptFocus_ = false, useFocusRing_ = false, eraseBackground_ = true, mouseTransparent_ = false;
};

}  // namespace fw
