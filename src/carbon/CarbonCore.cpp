// The object table, CoreFoundation strings and the event machinery.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "carbon/CarbonObjects.h"
#include "carbon/CarbonTesting.h"

namespace carbon {
namespace detail {

namespace {

struct Table {
  std::unordered_map<ObjectRef, std::unique_ptr<Object>> objects;
  // Starts well above 0 (no reference is ever 0) and only grows.
  ObjectRef next = 0x1000;
  std::map<std::string, OSStatus> failures;
};

// Never destroyed: views hold widgets that must not be deleted after the toolkit has gone.
Table& T() {
  static Table* t = new Table;
  return *t;
}

}  // namespace

// Gives the object the next reference, stores that reference in the object itself and takes
// ownership. References come out in order, so the first call returns 0x1000 and the second 0x1001.
// Because `next` only grows, a reference is not handed out again after its object is erased.
ObjectRef Insert(std::unique_ptr<Object> o) {
  ObjectRef ref = T().next++;
  o->ref = ref;
  T().objects[ref] = std::move(o);
  return ref;
}

Object* Find(ObjectRef ref) {
  // 0 is the null reference and Insert never produces it, so it is answered without a lookup.
  if (ref == 0) return nullptr;
  auto it = T().objects.find(ref);
  return it == T().objects.end() ? nullptr : it->second.get();
}

void Erase(ObjectRef ref) {
  auto it = T().objects.find(ref);
  // Erasing an unknown or already erased reference does nothing.
  if (it == T().objects.end()) return;
  // Moved out first, so a destructor that erases other objects never meets a half-removed entry.
  std::unique_ptr<Object> o = std::move(it->second);
  // The object itself is destroyed when `o` leaves scope at the end of the function, after this
  // erase.
  T().objects.erase(it);
}

// Returns the status queued for `call` by testing::FailNextCall and removes it, so each queued
// failure fires once. With nothing queued it returns noErr, which callers read as false and carry
// on.
OSStatus InjectedFailure(const char* call) {
  auto it = T().failures.find(call);
  if (it == T().failures.end()) return noErr;
  OSStatus s = it->second;
  T().failures.erase(it);
  return s;
}

// Creates an event target that records the object it belongs to. CreateNewMenu and DuplicateMenu
// make one for each new menu.
EventTargetRef NewTarget(ObjectRef owner) {
  auto t = std::make_unique<TargetObj>();
  t->owner = owner;
  return Insert(std::move(t));
}

namespace {

// True if any registered (class, kind) pair matches both values exactly; a handler with no types
// never matches.
bool Wants(const Handler& h, UInt32 cls, UInt32 kind) {
  for (const EventTypeSpec& s : h.types)
    if (s.eventClass == cls && s.eventKind == kind) return true;
  return false;
}

// Runs handlers from the newest; the first answer other than "not handled" ends the walk.
OSStatus RunChain(std::vector<std::shared_ptr<Handler>> chain, EventRef event) {
  auto* e = Get<EventObj>(event);
  if (!e) return paramErr;
  UInt32 cls = e->eventClass, kind = e->kind;
  // The chain is a copy, so popping from it leaves the target's list and any caller's copy
  // untouched.
  while (!chain.empty()) {
    // The back is the newest entry because InstallEventHandler appends. With A installed before B,
    // B runs first and A is what CallNextEventHandler reaches. Holding the shared_ptr keeps the
    // handler alive even if it is removed from its target during this loop.
    std::shared_ptr<Handler> h = chain.back();
    chain.pop_back();
    // `removed` is checked because a handler removed after this copy was taken still sits in the
    // copy.
    if (h->removed || !Wants(*h, cls, kind)) continue;
    auto call = std::make_unique<CallObj>();
    // The call object stores the handlers below this one, which is what CallNextEventHandler
    // continues with.
    call->rest = chain;
    ObjectRef callRef = Insert(std::move(call));
    OSStatus r = h->proc(callRef, event, h->userData);
    // The call reference is valid only while proc runs. It is erased right after, so it cannot be
    // used to continue the chain later.
    Erase(callRef);
    // Any status other than eventNotHandledErr, noErr or an error alike, stops the walk and is
    // returned unchanged.
    if (r != eventNotHandledErr) return r;
  }
  // Reached with an empty chain, or when no remaining handler wants this class and kind.
  return eventNotHandledErr;
}

// Copies the QString's UTF-16 code units unchanged, surrogate pairs included.
std::u16string Utf16(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool DecodeUtf8(const unsigned char* p, size_t n, std::u16string& out) {
  size_t i = 0;
  while (i < n) {
    unsigned c = p[i];
    unsigned cp;
    int len;
    // Lead bytes are sorted by range: below 0x80 is one byte, 0xC2-0xDF starts two, 0xE0-0xEF
    // three and 0xF0-0xF4 four. Continuation bytes 0x80-0xBF, as well as 0xC0, 0xC1 and 0xF5-0xFF,
    // fall to the final branch and fail.
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F;
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F;
      len = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07;
      len = 4;
    } else {
      return false;
    }
    // A sequence cut off by the end of input fails instead of reading past n.
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      unsigned b = p[i + k];
      // Each following byte must have the form 10xxxxxx, and its low six bits are appended. For E2
      // 82 AC, cp becomes 0x2, then 0x82, then 0x20AC.
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Two-byte forms need no check here, because lead bytes from 0xC2 already force cp >= 0x80.
    // Three-byte results below 0x800 and four-byte results below 0x10000 are overlong.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    // Supplementary code points become a surrogate pair. For U+1F600, subtracting 0x10000 gives
    // 0xF600, so the high unit is 0xD800+0x3D = 0xD83D and the low unit is 0xDC00+0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += len;
  }
  // Empty input succeeds and adds nothing. After a failure, `out` may already hold the units
  // decoded before the bad byte.
  return true;
}

// UTF-8 of UTF-16 text; false for a lone surrogate.
bool EncodeUtf8(const std::u16string& s, std::string& out) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate must be followed by a low one. The pair is joined back into one code
      // point and both units are consumed.
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return false;
    }
    // Bytes per code point: one below 0x80, two below 0x800, three below 0x10000 and four above
    // that. For example, U+00E9 becomes C3 A9.
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  // `out` is appended to and never cleared here.
  return true;
}

// Mac Roman's upper half, for the few callers that pass text in it.
const char16_t kMacRoman[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x2020, 0xB0, 0xA2, 0xA3, 0xA7, 0x2022, 0xB6, 0xDF, 0xAE, 0xA9, 0x2122, 0xB4, 0xA8, 0x2260, 0xC6, 0xD8,
    0x221E, 0xB1, 0x2264, 0x2265, 0xA5, 0xB5, 0x2202, 0x2211, 0x220F, 0x3C0, 0x222B, 0xAA, 0xBA, 0x3A9, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x221A, 0x192, 0x2248, 0x2206, 0xAB, 0xBB, 0x2026, 0xA0, 0xC0, 0xC3, 0xD5, 0x152, 0x153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0xF7, 0x25CA, 0xFF, 0x178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0xB7, 0x201A, 0x201E, 0x2030, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xF8FF, 0xD2, 0xDA, 0xDB, 0xD9, 0x131, 0x2C6, 0x2DC, 0xAF, 0x2D8, 0x2D9, 0x2DA, 0xB8, 0x2DD, 0x2DB, 0x2C7};

}  // namespace

