#pragma once
#include "framework/Control.h"
#include "framework/Picture.h"

namespace fw {

// Shows a picture (with its mask) centred in the control; nil shows nothing.
class ImageWell : public Control {
 public:
  PicturePtr Image() const { return image_; }
  void Image(PicturePtr p);

 protected:
  QWidget* CreateWidget(QWidget* parent) override;

 private:
  PicturePtr image_;
};

}  // namespace fw
