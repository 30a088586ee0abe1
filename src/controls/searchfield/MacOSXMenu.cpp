/*
 * Wraps one Carbon menu through its handle and holds exactly one Menu Manager reference to it:
 * Constructor(handle) retains before it drops any menu it held, and the destructor releases. Menus
 * this code makes itself (a new one or a duplicate) come with a creation reference, which is
 * released once the wrapper holds its own. Every item call checks the handle first and does
 * nothing, or returns 0, false, an empty string or null, while no menu is held. Failed calls whose
 * status is checked go to RaiseError, which fires Error if it is set. Item text goes to the Menu
 * Manager as a temporary CFString and comes back as UTF-8.
 */
#include "controls/searchfield/MacOSXMenu.h"

#include <vector>

#include "carbon/Carbon.h"
#include "controls/searchfield/MacOSXSearchFieldModule.h"

using namespace carbon;

namespace {

// A CFString for one call; released when the call is done.
struct TempString {
  // If the text can't be made into a CFString, ref stays null and the destructor has nothing to
  // release.
  explicit TempString(const std::string& s)
      : ref(CFStringCreateWithCString(kCFAllocatorDefault, s.c_str(), kCFStringEncodingUTF8)) {}
  ~TempString() {
    if (ref) CFRelease(ref);
  }
  TempString(const TempString&) = delete;
  TempString& operator=(const TempString&) = delete;
  CFStringRef ref;
};

MenuRef Ref(int32_t h) { return static_cast<MenuRef>(h); }

// The Menu Manager takes an item whose whole text is "-" for a separator unless told to show the
// text as it is; any other text needs no attribute.
MenuItemAttributes Literal(const std::string& text) { return text == "-" ? kMenuItemAttrIgnoreMeta : 0; }
MenuItemIndex Index(int32_t item) { return static_cast<MenuItemIndex>(item); }

}  // namespace

MacOSXMenu::MacOSXMenu() { Constructor(); }

MacOSXMenu::MacOSXMenu(int32_t handle) { Constructor(handle); }

void MacOSXMenu::Constructor() {
  if (pHandle != 0) return;
  MenuRef menu = 0;
  // On failure the object stays without a menu and Open does not fire.
  OSStatus s = CreateNewMenu(37, 0, &menu);
  if (s != noErr) {
    RaiseError(s);
    return;
  }
  Constructor(static_cast<int32_t>(menu));
  // Drops the creation reference: the one this object took is the only one left.
  s = ReleaseMenu(menu);
  if (s != noErr) RaiseError(s);
}

void MacOSXMenu::Constructor(int32_t handle) {
  if (handle == 0) return;
  // The retain has to come before the old menu is released, which matters when handle equals
  // pHandle: releasing first could let the count reach zero and free the menu before it is
  // retained again.
  OSStatus s = RetainMenu(Ref(handle));
  if (s != noErr) {
    RaiseError(s);
    return;
  }
  // The object owns exactly one reference: a menu it held before is given back.
  if (pHandle != 0) ReleaseMenu(Ref(pHandle));
  pHandle = handle;
  // Open fires only after pHandle is set, so its handler can already add items.
  if (Open) Open();
}

MacOSXMenu::~MacOSXMenu() {
  if (pHandle == 0) return;
  // If the release fails, pHandle keeps its value.
  OSStatus s = ReleaseMenu(Ref(pHandle));
  if (s != noErr) {
    RaiseError(s);
    return;
  }
  pHandle = 0;
}

void MacOSXMenu::AppendItem(const std::string& text, uint32_t attributes) {
  if (pHandle == 0) return;
  TempString t(text);
  OSStatus s = AppendMenuItemTextWithCFString(Ref(pHandle), t.ref, attributes,
                                              MacOSXSearchFieldModule::OSTypeToUInt32(""), nullptr);
  if (s != noErr) RaiseError(s);
}

