// Views, windows and menus of the Carbon layer on real widgets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "carbon/Carbon.h"
#include "carbon/CarbonTesting.h"
#include "framework/PushButton.h"
#include "framework/Testing.h"
#include "framework/Toolbar.h"
#include "framework/Window.h"

using namespace carbon;
namespace ct = carbon::testing;

namespace {

// One event seen by Record: its class, its kind and its control part. The part starts at -1, and
// only the focus test reads it, from events that carry one.
struct Seen {
  UInt32 cls, kind;
  SInt16 part = -1;
};
// Shared by every Record handler in a test and cleared in SetUp, so each test counts only its own
// events, in the order they arrive.
std::vector<Seen> g_seen;
// Status that every Record call returns. eventNotHandledErr lets the event go on to default
// handling, and noErr claims it. Tests change it to see what claiming alters, and SetUp restores
// the default because the value outlives each test.
OSStatus g_answer = eventNotHandledErr;

// Handler installed by Listen for any event type. It records the event and answers with g_answer,
// so this one function serves as a probe on views, windows and menus alike.
OSStatus Record(EventHandlerCallRef, EventRef e, void*) {
  Seen s{GetEventClass(e), GetEventKind(e)};
  GetEventParameter(e, kEventParamControlPart, typeControlPartCode, nullptr, sizeof s.part, nullptr, &s.part);
  g_seen.push_back(s);
  return g_answer;
}

std::string Str(CFStringRef s) {
  // CFStringGetLength counts UTF-16 units, and each unit needs at most three UTF-8 bytes, plus one
  // byte for the terminator. A two-unit string therefore gets a 7-byte buffer.
  std::vector<char> buf(static_cast<size_t>(CFStringGetLength(s)) * 3 + 1);
  CFStringGetCString(s, buf.data(), static_cast<CFIndex>(buf.size()), kCFStringEncodingUTF8);
  return buf.data();
}

// Returns a new string that the caller owns and must CFRelease, as each test here does after
// handing it on.
CFStringRef Make(const char* t) { return CFStringCreateWithCString(kCFAllocatorDefault, t, kCFStringEncodingUTF8); }

class Views : public ::testing::Test {
 protected:
  // Each test starts with a shown window. It holds a framework button at (10, 100, 80, 24) and a
  // search field, added through the HIView calls, in the content view at (300, 10, 150, 22).
  void SetUp() override {
    g_seen.clear();
    // Lets queued events run after Show, before the window reference is looked up and asserted
    // non-zero.
    g_answer = eventNotHandledErr;
    w = std::make_shared<fw::Window>();
    w->SetBounds(50, 50, 600, 300);
    button = w->Add<fw::PushButton>("b", 10, 100, 80, 24);
    w->Show();
    fw::testing::ProcessEvents(20);
    window = GetWindowRefOf(w.get());
    ASSERT_NE(window, 0u);
    HIViewRef root = HIViewGetRoot(window);
    // The content view is found under the root by its standard signature and id 1. The field goes
    // into the content view, not into the root.
    ASSERT_EQ(HIViewFindByID(root, HIViewID{kHIViewWindowContentSignature, 1}, &content), noErr);
    HIRect none{{0, 0}, {0, 0}};
    // The field is created with an empty rectangle and no attributes, so neither the cancel button
    // nor the search icon shows until a test turns them on. The real frame is set only after the
    // field has joined the content view.
    ASSERT_EQ(HISearchFieldCreate(&none, 0, 0, 0, &field), noErr);
    ASSERT_EQ(HIViewAddSubview(content, field), noErr);
    HIRect frame{{300, 10}, {150, 22}};
    ASSERT_EQ(HIViewSetFrame(field, &frame), noErr);
  }
  // Installs Record on the target for the given class and kind pairs. The handler is never removed
  // here.
  void Listen(EventTargetRef target, std::vector<EventTypeSpec> types) {
    ASSERT_EQ(InstallEventHandler(target, Record, static_cast<UInt32>(types.size()), types.data(), nullptr, nullptr), noErr);
  }
  std::shared_ptr<fw::Window> w;
  std::shared_ptr<fw::PushButton> button;
  WindowRef window = 0;
  HIViewRef content = 0, field = 0;
};

TEST_F(Views, WindowRefIsStableAndContentViewIsFoundById) {
  // Maps both ways between the framework window and its WindowRef. The field's owner and superview
  // follow from its being added to content.
  EXPECT_EQ(GetWindowRefOf(w.get()), window);
  EXPECT_EQ(GetFrameworkWindow(window), w.get());
  EXPECT_EQ(GetControlOwner(field), window);
  EXPECT_EQ(HIViewGetSuperview(field), content);
  HIViewRef none = 0;
  // An id with an unknown signature reports errUnknownControl rather than giving back a view.
  EXPECT_EQ(HIViewFindByID(content, HIViewID{FourCC("nope"), 1}, &none), errUnknownControl);
  int x, y, wd, h;
  ct::WidgetGeometry(field, x, y, wd, h);
  EXPECT_EQ(std::vector<int>({x, y, wd, h}), std::vector<int>({300, 10, 150, 22}));
  EXPECT_TRUE(ct::WidgetVisible(field));
}

TEST_F(Views, UserEditsBecomeEventsButProgramChangesDoNot) {
  Listen(GetControlEventTarget(field), {{kEventClassTextField, kEventTextDidChange}, {kEventClassTextField, kEventTextAccepted}});
  CFStringRef t = Make("set");
  // The CFStringRef is passed by address, with the size of the reference. The field still shows
  // the text after the caller releases its own reference.
  ASSERT_EQ(SetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof t, &t), noErr);
  CFRelease(t);
  // Text set by the program raises no text events. Only typing and the key press do.
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(ct::ShownText(field), "set");
  ct::TypeText(field, "x");
  ct::PressKey(field, 13);
  // One event comes from the typed character and one from the key press that accepts the text, in
  // that order.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].kind, kEventTextDidChange);
  EXPECT_EQ(g_seen[1].kind, kEventTextAccepted);
  // Typing appends after the text the program set.
  EXPECT_EQ(ct::ShownText(field), "setx");
}

