#pragma once
// The system clipboard's text. A new Clipboard holds the text on the clipboard now; setting Text
// changes only this object until Close hands it to the system.
#include <string>

namespace fw {

class Clipboard {
 public:
  Clipboard();
  ~Clipboard();
  std::string Text() const { return text_; }
  void Text(const std::string& t);
  bool TextAvailable() const { return !text_.empty(); }
  // Puts a text that was set on the system clipboard (also done when the object goes).
  void Close();

 private:
  std::string text_;
  bool changed_ = false;
};

}  // namespace fw
