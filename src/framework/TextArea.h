#pragma once
#include <functional>
#include <string>
#include <vector>

#include "framework/Control.h"

namespace fw {

// A multi-line text entry area; Return enters a line break instead of pushing the default button.
// The text comes back exactly as given except where the user edited it: every line end keeps its own
// form (LF, CR or CR LF), and a line end the user types takes the form of the text's first one.
class TextArea : public Control {
 public:
  std::string Text() const { return text_; }
  // Setting the text in code raises TextChange too, as typing does.
  void Text(const std::string& t);
  bool ReadOnly() const { return readOnly_; }
  void ReadOnly(bool v);
  // Maximum number of characters, 0 for no limit.
  int LimitText() const { return limit_; }
  void LimitText(int n);
  // Tab enters a tab character when True; otherwise it moves the focus.
  bool AcceptTabs() const { return acceptTabs_; }
  void AcceptTabs(bool v);
  bool Border() const { return border_; }
  void Border(bool v);
  bool ScrollbarVertical() const { return scrollV_; }
  void ScrollbarVertical(bool v);
  bool ScrollbarHorizontal() const { return scrollH_; }
  void ScrollbarHorizontal(bool v);
  // The first line shown (0-based).
  int ScrollPosition() const;
  void ScrollPosition(int line);
  int SelStart() const;
  void SelStart(int v);
  int SelLength() const;
  void SelLength(int v);
  std::string SelText() const;
  void SelectAll();
  void TextFont(const std::string& f);
  void TextSize(double px);

  virtual void Event_TextChange();
  std::function<void()> TextChange;

  bool AcceptsText() const override { return true; }
  bool WantsReturn() const override { return true; }
  // Types text as the user would (key by key, each through KeyDown; Return, Tab and Backspace included).
  void Type(const std::string& text);

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void Attached() override;

 private:
  void Store(const std::string& t, bool fromUser);
  // Puts a text into the native editor, noting the form of each of its line ends.
  void Load(const std::string& t);
  // The editor's text with each line end in its own form, every other character as it stands.
  std::string Assemble() const;
  // Follows an edit of the editor's text: the line ends it removed go, the ones it made are new.
  void TrackLineEnds(int position, int charsAdded);
  std::vector<std::string> lineEnds_;  // the form of the line end after each line but the last
  std::string ownLineEnd_;
  std::string text_, font_ = "System";
  double size_ = 0;
  bool readOnly_ = false, acceptTabs_ = false, border_ = true, scrollV_ = true, scrollH_ = false;
  bool pushing_ = false;
  int limit_ = 0;
};

}  // namespace fw
