// The field's properties: each lives in the native view and is read or written through it.
#include <cstring>
#include <vector>

#include "carbon/Carbon.h"
#include "controls/searchfield/MacOSXSearchField.h"

using namespace MacOSXSearchFieldModule;

namespace {
// Turns the stored integer handle back into a view reference for the Carbon calls.
carbon::HIViewRef V(int32_t h) { return static_cast<carbon::HIViewRef>(h); }
}  // namespace

// With no view, or after a failed call, the result is an empty string. A failed call is also
// passed to HandleError.
std::string MacOSXSearchField::Placeholder() {
  if (pHandle == 0) return "";
  carbon::CFStringRef text = 0;
  carbon::OSStatus s = carbon::HISearchFieldCopyDescriptiveText(V(pHandle), &text);
  if (s != carbon::noErr) {
    HandleError(s, "HISearchFieldCopyDescriptiveText");
    return "";
  }
  std::string out = StringFromCFString(static_cast<int32_t>(text));
  // A copy made for us: ours to release.
  if (text) carbon::CFRelease(text);
  return out;
}

void MacOSXSearchField::Placeholder(const std::string& v) {
  if (pHandle == 0) return;
  int32_t cf = CFStringFromString(v);
  carbon::OSStatus s = carbon::HISearchFieldSetDescriptiveText(V(pHandle), static_cast<carbon::CFStringRef>(cf));
  // The new string is released right after the set call, whether or not the call succeeded. The
  // error is reported only after that.
  if (cf) carbon::CFRelease(static_cast<carbon::CFTypeRef>(cf));
  if (s != carbon::noErr) HandleError(s, "HISearchFieldSetDescriptiveText");
}

bool MacOSXSearchField::Enabled() {
  if (pHandle == 0) return false;
  carbon::Boolean latent = false;
  // The latent state is read into a local and then dropped; only the returned value is used.
  return carbon::HIViewIsEnabled(V(pHandle), &latent);
}

void MacOSXSearchField::Enabled(bool v) {
  if (pHandle == 0) return;
  carbon::OSStatus s = carbon::HIViewSetEnabled(V(pHandle), v);
  if (s != carbon::noErr) HandleError(s, "HIViewSetEnabled");
}

bool MacOSXSearchField::Visible() {
  if (pHandle == 0) return false;
  return carbon::HIViewIsVisible(V(pHandle));
}

void MacOSXSearchField::Visible(bool v) {
  if (pHandle == 0) return;
  carbon::OSStatus s = carbon::HIViewSetVisible(V(pHandle), v);
  if (s != carbon::noErr) HandleError(s, "HIViewSetVisible");
}

bool MacOSXSearchField::Active() {
  if (pHandle == 0) return false;
  carbon::Boolean latent = false;
  return carbon::HIViewIsActive(V(pHandle), &latent);
}

void MacOSXSearchField::Active(bool v) {
  if (pHandle == 0) return;
  carbon::OSStatus s = carbon::HIViewSetActivated(V(pHandle), v);
  if (s != carbon::noErr) HandleError(s, "HIViewSetActivated");
}

// The cancel button is one attribute bit, read and written the same way as the search icon.
bool MacOSXSearchField::HasCancelButton() { return TestAttribute(kHISearchFieldAttributesCancel()); }

void MacOSXSearchField::HasCancelButton(bool v) {
  if (v)
    ChangeAttributes(kHISearchFieldAttributesCancel(), 0);
  else
    ChangeAttributes(0, kHISearchFieldAttributesCancel());
}

bool MacOSXSearchField::HasSearchIcon() { return TestAttribute(kHISearchFieldAttributesSearchIcon()); }

void MacOSXSearchField::HasSearchIcon(bool v) {
  if (v)
    ChangeAttributes(kHISearchFieldAttributesSearchIcon(), 0);
  else
    ChangeAttributes(0, kHISearchFieldAttributesSearchIcon());
}

// Set and clear are bit masks. Every caller here passes one of them as 0, so each call moves
// exactly one bit.
void MacOSXSearchField::ChangeAttributes(int32_t set, int32_t clear) {
  if (pHandle == 0) return;
  carbon::OSStatus s = carbon::HISearchFieldChangeAttributes(V(pHandle), static_cast<carbon::OptionBits>(set),
                                                             static_cast<carbon::OptionBits>(clear));
  if (s != carbon::noErr) HandleError(s, "HISearchFieldChangeAttributes");
}

// Returns true only when every bit of value is set. For example, value 3 against attributes 1
// gives false.
bool MacOSXSearchField::TestAttribute(int32_t value) {
  if (pHandle == 0) return false;
  carbon::OptionBits attributes = 0;
  carbon::HISearchFieldGetAttributes(V(pHandle), &attributes);
  return (attributes & static_cast<carbon::OptionBits>(value)) == static_cast<carbon::OptionBits>(value);
}

// The width limits live in the view's maximum and minimum values, not in its frame.
int32_t MacOSXSearchField::MaxWidth() {
  if (pHandle == 0) return 0;
  return carbon::HIViewGetMaximum(V(pHandle));
}

void MacOSXSearchField::MaxWidth(int32_t v) {
  if (pHandle == 0) return;
  carbon::OSStatus s = carbon::HIViewSetMaximum(V(pHandle), v);
  if (s != carbon::noErr) HandleError(s, "HIViewSetMaximum");
}

