#pragma once
// Asks how the columns of an import file are delimited: by a typed character (comma at first) or
// by tabs. `result` is true only after "Import"; Escape anywhere cancels.
#include <functional>
#include <memory>
#include <string>

#include "framework/PushButton.h"
#include "framework/RadioButton.h"
#include "framework/StaticText.h"
#include "framework/TextField.h"
#include "framework/Window.h"
#include "store/DBModule.h"

class CanvasLine;

class wImport : public fw::Window {
 public:
  wImport();

  bool result = false;
  // Imports the file when "Import" is pressed, while the dialog is up; False when it was refused.
  std::function<bool()> Write;
  // The list and the columns the file's fields go to: after the data file was followed, Write runs
  // only while the file now in place has them.
  DBModule::DialogPlace Place;

  std::shared_ptr<fw::StaticText> StaticText1;
  std::shared_ptr<fw::RadioButton> rbDelimiter;
  std::shared_ptr<fw::TextField> txtDelimiter;
  std::shared_ptr<fw::RadioButton> rbTabs;
  std::shared_ptr<CanvasLine> CanvasLine1;
  std::shared_ptr<fw::PushButton> PushButton2;
  std::shared_ptr<fw::PushButton> btnOK;

  void chkbuttons();
  void rbDelimiter_Action();
  void rbTabs_Action();
  void txtDelimiter_TextChange();
  bool txtDelimiter_KeyDown(const std::string& key);
  void btnOK_Action();
  void PushButton2_Action();
  void Event_Open() override;
  bool Event_KeyDown(const std::string& key) override;

 private:
  bool CancelOnEscape(const std::string& key);
};
