#pragma once
#include <string>

namespace fw {

// The plain alert: one text and an "OK" button, application-modal. Returns 1 (OK) when dismissed.
int MsgBox(const std::string& text);

}  // namespace fw