TEST_F(Views, ControlDataHandsOutACopyAndChecksItsSize) {
  ct::TypeText(field, "h\xC3\xA9");
  Size size = 0;
  ASSERT_EQ(GetControlDataSize(field, kControlEditTextPart, kControlEditTextCFStringTag, &size), noErr);
  EXPECT_EQ(size, 4);
  CFStringRef copy = 0;
  // GetControlData hands back a new reference with a retain count of one, owned by the caller.
  // Once released it is no longer live, so it was never the field's own string.
  ASSERT_EQ(GetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof copy, &copy, nullptr), noErr);
  EXPECT_EQ(Str(copy), "h\xC3\xA9");
  EXPECT_EQ(CFGetRetainCount(copy), 1);
  CFRelease(copy);
  EXPECT_FALSE(ct::IsLive(copy));
  char wide[8];
  // A buffer whose size differs from the one the tag needs is refused. An unknown tag and a null
  // control each give their own error.
  EXPECT_EQ(GetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof wide, wide, nullptr),
            errDataSizeMismatch);
  EXPECT_EQ(GetControlData(field, kControlEditTextPart, FourCC("xxxx"), 4, wide, nullptr), errDataNotSupported);
  EXPECT_EQ(GetControlData(0, kControlEditTextPart, kControlEditTextCFStringTag, 4, wide, nullptr), errUnknownControl);
}

TEST_F(Views, CancelButtonIsOurOwnAndClearsWhenNobodyTakesIt) {
  Listen(GetControlEventTarget(field), {{kEventClassSearchField, kEventSearchFieldCancelClicked}});
  ct::TypeText(field, "abc");
  // The cancel button starts hidden because SetUp gave no attributes, so this first click raises
  // nothing.
  ct::ClickCancelButton(field);
  EXPECT_TRUE(g_seen.empty()) << "a hidden cancel button cannot be clicked";
  // Passing only the cancel attribute replaces the whole attribute set, so the search icon is off.
  ASSERT_EQ(HISearchFieldChangeAttributes(field, kHISearchFieldAttributesCancel, 0), noErr);
  EXPECT_TRUE(ct::CancelButtonShown(field));
  EXPECT_FALSE(ct::SearchIconShown(field));
  g_answer = noErr;  // handled: the text stays
  ct::ClickCancelButton(field);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(ct::ShownText(field), "abc");
  // With the event unclaimed again, the layer's own cancel handling empties the text after the
  // handler has seen the event.
  g_answer = eventNotHandledErr;
  ct::ClickCancelButton(field);
  EXPECT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(ct::ShownText(field), "");
}

