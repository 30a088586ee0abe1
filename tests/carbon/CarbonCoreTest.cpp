// Strings, references, events and handler chains of the Carbon layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "carbon/Carbon.h"
#include "carbon/CarbonTesting.h"

using namespace carbon;
namespace ct = carbon::testing;

namespace {

// Sizes the buffer from the largest UTF-8 size for the string's length plus one byte for the
// terminator. On a failed conversion it returns the marker "<fail>", so the failure shows up as a
// readable mismatch in the caller's comparison.
std::string ToUtf8(CFStringRef s) {
  std::vector<char> buf(static_cast<size_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8)) + 1);
  if (!CFStringGetCString(s, buf.data(), static_cast<CFIndex>(buf.size()), kCFStringEncodingUTF8)) return "<fail>";
  return buf.data();
}

// utf16Length counts UTF-16 code units, not bytes, so multibyte UTF-8 text has a shorter length
// than its byte count.
struct RoundTrip {
  const char* text;
  CFIndex utf16Length;
};

class CFStringRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The string is created with one reference and released once, so each case leaves no live string
// behind.
TEST_P(CFStringRoundTrip, Utf8ComesBackExactlyWithItsUtf16Length) {
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, GetParam().text, kCFStringEncodingUTF8);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(CFStringGetLength(s), GetParam().utf16Length);
  EXPECT_EQ(ToUtf8(s), GetParam().text);
  CFRelease(s);
}

INSTANTIATE_TEST_SUITE_P(Texts, CFStringRoundTrip,
                         ::testing::Values(RoundTrip{"", 0}, RoundTrip{"All", 3}, RoundTrip{"Caf\xC3\xA9", 4},
                                           RoundTrip{"\xE4\xB8\xAD\xE6\x96\x87", 2},
                                           // outside the Basic Multilingual Plane: two UTF-16 units each
                                           RoundTrip{"a\xF0\x9F\x98\x80" "b", 4},
                                           RoundTrip{"\xF0\x9D\x84\x9E\xF0\x9F\x98\x80", 4}));

class CFStringInvalid : public ::testing::TestWithParam<const char*> {};

// The live-string count must not change: a rejected input makes no object at all, not a half-built
// one that leaks.
TEST_P(CFStringInvalid, InvalidUtf8MakesNoString) {
  int before = ct::LiveStringCount();
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, GetParam(), kCFStringEncodingUTF8), 0u);
  EXPECT_EQ(ct::LiveStringCount(), before);
}

// Each byte sequence here must make the create call return 0 instead of a partly converted string.
INSTANTIATE_TEST_SUITE_P(Bytes, CFStringInvalid,
                         ::testing::Values("\x80", "ab\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                           "\xF4\x90\x80\x80", "\xFF", "a\xE2\x82z"));

TEST(CFString, OtherEncodingsAndLimits) {
  // Mac Roman's upper half and the unknown encoding.
  CFStringRef roman = CFStringCreateWithCString(kCFAllocatorDefault, "\x8E", kCFStringEncodingMacRoman);
  EXPECT_EQ(ToUtf8(roman), "\xC3\xA9");
  char back[4] = {};
  // The four-byte buffer easily holds the single converted byte and its terminator, so success
  // here tests the encoding, not the size.
  ASSERT_TRUE(CFStringGetCString(roman, back, sizeof back, kCFStringEncodingMacRoman));
  EXPECT_STREQ(back, "\x8E");
  // An unknown encoding id and text that the target encoding cannot represent both yield 0 rather
  // than a lossy string.
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "abc", kCFStringEncodingInvalidId), 0u);
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xC3\xA9", kCFStringEncodingASCII), 0u);

  // A buffer one byte short fails instead of cutting the text.
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "abc", kCFStringEncodingUTF8);
  // Three bytes hold only two characters and the terminator, and "abc" needs four, so the call
  // must report failure instead of truncating.
  char small[3];
  EXPECT_FALSE(CFStringGetCString(s, small, sizeof small, kCFStringEncodingUTF8));
  // The buffer is big enough here, so this failure comes from the character having no ASCII form.
  EXPECT_FALSE(CFStringGetCString(roman, small, sizeof small, kCFStringEncodingASCII));
  // The largest UTF-8 size is enough for any text of that length.
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(2, kCFStringEncodingUTF8), 6);

  // A lone surrogate has no UTF-8 form.
  const UInt16 lone[] = {0x61, 0xD800};
  // Building from raw UTF-16 units accepts the unpaired unit; only the later conversion to UTF-8
  // rejects it.
  CFStringRef broken = CFStringCreateWithCharacters(kCFAllocatorDefault, lone, 2);
  char buf[16];
  EXPECT_FALSE(CFStringGetCString(broken, buf, sizeof buf, kCFStringEncodingUTF8));
  CFRelease(broken);
  CFRelease(s);
  CFRelease(roman);
}

