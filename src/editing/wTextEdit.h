#pragma once
// A large text area for a long text value; reports whether the text was accepted with "OK".
#include <memory>
#include <string>

#include "framework/PushButton.h"
#include "framework/TextArea.h"
#include "framework/Window.h"

class wTextEdit : public fw::Window {
 public:
  wTextEdit();

  bool result = false;

  std::shared_ptr<fw::TextArea> TextArea1;
  std::shared_ptr<fw::PushButton> btnCancel;
  std::shared_ptr<fw::PushButton> btnOK;

  bool TextArea1_KeyDown(const std::string& key);
  void btnOK_Action();
  void btnCancel_Action();
  bool Event_KeyDown(const std::string& key) override;
};
