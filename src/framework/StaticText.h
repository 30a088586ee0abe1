/*
 * Declares the plain-text label control. Its font settings, colour and wrapping are write-only
 * here, and each is stored in a field that ApplyLook copies onto the widget whenever anything
 * changes.
 */
#pragma once
#include <string>

#include "framework/Color.h"
#include "framework/Control.h"

namespace fw {

class StaticText : public Control {
 public:
  // Horizontal placement only; the vertical placement follows Multiline instead.
  enum class Align { Left, Center, Right };
  std::string Text() const { return text_; }
  void Text(const std::string& t);
  Align TextAlign() const { return align_; }
  void TextAlign(Align a);
  void TextFont(const std::string& f);
  void TextSize(double px);
  void Bold(bool b);
  bool Underline() const { return underline_; }
  void Underline(bool u);
  void TextColor(Color c);
  bool Multiline() const { return multiline_; }
  void Multiline(bool m);

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void Attached() override;

 private:
  void ApplyLook();
  std::string text_, font_ = "System";
  Align align_ = Align::Left;
  double size_ = 0;
  bool bold_ = false, underline_ = false, multiline_ = false;
  Color color_ = Colors::Black;
};

}  // namespace fw
