// Creation, placement, registry, properties and error reporting of the search field.
#include "SearchFieldSupport.h"

#include "controls/searchfield/MacOSXSearchFieldModule.h"

using namespace sftest;
using namespace carbon;

namespace {

// Counts the entries in the class-wide SearchFields() list that point at exactly this object, so a
// test can tell registered once from absent or duplicated.
int RegistryEntries(const MacOSXSearchField* f) {
  int n = 0;
  for (auto& e : MacOSXSearchField::SearchFields())
    if (e.get() == f) ++n;
  return n;
}

// OSTypeToUInt32 packs the first character into the high byte: "wind" gives 119<<24 | 105<<16 |
// 110<<8 | 100. Shorter strings fill from the top and leave the low bytes zero. OSType gives the
// reversed string, and SmartReverse undoes that reversal, so "cntl" round-trips.
TEST(SearchFieldModule, FourCharacterCodesInTheirThreeForms) {
  using namespace MacOSXSearchFieldModule;
  EXPECT_EQ(SmartReverse("wind"), "dniw");
  EXPECT_EQ(OSTypeToUInt32("wind"), (119u << 24) | (105u << 16) | (110u << 8) | 100u);
  EXPECT_EQ(OSTypeToUInt32(""), 0u);
  EXPECT_EQ(OSTypeToUInt32("ab"), (97u << 24) | (98u << 16));
  int32_t cntl = static_cast<int32_t>(OSTypeToUInt32("cntl"));
  EXPECT_EQ(MacOSXSearchField::OSType(cntl), "ltnc");
  EXPECT_EQ(SmartReverse(MacOSXSearchField::OSType(cntl)), "cntl");
  // Characters, not bytes.
  EXPECT_EQ(Reverse("a\xC3\xA9" "b"), "b\xC3\xA9" "a");
}

// Before Create there is no view. Setters change nothing and raise nothing, and getters give their
// zero or empty defaults.
TEST(SearchFieldWithoutView, EverythingIsANoOpWithItsDefault) {
  fw::testing::TakeSystemLog();
  auto f = std::make_shared<MacOSXSearchField>();
  std::vector<std::string> events;
  Record(*f, events);
  f->Left(5);
  f->Width(5);
  f->Placeholder("x");
  f->Enabled(true);
  f->Visible(true);
  f->Active(true);
  f->HasSearchIcon(true);
  f->MaxWidth(3);
  f->Menu(std::make_shared<MacOSXMenu>());
  f->SetFocus();
  EXPECT_TRUE(events.empty());
  // All six geometry getters still read 0 after Left(5), Width(5) and MaxWidth(3), so no value was
  // stored on the object itself.
  EXPECT_EQ(std::vector<int>({f->Left(), f->Top(), f->Width(), f->Height(), f->MaxWidth(), f->MinWidth()}),
            std::vector<int>(6, 0));
  EXPECT_EQ(f->Placeholder(), "");
  EXPECT_FALSE(f->Enabled() || f->Visible() || f->Active() || f->HasSearchIcon());
  EXPECT_EQ(f->Text(), "");
  // The menu getter never hands out nil: an empty wrapper whose operations do nothing.
  MacOSXMenuPtr m = f->Menu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Handle(), 0);
  m->Append("x");
  EXPECT_EQ(m->Count(), 0);
  // Text is the one setter that still calls, and reports the failure.
  f->Text("x");
  // The failure raises exactly one Error event carrying the status and the message, and the same
  // message is the only system log line, since the log was drained at the test's start.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "Error:-30584:SetControlData failed with error #-30584");
  EXPECT_EQ(fw::testing::TakeSystemLog(), std::vector<std::string>({"SetControlData failed with error #-30584"}));
}

// Create(nullptr) still makes the view, registers the field and raises Open. An owner of 0 shows
// that no window holds the view.
TEST(SearchFieldCreate, WithNoWindowTheViewIsRegisteredButPlacedNowhere) {
  auto f = std::make_shared<MacOSXSearchField>();
  std::vector<std::string> events;
  Record(*f, events);
  ASSERT_TRUE(f->Create(nullptr));
  EXPECT_EQ(events, std::vector<std::string>({"Open"}));
  EXPECT_NE(f->Handle(), 0);
  // Converting the field to int32_t yields its handle.
  EXPECT_EQ(int32_t(*f), f->Handle());
  EXPECT_EQ(RegistryEntries(f.get()), 1);
  EXPECT_EQ(MacOSXSearchField::FindSearchField(f->Handle()), f);
  EXPECT_EQ(MacOSXSearchField::FindSearchField(12345), nullptr);
  EXPECT_EQ(GetControlOwner(static_cast<HIViewRef>(f->Handle())), 0u);
  f->SetFocus();  // no window: nothing to focus, nothing reported
  EXPECT_EQ(events.size(), 1u);
  // Destroy clears the handle, removes the registry entry and raises Close.
  f->Destroy();
  EXPECT_EQ(f->Handle(), 0);
  EXPECT_EQ(RegistryEntries(f.get()), 0);
  EXPECT_EQ(events, std::vector<std::string>({"Open", "Close"}));
}

