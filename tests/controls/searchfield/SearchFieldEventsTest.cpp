// What the person does with the field, through the real widget, to the events it raises and the
// answer its handler gives.
#include "SearchFieldSupport.h"

using namespace sftest;
using namespace carbon;

namespace {

// What Perform does to the field in one table row.
enum class Act { Type, Return, Backspace, Cancel, FocusIn, FocusOut, MenuChoice, ClickField, ClickElsewhere };

// One row holds whether LiveSearch is on, the text typed beforehand, the act, the framework events
// expected, the answer expected, and the text and cancel-button state afterwards.
struct RouteCase {
  const char* name;
  bool live;
  const char* before;  // typed first (its events are not counted)
  Act act;
  std::vector<std::string> raised;
  OSStatus answer;
  const char* textAfter;
  bool cancelShownAfter;
};

// gtest prints a parameter through PrintTo, so a failing row shows up by its name.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class Routing : public FieldInWindow, public ::testing::WithParamInterface<RouteCase> {
 protected:
  void Perform(Act a) {
    HIViewRef v = View();
    switch (a) {
      case Act::Type:
        ct::TypeText(v, "a");
        break;
      case Act::Return:
        ct::PressKey(v, 13);
        break;
      case Act::Backspace:
        ct::PressKey(v, 8);
        break;
      case Act::Cancel:
        ct::ClickCancelButton(v);
        break;
      case Act::FocusIn:
        ct::FocusView(v);
        break;
      case Act::FocusOut:
        // FocusOut first focuses the field, then drops the GotFocus this raised, so only the loss
        // is compared.
        ct::FocusView(v);
        events.clear();
        ct::FocusElsewhere(*w);
        break;
      case Act::MenuChoice:
        // Item 3 of the menu built in the test is "Zip".
        ct::OnNextPopUp([](MenuRef) { return ct::PopUpChoice{0, 3}; });
        ct::ClickSearchIcon(v);
        break;
      case Act::ClickField:
        ct::ClickInWindow(*w, f->Left() + 80, f->Top() + 10);  // the text area, clear of the icons
        break;
      case Act::ClickElsewhere:
        // (20, 80) is a window point away from the field.
        ct::ClickInWindow(*w, 20, 80);
        break;
    }
  }
};

TEST_P(Routing, EventsRaisedAndAnswerGiven) {
  const RouteCase& c = GetParam();
  f->LiveSearch = c.live;
  auto menu = f->Menu();
  for (const char* t : {"Name", "City", "Zip", "-", "All"}) menu->Append(t);
  // Probes on the view, the window and the menu watch every event a row may produce.
  InstallProbe(HIObjectGetEventTarget(View()), {{kEventClassTextField, kEventTextDidChange},
                                                {kEventClassTextField, kEventTextAccepted},
                                                {kEventClassSearchField, kEventSearchFieldCancelClicked},
                                                {kEventClassControl, kEventControlSetFocusPart}});
  InstallProbe(GetWindowEventTarget(GetWindowRefOf(w.get())), {{kEventClassMouse, kEventMouseDown}, {kEventClassMouse, kEventMouseUp}});
  InstallProbe(HIObjectGetEventTarget(static_cast<HIObjectRef>(menu->Handle())), {{kEventClassCommand, kEventCommandProcess}});
  // The text typed first raises events too, and clearing afterwards keeps them out of the
  // comparison.
  ct::TypeText(View(), c.before);
  events.clear();
  // Set to 1, which no row expects, so the compared answer is one given during the act and not one
  // left over from the typing.
  g_lastAnswer = 1;

  Perform(c.act);

  EXPECT_EQ(events, c.raised);
  EXPECT_EQ(g_lastAnswer, c.answer);
  EXPECT_EQ(f->Text(), c.textAfter);
  EXPECT_EQ(ct::CancelButtonShown(View()), c.cancelShownAfter);
  // No row may leave anything in the system log.
  EXPECT_TRUE(fw::testing::TakeSystemLog().empty());
}

