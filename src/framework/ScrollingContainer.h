#pragma once
// A container whose controls scroll up and down inside it when they reach below its bottom: a
// vertical scroll bar shows while they do, the mouse wheel scrolls them, and a control in it that
// takes the keyboard focus is scrolled into view. Its controls lie in the coordinates of what
// scrolls, so they keep their places whether it scrolls or not.
#include "framework/ContainerControl.h"

class QScrollArea;

namespace fw {

class ScrollingContainer : public ContainerControl {
 public:
  ~ScrollingContainer() override;
  // The height of what scrolls: the controls' area (never less than the part in view).
  int ContentHeight() const { return contentHeight_; }
  void ContentHeight(int h);
  // How far the content is scrolled down, in pixels.
  int ScrollPosition() const;
  void ScrollPosition(int y);

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  QWidget* ChildHost() const override { return content_; }
  // Its controls follow its width; its height only shows more or less of them.
  void BoundsChanged(int oldWidth, int oldHeight) override;

 private:
  void SizeContent();
  QScrollArea* area_ = nullptr;
  QWidget* content_ = nullptr;
  int contentHeight_ = 0;
};

}  // namespace fw