TEST(SearchFieldDestroy, AFieldHeldOnlyByTheRegistryOutlivesItsOwnDestroy) {
  std::vector<std::string> events;
  std::weak_ptr<MacOSXSearchField> watch;
  MacOSXSearchField* field = nullptr;
  int32_t view = 0;
  {
    auto f = std::make_shared<MacOSXSearchField>();
    Record(*f, events);
    ASSERT_TRUE(f->Create(nullptr));
    watch = f;
    field = f.get();
    view = f->Handle();
  }
  // The registry's reference is the last one: leaving the registry ends the object, and Destroy
  // still has to finish its own work on it (AddressSanitizer reports any write after the end).
  ASSERT_FALSE(watch.expired());
  field->Destroy();
  // The weak pointer expires only after Destroy, so the registry's reference kept the field alive
  // until then.
  EXPECT_TRUE(watch.expired()) << "the field is released once Destroy returns";
  EXPECT_EQ(MacOSXSearchField::FindSearchField(view), nullptr);
  EXPECT_EQ(events, std::vector<std::string>({"Open", "Close"}));
}

TEST_F(FieldInWindow, PlacedInTheContentViewAtItsFrame) {
  // SetUp's frame traced: Left = 650 - 158 - 10 = 482, Top 13, Width 158, Height 22. The platform
  // widget reports the same numbers.
  EXPECT_EQ(std::vector<int>({f->Left(), f->Top(), f->Width(), f->Height()}), std::vector<int>({482, 13, 158, 22}));
  int x, y, wd, h;
  ct::WidgetGeometry(View(), x, y, wd, h);
  EXPECT_EQ(std::vector<int>({x, y, wd, h}), std::vector<int>({482, 13, 158, 22}));
  EXPECT_EQ(HIViewGetSuperview(View()), static_cast<HIViewRef>(MacOSXSearchFieldModule::GetContentViewForWindow(w.get())));
  // Changing the width keeps Left at 482, so the frame grows to the right.
  f->Width(200);
  EXPECT_EQ(std::vector<int>({f->Left(), f->Top(), f->Width(), f->Height()}), std::vector<int>({482, 13, 200, 22}));
  EXPECT_TRUE(ct::WidgetVisible(View()));
  EXPECT_TRUE(ct::SearchIconShown(View()));
  EXPECT_EQ(RegistryEntries(f.get()), 1);
  // Placement installs exactly one handler on the view's own event target.
  EXPECT_EQ(ct::HandlerCount(HIObjectGetEventTarget(View())), 1);
}

// A second Create makes a new view but keeps one registry entry for the field, and installs no
// handler on the new view.
TEST_F(FieldInWindow, CreatingAgainKeepsOneEntryAndInstallsNothingOnTheNewView) {
  HIViewRef first = View();
  ASSERT_TRUE(f->Create(w.get()));
  EXPECT_NE(View(), first);
  EXPECT_EQ(RegistryEntries(f.get()), 1);
  EXPECT_EQ(ct::HandlerCount(HIObjectGetEventTarget(View())), 0);
  // The first view's events no longer find the field.
  events.clear();
  // Typing into the first view raises no events, because its events no longer reach the field.
  ct::TypeText(first, "a");
  EXPECT_TRUE(events.empty());
}

