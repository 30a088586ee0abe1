#include "framework/UserAction.h"

#include <QThread>
#include <algorithm>
#include <cstddef>
#include <utility>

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
  // The presses of a dialog whose loop has returned ended with it: what runs now goes on with the
  // action of the innermost loop still running.
  std::size_t levels = begun.size();
  const int running = QThread::currentThread()->loopLevel();
  if (running >= 0) levels = std::min(levels, static_cast<std::size_t>(running) + 1);
  while (levels > 1 && begun[levels - 1] == 0) --levels;
  if (levels > 0 && begun[levels - 1] == 0) levels = begun.size();
  return UserAction(std::vector<uint64_t>(begun.begin(), begun.begin() + static_cast<std::ptrdiff_t>(levels)));
}

bool UserAction::UnderWay() const {
  // What runs now is this action's work when it is the current action, or when the current one
  // opened the dialog this one was begun in: that dialog is gone and the outer action goes on. A
  // later press in a dialog this action opened begins work of its own.
  const UserAction now = Current();
  if (serials_.empty()) return now.serials_.empty();
  return !now.serials_.empty() && now.serials_.size() <= serials_.size() &&
         std::equal(now.serials_.begin(), now.serials_.end(), serials_.begin());
}

void UserAction::Begin(int loopLevel) {
  if (loopLevel < 0) loopLevel = 0;
  auto& begun = Begun();
  begun.resize(static_cast<std::size_t>(loopLevel) + 1, 0);
  begun.back() = ++g_lastSerial;
}

}  // namespace fw
