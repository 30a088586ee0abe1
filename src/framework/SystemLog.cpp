#include "framework/SystemLog.h"

#include <syslog.h>

#include <cstdio>
#include <mutex>

namespace fw {

namespace {
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& Recent() {
  static std::vector<std::string> lines;
  return lines;
}
// Only the latest lines are kept for observers; the log itself is the system's.
constexpr size_t kKeep = 1000;
}  // namespace

void SystemLog(const std::string& text) {
  std::fprintf(stderr, "orvanta: %s\n", text.c_str());
  syslog(LOG_USER | LOG_NOTICE, "orvanta: %s", text.c_str());
  std::lock_guard<std::mutex> lock(LogMutex());
  auto& lines = Recent();
  if (lines.size() >= kKeep) lines.erase(lines.begin());
  lines.push_back(text);
}

std::vector<std::string> testing::TakeSystemLog() {
  std::lock_guard<std::mutex> lock(LogMutex());
  std::vector<std::string> out;
  out.swap(Recent());
  return out;
}

}  // namespace fw