// Notable rows: Return on empty text raises SearchCleared, not Search. Typing raises nothing
// unless live. Deleting the last character raises SearchCleared only when live. The cancel button
// raises SearchCleared either way. A click on the field is answered noErr, while a click elsewhere
// goes unhandled.
INSTANTIATE_TEST_SUITE_P(
    Table, Routing,
    ::testing::Values(
        RouteCase{"TypingLive", true, "", Act::Type, {"Search:a"}, eventNotHandledErr, "a", true},
        RouteCase{"TypingMoreLive", true, "xy", Act::Type, {"Search:xya"}, eventNotHandledErr, "xya", true},
        RouteCase{"TypingNotLive", false, "", Act::Type, {}, eventNotHandledErr, "a", true},
        RouteCase{"ReturnWithText", false, "ab", Act::Return, {"Search:ab"}, noErr, "ab", true},
        RouteCase{"ReturnEmpty", false, "", Act::Return, {"SearchCleared"}, noErr, "", false},
        RouteCase{"ReturnLive", true, "ab", Act::Return, {"Search:ab"}, noErr, "ab", true},
        RouteCase{"DeleteLastLive", true, "a", Act::Backspace, {"SearchCleared"}, eventNotHandledErr, "", false},
        RouteCase{"DeleteLastNotLive", false, "a", Act::Backspace, {}, eventNotHandledErr, "", false},
        RouteCase{"CancelButton", true, "abc", Act::Cancel, {"SearchCleared"}, noErr, "", false},
        RouteCase{"CancelButtonNotLive", false, "abc", Act::Cancel, {"SearchCleared"}, noErr, "", false},
        RouteCase{"FocusIn", true, "", Act::FocusIn, {"GotFocus"}, eventNotHandledErr, "", false},
        RouteCase{"FocusOut", true, "", Act::FocusOut, {"LostFocus"}, eventNotHandledErr, "", false},
        RouteCase{"MenuChoice", true, "", Act::MenuChoice, {"EnableMenuItems", "MenuChanged:3:Zip"}, noErr, "", false},
        RouteCase{"ClickOnField", true, "", Act::ClickField, {"GotFocus"}, noErr, "", false},
        RouteCase{"ClickElsewhere", true, "", Act::ClickElsewhere, {}, eventNotHandledErr, "", false}),
    [](const ::testing::TestParamInfo<RouteCase>& i) { return std::string(i.param.name); });

TEST_F(FieldInWindow, TypingSearchesLetterByLetterAndShowsTheCancelButton) {
  std::vector<bool> cancelShown;
  // The handler records whether the cancel button is already shown when each Search arrives.
  f->Search = [&](const std::string& t) {
    events.push_back("Search:" + t);
    cancelShown.push_back(ct::CancelButtonShown(View()));
  };
  ct::TypeText(View(), "abc");
  EXPECT_EQ(events, (std::vector<std::string>{"Search:a", "Search:ab", "Search:abc"}));
  // The button is up from the first letter on, before the first Search handler runs.
  EXPECT_EQ(cancelShown, (std::vector<bool>{true, true, true}));
  // Non-BMP text comes through whole.
  events.clear();
  ct::TypeText(View(), "\xF0\x9F\x98\x80");
  // The search text is the whole field, so the four-byte character follows "abc".
  EXPECT_EQ(events, (std::vector<std::string>{"Search:abc\xF0\x9F\x98\x80"}));
}

TEST_F(FieldInWindow, CancelRaisesSearchClearedBeforeTheTextGoes) {
  ct::TypeText(View(), "abc");
  std::string textDuring;
  // SearchCleared is raised while the text is still there, and the field empties only after the
  // handler returns.
  f->SearchCleared = [&] {
    events.push_back("SearchCleared");
    textDuring = f->Text();
  };
  events.clear();
  ct::ClickCancelButton(View());
  EXPECT_EQ(textDuring, "abc");
  EXPECT_EQ(events, (std::vector<std::string>{"SearchCleared"}));  // emptying it is no second event
  EXPECT_EQ(ct::ShownText(View()), "");
  EXPECT_FALSE(ct::CancelButtonShown(View()));
}

