#pragma once
// Chooses the grid columns to print: one row per grid heading with a check box, unticked at first.
// "Print All" chooses every column, "Print Selected" the ticked ones (in grid order; it can be
// pushed only while a box is ticked), "Do Not Print" or Escape nothing.
#include <memory>
#include <string>
#include <vector>

#include "framework/Listbox.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/Window.h"

namespace fw {
class Separator;
}

class wPrintFIelds : public fw::Window {
 public:
  enum Result { NotChosen = 0, DoNotPrint = 1, PrintSelected = 2, PrintAll = 3 };

  // Lists the headings of `list`'s columns; the chooser is not shown.
  explicit wPrintFIelds(fw::Listbox& list);

  int32_t result = NotChosen;
  std::vector<std::string> SelectedFields;

  std::shared_ptr<fw::StaticText> StaticText1;
  std::shared_ptr<fw::Separator> Separator1;
  std::shared_ptr<fw::PushButton> btnPrintAll;
  std::shared_ptr<fw::PushButton> btnPrintSelected;
  std::shared_ptr<fw::PushButton> btnCancel;
  std::shared_ptr<fw::Listbox> lbFields;

  void btnPrintAll_Action();
  void btnPrintSelected_Action();
  void btnCancel_Action();
  bool lbFields_KeyDown(const std::string& key);
  bool Event_KeyDown(const std::string& key) override;
  // "Print Selected" is offered only while it would print a column.
  void chkbuttons();

 private:
  bool CancelOnEscape(const std::string& key);
};
