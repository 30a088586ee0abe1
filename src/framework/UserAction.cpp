#include "framework/UserAction.h"

#include <cstddef>
#include <vector>

namespace fw {

namespace {
// The action begun last at each loop level, from the outermost in. A press at one level ends the
// actions of every level inside it: those dialogs and menus are gone by then.
std::vector<uint64_t>& Begun() {
  static std::vector<uint64_t> serials;
  return serials;
}
uint64_t g_lastSerial = 0;
}  // namespace

UserAction UserAction::Current() {
  const auto& begun = Begun();
  if (begun.empty()) return UserAction(-1, 0);
  return UserAction(static_cast<int>(begun.size()) - 1, begun.back());
}

bool UserAction::UnderWay() const {
  const auto& begun = Begun();
  if (level_ < 0) return begun.empty();
  return static_cast<std::size_t>(level_) < begun.size() && begun[static_cast<std::size_t>(level_)] == serial_;
}

void UserAction::Begin(int loopLevel) {
  if (loopLevel < 0) loopLevel = 0;
  auto& begun = Begun();
  begun.resize(static_cast<std::size_t>(loopLevel) + 1, 0);
  begun.back() = ++g_lastSerial;
}

}  // namespace fw
