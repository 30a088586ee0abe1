#pragma once
// Off-screen pictures: ARGB images with an optional grey mask (white transparent, black opaque).
#include <memory>
#include <string>

#include "framework/Color.h"
#include "framework/FolderItem.h"
#include "framework/Graphics.h"

class QImage;

namespace fw {

class Picture;
using PicturePtr = std::shared_ptr<Picture>;

class Picture {
 public:
  // A new picture is opaque white.
  Picture(int width, int height, int depth = 32);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // A PNG file; nullptr when the file is missing or unreadable.
  static PicturePtr Open(const FolderItem& file);
  static PicturePtr Open(const std::string& path);

  int Width() const;
  int Height() const;
  fw::Graphics& Graphics();

  // The mask, created on first use as all black (everything opaque) when create is true.
  PicturePtr Mask(bool create = true);
  bool HasMask() const { return mask_ != nullptr; }
  // Uses a grey picture as this picture's mask (its size should match; it is scaled if not).
  void ApplyMask(const PicturePtr& mask);

  Color Pixel(int x, int y) const;

  // Framework use.
  QImage& Image();
  const QImage& Image() const;
  // The picture as it is drawn: its own alpha combined with the mask.
  QImage Composited() const;
  static PicturePtr FromImage(const QImage& image);

 private:
  std::unique_ptr<QImage> image_;
  std::unique_ptr<fw::Graphics> graphics_;
  PicturePtr mask_;
};

}  // namespace fw
