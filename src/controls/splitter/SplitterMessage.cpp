/*
 * Passes the splitter classes' one-text alerts to the framework's message box.
 */
#include "controls/splitter/SplitterMessage.h"

#include "framework/MsgBox.h"

namespace splitter {

// Passes the text unchanged to the framework's message box.
void ShowMessage(const std::string& text) { fw::MsgBox(text); }

}  // namespace splitter
