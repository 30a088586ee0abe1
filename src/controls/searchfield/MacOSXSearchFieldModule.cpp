/*
 * Finds a window's content view by building a view identifier and searching for it from the
 * window's root view. It also converts four-character codes between text, memory order and a
 * big-endian number.
 */
#include "controls/searchfield/MacOSXSearchFieldModule.h"

#include <cstring>

#include "carbon/Carbon.h"
#include "framework/App.h"

namespace MacOSXSearchFieldModule {

static_assert(sizeof(ControlID) == sizeof(carbon::HIViewID));
static_assert(sizeof(HIRect) == sizeof(carbon::HIRect));

int32_t GetContentViewForWindow(fw::Window* w) {
  ControlID cid;
  // The code's characters are put in reverse order before being copied byte for byte into the
  // identifier's signature.
  std::string sig = SmartReverse("wind");
  std::memcpy(cid.signature, sig.data(), 4);
  cid.id = 1;
  carbon::HIViewID id;
  std::memcpy(&id, &cid, sizeof id);
  carbon::HIViewRef root = carbon::HIViewGetRoot(carbon::GetWindowRefOf(w));
  carbon::HIViewRef found = 0;
  if (carbon::HIViewFindByID(root, id, &found) != carbon::noErr) return 0;
  return static_cast<int32_t>(found);
}

uint32_t OSTypeToUInt32(const std::string& code) {
  uint32_t v = 0;
  // Each step shifts by 256 and adds the next byte, with absent bytes counting as 0. For example,
  // "ab" gives 0x61620000.
  for (size_t i = 0; i < 4; ++i) v = v * 256 + (i < code.size() ? static_cast<unsigned char>(code[i]) : 0);
  return v;
}

std::string Reverse(const std::string& s) {
  // Whole UTF-8 characters are moved, never their bytes apart.
  std::string out;
  size_t end = s.size();
  while (end > 0) {
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    out.append(s, start, end - start);
    end = start;
    fw::Yield();
  }
  return out;
}

std::string SmartReverse(const std::string& s) { return Reverse(s); }

}  // namespace MacOSXSearchFieldModule
