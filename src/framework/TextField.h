#pragma once
#include <functional>
#include <string>

#include "framework/Control.h"

namespace fw {

// A one-line text entry field.
class TextField : public Control {
 public:
  std::string Text() const;
  // Setting the text in code raises TextChange too, as typing does.
  void Text(const std::string& t);
  bool Password() const { return password_; }
  void Password(bool v);
  bool ReadOnly() const { return readOnly_; }
  void ReadOnly(bool v);
  // Maximum number of characters, 0 for no limit.
  int LimitText() const { return limit_; }
  void LimitText(int n);
  int SelStart() const;
  void SelStart(int v);
  int SelLength() const;
  void SelLength(int v);
  void SelectAll();
  void TextFont(const std::string& f);
  void TextSize(double px);

  virtual void Event_TextChange();
  std::function<void()> TextChange;

  bool AcceptsText() const override { return true; }
  // Types text as the user would (key by key, each through KeyDown).
  void Type(const std::string& text);

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void Attached() override;

 private:
  std::string text_, font_ = "System";
  double size_ = 0;
  bool password_ = false, readOnly_ = false;
  int limit_ = 0;
};

}  // namespace fw
