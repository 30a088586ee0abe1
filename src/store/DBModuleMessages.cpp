// The store's error dialog and two-button confirmation.
#include "framework/MessageDialog.h"
#include "framework/MsgBox.h"
#include "framework/Window.h"
#include "store/DBModule.h"

namespace DBModule {

void ShowError(const std::string& message, const std::string& explanation) {
  NoteShown();
  fw::MessageDialog d;
  d.Icon(fw::MessageDialog::GraphicCaution);
  d.ActionButton()->Caption("OK");
  d.Message(message);
  d.Explanation(explanation);
  d.ShowModal();
}

void ShowAlert(const std::string& text) {
  NoteShown();
  fw::MsgBox(text);
}

std::string RollBackFailure() {
  std::string why = db ? db->ErrorMessage() : std::string("No database is open.");
  if (db) db->Rollback();
  return why;
}

void ShowFormatsUnread(const std::string& why) {
  // A read that met a replaced file says nothing: the follow after the command reads the file now
  // in place again, or says why it cannot. One command, one message.
  if (ReplacedFileMet()) return;
  ShowError("Error reading list: " + why, "The formats of its columns could not be read.");
}

bool AreYouSure(const std::string& message, const std::string& explanation, const std::string& actionCaption,
                const std::string& cancelCaption, fw::Window* parent) {
  fw::MessageDialog d;
  d.Icon(fw::MessageDialog::GraphicCaution);
  d.ActionButton()->Caption(actionCaption);
  d.CancelButton()->Visible(true);
  d.CancelButton()->Caption(cancelCaption);
  d.Message(message);
  d.Explanation(explanation);
  fw::MessageDialogButtonPtr pressed = parent ? d.ShowModalWithin(parent) : d.ShowModal();
  return pressed && pressed == d.ActionButton();
}

}  // namespace DBModule
