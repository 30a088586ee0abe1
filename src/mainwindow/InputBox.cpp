/*
 * Builds the name dialog's fixed layout as a sheet and routes each button's Action to a member:
 * Cancel clears Result and hides, and Create hides only when DBModule accepts the write.
 */
#include "mainwindow/InputBox.h"

#include "store/DBModule.h"

InputBox::InputBox() {
  Title("Untitled");
  Frame(FrameType::Sheet);
  Resizeable(false);
  SetBounds(200, 200, 298, 120);

  StaticText1 = Add<fw::StaticText>("StaticText1", 20, 14, 100, 20);
  StaticText1->Text("New Field Name");

  efFieldName = Add<fw::TextField>("efFieldName", 20, 46, 258, 22);

  btnCancel = Add<fw::PushButton>("btnCancel", 106, 80, 80, 20);
  btnCancel->Caption("Cancel");
  // Escape and the window's close box cancel, as in every other sheet.
  btnCancel->Cancel(true);

  btnCreate = Add<fw::PushButton>("btnCreate", 198, 80, 80, 20);
  btnCreate->Caption("Create");
  btnCreate->Default(true);

  btnCancel->Action = [this] { btnCancel_Action(); };
  btnCreate->Action = [this] { btnCreate_Action(); };
}

void InputBox::btnCancel_Action() {
  Result = false;
  Hide();
}

void InputBox::btnCreate_Action() {
  // CloseAfterWrite is handed both Write and Result; a false return leaves the sheet open so the
  // user can try another name.
  if (DBModule::CloseAfterWrite(Write, Result)) Hide();
}
