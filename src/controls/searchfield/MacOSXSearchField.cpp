/*
 * Puts a Carbon search field view on a window and turns its Carbon events into the object's
 * events. Each field registers in a process-wide list keyed by its view handle. Every handler it
 * installs, whether on the view, the window or a menu, carries that handle as user data, so
 * Callback, HandleCarbonEvent and FindSearchField bring each event back to the field's
 * CarbonEventReceived. Create must run first: it makes the view, sets pHandle, registers the field
 * and, given a window, adds the view to the content view and installs mouse handlers. Destroy
 * fires Close and takes the field out of the list.
 */
#include "controls/searchfield/MacOSXSearchField.h"

#include <cstring>

#include "carbon/Carbon.h"
#include "framework/App.h"
#include "framework/SystemLog.h"
#include "framework/Text.h"
#include "framework/Window.h"

using namespace MacOSXSearchFieldModule;

struct MacOSXSearchFieldCallback {
  static int32_t Run(int32_t callRef, int32_t event, int32_t userData) {
    return MacOSXSearchField::HandleCarbonEvent(callRef, event, userData);
  }
};

namespace {

// The one shape of the three registrations' callbacks: the user data is the view reference.
carbon::OSStatus Callback(carbon::EventHandlerCallRef callRef, carbon::EventRef event, void* userData) {
  // All three references travel as 32-bit values; the user data is the view handle that UserData
  // stored.
  return MacOSXSearchFieldCallback::Run(static_cast<int32_t>(callRef), static_cast<int32_t>(event),
                                        static_cast<int32_t>(reinterpret_cast<uintptr_t>(userData)));
}

// The handle widens through uint32_t, so a negative handle zero-extends into the pointer, and
// Callback's narrowing gives back the same int32_t.
void* UserData(int32_t handle) { return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(handle))); }

// An event type list as Carbon reads it: per type the class code reversed into memory (so the
// little-endian word equals the code) and the kind in machine order, eight bytes each.
std::vector<carbon::EventTypeSpec> TypeList(const std::vector<std::pair<std::string, uint32_t>>& types) {
  // Each pair takes eight bytes: four for the class code, then four for the kind. For example,
  // three pairs make 24 bytes.
  std::vector<unsigned char> bytes(types.size() * 8);
  for (size_t i = 0; i < types.size(); ++i) {
    std::string code = SmartReverse(types[i].first);
    std::memcpy(&bytes[i * 8], code.data(), 4);
    std::memcpy(&bytes[i * 8 + 4], &types[i].second, 4);
  }
  // The whole byte block is copied over the specs, one spec per pair, which requires an
  // EventTypeSpec to be eight bytes. An empty input gives an empty list.
  std::vector<carbon::EventTypeSpec> list(bytes.size() / 8);
  std::memcpy(list.data(), bytes.data(), bytes.size());
  return list;
}

}  // namespace

// --- Registry ----------------------------------------------------------------------------------

std::vector<std::shared_ptr<MacOSXSearchField>>& MacOSXSearchField::SearchFields() {
  // Lives until the process ends; fields leave it only through UnregisterSearchField.
  static auto* registry = new std::vector<std::shared_ptr<MacOSXSearchField>>;
  return *registry;
}

MacOSXSearchField::~MacOSXSearchField() {
  // Only a field that was not made shared can still be listed (without an owning reference).
  auto& r = SearchFields();
  // The walk goes backward so that erasing an entry doesn't skip the one after it.
  for (size_t i = r.size(); i-- > 0;)
    if (r[i].get() == this) r.erase(r.begin() + static_cast<std::ptrdiff_t>(i));
}

