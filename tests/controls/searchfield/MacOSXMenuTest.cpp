// The native menu wrapper: items, marks, attributes, styles, references and the pop-up.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "carbon/Carbon.h"
#include "carbon/CarbonTesting.h"
#include "controls/searchfield/MacOSXMenu.h"
#include "framework/Testing.h"
#include "framework/Window.h"

namespace ct = carbon::testing;

namespace {

// MacOSXMenu keeps its menu as an int32_t handle. This turns the handle back into a MenuRef for
// direct Carbon calls.
carbon::MenuRef Ref(const MacOSXMenu& m) { return static_cast<carbon::MenuRef>(m.Handle()); }

// Reads every item's text, numbering from 1 to Count() as the Carbon menu calls do.
std::vector<std::string> Items(MacOSXMenu& m) {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= m.Count(); ++i) out.push_back(m.Text(i));
  return out;
}

TEST(MacOSXMenu, NewMenuIsEmptyWithId37AndOneReference) {
  MacOSXMenu m;
  ASSERT_NE(m.Handle(), 0);
  // The int32_t conversion gives the same value as Handle().
  EXPECT_EQ(int32_t(m), m.Handle());
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(carbon::GetMenuID(Ref(m)), 37);
  // The default constructor creates a menu with ID 37 and one reference, the object's own.
  EXPECT_EQ(carbon::GetMenuRetainCount(Ref(m)), 1);
}

TEST(MacOSXMenu, OpenIsRaisedWhenTheObjectTakesHoldOfAMenu) {
  // Built with handle 0, the object holds no menu until Constructor creates one, which raises Open
  // once.
  MacOSXMenu m(0);
  int opens = 0, errors = 0;
  m.Open = [&] { ++opens; };
  m.Error = [&](int32_t) { ++errors; };
  EXPECT_EQ(m.Handle(), 0);
  m.Constructor();
  EXPECT_EQ(opens, 1);
  int32_t held = m.Handle();
  m.Constructor();  // a menu is held: nothing happens
  EXPECT_EQ(m.Handle(), held);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(errors, 0);
}

TEST(MacOSXMenu, AppendInsertRemoveAndText) {
  MacOSXMenu m;
  m.Append("Name");
  m.Append("City");
  m.Append("Zip");
  // Insert places the item before the given position. Position 1 goes first, and 5, with four
  // items present, goes to the end.
  m.Insert(1, "First");
  m.Insert(5, "Last");
  EXPECT_EQ(Items(m), (std::vector<std::string>{"First", "Name", "City", "Zip", "Last"}));
  m.Remove(1);
  m.AppendSeparator();
  // Separators read back as "-". InsertSeparator(2) goes before "City", after "First" was removed
  // and a separator was appended at the end.
  m.InsertSeparator(2);
  EXPECT_EQ(Items(m), (std::vector<std::string>{"Name", "-", "City", "Zip", "Last", "-"}));
  // Text round-trips a four-byte UTF-8 sequence unchanged.
  m.Text(1, "a\xF0\x9F\x98\x80");
  EXPECT_EQ(m.Text(1), "a\xF0\x9F\x98\x80");
  // The main window's rebuild: remove item 1 while there is one.
  while (m.Count() >= 1) m.Remove(1);
  EXPECT_EQ(m.Count(), 0);
}

TEST(MacOSXMenu, CheckMarkIsOnlyTheCheckCharacter) {
  MacOSXMenu m;
  m.Append("a");
  m.Append("b");
  m.Checked(2, true);
  EXPECT_FALSE(m.Checked(1));
  EXPECT_TRUE(m.Checked(2));
  // Checked reads true only for the check character. Any other mark, set here directly through
  // Carbon, reads false.
  carbon::SetItemMark(Ref(m), 1, 19);  // another mark character
  EXPECT_FALSE(m.Checked(1));
  m.Checked(2, false);
  EXPECT_FALSE(m.Checked(2));
}