TEST(References, CountedAndNeverReused) {
  CFStringRef a = CFStringCreateWithCString(kCFAllocatorDefault, "a", kCFStringEncodingUTF8);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(CFGetRetainCount(a), 1);
  // CFRetain returns the reference it was given, which allows the retain to be written inline.
  EXPECT_EQ(CFRetain(a), a);
  EXPECT_EQ(CFGetRetainCount(a), 2);
  CFRelease(a);
  EXPECT_TRUE(ct::IsLive(a));
  CFRelease(a);
  EXPECT_FALSE(ct::IsLive(a));
  // A stale reference reaches nothing, and a new object never gets the old number.
  EXPECT_EQ(CFStringGetLength(a), 0);
  CFRelease(a);
  std::vector<ObjectRef> made;
  // Each menu is released right away, yet every new reference differs from the dead one. The check
  // below requires the numbers to strictly increase, so freed numbers are not handed out again.
  for (int i = 0; i < 50; ++i) {
    MenuRef m = 0;
    ASSERT_EQ(CreateNewMenu(1, 0, &m), noErr);
    made.push_back(m);
    EXPECT_NE(m, a);
    ReleaseMenu(m);
  }
  for (size_t i = 1; i < made.size(); ++i) EXPECT_GT(made[i], made[i - 1]);
}

// --- Handler chains -----------------------------------------------------------------------------

std::vector<std::string> g_calls;
// Holds what CallNextEventHandler returned inside AskNext. The test presets it to 1 so a stale
// zero cannot pass by accident.
OSStatus g_nextAnswer = 0;

// Each handler logs its kind and the name passed as user data, so the tests can compare the exact
// call order.
OSStatus Pass(EventHandlerCallRef, EventRef, void* ud) {
  g_calls.push_back(std::string("pass:") + static_cast<const char*>(ud));
  return eventNotHandledErr;
}
OSStatus Take(EventHandlerCallRef, EventRef, void* ud) {
  g_calls.push_back(std::string("take:") + static_cast<const char*>(ud));
  return noErr;
}
OSStatus Fail(EventHandlerCallRef, EventRef, void* ud) {
  g_calls.push_back(std::string("fail:") + static_cast<const char*>(ud));
  return paramErr;
}
// After running the rest of the chain, AskNext still returns not-handled, so the outer dispatch
// goes on to those same handlers a second time.
OSStatus AskNext(EventHandlerCallRef call, EventRef e, void* ud) {
  g_calls.push_back(std::string("ask:") + static_cast<const char*>(ud));
  g_nextAnswer = CallNextEventHandler(call, e);
  return eventNotHandledErr;
}

class HandlerChain : public ::testing::Test {
 protected:
  // Each test gets a fresh menu and its event target, and TearDown releases the menu.
  void SetUp() override {
    g_calls.clear();
    ASSERT_EQ(CreateNewMenu(1, 0, &menu), noErr);
    target = GetMenuEventTarget(menu);
    ASSERT_NE(target, 0u);
  }
  void TearDown() override { ReleaseMenu(menu); }
  // The name is passed through the void* user data, so it must outlive the handler; string
  // literals do.
  EventHandlerRef Install(EventHandlerUPP p, const char* name, UInt32 kind = kEventMenuEnableItems) {
    EventTypeSpec eventType{kEventClassMenu, kind};
    EventHandlerRef ref = 0;
    EXPECT_EQ(InstallEventHandler(target, p, 1, &eventType, const_cast<char*>(name), &ref), noErr);
    return ref;
  }
  // Creates, dispatches and releases one event; the status of CreateEvent is not checked.
  OSStatus Send(UInt32 kind = kEventMenuEnableItems) {
    EventRef e = 0;
    CreateEvent(kCFAllocatorDefault, kEventClassMenu, kind, 0, 0, &e);
    OSStatus r = SendEventToEventTarget(e, target);
    ReleaseEvent(e);
    return r;
  }
  MenuRef menu = 0;
  EventTargetRef target = 0;
};

// Handlers run newest first: "new" and "mid" decline, so "old" answers with noErr.
TEST_F(HandlerChain, NewestFirstAndAnyAnswerButNotHandledStops) {
  Install(Take, "old");
  Install(Pass, "mid");
  Install(Pass, "new");
  EXPECT_EQ(Send(), noErr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"pass:new", "pass:mid", "take:old"}));

  g_calls.clear();
  Install(Fail, "newest");
  EXPECT_EQ(Send(), paramErr);  // an error is an answer too: the chain ends there
  EXPECT_EQ(g_calls, (std::vector<std::string>{"fail:newest"}));
}

// A handler for a different kind is never called, but it still counts as installed on the target.
TEST_F(HandlerChain, OnlyInstalledKindsAndNoHandlerMeansNotHandled) {
  EXPECT_EQ(Send(), eventNotHandledErr);
  Install(Take, "other", kEventMenuEnableItems + 1);
  EXPECT_EQ(Send(), eventNotHandledErr);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(ct::HandlerCount(target), 1);
}