TEST_F(FieldInWindow, PropertiesLiveInTheView) {
  f->Placeholder("All");
  EXPECT_EQ(f->Placeholder(), "All");
  EXPECT_EQ(ct::ShownPlaceholder(View()), "All");
  // A four-byte UTF-8 sequence is stored and read back unchanged.
  f->Text("a\xF0\x9F\x98\x80z");
  EXPECT_EQ(f->Text(), "a\xF0\x9F\x98\x80z");
  EXPECT_TRUE(events.empty()) << "a text set by the program raises nothing";
  f->Text("");
  EXPECT_EQ(f->Text(), "");
  f->Enabled(false);
  EXPECT_FALSE(f->Enabled());
  EXPECT_FALSE(ct::WidgetEnabled(View()));
  f->Visible(false);
  EXPECT_FALSE(f->Visible());
  EXPECT_FALSE(ct::WidgetVisible(View()));
  f->Active(false);
  EXPECT_FALSE(f->Active());
  f->Active(true);
  EXPECT_TRUE(f->Active());
  // The cancel bit (set by typing) and the icon bit are independent.
  f->Enabled(true);
  f->Visible(true);
  ct::TypeText(View(), "x");
  f->HasSearchIcon(false);
  OptionBits bits = 0;
  HISearchFieldGetAttributes(View(), &bits);
  // Attribute bits equal to 1 mean only the cancel bit set by typing is left once the icon bit is
  // cleared.
  EXPECT_EQ(bits, 1u);
  EXPECT_FALSE(f->HasSearchIcon());
  EXPECT_TRUE(ct::CancelButtonShown(View()));
  // A text that is no valid UTF-8 is not set, silently.
  events.clear();
  // The sequence ends mid-character. The text stays "x" from the earlier typing, and no Error
  // event is raised.
  f->Text("ab\xC3");
  EXPECT_EQ(f->Text(), "x");
  EXPECT_TRUE(events.empty());
}

// Each Text and Placeholder read copies a string out of the view. Twenty rounds of reads must
// leave LiveStringCount where it started. Each round is expected to begin with the text "abc".
TEST_F(FieldInWindow, TextReadsReleaseTheirCopies) {
  ct::TypeText(View(), "abc");
  f->Placeholder("All");
  int before = ct::LiveStringCount();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(f->Text(), "abc");
    EXPECT_EQ(f->Placeholder(), "All");
    ct::TypeText(View(), "d");
    ct::PressKey(View(), 8);
  }
  EXPECT_EQ(ct::LiveStringCount(), before);
}

// Each Menu() call returns a new wrapper around the same menu handle, so an item appended through
// one wrapper shows through the other.
TEST_F(FieldInWindow, MenuGetterWrapsTheOneMenuAndTheFieldKeepsItsOwnHold) {
  MacOSXMenuPtr a = f->Menu();
  MacOSXMenuPtr b = f->Menu();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Handle(), b->Handle());
  a->Append("Name");
  EXPECT_EQ(b->Count(), 1);
  MenuRef menu = static_cast<MenuRef>(a->Handle());
  a.reset();
  b.reset();
  // The creator's wrapper was dropped right after the assignment: only the field holds it now.
  EXPECT_EQ(GetMenuRetainCount(menu), 1);
  EXPECT_EQ(f->Menu()->Text(1), "Name");

  // Replacing the menu lets the old one go; the new one gets the routing.
  {
    // When fresh leaves this scope, the field's hold is what keeps the new menu alive.
    auto fresh = std::make_shared<MacOSXMenu>();
    fresh->Append("Only");
    f->Menu(fresh);
  }
  // Replacing the menu released the field's hold on the old one, which was its last.
  EXPECT_FALSE(ct::IsLive(menu));
  EXPECT_EQ(f->Menu()->Text(1), "Only");
  // After Menu(nullptr), the getter still returns a wrapper, one with handle 0 and no items.
  f->Menu(nullptr);
  MacOSXMenuPtr none = f->Menu();
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->Handle(), 0);
  EXPECT_EQ(none->Count(), 0);
}

// --- Failing calls ---------------------------------------------------------------------------------

struct FailCase {
  // The platform function's name, passed to FailNextCall so that function fails once.
  const char* call;
  // The operation's result is rendered as text so that all cases compare the same way.
  std::function<std::string(MacOSXSearchField&)> op;  // returns what the operation gave back
  std::string result;
};

// Each parameter runs on a freshly placed field from the window fixture.
class FailingCall : public FieldInWindow, public ::testing::WithParamInterface<FailCase> {};

// The named call fails once with paramErr. The op's result shows the fallback. Setters keep the
// old state, so Enabled still reads "true" and Left still 482. A failed menu set keeps the old
// menu, so its handle stays nonzero. Getters give 0 or empty. Every case raises exactly one Error
// event and logs one line of the form "<call> failed with error #-50".
TEST_P(FailingCall, ReportsThroughErrorAndTheSystemLog) {
  const FailCase& c = GetParam();
  fw::testing::TakeSystemLog();
  ct::FailNextCall(c.call, paramErr);
  EXPECT_EQ(c.op(*f), c.result);
  std::string msg = std::string(c.call) + " failed with error #-50";
  EXPECT_EQ(events, std::vector<std::string>({"Error:-50:" + msg}));
  EXPECT_EQ(fw::testing::TakeSystemLog(), std::vector<std::string>({msg}));
}

// B turns a bool into "true" or "false" for comparison with FailCase::result.
std::string B(bool b) { return b ? "true" : "false"; }