TEST(MacOSXMenu, EnabledAndIndent) {
  MacOSXMenu m;
  m.Append("a");
  EXPECT_TRUE(m.Enabled(1));
  m.Enabled(1, false);
  EXPECT_FALSE(m.Enabled(1));
  carbon::MenuItemAttributes attrs = 0;
  carbon::GetMenuItemAttributes(Ref(m), 1, &attrs);
  // Disabling shows in the item's Carbon attributes as exactly 1, with nothing else set.
  EXPECT_EQ(attrs, 1u);
  m.Enabled(1, true);
  EXPECT_TRUE(m.Enabled(1));
  // Indent stores the level and returns it as given.
  m.Indent(1, 2);
  EXPECT_EQ(m.Indent(1), 2);
}

TEST(MacOSXMenu, EachStyleSetterLeavesExactlyItsOwnStyle) {
  using Setter = void (MacOSXMenu::*)(int32_t);
  using Tester = bool (MacOSXMenu::*)(int32_t) const;
  // Pairs each style setter with its tester and the single style bit it should leave.
  struct S {
    Setter set;
    Tester test;
    int value;
  };
  const std::vector<S> styles = {{&MacOSXMenu::SetItemTextBold, &MacOSXMenu::TextBold, 1},
                                 {&MacOSXMenu::SetItemTextItalic, &MacOSXMenu::TextItalic, 2},
                                 {&MacOSXMenu::SetItemTextUnderline, &MacOSXMenu::TextUnderline, 4},
                                 {&MacOSXMenu::SetItemTextOutline, &MacOSXMenu::TextOutline, 8},
                                 {&MacOSXMenu::SetItemTextShadow, &MacOSXMenu::TextShadow, 16},
                                 {&MacOSXMenu::SetItemTextCondense, &MacOSXMenu::TextCondense, 32},
                                 {&MacOSXMenu::SetItemTextExtend, &MacOSXMenu::TextExtend, 64}};
  MacOSXMenu m;
  m.Append("a");
  // Each pass runs after the previous setter, so a byte equal to s.value alone shows that setters
  // replace the style rather than add to it. After bold then italic, the byte is 2, not 3.
  for (const S& s : styles) {
    (m.*s.set)(1);
    carbon::Style byte = 0;
    carbon::GetItemStyle(Ref(m), 1, &byte);
    EXPECT_EQ(byte, s.value);
    EXPECT_FALSE(m.TextNormal(1));
    // Only the tester for the style just set answers true.
    for (const S& o : styles) EXPECT_EQ((m.*o.test)(1), o.value == s.value) << s.value << " vs " << o.value;
  }
  // Normal clears the style, so every tester goes false and TextNormal goes true.
  m.SetItemTextNormal(1);
  EXPECT_TRUE(m.TextNormal(1));
  for (const S& o : styles) EXPECT_FALSE((m.*o.test)(1));
}

TEST(MacOSXMenu, WrappersShareOneMenuAndEachHoldsItsOwnReference) {
  auto creator = std::make_shared<MacOSXMenu>();
  carbon::MenuRef menu = Ref(*creator);
  {
    // Wrapping an existing handle takes a second reference. Items added through either wrapper
    // land in the one shared menu.
    MacOSXMenu other(creator->Handle());
    EXPECT_EQ(carbon::GetMenuRetainCount(menu), 2);
    other.Append("x");
    EXPECT_EQ(creator->Count(), 1);
  }
  // Destroying the wrapper releases only its own reference. The creator's reset then frees the
  // menu.
  EXPECT_EQ(carbon::GetMenuRetainCount(menu), 1);
  creator.reset();
  EXPECT_FALSE(ct::IsLive(menu));
}