// Trace: "new" asks next, which runs "mid", then "old", and stores noErr. "new" then declines, so
// dispatch runs "mid" and "old" again and ends with noErr.
TEST_F(HandlerChain, CallNextRunsTheRestAndRemovalTakesOneOut) {
  Install(Take, "old");
  EventHandlerRef passer = Install(Pass, "mid");
  Install(AskNext, "new");
  g_nextAnswer = 1;
  EXPECT_EQ(Send(), noErr);
  EXPECT_EQ(g_nextAnswer, noErr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ask:new", "pass:mid", "take:old", "pass:mid", "take:old"}));

  g_calls.clear();
  EXPECT_EQ(RemoveEventHandler(passer), noErr);
  // Removing the same handler twice fails with paramErr, and the count drops from three to two
  // only once.
  EXPECT_EQ(RemoveEventHandler(passer), paramErr);
  EXPECT_EQ(ct::HandlerCount(target), 2);
  Send();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ask:new", "take:old", "take:old"}));
}

EventTargetRef g_target = 0;
int g_depth = 0;
// On its first call Reenter installs a "late" handler and sends a nested event to the same target.
// In that nested dispatch "late" is newest and takes the event, so Reenter is not reached again.
OSStatus Reenter(EventHandlerCallRef, EventRef, void*) {
  g_calls.push_back("depth" + std::to_string(g_depth));
  if (g_depth++ < 2) {
    // A handler that sends an event to its own target, and installs another handler meanwhile.
    EventTypeSpec eventType{kEventClassMenu, kEventMenuEnableItems};
    InstallEventHandler(g_target, Take, 1, &eventType, const_cast<char*>("late"), nullptr);
    EventRef e = 0;
    CreateEvent(kCFAllocatorDefault, kEventClassMenu, kEventMenuEnableItems, 0, 0, &e);
    SendEventToEventTarget(e, g_target);
    ReleaseEvent(e);
  }
  return eventNotHandledErr;
}

TEST_F(HandlerChain, DispatchIsSynchronousAndReentrant) {
  g_target = target;
  g_depth = 0;
  Install(Reenter, "r");
  EXPECT_EQ(Send(), eventNotHandledErr);  // the outer dispatch sees the handlers it started with
  // The outer dispatch had only Reenter when it began, so the newly installed "late" handler is
  // not called for it and the result stays not-handled.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"depth0", "take:late"}));
  EXPECT_EQ(ct::HandlerCount(target), 2);
}

TEST(Events, ParametersAreTypedAndSized) {
  EventRef e = 0;
  ASSERT_EQ(CreateEvent(kCFAllocatorDefault, kEventClassControl, kEventControlSetFocusPart, 0, 0, &e), noErr);
  EXPECT_EQ(GetEventClass(e), FourCC("cntl"));
  EXPECT_EQ(GetEventKind(e), 7u);
  ControlPartCode part = 5, out = 0;
  // Before it is set, the parameter is reported as not found rather than read as zeros.
  EXPECT_EQ(GetEventParameter(e, kEventParamControlPart, typeControlPartCode, nullptr, sizeof out, nullptr, &out),
            eventParameterNotFoundErr);
  ASSERT_EQ(SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof part, &part), noErr);
  EventParamType type = 0;
  ByteCount size = 0;
  EXPECT_EQ(GetEventParameter(e, kEventParamControlPart, typeControlPartCode, &type, sizeof out, &size, &out), noErr);
  EXPECT_EQ(out, 5);
  EXPECT_EQ(type, typeControlPartCode);
  // The reported size is the two bytes given to SetEventParameter.
  EXPECT_EQ(size, 2u);
  // Requesting a different type fails coercion instead of reinterpreting the stored bytes.
  EXPECT_EQ(GetEventParameter(e, kEventParamControlPart, typeHISize, nullptr, sizeof out, nullptr, &out), errCoercionFail);
  char tiny = 0;
  // A one-byte buffer is smaller than the stored two bytes, so the read fails with a size mismatch
  // rather than a partial copy.
  EXPECT_EQ(GetEventParameter(e, kEventParamControlPart, typeControlPartCode, nullptr, 1, nullptr, &tiny),
            errDataSizeMismatch);
  ReleaseEvent(e);
  EXPECT_FALSE(ct::IsLive(e));
  // Sending the released event, here with a null target, is rejected with paramErr.
  EXPECT_EQ(SendEventToEventTarget(e, 0), paramErr);
}

// The bytes must follow this layout: attributes at offset 0, commandID at 4, menuRef as 32 bits at
// 8 and the item index as 16 bits at 12. That makes 14 bytes in all, whatever the pointer width.
TEST(Events, CommandParameterLaysOutAsFourteenBytes) {
  HICommand cmd{};
  cmd.attributes = 1;
  cmd.commandID = FourCC("abcd");
  cmd.menu.menuRef = 0x12345678;
  cmd.menu.menuItemIndex = 3;
  unsigned char bytes[14];
  std::memcpy(bytes, &cmd, 14);
  UInt32 menu;
  UInt16 item;
  std::memcpy(&menu, bytes + 8, 4);
  std::memcpy(&item, bytes + 12, 2);
  EXPECT_EQ(menu, 0x12345678u);
  EXPECT_EQ(item, 3);
}

}  // namespace