void MacOSXMenu::InsertItem(int32_t item, const std::string& text, uint32_t attributes) {
  if (pHandle == 0) return;
  TempString t(text);
  // The Menu Manager inserts after the index it is given, so item - 1 puts the new item at
  // position item. Insert(1, ...) goes after index 0, to the top; Insert(3, ...) on a four-item
  // menu becomes the new item 3.
  OSStatus s = InsertMenuItemTextWithCFString(Ref(pHandle), t.ref, Index(item - 1), attributes, 0);
  if (s != noErr) RaiseError(s);
}

// Append("-") passes the ignore-meta attribute, so the item shows a dash; AppendSeparator passes
// the separator attribute instead.
void MacOSXMenu::Append(const std::string& text) { AppendItem(text, Literal(text)); }
void MacOSXMenu::Insert(int32_t item, const std::string& text) { InsertItem(item, text, Literal(text)); }
void MacOSXMenu::AppendSeparator() { AppendItem("-", kMenuItemAttrSeparator); }
void MacOSXMenu::InsertSeparator(int32_t item) { InsertItem(item, "-", kMenuItemAttrSeparator); }

void MacOSXMenu::Remove(int32_t item) {
  if (pHandle == 0) return;
  // The result isn't checked, so an item out of range raises no Error.
  DeleteMenuItem(Ref(pHandle), Index(item));
}

int32_t MacOSXMenu::Count() const {
  if (pHandle == 0) return 0;
  return CountMenuItems(Ref(pHandle));
}

std::string MacOSXMenu::Text(int32_t item) {
  if (pHandle == 0) return "";
  CFStringRef copy = 0;
  OSStatus s = CopyMenuItemTextAsCFString(Ref(pHandle), Index(item), &copy);
  if (s != noErr) {
    RaiseError(s);
    return "";
  }
  // A successful call that yields no string gives empty text.
  if (copy == 0) return "";
  std::string out = CFStringToString(copy);
  CFRelease(copy);
  return out;
}

void MacOSXMenu::Text(int32_t item, const std::string& text) {
  if (pHandle == 0) return;
  TempString t(text);
  OSStatus s = SetMenuItemTextWithCFString(Ref(pHandle), Index(item), t.ref);
  // An item stays an item whatever its new text (a separator stays a separator).
  if (s == noErr && Literal(text) != 0) s = ChangeMenuItemAttributes(Ref(pHandle), Index(item), Literal(text), 0);
  if (s != noErr) RaiseError(s);
}

bool MacOSXMenu::Checked(int32_t item) const {
  if (pHandle == 0) return false;
  CharParameter mark = 0;
  GetItemMark(Ref(pHandle), Index(item), &mark);
  // Only the standard check mark counts; an item marked with any other character reads as
  // unchecked.
  return mark == checkMark;
}

void MacOSXMenu::Checked(int32_t item, bool value) {
  if (pHandle == 0) return;
  CheckMenuItem(Ref(pHandle), Index(item), value);
}

bool MacOSXMenu::Enabled(int32_t item) {
  if (pHandle == 0) return false;
  MenuItemAttributes attrs = 0;
  OSStatus s = GetMenuItemAttributes(Ref(pHandle), Index(item), &attrs);
  if (s != noErr) {
    RaiseError(s);
    return false;
  }
  return (attrs & kMenuItemAttrDisabled) == 0;
}

void MacOSXMenu::Enabled(int32_t item, bool value) {
  if (pHandle == 0) return;
  // ChangeMenuItemAttributes takes the attributes to set, then the ones to clear: enabling clears
  // the disabled bit and disabling sets it.
  OSStatus s = value ? ChangeMenuItemAttributes(Ref(pHandle), Index(item), 0, kMenuItemAttrDisabled)
                     : ChangeMenuItemAttributes(Ref(pHandle), Index(item), kMenuItemAttrDisabled, 0);
  if (s != noErr) RaiseError(s);
}

int32_t MacOSXMenu::Indent(int32_t item) {
  if (pHandle == 0) return 0;
  UInt32 level = 0;
  OSStatus s = GetMenuItemIndent(Ref(pHandle), Index(item), &level);
  if (s != noErr) {
    RaiseError(s);
    return 0;
  }
  return static_cast<int32_t>(level);
}

