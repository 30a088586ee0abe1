/*
 * Shows text in an icon-free modal dialog and always returns 1.
 */
#include "framework/MsgBox.h"

#include "framework/MessageDialog.h"

namespace fw {

int MsgBox(const std::string& text) {
  MessageDialog d;
  d.Icon(MessageDialog::GraphicNone);
  d.Message(text);
  d.ShowModal();
  return 1;
}

}  // namespace fw
