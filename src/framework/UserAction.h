#pragma once
// A user action: what one press of a mouse button or a key sets off (a click, a typed key, a menu
// command or its shortcut), up to the next press in the same event loop or an outer one. A press
// in a dialog or menu the action opened (the OK of its message, an item of its pop-up) begins an
// action inside it, and when that dialog is gone the outer action goes on. Work that no press set
// off (the start, a repaint, a timer) belongs to the action before it.
#include <cstdint>
#include <utility>
#include <vector>

namespace fw {

class UserAction {
 public:
  // The action under way now: the one begun last in the innermost event loop still running.
  static UserAction Current();
  // True while what runs is this action's work: until a later press in its event loop or an outer
  // one, or in a dialog it opened, has begun another. When the dialog it was begun in is gone, its
  // work goes on in the action that opened that dialog.
  bool UnderWay() const;

  // Framework use: a press delivered by the event loop running at this nesting level (0: none
  // runs) begins an action.
  static void Begin(int loopLevel);

 private:
  explicit UserAction(std::vector<uint64_t> serials) : serials_(std::move(serials)) {}
  // The serial of this action (last) and of each action enclosing it, from the outermost loop in;
  // empty for the time before any press.
  std::vector<uint64_t> serials_;
};

}  // namespace fw
