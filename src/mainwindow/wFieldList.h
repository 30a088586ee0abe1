#pragma once
// Lists a table's visible columns; Delete asks for confirmation over this dialog and removes the
// chosen column through the store. `result` is True only when a column was deleted.
#include <memory>
#include <string>

#include "framework/Listbox.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/Window.h"

namespace fw {
class Separator;
}

class wFieldList : public fw::Window {
 public:
  explicit wFieldList(const std::string& table);

  std::string Table;
  bool result = false;
  // Why the columns could not be read ("" when they were); such a dialog is not shown.
  std::string ReadError;

  std::shared_ptr<fw::StaticText> StaticText1;
  std::shared_ptr<fw::Listbox> lbFields;
  std::shared_ptr<fw::Separator> Separator1;
  std::shared_ptr<fw::PushButton> btnCancel;
  std::shared_ptr<fw::PushButton> btnDelete;

  void lbFields_Change();
  void btnDelete_Action();
  void btnCancel_Action();
  bool btnCancel_KeyDown(const std::string& key);
  void Event_Open() override;
  bool Event_KeyDown(const std::string& key) override;
  void chkbuttons();

 private:
  bool CancelOnEscape(const std::string& key);
};
