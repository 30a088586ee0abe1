/*
 * A sheet that lists a table's columns so the user can delete one. The constructor builds the
 * controls, wires their handlers and fills the list from DBModule::FieldList, which puts a read
 * failure into ReadError. Delete is enabled only while a row is selected. A click on it asks for
 * confirmation over the sheet, then runs DeleteField through DBModule::CloseAfterWrite, whose
 * answer decides whether the sheet hides. Cancel, or Escape pressed on the button or on the
 * window, sets result to false and hides the sheet.
 */
#include "mainwindow/wFieldList.h"

#include <vector>

#include "framework/App.h"
#include "framework/Separator.h"
#include "store/DBModule.h"

wFieldList::wFieldList(const std::string& table) {
  Title("Untitled");
  Frame(FrameType::Sheet);
  Resizeable(false);
  SetBounds(200, 200, 250, 321);

  StaticText1 = Add<fw::StaticText>("StaticText1", 20, 14, 210, 20);
  StaticText1->Text("Select Column To Delete");
  StaticText1->TextAlign(fw::StaticText::Align::Center);

  lbFields = Add<fw::Listbox>("lbFields", 20, 46, 210, 202);
  lbFields->ColumnCount(1);
  lbFields->HasHeading(false);
  lbFields->SelectionType(fw::Listbox::SelectionSingle);
  lbFields->RequiresSelection(false);
  lbFields->Border(true);

  Separator1 = Add<fw::Separator>("Separator1", 0, 260, 250, 9);

  btnCancel = Add<fw::PushButton>("btnCancel", 58, 281, 80, 20);
  btnCancel->Caption("Cancel");
  btnCancel->Cancel(true);

  btnDelete = Add<fw::PushButton>("btnDelete", 150, 281, 80, 20);
  btnDelete->Caption("Delete");
  btnDelete->Default(true);

  lbFields->Change = [this] { lbFields_Change(); };
  btnDelete->Action = [this] { btnDelete_Action(); };
  btnCancel->Action = [this] { btnCancel_Action(); };
  btnCancel->KeyDown = [this](const std::string& k) { return btnCancel_KeyDown(k); };

  // Table is set before the list is filled, because both the field list and the later delete read
  // it.
  Table = table;
  std::vector<std::string> names;
  DBModule::FieldList(Table, names, false, &ReadError);
  for (const auto& name : names) {
    lbFields->AddRow(name);
    fw::Yield();
  }
}

void wFieldList::chkbuttons() { btnDelete->Enabled(lbFields->SelCount() > 0); }

void wFieldList::lbFields_Change() { chkbuttons(); }

void wFieldList::Event_Open() {
  chkbuttons();
  fw::Window::Event_Open();
}

void wFieldList::btnDelete_Action() {
  int row = lbFields->ListIndex();
  // ListIndex is negative when nothing is selected; the click then does nothing.
  if (row < 0) return;
  std::string column = lbFields->Cell(row, 0);
  if (DBModule::AreYouSure("Are you sure you want to delete " + column, "All data in this column will be lost",
                           "Delete", "Cancel", this)) {
    // The sheet hides only when CloseAfterWrite reports true; otherwise it stays up for another
    // choice.
    if (DBModule::CloseAfterWrite([&] { return DBModule::DeleteField(Table, column); }, result, {Table, {column}}))
      Hide();
  } else {
    // Declining the question leaves the sheet open with result false.
    result = false;
  }
}

void wFieldList::btnCancel_Action() {
  result = false;
  Hide();
}

// Shared by the button and the window so that Escape cancels wherever the focus is. Any other key
// is passed on.
bool wFieldList::CancelOnEscape(const std::string& key) {
  if (key.size() != 1 || key[0] != 27) return false;
  result = false;
  Hide();
  return true;
}

bool wFieldList::btnCancel_KeyDown(const std::string& key) { return CancelOnEscape(key); }
bool wFieldList::Event_KeyDown(const std::string& key) { return CancelOnEscape(key); }
