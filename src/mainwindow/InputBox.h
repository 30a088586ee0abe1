#pragma once
// Asks for one name (a new table's). Return presses Create; Escape presses Cancel.
#include <functional>
#include <memory>

#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/TextField.h"
#include "framework/Window.h"

class InputBox : public fw::Window {
 public:
  InputBox();

  // True when the user pressed "Create" (and Write, when set, stored the name).
  bool Result = false;
  // Stores the name when "Create" is pressed, while the dialog is up; False when it was refused.
  std::function<bool()> Write;

  std::shared_ptr<fw::StaticText> StaticText1;
  std::shared_ptr<fw::TextField> efFieldName;
  std::shared_ptr<fw::PushButton> btnCancel;
  std::shared_ptr<fw::PushButton> btnCreate;

  void btnCancel_Action();
  void btnCreate_Action();
};