TEST(MacOSXMenu, CloneIsIndependentAndFreedWithItsObject) {
  MacOSXMenu m;
  for (const char* t : {"a", "b", "c"}) m.Append(t);
  // Clone makes a separate menu with its own single reference. Removing an item from it leaves the
  // source's three items in place.
  auto clone = m.Clone();
  ASSERT_NE(clone, nullptr);
  carbon::MenuRef copy = Ref(*clone);
  EXPECT_NE(copy, Ref(m));
  EXPECT_EQ(carbon::GetMenuRetainCount(copy), 1);
  clone->Remove(1);
  EXPECT_EQ(m.Count(), 3);
  EXPECT_EQ(clone->Count(), 2);
  clone.reset();
  EXPECT_FALSE(ct::IsLive(copy));
}

TEST(MacOSXMenu, SubmenusAttachDetachAndAreHeldByTheirParent) {
  MacOSXMenu m;
  m.Append("More");
  carbon::MenuRef subRef = 0;
  {
    auto sub = std::make_shared<MacOSXMenu>();
    sub->Append("Inner");
    subRef = Ref(*sub);
    // The parent takes its own hold, so the submenu stays live after the shared_ptr leaves the
    // block. Attaching also changes the parent's menu ID to 1.
    m.Submenu(1, sub);
    EXPECT_EQ(carbon::GetMenuID(Ref(m)), 1);
  }
  EXPECT_TRUE(ct::IsLive(subRef));
  // Submenu(item) returns a fresh wrapper around the same handle.
  auto got = m.Submenu(1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Handle(), static_cast<int32_t>(subRef));
  EXPECT_EQ(got->Text(1), "Inner");
  // The reader wrapper is dropped first, because its reference would otherwise keep the submenu
  // live after detaching.
  got.reset();
  // Detaching with nullptr releases the parent's hold, the last one left.
  m.Submenu(1, nullptr);
  EXPECT_EQ(m.Submenu(1), nullptr);
  EXPECT_FALSE(ct::IsLive(subRef));
  // A submenu object that holds no menu changes nothing.
  m.Submenu(1, std::make_shared<MacOSXMenu>(0));
  EXPECT_EQ(m.Submenu(1), nullptr);
}

TEST(MacOSXMenu, ShowReturnsTheChosenItemOrZero) {
  MacOSXMenu m;
  for (const char* t : {"a", "b", "c"}) m.Append(t);
  // Each OnNextPopUp queues one answer for the next pop-up. Menu 0 with an item picks in the shown
  // menu, and item 0 dismisses.
  ct::OnNextPopUp([](carbon::MenuRef) { return ct::PopUpChoice{0, 2}; });
  EXPECT_EQ(m.Show(10, 20), 2);
  ct::OnNextPopUp([](carbon::MenuRef) { return ct::PopUpChoice{0, 0}; });
  EXPECT_EQ(m.Show(10, 20), 0);
  // A disabled item picked in the pop-up counts as no choice.
  m.Enabled(3, false);
  ct::OnNextPopUp([](carbon::MenuRef) { return ct::PopUpChoice{0, 3}; });
  EXPECT_EQ(m.Show(10, 20), 0) << "a disabled item cannot be chosen";
  // A choice in a submenu gives the item's number within that submenu.
  auto sub = std::make_shared<MacOSXMenu>();
  sub->Append("x");
  sub->Append("y");
  m.Submenu(1, sub);
  carbon::MenuRef subRef = Ref(*sub);
  // Picking item 2 of the submenu returns 2, not a position in the parent.
  ct::OnNextPopUp([subRef](carbon::MenuRef) { return ct::PopUpChoice{subRef, 2}; });
  EXPECT_EQ(m.Show(10, 20), 2);
  // All four queued answers were used up, one per Show.
  EXPECT_EQ(ct::PendingPopUps(), 0);
}

