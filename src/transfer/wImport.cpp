/*
 * Builds the import sheet, whose radio buttons choose between a typed one-character delimiter and
 * tabs, and which closes through Import, Cancel or Escape. chkbuttons runs on open and after every
 * radio action or text change. It enables the delimiter box only for the typed choice, and enables
 * Import only when that choice has a character. Import passes Write, result and Place to
 * DBModule::CloseAfterWrite and hides the sheet only when that call returns true.
 */
#include "transfer/wImport.h"

#include "controls/sourcelist/CanvasLine.h"
#include "store/DBModule.h"

wImport::wImport() {
  Title("Import");
  Frame(FrameType::Sheet);
  Resizeable(false);
  SetBounds(200, 200, 363, 164);

  StaticText1 = Add<fw::StaticText>("StaticText1", 0, 10, 363, 20);
  StaticText1->Text("Import");
  StaticText1->TextAlign(fw::StaticText::Align::Center);

  rbDelimiter = Add<fw::RadioButton>("rbDelimiter", 83, 39, 157, 20);
  rbDelimiter->Caption("Columns Delimited By");
  rbDelimiter->Value(true);

  txtDelimiter = Add<fw::TextField>("txtDelimiter", 252, 38, 28, 22);
  // Holding the delimiter to at most one character leaves an empty box as the only typed case that
  // chkbuttons has to reject.
  txtDelimiter->LimitText(1);
  txtDelimiter->Text(",");

  rbTabs = Add<fw::RadioButton>("rbTabs", 83, 71, 197, 20);
  rbTabs->Caption("Columns Delimited by Tab");

  CanvasLine1 = Add<CanvasLine>("CanvasLine1", 0, 103, 363, 9);

  PushButton2 = Add<fw::PushButton>("PushButton2", 171, 124, 80, 20);
  PushButton2->Caption("Cancel");
  PushButton2->Cancel(true);

  btnOK = Add<fw::PushButton>("btnOK", 263, 124, 80, 20);
  btnOK->Caption("Import");
  btnOK->Default(true);

  // Connected after the designed values are set, so building the sheet raises nothing.
  rbDelimiter->Action = [this] { rbDelimiter_Action(); };
  rbTabs->Action = [this] { rbTabs_Action(); };
  txtDelimiter->TextChange = [this] { txtDelimiter_TextChange(); };
  txtDelimiter->KeyDown = [this](const std::string& k) { return txtDelimiter_KeyDown(k); };
  PushButton2->Action = [this] { PushButton2_Action(); };
  btnOK->Action = [this] { btnOK_Action(); };
}

void wImport::Event_Open() {
  chkbuttons();
  fw::Window::Event_Open();
}

void wImport::chkbuttons() {
  txtDelimiter->Enabled(rbDelimiter->Value());
  // With tabs chosen, the box's text is ignored, so Import stays enabled even when the box is
  // empty.
  btnOK->Enabled(!(rbDelimiter->Value() && txtDelimiter->Text().empty()));
}

void wImport::rbDelimiter_Action() { chkbuttons(); }
void wImport::rbTabs_Action() { chkbuttons(); }
void wImport::txtDelimiter_TextChange() { chkbuttons(); }

bool wImport::CancelOnEscape(const std::string& key) {
  // Character 27 is Escape; other keys return false and are left to the box or the window.
  if (key.empty() || key[0] != 27) return false;
  result = false;
  Hide();
  return true;
}

bool wImport::txtDelimiter_KeyDown(const std::string& key) { return CancelOnEscape(key); }
bool wImport::Event_KeyDown(const std::string& key) { return CancelOnEscape(key); }

void wImport::btnOK_Action() {
  // When CloseAfterWrite returns false, the sheet stays up.
  if (DBModule::CloseAfterWrite(Write, result, Place)) Hide();
}

void wImport::PushButton2_Action() {
  result = false;
  Hide();
}