TEST_F(Views, FocusChangesArriveAsFocusPartEvents) {
  Listen(GetControlEventTarget(field), {{kEventClassControl, kEventControlSetFocusPart}});
  ct::FocusView(field);
  ct::FocusElsewhere(*w);
  ASSERT_EQ(g_seen.size(), 2u);
  // Focusing the field arrives with the edit-text part, and focusing elsewhere arrives as
  // kControlNoPart.
  EXPECT_EQ(g_seen[0].part, kControlEditTextPart);
  EXPECT_EQ(g_seen[1].part, kControlNoPart);
}

TEST_F(Views, MouseEventsAreObservedNeverSwallowed) {
  Listen(GetWindowEventTarget(window), {{kEventClassMouse, kEventMouseDown}, {kEventClassMouse, kEventMouseUp}});
  int actions = 0;
  button->Action = [&] { ++actions; };
  g_answer = noErr;  // even a handler that claims the click does not take it from the widget
  // (20, 110) lies inside the button at (10, 100, 80, 24). The click fires its Action once, while
  // the window handler still sees both the down and the up.
  ct::ClickInWindow(*w, 20, 110);
  EXPECT_EQ(actions, 1);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].kind, kEventMouseDown);
  EXPECT_EQ(g_seen[1].kind, kEventMouseUp);
}

// The last mouse-down kept by Keep, retained so it outlives its dispatch. The test releases it
// each time before the next click overwrites it.
EventRef g_kept = 0;
// Retains every mouse-down it sees and passes the event on, so the click still reaches the widget.
OSStatus Keep(EventHandlerCallRef, EventRef e, void*) {
  g_kept = RetainEvent(e);
  return eventNotHandledErr;
}

TEST_F(Views, ViewUnderTheMouseIsTheDeepestHit) {
  EventTypeSpec down{kEventClassMouse, kEventMouseDown};
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), Keep, 1, &down, nullptr, nullptr), noErr);
  HIViewRef hit = 0;
  // (310, 15) is inside the field's frame (x 300 to 450, y 10 to 32), so the deepest view under
  // that point is the field itself.
  ct::ClickInWindow(*w, 310, 15);
  ASSERT_NE(g_kept, 0u);
  EXPECT_EQ(HIViewGetViewForMouseEvent(content, g_kept, &hit), noErr);
  EXPECT_EQ(hit, field);
  // Clicking the field with the kept event succeeds after the hit test. The event is released only
  // after both uses.
  EXPECT_EQ(HIViewClick(field, g_kept), noErr);
  ReleaseEvent(g_kept);
  // A click on the button's area resolves to content, not to a view for the button.
  ct::ClickInWindow(*w, 20, 110);
  EXPECT_EQ(HIViewGetViewForMouseEvent(content, g_kept, &hit), noErr);
  EXPECT_EQ(hit, content);
  ReleaseEvent(g_kept);
  EventRef bare = 0;
  // An event created without parameters has no mouse location, so the hit test reports
  // eventParameterNotFoundErr instead of returning a view.
  CreateEvent(kCFAllocatorDefault, kEventClassMouse, kEventMouseDown, 0, 0, &bare);
  EXPECT_EQ(HIViewGetViewForMouseEvent(content, bare, &hit), eventParameterNotFoundErr);
  ReleaseEvent(bare);
}

// Answers the size-constraint query with a minimum of 100 by 16 and a maximum of 300 by 16. It
// returns noErr so these values stand.
OSStatus AnswerSizes(EventHandlerCallRef, EventRef e, void*) {
  HISize mn{100, 16}, mx{300, 16};
  SetEventParameter(e, kEventParamMinimumSize, typeHISize, sizeof mn, &mn);
  SetEventParameter(e, kEventParamMaximumSize, typeHISize, sizeof mx, &mx);
  return noErr;
}

