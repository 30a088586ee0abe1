/*
 * Shows a sheet that asks for a new password twice and enables "Create Password" only when both
 * fields hold the same nonempty text. Each text change in either field runs the same match check.
 * The escape key in either field or in the window closes the sheet with result false, just as "Do
 * Not Create" does. Pressing OK passes Write and result to DBModule::CloseAfterWrite, and the
 * sheet hides only when that call returns true.
 */
#include "store/wPassword.h"

#include "controls/sourcelist/CanvasLine.h"
#include "store/DBModule.h"

wPassword::wPassword() {
  Title("Untitled");
  Frame(FrameType::Sheet);
  Resizeable(true);
  CloseButton(true);
  MinimizeButton(true);
  MaximizeButton(false);
  SetBounds(200, 200, 442, 208);

  stTitle = Add<fw::StaticText>("stTitle", 20, 14, 402, 20);
  stTitle->Text("Add Password");
  stTitle->TextAlign(fw::StaticText::Align::Center);

  StaticText1 = Add<fw::StaticText>("StaticText1", 20, 47, 100, 20);
  StaticText1->Text("Enter Password:");

  txtPassword = Add<fw::TextField>("txtPassword", 132, 46, 290, 22);
  txtPassword->Password(true);

  Confirm = Add<fw::StaticText>("Confirm", 20, 94, 100, 20);
  Confirm->Text("Confirm:");
  Confirm->TextAlign(fw::StaticText::Align::Right);

  txtConfirm = Add<fw::TextField>("txtConfirm", 132, 93, 290, 22);
  txtConfirm->Password(true);

  CanvasLine1 = Add<CanvasLine>("CanvasLine1", 0, 136, 442, 20);

  btnCancel = Add<fw::PushButton>("btnCancel", 159, 168, 125, 20);
  btnCancel->Caption("Do Not Create");
  btnCancel->Cancel(true);

  btnOK = Add<fw::PushButton>("btnOK", 296, 168, 125, 20);
  btnOK->Caption("Create Password");
  btnOK->Default(true);
  // OK starts disabled because both fields start empty; CheckMatch is the only place that turns it
  // on.
  btnOK->Enabled(false);

  txtPassword->TextChange = [this] { txtPassword_TextChange(); };
  txtPassword->KeyDown = [this](const std::string& k) { return txtPassword_KeyDown(k); };
  btnOK->Action = [this] { btnOK_Action(); };
  btnCancel->Action = [this] { btnCancel_Action(); };
  txtConfirm->TextChange = [this] { txtConfirm_TextChange(); };
  txtConfirm->KeyDown = [this](const std::string& k) { return txtConfirm_KeyDown(k); };
}

// A password is compared letter for letter: a confirmation that differs only in case would
// lock the user out of the file with the password they did not mean.
void wPassword::CheckMatch() {
  const std::string pw = txtPassword->Text();
  // An empty password never enables OK, even though the two empty fields are equal.
  btnOK->Enabled(!pw.empty() && pw == txtConfirm->Text());
}

void wPassword::txtPassword_TextChange() { CheckMatch(); }
void wPassword::txtConfirm_TextChange() { CheckMatch(); }

bool wPassword::GiveUpOnEscape(const std::string& key) {
  // Any key other than a single byte 27 (ASCII escape) returns false, so the field or window
  // handles it as usual; "a" or a longer key name falls through.
  if (key.size() != 1 || key[0] != 27) return false;
  result = false;
  Hide();
  return true;
}

bool wPassword::txtPassword_KeyDown(const std::string& key) { return GiveUpOnEscape(key); }
bool wPassword::txtConfirm_KeyDown(const std::string& key) { return GiveUpOnEscape(key); }
bool wPassword::Event_KeyDown(const std::string& key) { return GiveUpOnEscape(key); }

void wPassword::btnOK_Action() {
  // On a false return the sheet stays up with both fields as typed, so the user can try again or
  // cancel.
  if (DBModule::CloseAfterWrite(Write, result)) Hide();
}

void wPassword::btnCancel_Action() {
  result = false;
  Hide();
}
