#pragma once
// Asks for a new column's title and format. Create is enabled while the title is not empty;
// Escape anywhere in the dialog cancels it.
#include <functional>
#include <memory>
#include <string>

#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/TextField.h"
#include "framework/Window.h"
#include "store/DBModule.h"

namespace fw {
class Separator;
}

class NewColumn : public fw::Window {
 public:
  NewColumn();

  // True when the user pressed "Create" (and Write, when set, added the column).
  bool result = false;
  // Adds the column when "Create" is pressed, while the dialog is up; False when it was refused.
  std::function<bool()> Write;
  // The list the column is added to: after the data file was followed, Write runs only while the
  // file now in place has it.
  DBModule::DialogPlace Place;

  std::shared_ptr<fw::StaticText> StaticText1;
  std::shared_ptr<fw::TextField> txtColumnName;
  std::shared_ptr<fw::StaticText> StaticText2;
  std::shared_ptr<fw::PopupMenu> mnuFormat;
  std::shared_ptr<fw::Separator> Separator1;
  std::shared_ptr<fw::PushButton> btnCancel;
  std::shared_ptr<fw::PushButton> btnCreate;

  void txtColumnName_TextChange();
  bool txtColumnName_KeyDown(const std::string& key);
  bool mnuFormat_KeyDown(const std::string& key);
  void btnCancel_Action();
  void btnCreate_Action();
  void Event_Open() override;
  bool Event_KeyDown(const std::string& key) override;

 private:
  bool CancelOnEscape(const std::string& key);
};

// The column formats in the order the dialog offers them; the chosen caption is the stored word.
inline constexpr const char* kColumnFormats[] = {"Text", "Number", "Date", "URL", "Link", "List"};