void MacOSXSearchField::RegisterSearchField(MacOSXSearchField* f) {
  auto& r = SearchFields();
  for (size_t i = 0; i < r.size(); ++i) {
    // A handle that is already listed returns before anything else, so no second handler is
    // installed.
    if (r[i]->Handle() == f->Handle()) return;
    fw::Yield();
  }
  // A field owned by a shared_ptr is shared by the registry. Otherwise the registry holds a
  // pointer with a no-op deleter, and the destructor removes that entry.
  std::shared_ptr<MacOSXSearchField> hold = f->weak_from_this().lock();
  if (!hold) hold = std::shared_ptr<MacOSXSearchField>(f, [](MacOSXSearchField*) {});
  r.push_back(hold);
  carbon::EventTargetRef target = carbon::HIObjectGetEventTarget(static_cast<carbon::HIObjectRef>(f->Handle()));
  if (target == 0) return;
  // A single UPP per registration function serves every field, because the view handle in the user
  // data tells the fields apart.
  static carbon::EventHandlerUPP callbackupp = nullptr;
  if (!callbackupp) callbackupp = carbon::NewEventHandlerUPP(Callback);
  auto list = TypeList({{"srfd", 1}, {"txfd", 1}, {"cntl", 7}, {"txfd", 3}, {"cntl", 105}});
  carbon::OSStatus s = carbon::InstallEventHandler(target, callbackupp, static_cast<uint32_t>(list.size()),
                                                   list.data(), UserData(f->Handle()), nullptr);
  // A failure here is only logged; Error does not fire.
  if (s != carbon::noErr) LogError(s, "InstallEventHandler");
}

void MacOSXSearchField::UnregisterSearchField(MacOSXSearchField* f) {
  auto& r = SearchFields();
  // Removed entries are dropped after the walk: dropping one may end its object.
  std::vector<std::shared_ptr<MacOSXSearchField>> removed;
  // The handle is read once before the walk, and the removed entries keep f alive until the
  // function returns.
  int32_t handle = f->Handle();
  for (size_t i = r.size(); i-- > 0;) {
    if (r[i]->Handle() == handle) {
      removed.push_back(r[i]);
      r.erase(r.begin() + static_cast<std::ptrdiff_t>(i));
    }
    fw::Yield();
  }
}

std::shared_ptr<MacOSXSearchField> MacOSXSearchField::FindSearchField(int32_t view) {
  auto& r = SearchFields();
  // The walk runs backward, so the most recently registered field with that handle wins. A
  // non-shared field comes back through its non-owning pointer.
  for (size_t i = r.size(); i-- > 0;) {
    if (r[i]->Handle() == view) return r[i];
    fw::Yield();
  }
  return nullptr;
}

void MacOSXSearchField::RegisterSearchFieldOnWindow(MacOSXSearchField* f, fw::Window* w) {
  carbon::EventTargetRef target = carbon::HIObjectGetEventTarget(carbon::GetWindowRefOf(w));
  if (target == 0) return;
  static carbon::EventHandlerUPP callbackupp = nullptr;
  if (!callbackupp) callbackupp = carbon::NewEventHandlerUPP(Callback);
  // These handlers sit on the window, so each field on it sees that window's mouse events;
  // ClickRouting then keeps only clicks that land on the field.
  auto list = TypeList({{"mous", 2}, {"mous", 1}, {"mous", 6}});
  carbon::OSStatus s = carbon::InstallEventHandler(target, callbackupp, static_cast<uint32_t>(list.size()),
                                                   list.data(), UserData(f->Handle()), nullptr);
  if (s != carbon::noErr) LogError(s, "InstallEventHandler");
}

std::string MacOSXSearchField::OSType(int32_t code) {
  static char* m = nullptr;
  if (!m) m = new char[4];
  // The code's bytes are copied in machine order. The buffer is static and is reused on every
  // call.
  std::memcpy(m, &code, 4);
  // The four bytes as Mac Roman text.
  char z[5] = {m[0], m[1], m[2], m[3], 0};
  carbon::CFStringRef s = carbon::CFStringCreateWithCString(carbon::kCFAllocatorDefault, z, carbon::kCFStringEncodingMacRoman);
  std::string out = StringFromCFString(static_cast<int32_t>(s));
  if (s) carbon::CFRelease(s);
  return out;
}

// --- Creation and placement --------------------------------------------------------------------

