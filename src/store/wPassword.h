#pragma once
// Asks for a new password twice; hands it to the caller only when both entries agree exactly.
#include <functional>
#include <memory>
#include <string>

#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/TextField.h"
#include "framework/Window.h"

class CanvasLine;

class wPassword : public fw::Window {
 public:
  wPassword();

  // True when the user pressed "Create Password" (and Write, when set, put the password on).
  bool result = false;
  // Puts the password on when "Create Password" is pressed, while the dialog is up; False when it
  // was refused.
  std::function<bool()> Write;

  std::shared_ptr<fw::StaticText> stTitle;
  std::shared_ptr<fw::StaticText> StaticText1;
  std::shared_ptr<fw::TextField> txtPassword;
  std::shared_ptr<fw::StaticText> Confirm;
  std::shared_ptr<fw::TextField> txtConfirm;
  std::shared_ptr<CanvasLine> CanvasLine1;
  std::shared_ptr<fw::PushButton> btnCancel;
  std::shared_ptr<fw::PushButton> btnOK;

  bool Event_KeyDown(const std::string& key) override;

 private:
  void txtPassword_TextChange();
  bool txtPassword_KeyDown(const std::string& key);
  void btnOK_Action();
  void btnCancel_Action();
  void txtConfirm_TextChange();
  bool txtConfirm_KeyDown(const std::string& key);
  void CheckMatch();
  bool GiveUpOnEscape(const std::string& key);
};
