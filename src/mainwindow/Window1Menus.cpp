// The main window's menu handlers, the menu items' enabled states, page setup, the password
// commands and the manual.
#include "app/App.h"
#include "controls/sourcelist/AppleListbox.h"
#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/MenuItem.h"
#include "framework/PrinterSetup.h"
#include "framework/Text.h"
#include "mainwindow/DesktopOpen.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/Window1.h"
#include "mainwindow/wAbout.h"
#include "store/DBModule.h"
#include "store/wPassword.h"

void Window1::AddMenuHandlers() {
  MenuHandler("FIleNew", [this] { return _FIleNew_Action(); });
  MenuHandler("FileDelete", [this] { return _FileDelete_Action(); });
  MenuHandler("FilePrint", [this] { return _FilePrint_Action(); });
  MenuHandler("DatabaseNewRow", [this] { return _DatabaseNewRow_Action(); });
  MenuHandler("DatabaseDeleteRow", [this] { return _DatabaseDeleteRow_Action(); });
  MenuHandler("DatabaseAddColumn", [this] { return _DatabaseAddColumn_Action(); });
  MenuHandler("DatabaseDeleteColumn", [this] { return _DatabaseDeleteColumn_Action(); });
  MenuHandler("FilePageSetup", [this] { return _FilePageSetup_Action(); });
  MenuHandler("FileAddPassword", [this] { return _FileAddPassword_Action(); });
  MenuHandler("FileRemovePassword", [this] { return _FileRemovePassword_Action(); });
  MenuHandler("HelpManual", [this] { return _HelpManual_Action(); });
  MenuHandler("HelpHomePage", [this] { return _HelpHomePage_Action(); });
  MenuHandler("FileExport", [this] { return _FileExport_Action(); });
  MenuHandler("MenuAbout", [this] { return _MenuAbout_Action(); });
  MenuHandler("FileImport", [this] { return _FileImport_Action(); });
  MenuHandler("DatabaseEditRow", [this] { return _DatabaseEditRow_Action(); });
}

void Window1::Event_EnableMenuItems() {
  auto set = [](fw::MenuItem* item, bool enabled) {
    if (item) item->Enabled(enabled);
  };
  const bool chosen = TableChosen();
  set(FIleNew(), Toolbar11->tiNewList->Enabled());
  set(FileDelete(), Toolbar11->tiDeleteList->Enabled());
  set(FilePrint(), Toolbar11->tiPrint->Enabled());
  // With no data file open (the file now at the path is not one, or takes a password not given)
  // there is nothing to add a password to or remove one from.
  const bool open = DBModule::db && !DBModule::Refusing();
  set(FileRemovePassword(), open && DBModule::DBEncrypted);
  set(FileAddPassword(), open && !DBModule::DBEncrypted);
  set(DatabaseNewRow(), Toolbar11->tiNewRow->Enabled());
  set(DatabaseDeleteRow(), Toolbar11->tiDeleteRow->Enabled());
  set(DatabaseEditRow(), Toolbar11->tiEditRow->Enabled());
  set(DatabaseAddColumn(), Toolbar11->tiAddColumn->Enabled());
  set(DatabaseDeleteColumn(), Toolbar11->tiDeleteColumn->Enabled());
  set(FileExport(), chosen && lbItems->ListCount() > 0);
  // The import puts the file's fields into the grid's columns.
  set(FileImport(), chosen && DBModule::ListRead(*lbItems));
  set(HelpManual(), true);
  set(MenuAbout(), true);
  fw::Window::Event_EnableMenuItems();
}

bool Window1::_FIleNew_Action() {
  NewList();
  return true;
}

bool Window1::_FileDelete_Action() {
  DeleteList();
  return true;
}

bool Window1::_FilePrint_Action() {
  PrintTable();
  return true;
}

bool Window1::_DatabaseNewRow_Action() {
  NewRow();
  return true;
}

bool Window1::_DatabaseDeleteRow_Action() {
  DeleteRow();
  return true;
}

bool Window1::_DatabaseAddColumn_Action() {
  AddColumn();
  return true;
}

bool Window1::_DatabaseDeleteColumn_Action() {
  DeleteColumn();
  return true;
}

bool Window1::_FilePageSetup_Action() {
  DoPageSetup();
  return true;
}

void Window1::DoPageSetup() {
  if (!printSetup) printSetup = std::make_shared<fw::PrinterSetup>();
  if (printSetup->PageSetupDialog(nullptr)) PrintSettings = printSetup->SetupString();
}

