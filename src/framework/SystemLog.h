#pragma once
// The system log: one line to standard error and to syslog.
#include <string>
#include <vector>

namespace fw {

void SystemLog(const std::string& text);

namespace testing {
// What was logged since the last call (which clears it), oldest first.
std::vector<std::string> TakeSystemLog();
}  // namespace testing

}  // namespace fw