OSStatus Dispatch(EventRef event, EventTargetRef target) {
  auto* t = Get<TargetObj>(target);
  // Unknown targets give paramErr before the event is looked at.
  if (!t) return paramErr;
  // t->handlers is copied into RunChain's by-value parameter. Handlers installed during dispatch
  // are therefore not reached, and removed ones are skipped only through their `removed` flag.
  return RunChain(t->handlers, event);
}

// Creates a string object holding the QString's UTF-16 text; CFRelease frees it.
CFStringRef NewString(const QString& s) {
  auto o = std::make_unique<StringObj>();
  o->text = Utf16(s);
  return Insert(std::move(o));
}

QString ToQString(CFStringRef s) {
  auto* o = Get<StringObj>(s);
  // Unknown references and non-string references give a null QString.
  if (!o) return QString();
  return QString::fromUtf16(o->text.data(), static_cast<qsizetype>(o->text.size()));
}

}  // namespace detail

using namespace detail;

// --- Strings -------------------------------------------------------------------------------------

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
  // A null C string gives reference 0. So does text that is invalid in the encoding, and so does
  // any encoding not listed below.
  if (!cStr) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(cStr);
  // strlen stops at the first zero byte, so this path never puts a zero unit into the text.
  size_t n = std::strlen(cStr);
  std::u16string text;
  switch (encoding) {
    case kCFStringEncodingUTF8:
      if (!DecodeUtf8(p, n, text)) return 0;
      break;
    case kCFStringEncodingASCII:
      // Any byte 0x80 or above fails the whole string.
      for (size_t i = 0; i < n; ++i) {
        if (p[i] >= 0x80) return 0;
        text.push_back(char16_t(p[i]));
      }
      break;
    case kCFStringEncodingISOLatin1:
      // Latin-1 bytes map one-to-one onto the first 256 code points.
      for (size_t i = 0; i < n; ++i) text.push_back(char16_t(p[i]));
      break;
    case kCFStringEncodingMacRoman:
      // Bytes below 0x80 pass through unchanged; other bytes index kMacRoman at byte minus 0x80,
      // so byte 0x80 reads entry 0.
      for (size_t i = 0; i < n; ++i) text.push_back(p[i] < 0x80 ? char16_t(p[i]) : kMacRoman[p[i] - 0x80]);
      break;
    default:
      return 0;
  }
  auto o = std::make_unique<StringObj>();
  o->text = std::move(text);
  return Insert(std::move(o));
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UInt16* chars, CFIndex numChars) {
  // A negative count fails, and so does a null buffer with a non-zero count; null with zero makes
  // an empty string. Units are copied as given, so unpaired surrogates are kept.
  if (numChars < 0 || (!chars && numChars > 0)) return 0;
  auto o = std::make_unique<StringObj>();
  o->text.assign(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(numChars));
  return Insert(std::move(o));
}