INSTANTIATE_TEST_SUITE_P(
    Calls, FailingCall,
    ::testing::Values(
        FailCase{"HIViewSetEnabled", [](MacOSXSearchField& f) { f.Enabled(false); return B(f.Enabled()); }, "true"},
        FailCase{"HIViewSetVisible", [](MacOSXSearchField& f) { f.Visible(false); return B(f.Visible()); }, "true"},
        FailCase{"HIViewSetActivated", [](MacOSXSearchField& f) { f.Active(false); return B(f.Active()); }, "true"},
        FailCase{"HIViewSetFrame", [](MacOSXSearchField& f) { f.Left(5); return std::to_string(f.Left()); }, "482"},
        FailCase{"HIViewGetFrame", [](MacOSXSearchField& f) { return std::to_string(f.Width()); }, "0"},
        FailCase{"HIViewSetMaximum", [](MacOSXSearchField& f) { f.MaxWidth(9); return std::to_string(f.MaxWidth()); }, "0"},
        FailCase{"HIViewSetMinimum", [](MacOSXSearchField& f) { f.MinWidth(9); return std::to_string(f.MinWidth()); }, "0"},
        FailCase{"HISearchFieldSetDescriptiveText", [](MacOSXSearchField& f) { f.Placeholder("x"); return std::string(); }, ""},
        FailCase{"HISearchFieldCopyDescriptiveText", [](MacOSXSearchField& f) { return f.Placeholder(); }, ""},
        FailCase{"HISearchFieldChangeAttributes", [](MacOSXSearchField& f) { f.HasSearchIcon(false); return B(f.HasSearchIcon()); }, "true"},
        FailCase{"GetControlData", [](MacOSXSearchField& f) { return f.Text(); }, ""},
        FailCase{"SetControlData", [](MacOSXSearchField& f) { f.Text("x"); return f.Text(); }, ""},
        FailCase{"HISearchFieldGetSearchMenu", [](MacOSXSearchField& f) { auto m = f.Menu(); return std::to_string(m ? m->Count() : -1); }, "0"},
        FailCase{"HISearchFieldSetSearchMenu", [](MacOSXSearchField& f) { f.Menu(nullptr); return std::to_string(f.Menu()->Handle() != 0); }, "1"},
        FailCase{"SetKeyboardFocus", [](MacOSXSearchField& f) { f.SetFocus(); return std::string(); }, ""},
        FailCase{"SetEventParameter", [](MacOSXSearchField& f) {
          // This case's result is the status that HIViewGetSizeConstraints returns while
          // SetEventParameter fails, compared as text.
          return std::to_string(HIViewGetSizeConstraints(static_cast<HIViewRef>(f.Handle()), nullptr, nullptr)); }, "-9874"},
        FailCase{"InstallEventHandler", [](MacOSXSearchField& f) {
          // Setting a new menu while InstallEventHandler fails leaves that menu's event target
          // with no handler.
          f.Menu(std::make_shared<MacOSXMenu>());
          return std::to_string(ct::HandlerCount(HIObjectGetEventTarget(static_cast<HIObjectRef>(f.Menu()->Handle())))); }, "0"}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.call); });

// Events missing their required parameters: a set-focus-part event sent to the view and a
// mouse-down sent to the window. Each is reported through Error and answered with
// eventNotHandledErr, so later handlers still get it.
TEST_F(FieldInWindow, MalformedEventsAreReportedAndPassedOn) {
  fw::testing::TakeSystemLog();
  struct Bad {
    UInt32 cls, kind;
    bool toWindow;
  };
  // toWindow picks the window's event target instead of the view's.
  for (Bad b : {Bad{kEventClassControl, kEventControlSetFocusPart, false}, Bad{kEventClassMouse, kEventMouseDown, true}}) {
    EventRef e = 0;
    CreateEvent(kCFAllocatorDefault, b.cls, b.kind, 0, 0, &e);
    EventTargetRef t = b.toWindow ? GetWindowEventTarget(GetWindowRefOf(w.get())) : HIObjectGetEventTarget(View());
    EXPECT_EQ(SendEventToEventTarget(e, t), eventNotHandledErr);
    ReleaseEvent(e);
  }
  EXPECT_EQ(events, std::vector<std::string>({"Error:-9870:GetEventParameter failed with error #-9870",
                                              "Error:-9870:HIViewGetViewForMouseEvent failed with error #-9870"}));
  // One log line per malformed event.
  EXPECT_EQ(fw::testing::TakeSystemLog().size(), 2u);
  // A command without its parameter: reported, not handled, no MenuChanged.
  events.clear();
  EventRef e = 0;
  CreateEvent(kCFAllocatorDefault, kEventClassCommand, kEventCommandProcess, 0, 0, &e);
  // A command-process event without its command parameter, sent to the menu's event target.
  EXPECT_EQ(SendEventToEventTarget(e, HIObjectGetEventTarget(static_cast<HIObjectRef>(f->Menu()->Handle()))),
            eventNotHandledErr);
  ReleaseEvent(e);
  EXPECT_EQ(events, std::vector<std::string>({"Error:-9870:GetEventParameter failed with error #-9870"}));
}

