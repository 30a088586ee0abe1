#pragma once
// Edits a column's value list as plain text, one value per line; reports whether it was accepted.
#include <functional>
#include <memory>
#include <string>

#include "framework/PushButton.h"
#include "framework/Separator.h"
#include "framework/StaticText.h"
#include "framework/TextArea.h"
#include "framework/Window.h"

class wEditList : public fw::Window {
 public:
  explicit wEditList(const std::string& text);

  bool result = false;
  // What OK does with the text before the dialog goes (none: nothing). False when that failed and
  // the failure has been said: the dialog then stays up with the text as typed, for OK again or
  // Cancel.
  std::function<bool(const std::string&)> Accept;

  std::shared_ptr<fw::StaticText> StaticText1;
  std::shared_ptr<fw::Separator> Separator1;
  std::shared_ptr<fw::PushButton> btnOK;
  std::shared_ptr<fw::PushButton> btnCancel;
  std::shared_ptr<fw::TextArea> efList;

  void btnOK_Action();
  void btnCancel_Action();
  bool efList_KeyDown(const std::string& key);
  bool Event_KeyDown(const std::string& key) override;
};