CFIndex CFStringGetLength(CFStringRef s) {
  auto* o = Get<StringObj>(s);
  // Length is counted in UTF-16 units, so a supplementary character counts as 2. Unknown
  // references report 0.
  return o ? static_cast<CFIndex>(o->text.size()) : 0;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (length < 0) return -1;
  // UTF-8 needs at most three bytes per UTF-16 unit, since a surrogate pair is two units and four
  // bytes. A length whose triple would exceed 0x7fffffff gives -1. Other encodings use one byte
  // per unit, and the result never counts the terminating zero.
  if (encoding == kCFStringEncodingUTF8) return length > 0x7fffffff / 3 ? -1 : length * 3;
  return length;
}

Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  auto* o = Get<StringObj>(s);
  // Fails on an unknown string, a null buffer or a non-positive size. The buffer is written only
  // when the whole call succeeds.
  if (!o || !buffer || bufferSize <= 0) return false;
  std::string out;
  if (encoding == kCFStringEncodingUTF8) {
    if (!EncodeUtf8(o->text, out)) return false;
  } else if (encoding == kCFStringEncodingASCII || encoding == kCFStringEncodingISOLatin1) {
    // ASCII accepts units below 0x80 and Latin-1 units below 0x100; any other unit fails the
    // conversion.
    unsigned limit = encoding == kCFStringEncodingASCII ? 0x80 : 0x100;
    for (char16_t c : o->text) {
      if (c >= limit) return false;
      out.push_back(char(c));
    }
  } else if (encoding == kCFStringEncodingMacRoman) {
    for (char16_t c : o->text) {
      if (c < 0x80) {
        out.push_back(char(c));
        continue;
      }
      // Reverse lookup: the index of the first matching table entry gives the byte, so entry 5
      // becomes 0x85. Characters absent from the table fail.
      const char16_t* hit = std::find(std::begin(kMacRoman), std::end(kMacRoman), c);
      if (hit == std::end(kMacRoman)) return false;
      out.push_back(char(0x80 + (hit - kMacRoman)));
    }
  } else {
    return false;
  }
  // Text with an embedded zero cannot be given as a C string.
  if (out.find('\0') != std::string::npos) return false;
  // The terminating zero needs one extra byte, so 5 bytes of text need a bufferSize of at least 6.
  if (static_cast<CFIndex>(out.size()) + 1 > bufferSize) return false;
  std::memcpy(buffer, out.data(), out.size());
  buffer[out.size()] = '\0';
  return true;
}

