#pragma once
// A user action: what one press of a mouse button or a key sets off (a click, a typed key, a menu
// command or its shortcut), up to the next press in the same event loop or an outer one. A press
// in a dialog or menu the action opened (the OK of its message, an item of its pop-up) begins an
// action inside it, and when that dialog is gone the outer action goes on. Work that no press set
// off (the start, a repaint, a timer) belongs to the action before it.
#include <cstdint>

namespace fw {

class UserAction {
 public:
  // The action under way now.
  static UserAction Current();
  // True until a later press in this action's event loop, or in an outer one, has begun another.
  bool UnderWay() const;

  // Framework use: a press delivered by the event loop running at this nesting level (0: none
  // runs) begins an action.
  static void Begin(int loopLevel);

 private:
  UserAction(int level, uint64_t serial) : level_(level), serial_(serial) {}
  int level_;
  uint64_t serial_;
};

}  // namespace fw
