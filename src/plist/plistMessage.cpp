/*
 * Shows a property-list failure message in the framework's message box.
 */
#include "framework/MsgBox.h"
#include "plist/plistInternal.h"

void plistMessage(const std::string& text) { fw::MsgBox(text); }