CFTypeRef CFRetain(CFTypeRef cf) {
  // Only strings and menus have a count raised here; any other reference is returned unchanged.
  if (auto* s = Get<StringObj>(cf)) ++s->retain;
  else if (auto* m = Get<MenuObj>(cf)) ++m->retain;
  return cf;
}

void CFRelease(CFTypeRef cf) {
  if (auto* s = Get<StringObj>(cf)) {
    // A string is erased when its count reaches 0. Menus and events go through ReleaseMenu and
    // ReleaseEvent, and unknown references are ignored.
    if (--s->retain == 0) Erase(cf);
  } else if (Get<MenuObj>(cf)) {
    ReleaseMenu(cf);
  } else if (Get<EventObj>(cf)) {
    ReleaseEvent(cf);
  }
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
  if (auto* s = Get<StringObj>(cf)) return s->retain;
  if (auto* m = Get<MenuObj>(cf)) return m->retain;
  if (auto* e = Get<EventObj>(cf)) return e->retain;
  // Unknown references report 0.
  return 0;
}

// --- Events --------------------------------------------------------------------------------------

EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }
// A UPP is the plain function pointer, so there is nothing to free.
void DisposeEventHandlerUPP(EventHandlerUPP) {}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes, const EventTypeSpec* list,
                             void* userData, EventHandlerRef* outRef) {
  // A queued test failure is returned before any argument is checked.
  if (OSStatus f = InjectedFailure("InstallEventHandler")) return f;
  auto* t = Get<TargetObj>(target);
  if (!t || !handler || (numTypes > 0 && !list)) return paramErr;
  auto h = std::make_shared<Handler>();
  h->proc = handler;
  // The event types are copied, so the caller's list need not outlive the call.
  h->types.assign(list, list + numTypes);
  h->userData = userData;
  // Appended at the end, so it runs before every handler installed earlier on this target.
  t->handlers.push_back(h);
  auto ho = std::make_unique<HandlerObj>();
  ho->target = target;
  ho->handler = h;
  h->ref = Insert(std::move(ho));
  if (outRef) *outRef = h->ref;
  return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
  auto* ho = Get<HandlerObj>(handler);
  if (!ho) return paramErr;
  // Setting `removed` stops the handler in chains already copied by a dispatch in progress, which
  // erasing it from the target's list cannot reach.
  ho->handler->removed = true;
  // If the target is already gone, for instance erased with its menu, only the handler object is
  // erased.
  if (auto* t = Get<TargetObj>(ho->target)) {
    auto& v = t->handlers;
    v.erase(std::remove(v.begin(), v.end(), ho->handler), v.end());
  }
  Erase(handler);
  return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event) {
  auto* c = Get<CallObj>(callRef);
  // A call reference whose handler has already returned has been erased, and gives paramErr.
  if (!c) return paramErr;
  std::vector<std::shared_ptr<Handler>> rest = c->rest;
  return RunChain(std::move(rest), event);
}

// The time and options are ignored, and the event starts with no parameters.
OSStatus CreateEvent(CFAllocatorRef, UInt32 eventClass, UInt32 kind, double, OptionBits, EventRef* outEvent) {
  if (!outEvent) return paramErr;
  auto e = std::make_unique<EventObj>();
  e->eventClass = eventClass;
  e->kind = kind;
  *outEvent = Insert(std::move(e));
  return noErr;
}

EventRef RetainEvent(EventRef event) {
  if (auto* e = Get<EventObj>(event)) ++e->retain;
  return event;
}