bool MacOSXSearchField::Create(fw::Window* w) {
  // The view starts with zero bounds; its frame is set later through Left, Top, Width and Height
  // or SetFrame.
  carbon::HIRect bounds{{0, 0}, {0, 0}};
  int32_t empty = CFStringFromString("");
  carbon::HIViewRef view = 0;
  carbon::OSStatus s = carbon::HISearchFieldCreate(&bounds, 0, 0, static_cast<carbon::CFStringRef>(empty), &view);
  // The empty text string is released right after the call, whether or not creation worked.
  if (empty) carbon::CFRelease(static_cast<carbon::CFTypeRef>(empty));
  if (s != carbon::noErr) {
    HandleError(s, "HISearchFieldCreate");
    return false;
  }
  // pHandle must be set before registering, because the registry matches entries by Handle().
  pHandle = static_cast<int32_t>(view);
  RegisterSearchField(this);
  // With no window, the field is created unparented and without mouse handlers, and Open still
  // fires.
  if (w) {
    MyContentView = GetContentViewForWindow(w);
    // A failure from here on leaves the field registered and view-created, with Open not fired.
    if (MyContentView == 0) {
      HandleError("Could not locate window's content view");
      return false;
    }
    if (!AddToView(MyContentView)) return false;
    RegisterSearchFieldOnWindow(this, w);
  }
  if (Open) Open();
  return true;
}

bool MacOSXSearchField::AddToView(int32_t parentView) {
  carbon::OSStatus s = carbon::HIViewAddSubview(static_cast<carbon::HIViewRef>(parentView), static_cast<carbon::HIViewRef>(pHandle));
  if (s != carbon::noErr) {
    HandleError(s, "HIViewAddSubview");
    return false;
  }
  // The view is placed at the origin of its parent; callers move it afterward.
  s = carbon::HIViewPlaceInSuperviewAt(static_cast<carbon::HIViewRef>(pHandle), 0.0f, 0.0f);
  if (s != carbon::noErr) {
    HandleError(s, "HIViewPlaceInSuperviewAt");
    return false;
  }
  return true;
}

void MacOSXSearchField::Destroy() {
  // The registry may hold the last reference (and so may whoever drops the field from Close):
  // the object stays alive until Destroy has finished with it.
  std::shared_ptr<MacOSXSearchField> self = weak_from_this().lock();
  // Close runs before unregistering, so its handler still sees a registered field with its handle.
  if (Close) Close();
  UnregisterSearchField(this);
  // With pHandle at 0, GetFrame and SetFrame return at once.
  pHandle = 0;
}

// --- Frame -------------------------------------------------------------------------------------

void MacOSXSearchField::GetFrame(HIRect& r) {
  if (pHandle == 0) return;
  carbon::HIRect cr;
  // The caller's rectangle is copied in first, and the result replaces it only on success. The
  // copy relies on both HIRect types having the same layout.
  std::memcpy(&cr, &r, sizeof cr);
  carbon::OSStatus s = carbon::HIViewGetFrame(static_cast<carbon::HIViewRef>(pHandle), &cr);
  if (s != carbon::noErr) {
    HandleError(s, "HIViewGetFrame");
    return;
  }
  std::memcpy(static_cast<void*>(&r), &cr, sizeof cr);
}

void MacOSXSearchField::SetFrame(HIRect& r) {
  if (pHandle == 0) return;
  carbon::HIRect cr;
  std::memcpy(&cr, &r, sizeof cr);
  carbon::OSStatus s = carbon::HIViewSetFrame(static_cast<carbon::HIViewRef>(pHandle), &cr);
  if (s != carbon::noErr) HandleError(s, "HIViewSetFrame");
}

int32_t MacOSXSearchField::Left() {
  HIRect r;
  GetFrame(r);
  return fw::ToPixel(r.x);
}

int32_t MacOSXSearchField::Top() {
  HIRect r;
  GetFrame(r);
  return fw::ToPixel(r.y);
}

int32_t MacOSXSearchField::Width() {
  HIRect r;
  GetFrame(r);
  return fw::ToPixel(r.width);
}

int32_t MacOSXSearchField::Height() {
  HIRect r;
  GetFrame(r);
  return fw::ToPixel(r.height);
}

void MacOSXSearchField::Left(int32_t v) {
  HIRect r;
  GetFrame(r);
  // Each setter reads the frame and changes one value. For example, with a frame of (10, 20, 100,
  // 22), Width(150) gives (10, 20, 150, 22).
  r.x = static_cast<float>(v);
  SetFrame(r);
}

