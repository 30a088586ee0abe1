#pragma once
// Asks for the password of a protected data file and tries it on the store's connection itself.
#include <memory>
#include <string>

#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/TextField.h"
#include "framework/Window.h"

class CanvasLine;

class wLogin : public fw::Window {
 public:
  wLogin();
  // Asks for the password of a file another program put in place of the data file: the dialog says
  // so, as the user asked for nothing of the kind.
  void ForReplacedFile();

  // True when the database connected with the password typed.
  bool result = false;

  std::shared_ptr<fw::StaticText> StaticText1;
  std::shared_ptr<fw::TextField> txtPassword;
  std::shared_ptr<CanvasLine> CanvasLine1;
  std::shared_ptr<fw::StaticText> stError;
  std::shared_ptr<fw::PushButton> btnCancel;
  std::shared_ptr<fw::PushButton> btnOK;

  bool Event_KeyDown(const std::string& key) override;

 private:
  void txtPassword_TextChange();
  bool txtPassword_KeyDown(const std::string& key);
  void btnCancel_Action();
  void btnOK_Action();
  bool GiveUpOnEscape(const std::string& key);
};