// What the user is told, and the protected state, are those of the file now at the path: the
// connection's own key says only what it last tried (a wrong password typed for a file another
// program put in place, say). A failure before the new file was in place changed nothing there; one
// after it (the file could not be opened again) has still changed the file. The password counts as
// added (or removed) only when the file at the path opens with the new key (or without one).
void Window1::AfterPasswordRewrite(bool done, const std::string& key) {
  const bool protecting = !key.empty();
  // A file that cannot be read just now (another program holding it, its permissions) tells
  // nothing: what the rewrite itself did stands.
  const bool changed = DBModule::db->FileOpensWith(key).value_or(DBModule::db->Protected() == protecting);
  if (changed) DBModule::DBEncrypted = protecting;
  if (done) return;
  if (changed)
    DBModule::ShowError(protecting ? "The password was added." : "The password was removed.",
                        DBModule::db->ErrorMessage());
  else
    DBModule::ShowError(protecting ? "Unable to add the password." : "Unable to remove the password.",
                        DBModule::db->ErrorMessage());
}

namespace {
// The protected file is put at the path alone: the data file's other names (hard links made
// elsewhere) still hold its content unprotected, and nothing else would tell the user so.
void ShowOtherNamesUnprotected(int otherNames) {
  const fw::FolderItemPtr file = DBModule::db->DatabaseFile();
  const bool one = otherNames == 1;
  DBModule::ShowError("The password was added to the data file at " + (file ? file->AbsolutePath() : "") + ".",
                      "The file has " + fw::Str(otherNames) +
                          (one ? " other name (a hard link made elsewhere), and it still shows"
                               : " other names (hard links made elsewhere), and they still show") +
                          " the file's old content without the password. Delete " + (one ? "it" : "them") +
                          " if that content must not stay readable.");
}
}  // namespace

bool Window1::_FileAddPassword_Action() {
  auto dialog = std::make_shared<wPassword>();
  wPassword* box = dialog.get();
  dialog->Write = [this, box] {
    if (!DBModule::db) return false;
    const std::string password = box->txtPassword->Text();
    // Looked at before the rewrite: afterwards the path names the new file only.
    const int otherNames = DBModule::db->OtherNames();
    const bool done = DBModule::db->Encrypt(password);
    AfterPasswordRewrite(done, password);
    if (done && otherNames > 0) ShowOtherNamesUnprotected(otherNames);
    return done;
  };
  dialog->ShowModal();
  dialog->Close();
  return true;
}

// Asked again when the removal met a data file another program had put in place that opened with a
// password too: the question stands for that file as it did for the old one.
bool Window1::_FileRemovePassword_Action() {
  while (DBModule::AreYouSure("Ok to remove password?", "Your data will no longer be protected", "Remove",
                              "Do Not Remove", nullptr) &&
         DBModule::db) {
    const auto written = DBModule::WriteFromDialog([this] {
      const bool done = DBModule::db->Decrypt();
      AfterPasswordRewrite(done, "");
      return done;
    });
    if (written != DBModule::DialogWrite::Followed || !DBModule::db->IsConnected() || !DBModule::DBEncrypted) break;
  }
  return true;
}

bool Window1::_HelpManual_Action() {
  fw::FolderItemPtr resources;
  if (auto* app = fw::App::Current()) resources = app->ResourcesFolder();
  if (!resources) {
    // Beside the application's folder, as the store looks for its seed file.
    if (auto* app = fw::App::Current())
      if (auto exe = app->ExecutableFile())
        if (auto dir = exe->Parent())
          if (auto up = dir->Parent()) resources = up->Child("resources");
  }
  fw::FolderItemPtr manual = resources ? resources->Child("manual.pdf") : nullptr;
  desktop::OpenFile(manual, manual ? manual->AbsolutePath() : std::string("manual.pdf"),
                    "The manual could not be opened.", "show PDF files");
  return true;
}

bool Window1::_HelpHomePage_Action() {
  desktop::OpenAddress(kHomePageURL, "The home page could not be opened.");
  return true;
}

bool Window1::_MenuAbout_Action() {
  auto about = std::make_shared<wAbout>();
  about->Show();
  wAbout::Keep(about);
  return true;
}

bool Window1::_DatabaseEditRow_Action() {
  if (lbItems->ListIndex() >= 0) EditRow(lbItems->ListIndex());
  return true;
}
