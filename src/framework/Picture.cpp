/*
 * Holds a picture as a premultiplied ARGB image, white when made, plus an optional mask picture
 * that only Composited merges into the alpha. Loaded files and foreign images are converted to
 * that format. The Graphics over the image is made on first use and kept.
 */
#include "framework/Picture.h"

#include <QImage>
#include <QPainter>

namespace fw {

// Sizes below 1 become 1, and depth is ignored.
Picture::Picture(int width, int height, int /*depth*/)
    : image_(std::make_unique<QImage>(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied)) {
  image_->fill(Qt::white);
}

Picture::~Picture() = default;

PicturePtr Picture::Open(const FolderItem& file) { return Open(file.AbsolutePath()); }

PicturePtr Picture::Open(const std::string& path) {
  QImage img;
  if (path.empty() || !img.load(QString::fromStdString(path))) return nullptr;
  return FromImage(img);
}

PicturePtr Picture::FromImage(const QImage& image) {
  auto pic = std::make_shared<Picture>(image.width(), image.height());
  *pic->image_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return pic;
}

int Picture::Width() const { return image_->width(); }
int Picture::Height() const { return image_->height(); }

Graphics& Picture::Graphics() {
  if (!graphics_) graphics_ = std::make_unique<fw::Graphics>(image_.get(), Width(), Height());
  return *graphics_;
}

PicturePtr Picture::Mask(bool create) {
  if (!mask_ && create) {
    mask_ = std::make_shared<Picture>(Width(), Height());
    mask_->Image().fill(Qt::black);
  }
  return mask_;
}

void Picture::ApplyMask(const PicturePtr& mask) {
  if (!mask) {
    mask_.reset();
    return;
  }
  if (mask->Width() == Width() && mask->Height() == Height()) {
    mask_ = mask;
    return;
  }
  // A mask of another size is copied scaled to this size, so the caller's picture is left
  // untouched.
  mask_ = FromImage(mask->Image().scaled(Width(), Height()));
}

Color Picture::Pixel(int x, int y) const {
  // Outside the picture the result is black. The fourth component is 255 minus alpha, so an opaque
  // pixel gives 0.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return Colors::Black;
  QColor c = image_->pixelColor(x, y);
  return Color(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()),
               static_cast<uint8_t>(255 - c.alpha()));
}

QImage& Picture::Image() { return *image_; }
const QImage& Picture::Image() const { return *image_; }

QImage Picture::Composited() const {
  if (!mask_) return *image_;
  // Non-premultiplied, so rewriting alpha alone keeps the colours right.
  QImage out = image_->convertToFormat(QImage::Format_ARGB32);
  const QImage& m = mask_->Image();
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // White mask clears alpha and black keeps it; past a smaller mask, pixels stay as they are.
      // For example, alpha 200 under grey 51 gives 200*204/255 = 160.
      int grey = (x < m.width() && y < m.height()) ? qGray(m.pixel(x, y)) : 0;
      int alpha = qAlpha(line[x]) * (255 - grey) / 255;
      line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
    }
  }
  return out;
}

}  // namespace fw