struct CreateFail {
  const char* call;
  // Empty when the failed step raises no Error event.
  std::string error;  // the Error event, "" for none
  bool created;
  // The registry entries expected for the field after Create returns.
  int registered;
  // The handler count expected on the window's event target.
  int windowHandlers;
};

class CreateFailing : public ::testing::TestWithParam<CreateFail> {};

// Each case fails one step of Create and checks what Create returns, which events it raised and
// what it left registered.
TEST_P(CreateFailing, LogsAndReportsTheFailedCallAndTellsWhetherTheFieldWasMade) {
  const CreateFail& c = GetParam();
  fw::testing::TakeSystemLog();
  auto w = std::make_shared<fw::Window>();
  WindowRef wr = GetWindowRefOf(w.get());
  auto f = std::make_shared<MacOSXSearchField>();
  std::vector<std::string> events;
  Record(*f, events);
  ct::FailNextCall(c.call, paramErr);
  EXPECT_EQ(f->Create(w.get()), c.created);
  // Failures are cleared before checking, so the Destroy at the end runs without an injected
  // failure.
  ct::ClearFailures();
  std::vector<std::string> expected;
  if (!c.error.empty()) expected.push_back(c.error);
  if (c.created) expected.push_back("Open");
  EXPECT_EQ(events, expected);
  std::vector<std::string> log = fw::testing::TakeSystemLog();
  ASSERT_EQ(log.size(), 1u);
  // A failed HIViewFindByID is logged under a message about locating the content view, not under
  // the call's name.
  EXPECT_NE(log[0].find(c.call == std::string("HIViewFindByID") ? "Could not locate" : c.call), std::string::npos);
  // From the table, only a failed HISearchFieldCreate leaves the field unregistered. After every
  // later failure the entry stays at 1, and the Destroy below removes it.
  EXPECT_EQ(RegistryEntries(f.get()), c.registered);
  EXPECT_EQ(ct::HandlerCount(GetWindowEventTarget(wr)), c.windowHandlers);
  if (f->Handle()) f->Destroy();
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CreateFailing,
    ::testing::Values(
        CreateFail{"HISearchFieldCreate", "Error:-50:HISearchFieldCreate failed with error #-50", false, 0, 0},
        CreateFail{"HIViewFindByID", "Error:0:Could not locate window's content view", false, 1, 0},
        CreateFail{"HIViewAddSubview", "Error:-50:HIViewAddSubview failed with error #-50", false, 1, 0},
        CreateFail{"HIViewPlaceInSuperviewAt", "Error:-50:HIViewPlaceInSuperviewAt failed with error #-50", false, 1, 0},
        // The registration's failure is logged only, and the field is still made.
        CreateFail{"InstallEventHandler", "", true, 1, 1}),
    [](const ::testing::TestParamInfo<CreateFail>& i) { return std::string(i.param.call); });

}  // namespace

namespace {

// A pixel counts as red above 200 red with green and blue both under 60.
bool IsRed(const fw::Color& c) { return c.Red > 200 && c.Green < 60 && c.Blue < 60; }

// The field's middle (80 right of Left, 11 below Top) covers the red background. Points 5 pixels
// to the left of the frame and 3 below it stay red. After hiding, the middle shows red too.
TEST_F(FieldInWindow, DrawnAtItsFrameOnlyWhileVisible) {
  w->HasBackColor(true);
  w->BackColor(fw::Color(255, 0, 0));
  fw::PicturePtr shown = fw::testing::Snapshot(*w);
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(IsRed(shown->Pixel(f->Left() + 80, f->Top() + 11)));
  EXPECT_TRUE(IsRed(shown->Pixel(f->Left() - 5, f->Top() + 11)));
  EXPECT_TRUE(IsRed(shown->Pixel(f->Left() + 80, f->Top() + f->Height() + 3)));
  f->Visible(false);
  fw::PicturePtr hidden = fw::testing::Snapshot(*w);
  EXPECT_TRUE(IsRed(hidden->Pixel(f->Left() + 80, f->Top() + 11)));
}

}  // namespace