TEST_F(Views, SizeConstraintsAreReportedButNeverApplied) {
  EventTypeSpec eventType{kEventClassControl, kEventControlGetSizeConstraints};
  ASSERT_EQ(InstallEventHandler(GetControlEventTarget(field), AnswerSizes, 1, &eventType, nullptr, nullptr), noErr);
  HISize mn{}, mx{};
  // The constraints come from AnswerSizes, through the control's event target.
  ASSERT_EQ(HIViewGetSizeConstraints(field, &mn, &mx), noErr);
  EXPECT_EQ(mn.width, 100);
  EXPECT_EQ(mx.width, 300);
  HIRect frame{};
  // The query changes neither the HIView frame nor the widget. Both keep the 150 by 22 set in
  // SetUp.
  HIViewGetFrame(field, &frame);
  EXPECT_EQ(frame.size.width, 150);
  int x, y, wd, h;
  ct::WidgetGeometry(field, x, y, wd, h);
  EXPECT_EQ(wd, 150);
  EXPECT_EQ(h, 22);
}

TEST_F(Views, SearchMenuIsRetainedByTheViewAndItsChoiceIsACommand) {
  MenuRef menu = 0;
  ASSERT_EQ(CreateNewMenu(37, 0, &menu), noErr);
  for (const char* t : {"Name", "City", "-", "All"}) {
    CFStringRef s = Make(t);
    AppendMenuItemTextWithCFString(menu, s, 0, 0, nullptr);
    CFRelease(s);
  }
  ASSERT_EQ(HISearchFieldSetSearchMenu(field, menu), noErr);
  // The view retains the menu, so the count goes from one to two. Releasing the caller's reference
  // leaves only the view's hold.
  EXPECT_EQ(GetMenuRetainCount(menu), 2);
  ReleaseMenu(menu);  // the view's hold keeps it alive
  MenuRef got = 0;
  ASSERT_EQ(HISearchFieldGetSearchMenu(field, &got), noErr);
  EXPECT_EQ(got, menu);
  EXPECT_EQ(CountMenuItems(got), 4);

  struct Cmd {
    UInt32 kind;
    HICommand cmd{};
  };
  // Static because the handler must be a capture-less lambda to convert to a function pointer, so
  // it can only reach state with static storage. It is cleared before use because it persists
  // across runs.
  static std::vector<Cmd> cmds;
  cmds.clear();
  auto rec = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
    Cmd c{GetEventKind(e)};
    GetEventParameter(e, kEventParamDirectObject, typeHICommand, nullptr, sizeof c.cmd, nullptr, &c.cmd);
    cmds.push_back(c);
    return noErr;
  };
  // Both kinds are watched on the menu's own target, so the order of the recorded events shows the
  // enable pass comes before the command.
  EventTypeSpec types[] = {{kEventClassCommand, kEventCommandProcess}, {kEventClassMenu, kEventMenuEnableItems}};
  ASSERT_EQ(InstallEventHandler(GetMenuEventTarget(menu), rec, 2, types, nullptr, nullptr), noErr);
  // SetUp's field has no attributes, so the search icon is turned on before ClickSearchIcon.
  ASSERT_EQ(HISearchFieldChangeAttributes(field, kHISearchFieldAttributesSearchIcon, 0), noErr);
  int shownItems = -1;
  // The pop-up hook sees the menu actually shown and picks its item 2. A menu of 0 names the shown
  // menu rather than a submenu.
  ct::OnNextPopUp([&](MenuRef shown) {
    shownItems = CountMenuItems(shown);
    return ct::PopUpChoice{0, 2};
  });
  ct::ClickSearchIcon(field);
  EXPECT_EQ(shownItems, 4);
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].kind, kEventMenuEnableItems);
  EXPECT_EQ(cmds[1].kind, kEventCommandProcess);
  // The command names the view's menu and the 1-based item chosen.
  EXPECT_EQ(cmds[1].cmd.menu.menuRef, menu);
  EXPECT_EQ(cmds[1].cmd.menu.menuItemIndex, 2);

  // The separator cannot be chosen; dismissing sends no command.
  cmds.clear();
  ct::OnNextPopUp([](MenuRef) { return ct::PopUpChoice{0, 3}; });
  ct::ClickSearchIcon(field);
  // The single event left is the enable pass.
  EXPECT_EQ(cmds.size(), 1u);

  // Clearing the menu drops the view's hold, the last one after the earlier ReleaseMenu, so the
  // menu is freed.
  ASSERT_EQ(HISearchFieldSetSearchMenu(field, 0), noErr);
  EXPECT_FALSE(ct::IsLive(menu));
}