TEST_F(FieldInWindow, MenuChoiceWrapsTheFieldsMenuAndHandlersMayUseTheField) {
  auto menu = f->Menu();
  for (const char* t : {"Name", "City", "-", "All"}) menu->Append(t);
  int32_t wrapped = 0;
  // What the main window does with a choice: placeholder, focus, one check mark.
  f->MenuChanged = [&](MacOSXMenuPtr m, int32_t item) {
    // The handler gets a new wrapper on the field's own menu handle. It may set the placeholder,
    // move focus and change marks while the event is still being handled.
    wrapped = m->Handle();
    f->Placeholder(m->Text(item));
    f->SetFocus();
    for (int32_t i = 1; i <= m->Count(); ++i) m->Checked(i, i == item);
    events.push_back("MenuChanged:" + std::to_string(item));
  };
  ct::OnNextPopUp([](MenuRef) { return ct::PopUpChoice{0, 2}; });
  ct::ClickSearchIcon(View());
  EXPECT_EQ(wrapped, menu->Handle());
  EXPECT_EQ(f->Placeholder(), "City");
  EXPECT_EQ(ct::ShownPlaceholder(View()), "City");
  EXPECT_TRUE(ct::HasKeyboardFocus(View()));
  // Only the chosen item ends up checked. Item 3 is the separator and is left out.
  EXPECT_EQ(std::vector<bool>({menu->Checked(1), menu->Checked(2), menu->Checked(4)}), std::vector<bool>({false, true, false}));
  // Dismissing the menu chooses nothing.
  events.clear();
  ct::OnNextPopUp([](MenuRef) { return ct::PopUpChoice{0, 0}; });
  ct::ClickSearchIcon(View());
  // A dismissed pop-up still raises the enable pass, but no MenuChanged.
  EXPECT_EQ(events, (std::vector<std::string>{"EnableMenuItems"}));
}

TEST_F(FieldInWindow, SizeConstraintsFollowTheWidthLimitsAndNeverTheFrame) {
  f->MaxWidth(300);
  f->MinWidth(100);
  // Both limits are read back as given.
  EXPECT_EQ(f->MaxWidth(), 300);
  EXPECT_EQ(f->MinWidth(), 100);
  HISize mn{}, mx{};
  ASSERT_EQ(HIViewGetSizeConstraints(View(), &mn, &mx), noErr);
  // The constraints carry the width limits and a height of 16.
  EXPECT_EQ(std::vector<float>({mn.width, mn.height, mx.width, mx.height}), std::vector<float>({100, 16, 300, 16}));
  // The field keeps its width of 158 and height of 22, both in the framework and in the widget, so
  // the limits are reported but do not resize it.
  EXPECT_EQ(f->Width(), 158);
  EXPECT_EQ(f->Height(), 22);
  int x, y, wd, h;
  ct::WidgetGeometry(View(), x, y, wd, h);
  EXPECT_EQ(std::vector<int>({wd, h}), std::vector<int>({158, 22}));
}

TEST_F(FieldInWindow, AfterDestroyItsEventsFindNoField) {
  InstallProbe(HIObjectGetEventTarget(View()), {{kEventClassTextField, kEventTextDidChange}});
  HIViewRef v = View();
  f->Destroy();
  // Destroy raises Close.
  EXPECT_EQ(events, (std::vector<std::string>{"Close"}));
  events.clear();
  // Typing into the old view after Destroy reaches no field. No events are raised, the event goes
  // unhandled, and the view no longer maps to a MacOSXSearchField.
  ct::TypeText(v, "a");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(g_lastAnswer, eventNotHandledErr);
  EXPECT_EQ(MacOSXSearchField::FindSearchField(static_cast<int32_t>(v)), nullptr);
}

}  // namespace
