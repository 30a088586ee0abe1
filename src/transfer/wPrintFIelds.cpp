/*
 * Builds a chooser of columns to print from a grid's headings, and leaves the choice in result and
 * SelectedFields for the caller once it hides. The check-box column's CellAction reruns
 * chkbuttons, so Print Selected follows the ticks as they change. Each button, and Escape in the
 * list or the window, sets result before Hide. The two print buttons fill SelectedFields with
 * heading texts in row order, which is the grid's column order.
 */
#include "transfer/wPrintFIelds.h"

#include "framework/Separator.h"

wPrintFIelds::wPrintFIelds(fw::Listbox& list) {
  Title("Untitled");
  Frame(FrameType::Sheet);
  Resizeable(true);
  SetBounds(200, 200, 394, 332);
  MinWidth(64);
  MinHeight(64);

  StaticText1 = Add<fw::StaticText>("StaticText1", 20, 14, 354, 20);
  StaticText1->Text("Select Fields To Print");
  StaticText1->TextAlign(fw::StaticText::Align::Center);
  StaticText1->TabIndex(0);

  Separator1 = Add<fw::Separator>("Separator1", 3, 274, 391, 6);
  Separator1->LockLeft(true);
  Separator1->LockRight(true);
  Separator1->LockBottom(true);
  Separator1->LockTop(false);
  Separator1->TabIndex(2);

  btnPrintAll = Add<fw::PushButton>("btnPrintAll", 264, 292, 110, 20);
  btnPrintAll->Caption("Print All");
  btnPrintAll->Default(true);
  btnPrintAll->TabIndex(5);

  btnPrintSelected = Add<fw::PushButton>("btnPrintSelected", 142, 292, 110, 20);
  btnPrintSelected->Caption("Print Selected");
  btnPrintSelected->TabIndex(4);

  btnCancel = Add<fw::PushButton>("btnCancel", 20, 292, 110, 20);
  btnCancel->Caption("Do Not Print");
  btnCancel->Cancel(true);
  btnCancel->TabIndex(3);

  // Locked to the bottom and not the top, the three buttons keep their distance from the sheet's
  // lower edge when it is resized.
  for (auto* b : {btnPrintAll.get(), btnPrintSelected.get(), btnCancel.get()}) {
    b->LockTop(false);
    b->LockBottom(true);
  }

  lbFields = Add<fw::Listbox>("lbFields", 20, 46, 354, 216);
  lbFields->LockLeft(false);
  lbFields->LockTop(false);
  lbFields->ColumnCount(1);
  lbFields->HasHeading(true);
  lbFields->Heading(0, "Fields");
  lbFields->Border(true);
  lbFields->UseFocusRing(false);
  lbFields->ColumnsResizable(false);
  lbFields->SelectionType(fw::Listbox::SelectionSingle);
  lbFields->RequiresSelection(false);
  lbFields->TabIndex(1);

  btnPrintAll->Action = [this] { btnPrintAll_Action(); };
  btnPrintSelected->Action = [this] { btnPrintSelected_Action(); };
  btnCancel->Action = [this] { btnCancel_Action(); };
  lbFields->KeyDown = [this](const std::string& k) { return lbFields_KeyDown(k); };
  lbFields->CellAction = [this](int, int) { chkbuttons(); };

  // The column becomes check boxes before any rows go in. Row i holds heading i, so a grid with
  // columns Name and Age gives the rows Name, then Age.
  lbFields->ColumnType(0, fw::Listbox::TypeCheckBox);
  for (int i = 0; i < list.ColumnCount(); ++i) {
    lbFields->AddRow(list.Heading(i));
    lbFields->CellState(i, 0, fw::Listbox::Unchecked);
  }
  // Run here so that Print Selected starts disabled, since every box starts unticked.
  chkbuttons();
}

void wPrintFIelds::chkbuttons() {
  bool ticked = false;
  // The loop stops at the first ticked box, because only whether one exists matters.
  for (int i = 0; i < lbFields->ListCount() && !ticked; ++i)
    ticked = lbFields->CellState(i, 0) == fw::Listbox::Checked;
  btnPrintSelected->Enabled(ticked);
}

void wPrintFIelds::btnPrintAll_Action() {
  // Takes every heading, whatever the ticks say.
  for (int i = 0; i < lbFields->ListCount(); ++i) SelectedFields.push_back(lbFields->Cell(i, 0));
  result = PrintAll;
  Hide();
}

void wPrintFIelds::btnPrintSelected_Action() {
  for (int i = 0; i < lbFields->ListCount(); ++i)
    if (lbFields->CellState(i, 0) == fw::Listbox::Checked) SelectedFields.push_back(lbFields->Cell(i, 0));
  result = PrintSelected;
  Hide();
}

void wPrintFIelds::btnCancel_Action() {
  result = DoNotPrint;
  Hide();
}

bool wPrintFIelds::CancelOnEscape(const std::string& key) {
  // Character 27 is Escape; other keys return false and are left to the list or the window.
  if (key.empty() || key[0] != 27) return false;
  result = DoNotPrint;
  Hide();
  return true;
}

bool wPrintFIelds::lbFields_KeyDown(const std::string& key) { return CancelOnEscape(key); }
bool wPrintFIelds::Event_KeyDown(const std::string& key) { return CancelOnEscape(key); }
