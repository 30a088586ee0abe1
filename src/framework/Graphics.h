#pragma once
// Drawing on a canvas, a list cell, a picture or a printed page.
#include <memory>
#include <string>

#include "framework/Color.h"

class QPainter;
class QPaintDevice;
class QFont;

namespace fw {

class Picture;

class Graphics {
 public:
  // Framework use: a painter that is already open (a paint event or a printed page) ...
  Graphics(QPainter* borrowed, int width, int height);
  // ... or a device that each drawing call opens and closes (a picture).
  Graphics(QPaintDevice* device, int width, int height);
  virtual ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  Color ForeColor() const { return foreColor_; }
  void ForeColor(Color c) { foreColor_ = c; }
  std::string TextFont() const { return textFont_; }
  void TextFont(const std::string& f) { textFont_ = f; }
  double TextSize() const { return textSize_; }  // pixels; 0 is the system size
  void TextSize(double s) { textSize_ = s; }
  bool Bold() const { return bold_; }
  void Bold(bool b) { bold_ = b; }
  bool Italic() const { return italic_; }
  void Italic(bool b) { italic_ = b; }
  bool Underline() const { return underline_; }
  void Underline(bool b) { underline_ = b; }
  int PenWidth() const { return penWidth_; }
  void PenWidth(int w) { penWidth_ = w < 1 ? 1 : w; }
  int PenHeight() const { return penHeight_; }
  void PenHeight(int h) { penHeight_ = h < 1 ? 1 : h; }

  void DrawLine(int x1, int y1, int x2, int y2);
  void DrawRect(int x, int y, int w, int h);
  void FillRect(int x, int y, int w, int h);
  void ClearRect(int x, int y, int w, int h);
  void DrawRoundRect(int x, int y, int w, int h, int ovalWidth, int ovalHeight);
  void FillRoundRect(int x, int y, int w, int h, int ovalWidth, int ovalHeight);
  void DrawOval(int x, int y, int w, int h);
  void FillOval(int x, int y, int w, int h);
  // y is the baseline. A wrapWidth above 0 wraps at words; condense shortens with an ellipsis to
  // the room wrapWidth gives (none at all when it is 0 or less), and nothing of it lies outside.
  void DrawString(const std::string& text, int x, int y, int wrapWidth = 0, bool condense = false);
  double StringWidth(const std::string& text) const;
  int TextHeight() const;
  int TextAscent() const;
  void DrawPicture(const Picture* pic, int x, int y);
  void DrawPicture(const Picture* pic, int x, int y, int destW, int destH, int srcX, int srcY, int srcW, int srcH);
  Color Pixel(int x, int y) const;
  void Pixel(int x, int y, Color c);

  // The font the current text settings describe (framework use).
  QFont CurrentFont() const;
  static std::string SystemFontFamily();
  static constexpr double kSystemTextSize = 13;

 protected:
  QPainter* Begin();
  void End(QPainter* p);
  // Runs before every drawing call: a surface that opens only when drawn on (a print job) opens here.
  virtual void BeforeDrawing() {}
  QPainter* borrowed_ = nullptr;
  QPaintDevice* device_ = nullptr;

 private:
  void Prepare(QPainter* p, bool fill) const;
  int width_ = 0, height_ = 0;
  Color foreColor_ = Colors::Black;
  std::string textFont_ = "System";
  double textSize_ = 0;
  bool bold_ = false, italic_ = false, underline_ = false;
  int penWidth_ = 1, penHeight_ = 1;
};

}  // namespace fw