TEST_F(Views, PlaceholderAndStatesLiveInTheWidget) {
  CFStringRef all = Make("All");
  ASSERT_EQ(HISearchFieldSetDescriptiveText(field, all), noErr);
  CFRelease(all);
  // The placeholder survives the release of the caller's string.
  EXPECT_EQ(ct::ShownPlaceholder(field), "All");
  CFStringRef copy = 0;
  // Copy returns a reference the caller must release.
  ASSERT_EQ(HISearchFieldCopyDescriptiveText(field, &copy), noErr);
  EXPECT_EQ(Str(copy), "All");
  CFRelease(copy);
  ASSERT_EQ(HIViewSetEnabled(field, false), noErr);
  EXPECT_FALSE(ct::WidgetEnabled(field));
  EXPECT_FALSE(HIViewIsEnabled(field, nullptr));
  ASSERT_EQ(HIViewSetVisible(field, false), noErr);
  EXPECT_FALSE(ct::WidgetVisible(field));
  EXPECT_FALSE(HIViewIsVisible(field));
  // Focus can be set on a disabled, hidden field.
  ASSERT_EQ(SetKeyboardFocus(window, field, kControlEditTextPart), noErr);
  // An arbitrary offset from a real view reference gives a value that names no view, so the call
  // reports errUnknownControl.
  EXPECT_EQ(SetKeyboardFocus(window, content + 100000, kControlEditTextPart), errUnknownControl);
}

TEST_F(Views, ClosingTheWindowInvalidatesItsReferences) {
  HIViewRef f = field;
  WindowRef wr = window;
  // Dropping the fixture's pointer destroys the window in this test, and the saved field and
  // window references stop being live.
  w.reset();
  EXPECT_FALSE(ct::IsLive(f));
  EXPECT_FALSE(ct::IsLive(wr));
  HIRect r{};
  // Calls on the stale references return error codes of their own kind.
  EXPECT_EQ(HIViewGetFrame(f, &r), errUnknownControl);
  EXPECT_EQ(ShowHideWindowToolbar(wr, true, true), errInvalidWindowRef);
}

TEST(ViewsInNoWindow, StayHiddenAndHaveNoOwner) {
  HIViewRef f = 0;
  ASSERT_EQ(HISearchFieldCreate(nullptr, kHISearchFieldAttributesSearchIcon, 0, 0, &f), noErr);
  ASSERT_EQ(HIViewSetVisible(f, true), noErr);
  // With no window, the view stays hidden even after SetVisible succeeds, and it has no owner.
  // Attributes given at creation still apply.
  EXPECT_FALSE(ct::WidgetVisible(f));
  EXPECT_EQ(GetControlOwner(f), 0u);
  EXPECT_TRUE(ct::SearchIconShown(f));
}

TEST(Toolbar, ShownAndHiddenThroughTheWindowsToolBar) {
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(50, 50, 400, 200);
  auto bar = w->Add<fw::Toolbar>("Toolbar11", 0, 0, 400, 30);
  w->Show();
  WindowRef ref = GetWindowRefOf(w.get());
  // A window holding a toolbar widget reports its toolbar as visible once shown.
  EXPECT_TRUE(IsWindowToolbarVisible(ref));
  EXPECT_EQ(ShowHideWindowToolbar(ref, false, true), noErr);
  EXPECT_FALSE(IsWindowToolbarVisible(ref));
  EXPECT_FALSE(bar->Visible());
  // Hiding the toolbar leaves the window at its 400 by 200 size.
  EXPECT_EQ(w->Width(), 400);
  EXPECT_EQ(w->Height(), 200);
  // Hiding an already hidden toolbar is not an error.
  EXPECT_EQ(ShowHideWindowToolbar(ref, false, true), noErr);
  EXPECT_EQ(ShowHideWindowToolbar(ref, true, true), noErr);
  EXPECT_TRUE(IsWindowToolbarVisible(ref));

  auto plain = std::make_shared<fw::Window>();
  WindowRef none = GetWindowRefOf(plain.get());
  // A window with no toolbar reports none, and asking it to show one gives paramErr.
  EXPECT_FALSE(IsWindowToolbarVisible(none));
  EXPECT_EQ(ShowHideWindowToolbar(none, true, true), paramErr);
}

}  // namespace