// The point is in the coordinates of the window the menu is shown in; the menu appears there on
// the screen, whichever window that is.
TEST(MacOSXMenu, ShowPlacesThePointThroughTheWindowItIsShownIn) {
  auto near = std::make_shared<fw::Window>();
  near->SetBounds(60, 70, 300, 200);
  auto far = std::make_shared<fw::Window>();
  far->SetBounds(340, 260, 300, 200);
  near->Show();
  far->Show();
  fw::testing::ProcessEvents(30);
  MacOSXMenu m;
  m.Append("a");
  // The same menu is shown over each window in turn, after that window is activated, so the point
  // must follow the window that is active at the time.
  for (fw::Window* w : {near.get(), far.get()}) {
    fw::testing::Activate(*w);
    ct::OnNextPopUp([](carbon::MenuRef) { return ct::PopUpChoice{0, 0}; });
    m.Show(10, 20);
    int x = 0, y = 0;
    ct::LastPopUpPoint(x, y);
    // Show's first argument is added to Top and its second to Left. With Left() 60 and Top() 70,
    // Show(10, 20) lands at (80, 80).
    EXPECT_EQ(x, w->Left() + 20) << w->Left();
    EXPECT_EQ(y, w->Top() + 10) << w->Top();
  }
  near->Close();
  far->Close();
}

TEST(MacOSXMenu, WithoutAMenuEverythingIsANoOpAndSilent) {
  // With handle 0 and no Constructor call, every call does nothing and raises neither Open nor
  // Error.
  MacOSXMenu m(0);
  int events = 0;
  m.Open = [&] { ++events; };
  m.Error = [&](int32_t) { ++events; };
  m.Append("x");
  m.Checked(1, true);
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.Text(1), "");
  EXPECT_EQ(m.Show(1, 1), 0);
  EXPECT_EQ(m.Clone(), nullptr);
  EXPECT_EQ(m.Submenu(1), nullptr);
  EXPECT_FALSE(m.Enabled(1));
  EXPECT_FALSE(m.Checked(1));
  EXPECT_FALSE(m.TextNormal(1));
  EXPECT_EQ(events, 0);
}

TEST(MacOSXMenu, FailingCallsRaiseErrorWithTheStatus) {
  MacOSXMenu m;
  std::vector<int32_t> errors;
  m.Error = [&](int32_t s) { errors.push_back(s); };
  m.Append("a");
  // Items the menu does not have.
  EXPECT_FALSE(m.Enabled(9));
  EXPECT_EQ(m.Text(9), "");
  EXPECT_EQ(m.Indent(9), 0);
  EXPECT_EQ(m.Submenu(9), nullptr);
  m.Text(9, "x");
  // Each of the five calls on item 9 reports menuItemNotFoundErr through Error and returns its
  // empty default.
  EXPECT_EQ(errors, std::vector<int32_t>(5, carbon::menuItemNotFoundErr));
  errors.clear();
  // FailNextCall makes only the next call of the named Carbon function return the given status.
  // The failed Append leaves the count at 1, and Clone returns nullptr.
  ct::FailNextCall("AppendMenuItemTextWithCFString", -108);
  m.Append("b");
  ct::FailNextCall("DuplicateMenu", -108);
  EXPECT_EQ(m.Clone(), nullptr);
  EXPECT_EQ(errors, std::vector<int32_t>({-108, -108}));
  EXPECT_EQ(m.Count(), 1);

  ct::FailNextCall("CreateNewMenu", -108);
  MacOSXMenu failed(0);
  failed.Error = [&](int32_t s) { errors.push_back(s); };
  // A failing create leaves the handle at 0 after Constructor and reports the status.
  failed.Constructor();
  EXPECT_EQ(failed.Handle(), 0);
  EXPECT_EQ(errors.back(), -108);

  // A release that fails keeps the handle (and reports it) rather than pretending it let go.
  auto held = std::make_unique<MacOSXMenu>();
  carbon::MenuRef ref = Ref(*held);
  int32_t lastError = 0;
  held->Error = [&](int32_t s) { lastError = s; };
  ct::FailNextCall("ReleaseMenu", -50);
  held.reset();
  EXPECT_EQ(lastError, -50);
  EXPECT_TRUE(ct::IsLive(ref));
  // Gives back the reference that the failed release kept.
  carbon::ReleaseMenu(ref);
}

}  // namespace