void MacOSXMenu::Indent(int32_t item, int32_t level) {
  if (pHandle == 0) return;
  OSStatus s = SetMenuItemIndent(Ref(pHandle), Index(item), static_cast<UInt32>(level));
  if (s != noErr) RaiseError(s);
}

std::shared_ptr<MacOSXMenu> MacOSXMenu::Submenu(int32_t item) {
  if (pHandle == 0) return nullptr;
  MenuRef sub = 0;
  OSStatus s = GetMenuItemHierarchicalMenu(Ref(pHandle), Index(item), &sub);
  if (s != noErr) {
    RaiseError(s);
    return nullptr;
  }
  if (sub == 0) return nullptr;
  // Each call returns a new wrapper that holds its own reference, so two calls give two objects on
  // one menu.
  return std::make_shared<MacOSXMenu>(static_cast<int32_t>(sub));
}

void MacOSXMenu::Submenu(int32_t item, const std::shared_ptr<MacOSXMenu>& submenu) {
  // A null submenu detaches the item's submenu; a wrapper that holds no menu changes nothing.
  if (pHandle == 0 || (submenu && submenu->pHandle == 0)) return;
  OSStatus s = SetMenuItemHierarchicalMenu(Ref(pHandle), Index(item), submenu ? Ref(submenu->pHandle) : 0);
  if (s != noErr) {
    RaiseError(s);
    return;
  }
  // Nothing reads menu IDs; the receiving menu carries the new one.
  ++LastMenuID;
  // IDs count up per object from 1, so the first submenu set gives this menu ID 1 and the next
  // gives 2. This runs when a submenu is detached too.
  SetMenuID(Ref(pHandle), static_cast<MenuID>(LastMenuID));
}

std::shared_ptr<MacOSXMenu> MacOSXMenu::Clone() {
  if (pHandle == 0) return nullptr;
  MenuRef copy = 0;
  OSStatus s = DuplicateMenu(Ref(pHandle), &copy);
  if (s != noErr) {
    RaiseError(s);
    return nullptr;
  }
  auto clone = std::make_shared<MacOSXMenu>(static_cast<int32_t>(copy));
  // As in Constructor(), the duplicate's creation reference is dropped once the clone holds its
  // own.
  s = ReleaseMenu(copy);
  if (s != noErr) RaiseError(s);
  return clone;
}

int32_t MacOSXMenu::Show(int32_t vertical, int32_t horizontal) {
  if (pHandle == 0) return 0;
  // Point stores the vertical coordinate first.
  Point pt{static_cast<short>(vertical), static_cast<short>(horizontal)};
  LocalToGlobal(&pt);
  SInt32 r = PopUpMenuSelect(Ref(pHandle), pt.v, pt.h, 1);
  // For example, a return of 5 * 65536 + 3 gives item 3, and 0 means nothing was chosen.
  if (r == 0) return 0;
  // The high word names the menu holding the item; only the item's number is kept.
  return static_cast<int32_t>(static_cast<uint32_t>(r) % 65536u);
}

void MacOSXMenu::SetStyle(int32_t item, int style) {
  if (pHandle == 0) return;
  SetItemStyle(Ref(pHandle), Index(item), static_cast<StyleParameter>(style));
}

bool MacOSXMenu::TestStyle(int32_t item, int style) const {
  if (pHandle == 0) return false;
  Style current = 0;
  GetItemStyle(Ref(pHandle), Index(item), &current);
  // Normal means no style bit is set; any other style needs all of its bits. With bold and italic
  // set (3), TextItalic (2) is true and TextNormal is false.
  if (style == 0) return current == 0;
  return (current & style) == style;
}

std::string MacOSXMenu::CFStringToString(uint32_t cf) {
  if (cf == 0) return "";
  CFIndex length = CFStringGetLength(cf);
  // This is the worst-case UTF-8 size for the length; the buffer adds one byte for the terminator.
  // A negative size gives empty text.
  CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8);
  if (size < 0) return "";
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  // A failed conversion gives empty text rather than a partial string.
  if (!CFStringGetCString(cf, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8)) return "";
  return std::string(buffer.data());
}