int32_t MacOSXSearchField::MinWidth() {
  if (pHandle == 0) return 0;
  return carbon::HIViewGetMinimum(V(pHandle));
}

void MacOSXSearchField::MinWidth(int32_t v) {
  if (pHandle == 0) return;
  carbon::OSStatus s = carbon::HIViewSetMinimum(V(pHandle), v);
  if (s != carbon::noErr) HandleError(s, "HIViewSetMinimum");
}

std::string MacOSXSearchField::Text() {
  // The text is requested as control data tagged "cfst", with the tag first converted to a
  // big-endian number.
  const carbon::ResType tag = OSTypeToUInt32("cfst");
  carbon::Size size = 0;
  carbon::GetControlDataSize(V(pHandle), 5, tag, &size);
  if (size < 1) return "";
  // Only a string reference is text; data of any other size is not read as one.
  if (size != static_cast<carbon::Size>(sizeof(carbon::CFStringRef))) return "";
  // The buffer is exactly one string reference long; its first four bytes are taken as the
  // reference below.
  std::vector<unsigned char> buffer(static_cast<size_t>(size));
  carbon::OSErr s = carbon::GetControlData(V(pHandle), 5, tag, size, buffer.data(), nullptr);
  if (s != carbon::noErr) {
    HandleError(s, "GetControlData");
    return "";
  }
  int32_t cf = 0;
  std::memcpy(&cf, buffer.data(), 4);
  std::string out = StringFromCFString(cf);
  // The view hands out a copy: released here, or every keystroke would leave one behind.
  if (cf) carbon::CFRelease(static_cast<carbon::CFTypeRef>(cf));
  return out;
}

void MacOSXSearchField::Text(const std::string& v) {
  int32_t cf = CFStringFromString(v);
  // When the string cannot be made, the method returns without touching the view and without
  // reporting anything.
  if (cf == 0) return;
  // The four bytes of the reference itself are passed as the data.
  carbon::OSErr s = carbon::SetControlData(V(pHandle), 5, OSTypeToUInt32("cfst"), 4, &cf);
  carbon::CFRelease(static_cast<carbon::CFTypeRef>(cf));
  if (s != carbon::noErr) {
    HandleError(s, "SetControlData");
    return;
  }
  // The cancel button shows while there is text to cancel, whoever put it there.
  HasCancelButton(!v.empty());
}

MacOSXMenuPtr MacOSXSearchField::Menu() {
  // Never nil: the main window works on what this returns without looking.
  if (pHandle == 0) return std::make_shared<MacOSXMenu>(0);
  carbon::MenuRef menu = 0;
  carbon::OSStatus s = carbon::HISearchFieldGetSearchMenu(V(pHandle), &menu);
  if (s != carbon::noErr) {
    HandleError(s, "HISearchFieldGetSearchMenu");
    return std::make_shared<MacOSXMenu>(0);
  }
  // Each call wraps the menu reference in a new object, so two calls give two different wrappers
  // for the same menu.
  return std::make_shared<MacOSXMenu>(static_cast<int32_t>(menu));
}

void MacOSXSearchField::Menu(const MacOSXMenuPtr& m) {
  if (pHandle == 0) return;
  // A nil m clears the menu by passing 0.
  carbon::OSStatus s = carbon::HISearchFieldSetSearchMenu(V(pHandle), m ? static_cast<carbon::MenuRef>(int32_t(*m)) : 0);
  if (s != carbon::noErr) {
    HandleError(s, "HISearchFieldSetSearchMenu");
    return;
  }
  // The menu's Carbon events are hooked up only after the view has accepted the menu.
  if (m) RegisterCarbonEventHandlerForMenu(m);
}

void MacOSXSearchField::SetFocus() {
  if (pHandle == 0) return;
  // With no owning window there is nothing to focus, and no error is reported.
  carbon::WindowRef owner = carbon::GetControlOwner(V(pHandle));
  if (owner == 0) return;
  carbon::OSErr s = carbon::SetKeyboardFocus(owner, V(pHandle), 5);
  if (s != carbon::noErr) HandleError(s, "SetKeyboardFocus");
}

std::string MacOSXSearchField::StringFromCFString(int32_t c) {
  if (c == 0) return "";
  auto ref = static_cast<carbon::CFStringRef>(c);
  carbon::CFIndex length = carbon::CFStringGetLength(ref);
  // Takes the worst-case UTF-8 byte count for the string's length; the extra byte below leaves
  // room for the terminating zero.
  carbon::CFIndex size = carbon::CFStringGetMaximumSizeForEncoding(length, carbon::kCFStringEncodingUTF8);
  if (size < 0) return "";
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  if (!carbon::CFStringGetCString(ref, buffer.data(), static_cast<carbon::CFIndex>(buffer.size()),
                                  carbon::kCFStringEncodingUTF8))
    return "";
  // Construction stops at the first zero byte, so the result covers only the converted text.
  return std::string(buffer.data());
}

int32_t MacOSXSearchField::CFStringFromString(const std::string& t) {
  // Our strings are always UTF-8; the bytes up to the first zero byte are the C string.
  return static_cast<int32_t>(
      carbon::CFStringCreateWithCString(carbon::kCFAllocatorDefault, t.c_str(), carbon::kCFStringEncodingUTF8));
}