void ReleaseEvent(EventRef event) {
  auto* e = Get<EventObj>(event);
  // The event is erased when its count drops to 0; unknown references are ignored.
  if (e && --e->retain == 0) Erase(event);
}

UInt32 GetEventClass(EventRef event) {
  auto* e = Get<EventObj>(event);
  // Unknown events read as class 0, and as kind 0 in GetEventKind.
  return e ? e->eventClass : 0;
}

UInt32 GetEventKind(EventRef event) {
  auto* e = Get<EventObj>(event);
  return e ? e->kind : 0;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* actualType,
                           ByteCount bufferSize, ByteCount* actualSize, void* data) {
  if (OSStatus f = InjectedFailure("GetEventParameter")) return f;
  auto* e = Get<EventObj>(event);
  if (!e) return paramErr;
  // Parameters are keyed by name alone, and each name holds one typed value.
  auto it = e->params.find(name);
  if (it == e->params.end()) return eventParameterNotFoundErr;
  const Param& p = it->second;
  // The type must match exactly unless "****" is requested, which accepts any stored type. No
  // conversion is done.
  if (desiredType != p.type && desiredType != FourCC("****")) return errCoercionFail;
  if (actualType) *actualType = p.type;
  // Type and size are written before the buffer check. A buffer that is too small still reports
  // the needed size along with errDataSizeMismatch, and a null `data` simply asks for the size.
  if (actualSize) *actualSize = static_cast<ByteCount>(p.bytes.size());
  if (data) {
    if (bufferSize < p.bytes.size()) return errDataSizeMismatch;
    std::memcpy(data, p.bytes.data(), p.bytes.size());
  }
  return noErr;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size, const void* data) {
  if (OSStatus f = InjectedFailure("SetEventParameter")) return f;
  auto* e = Get<EventObj>(event);
  // A null data pointer is allowed only with size 0, which stores an empty value.
  if (!e || (size > 0 && !data)) return paramErr;
  Param p{type, {}};
  p.bytes.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
  // Setting a name again replaces both its type and its bytes.
  e->params[name] = std::move(p);
  return noErr;
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
  // Both references are checked before the retain, so a bad call changes no count.
  if (!Get<EventObj>(event)) return paramErr;
  if (!Get<TargetObj>(target)) return paramErr;
  // Held for the whole dispatch: a handler may release its own reference.
  RetainEvent(event);
  OSStatus r = Dispatch(event, target);
  ReleaseEvent(event);
  return r;
}

EventTargetRef HIObjectGetEventTarget(HIObjectRef object) {
  auto* o = Get<HIObj>(object);
  return o ? o->target : 0;
}

// Each accessor first checks that the reference is of the expected kind, so a menu passed as a
// window gives 0.
EventTargetRef GetWindowEventTarget(WindowRef window) { return Get<WindowObj>(window) ? HIObjectGetEventTarget(window) : 0; }
EventTargetRef GetControlEventTarget(ControlRef control) { return Get<ViewObj>(control) ? HIObjectGetEventTarget(control) : 0; }
EventTargetRef GetMenuEventTarget(MenuRef menu) { return Get<MenuObj>(menu) ? HIObjectGetEventTarget(menu) : 0; }

namespace testing {

// Holds one pending failure per call name; queuing the same name again replaces its status.
void FailNextCall(const std::string& call, OSStatus status) { T().failures[call] = status; }
void ClearFailures() { T().failures.clear(); }

int HandlerCount(EventTargetRef target) {
  auto* t = Get<TargetObj>(target);
  return t ? static_cast<int>(t->handlers.size()) : 0;
}

// True while the reference is in the table, whatever kind of object it names.
bool IsLive(ObjectRef ref) { return Find(ref) != nullptr; }

int LiveStringCount() {
  int n = 0;
  // Counts by dynamic type across the whole table, so the cost grows with every live object.
  for (auto& [ref, o] : T().objects)
    if (dynamic_cast<StringObj*>(o.get())) ++n;
  return n;
}

}  // namespace testing

}  // namespace carbon
