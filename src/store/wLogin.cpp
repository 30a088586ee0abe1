#include "store/wLogin.h"

#include "controls/sourcelist/CanvasLine.h"
#include "framework/App.h"
#include "store/DBModule.h"

wLogin::wLogin() {
  Title("Open Database");
  Frame(FrameType::MovableModal);
  Resizeable(true);
  CloseButton(true);
  MinimizeButton(true);
  MaximizeButton(false);
  SetBounds(200, 200, 486, 159);

  StaticText1 = Add<fw::StaticText>("StaticText1", 20, 14, 446, 20);
  StaticText1->Text("Database is protected by password.  Please enter it below.");

  txtPassword = Add<fw::TextField>("txtPassword", 20, 50, 446, 22);
  txtPassword->Password(true);

  CanvasLine1 = Add<CanvasLine>("CanvasLine1", 0, 84, 486, 23);

  stError = Add<fw::StaticText>("stError", 20, 119, 255, 20);
  stError->Text("Invalid password, try entering it again.");
  stError->TextColor(fw::RGB(128, 0, 0));
  stError->Visible(false);

  btnCancel = Add<fw::PushButton>("btnCancel", 287, 119, 80, 20);
  btnCancel->Caption("Cancel");
  btnCancel->Cancel(true);

  btnOK = Add<fw::PushButton>("btnOK", 386, 119, 80, 20);
  btnOK->Caption("OK");
  btnOK->Default(true);
  btnOK->Enabled(false);

  txtPassword->TextChange = [this] { txtPassword_TextChange(); };
  txtPassword->KeyDown = [this](const std::string& k) { return txtPassword_KeyDown(k); };
  btnCancel->Action = [this] { btnCancel_Action(); };
  btnOK->Action = [this] { btnOK_Action(); };
}

void wLogin::ForReplacedFile() {
  StaticText1->Multiline(true);
  StaticText1->Height(32);
  StaticText1->Top(8);
  StaticText1->Text("The data file was replaced by another program, and the file now in place is protected by a "
                    "password. Please enter it below.");
}

void wLogin::txtPassword_TextChange() { btnOK->Enabled(!txtPassword->Text().empty()); }

void wLogin::btnOK_Action() {
  if (!DBModule::db) return;
  DBModule::db->EncryptionKey(txtPassword->Text());
  if (DBModule::db->Connect()) {
    result = true;
    // The password now lives only in the engine: the dialog keeps no copy of it.
    txtPassword->Text("");
    Hide();
    return;
  }
  // Only a key that does not open the file is a wrong password. Anything else (another program
  // holding the file past the wait, a read failure) is said as it is, and the user may try again.
  if (DBModule::db->ErrorCode() != 26) {
    DBModule::ShowError(DBModule::db->ErrorMessage(), "");
    return;
  }
  fw::Beep();
  stError->Visible(true);
}

void wLogin::btnCancel_Action() {
  result = false;
  Hide();
}

bool wLogin::GiveUpOnEscape(const std::string& key) {
  if (key.size() != 1 || key[0] != 27) return false;
  result = false;
  Hide();
  return true;
}

bool wLogin::txtPassword_KeyDown(const std::string& key) { return GiveUpOnEscape(key); }
bool wLogin::Event_KeyDown(const std::string& key) { return GiveUpOnEscape(key); }