void MacOSXSearchField::Top(int32_t v) {
  HIRect r;
  GetFrame(r);
  r.y = static_cast<float>(v);
  SetFrame(r);
}

void MacOSXSearchField::Width(int32_t v) {
  HIRect r;
  GetFrame(r);
  r.width = static_cast<float>(v);
  SetFrame(r);
}

void MacOSXSearchField::Height(int32_t v) {
  HIRect r;
  GetFrame(r);
  r.height = static_cast<float>(v);
  SetFrame(r);
}

// --- Error reporting ---------------------------------------------------------------------------

void MacOSXSearchField::HandleError(int32_t code, const std::string& name) {
  // A zero status is ignored, so callers can pass a result through without testing it first, as
  // ClickRouting does.
  if (code == 0) return;
  // For example, a failing HIViewClick gives the message "HIViewClick failed with error #"
  // followed by the status.
  if (Error) Error(code, name + " failed with error #" + std::to_string(code));
  LogError(code, name);
}

void MacOSXSearchField::HandleError(const std::string& message) {
  // A message without a status reaches Error with code 0.
  if (Error) Error(0, message);
  LogError(message);
}

// The system log has one severity for these lines: they are all errors (level 1003).
void MacOSXSearchField::LogError(int32_t code, const std::string& name) {
  LogError(name + " failed with error #" + std::to_string(code));
}

void MacOSXSearchField::LogError(const std::string& message) { fw::SystemLog(message); }

// --- Carbon events -----------------------------------------------------------------------------

int32_t MacOSXSearchField::HandleCarbonEvent(int32_t callRef, int32_t event, int32_t userData) {
  std::shared_ptr<MacOSXSearchField> f = FindSearchField(userData);
  // Events for a view that isn't registered are returned as unhandled, so other handlers still get
  // them.
  if (!f) return carbon::eventNotHandledErr;
  // Held for the whole event: a handler may take the field out of the registry.
  return f->CarbonEventReceived(callRef, event);
}

int32_t MacOSXSearchField::CarbonEventReceived(int32_t, int32_t event) {
  auto e = static_cast<carbon::EventRef>(event);
  // The class code is read as four characters and reversed, so it can be compared with codes
  // written in reading order such as "cntl".
  std::string cls = SmartReverse(OSType(static_cast<int32_t>(carbon::GetEventClass(e))));
  uint32_t kind = carbon::GetEventKind(e);

  if (cls == "cntl" && kind == 7) {
    int16_t part = 0;
    carbon::OSStatus s = carbon::GetEventParameter(e, OSTypeToUInt32("cprt"), OSTypeToUInt32("cprt"), nullptr,
                                                   sizeof part, nullptr, &part);
    if (s != carbon::noErr) {
      HandleError(s, "GetEventParameter");
    } else if (part == 0) {
      if (LostFocus) LostFocus();
    } else {
      if (GotFocus) GotFocus();
    }
    return carbon::eventNotHandledErr;  // the platform's own focus handling still runs
  }
  if (cls == "cntl" && kind == 105) return SizeConstraints(event);
  // Empty text fires SearchCleared, and other text fires Search with it; the event counts as
  // handled.
  if (cls == "txfd" && kind == 1) {
    std::string t = Text();
    if (t.empty()) {
      if (SearchCleared) SearchCleared();
    } else if (Search) {
      Search(t);
    }
    return carbon::noErr;
  }
  if (cls == "txfd" && kind == 3) {
    std::string t = Text();
    // The cancel button shows only while there is text. Search and SearchCleared fire here only
    // with LiveSearch, and the event stays unhandled so the platform still processes it.
    HasCancelButton(!t.empty());
    if (LiveSearch) {
      if (t.empty()) {
        if (SearchCleared) SearchCleared();
      } else if (Search) {
        Search(t);
      }
    }
    return carbon::eventNotHandledErr;
  }
  if (cls == "srfd" && kind == 1) {
    // SearchCleared fires before the text is cleared, so its handler still sees the old text.
    if (SearchCleared) SearchCleared();
    Text("");
    HasCancelButton(false);
    return carbon::noErr;
  }
  if (cls == "mous" && (kind == 1 || kind == 2 || kind == 6)) return ClickRouting(event);
  if (cls == "cmds" && kind == 1) {
    // This 14-byte buffer receives the command; the menu handle is read from offset 8 and the item
    // index from offset 12.
    unsigned char command[14] = {};
    carbon::OSStatus s = carbon::GetEventParameter(e, OSTypeToUInt32("----"), OSTypeToUInt32("hcmd"), nullptr,
                                                   sizeof command, nullptr, command);
    if (s != carbon::noErr) {
      HandleError(s, "GetEventParameter");
      return carbon::eventNotHandledErr;
    }
    int32_t menu = 0;
    uint16_t item = 0;
    std::memcpy(&menu, command + 8, 4);
    std::memcpy(&item, command + 12, 2);
    // MenuChanged gets a new wrapper that takes its own reference to the menu.
    if (MenuChanged) MenuChanged(std::make_shared<MacOSXMenu>(menu), item);
    return carbon::noErr;
  }
  if (cls == "menu" && kind == 8) {
    if (EnableMenuItems) EnableMenuItems();
    return carbon::noErr;
  }
  return carbon::eventNotHandledErr;
}

