/*
 * Builds the new-column sheet and wires each control to its handler. The sheet has a title field,
 * a format menu filled from kColumnFormats, and Cancel and Create buttons. Create starts disabled
 * and then follows whether the title is empty. Cancel and Escape set result to false and hide the
 * sheet. Create hands Write, result and Place to DBModule::CloseAfterWrite and hides the sheet
 * only when that call returns true.
 */
#include "mainwindow/NewColumn.h"

#include "framework/Separator.h"
#include "store/DBModule.h"

NewColumn::NewColumn() {
  Title("Untitled");
  Frame(FrameType::Sheet);
  Resizeable(false);
  SetBounds(200, 200, 315, 134);

  StaticText1 = Add<fw::StaticText>("StaticText1", 20, 13, 83, 20);
  StaticText1->Text("Column Title");
  StaticText1->TextAlign(fw::StaticText::Align::Right);

  txtColumnName = Add<fw::TextField>("txtColumnName", 115, 12, 180, 22);

  StaticText2 = Add<fw::StaticText>("StaticText2", 20, 46, 83, 20);
  StaticText2->Text("Format");
  StaticText2->TextAlign(fw::StaticText::Align::Right);

  mnuFormat = Add<fw::PopupMenu>("mnuFormat", 115, 45, 180, 20);
  for (const char* format : kColumnFormats) mnuFormat->AddRow(format);
  // Index 0 selects the first entry, "Text", so a format is chosen even if the user never opens
  // the menu.
  mnuFormat->ListIndex(0);

  Separator1 = Add<fw::Separator>("Separator1", 0, 78, 315, 4);

  btnCancel = Add<fw::PushButton>("btnCancel", 123, 94, 80, 20);
  btnCancel->Caption("Cancel");
  btnCancel->Cancel(true);

  btnCreate = Add<fw::PushButton>("btnCreate", 215, 94, 80, 20);
  btnCreate->Caption("Create");
  btnCreate->Default(true);

  txtColumnName->TextChange = [this] { txtColumnName_TextChange(); };
  txtColumnName->KeyDown = [this](const std::string& k) { return txtColumnName_KeyDown(k); };
  mnuFormat->KeyDown = [this](const std::string& k) { return mnuFormat_KeyDown(k); };
  btnCancel->Action = [this] { btnCancel_Action(); };
  btnCreate->Action = [this] { btnCreate_Action(); };
}

void NewColumn::Event_Open() {
  // Disabled before the base open handler runs, because the title field starts empty and only a
  // text change re-enables the button.
  btnCreate->Enabled(false);
  fw::Window::Event_Open();
}

// A title of blanks counts as a title: the store decides what names it accepts.
void NewColumn::txtColumnName_TextChange() { btnCreate->Enabled(!txtColumnName->Text().empty()); }

bool NewColumn::CancelOnEscape(const std::string& key) {
  // Only a one-character key whose code is 27 (ASCII escape) cancels. Any other key returns false,
  // so the focused control still handles it.
  if (key.size() != 1 || key[0] != 27) return false;
  result = false;
  Hide();
  return true;
}

bool NewColumn::txtColumnName_KeyDown(const std::string& key) { return CancelOnEscape(key); }
bool NewColumn::mnuFormat_KeyDown(const std::string& key) { return CancelOnEscape(key); }
bool NewColumn::Event_KeyDown(const std::string& key) { return CancelOnEscape(key); }

void NewColumn::btnCancel_Action() {
  result = false;
  Hide();
}

void NewColumn::btnCreate_Action() {
  // When CloseAfterWrite returns false the sheet stays up with the user's entries, so the title or
  // format can be changed and Create pressed again.
  if (DBModule::CloseAfterWrite(Write, result, Place)) Hide();
}
