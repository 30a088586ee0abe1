#pragma once
// The one-text alert with which the splitter classes tell a window's programmer of misuse.
#include <string>

namespace splitter {

void ShowMessage(const std::string& text);

}  // namespace splitter