// The field's width limits and a fixed height; only reported, never applied to its frame.
int32_t MacOSXSearchField::SizeConstraints(int32_t event) {
  auto e = static_cast<carbon::EventRef>(event);
  // Both sizes use a height of 16 and differ only in width. If setting the maximum fails, the
  // minimum is not set.
  float maxSize[2] = {static_cast<float>(MaxWidth()), 16.0f};
  carbon::OSStatus s = carbon::SetEventParameter(e, OSTypeToUInt32("mxsz"), OSTypeToUInt32("hisz"), sizeof maxSize, maxSize);
  if (s != carbon::noErr) {
    HandleError(s, "SetEventParameter");
    return carbon::eventNotHandledErr;
  }
  float minSize[2] = {static_cast<float>(MinWidth()), 16.0f};
  s = carbon::SetEventParameter(e, OSTypeToUInt32("mnsz"), OSTypeToUInt32("hisz"), sizeof minSize, minSize);
  if (s != carbon::noErr) {
    HandleError(s, "SetEventParameter");
    return carbon::eventNotHandledErr;
  }
  return carbon::noErr;
}

int32_t MacOSXSearchField::ClickRouting(int32_t event) {
  auto e = static_cast<carbon::EventRef>(event);
  carbon::HIViewRef hit = 0;
  // The hit test runs against the content view saved by Create; mouse handlers exist only for
  // fields created on a window.
  carbon::OSStatus s = carbon::HIViewGetViewForMouseEvent(static_cast<carbon::HIViewRef>(MyContentView), e, &hit);
  if (s != carbon::noErr || static_cast<int32_t>(hit) != pHandle) {
    // A click elsewhere (status 0) passes on without a trace; only a failing call is reported.
    HandleError(s, "HIViewGetViewForMouseEvent");
    return carbon::eventNotHandledErr;
  }
  // Only a click on this field reaches HIViewClick, and the event then counts as handled.
  s = carbon::HIViewClick(static_cast<carbon::HIViewRef>(pHandle), e);
  if (s != carbon::noErr) {
    HandleError(s, "HIViewClick");
    return carbon::eventNotHandledErr;
  }
  return carbon::noErr;
}

void MacOSXSearchField::RegisterCarbonEventHandlerForMenu(const MacOSXMenuPtr& m) {
  if (!m) return;
  // A null or empty menu, or one without an event target, installs nothing.
  carbon::EventTargetRef target = carbon::HIObjectGetEventTarget(static_cast<carbon::HIObjectRef>(m->Handle()));
  if (target == 0) return;
  static carbon::EventHandlerUPP callbackupp = nullptr;
  if (!callbackupp) callbackupp = carbon::NewEventHandlerUPP(Callback);
  auto list = TypeList({{"cmds", 1}, {"menu", 8}});
  carbon::OSStatus s = carbon::InstallEventHandler(target, callbackupp, static_cast<uint32_t>(list.size()), list.data(),
                                                   UserData(pHandle), nullptr);
  if (s != carbon::noErr) HandleError(s, "InstallEventHandler");
}
