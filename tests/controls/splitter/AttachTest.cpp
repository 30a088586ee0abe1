// Attaching controls, their suggested defaults by class and the per-control options.
#include <functional>

#include "SplitterTestSupport.h"
#include "framework/CheckBox.h"
#include "framework/GroupBox.h"
#include "framework/ImageWell.h"
#include "framework/PopupMenu.h"
#include "framework/RadioButton.h"
#include "framework/Separator.h"
#include "framework/TextArea.h"
#include "framework/Text.h"
#include "framework/TextField.h"

using namespace splittertest;

namespace {

// A vertical bar at x 300 (1 x 300) in a 800 x 500 window; the test adds controls before opening.
struct Bench {
  // The window is shared by the bar and every control the test adds to it; ~Bench closes it.
  std::shared_ptr<fw::Window> w = std::make_shared<fw::Window>();
  std::shared_ptr<Probe> bar;
  Bench(int left = 300, int top = 0, int width = 1, int height = 300) {
    w->SetBounds(20, 20, 800, 500);
    bar = w->Add<Probe>("bar", left, top, width, height);
  }
  ~Bench() { w->Close(); }
};

TEST(Attach, MainWindowFindsItsNeighboursWithTheirSides) {
  MainArrangement m;
  Probe& s = *m.splitter;
  // The per-control arrays below are indexed by the position IndexOf returns, so they must be in
  // step with attachedControl before any of them is read.
  ASSERT_TRUE(s.ListsInStep());
  ASSERT_EQ(s.attachedControl.size(), 5u);
  struct Row {
    fw::Control* c;
    bool behind, move, resize;
    int minSize;
  } rows[] = {
      {m.lbSource.get(), true, false, true, 20},  {m.lbItems.get(), false, true, true, 20},
      {m.canvTop.get(), false, true, true, 2},    {m.stTable.get(), false, false, false, 2},
      {m.pushButton1.get(), false, false, false, 2},
  };
  for (const Row& r : rows) {
    int i = s.IndexOf(r.c);
    ASSERT_GE(i, 0) << r.c->Name();
    EXPECT_EQ(s.attachedControlBehind[i], r.behind) << r.c->Name();
    EXPECT_EQ(s.attachedControlShouldMove[i], r.move) << r.c->Name();
    EXPECT_EQ(s.attachedControlShouldResize[i], r.resize) << r.c->Name();
    EXPECT_EQ(s.attachedControlMinSizeVisible[i], r.minSize) << r.c->Name();
    EXPECT_FALSE(s.attachedControlShouldCenter[i]);
  }
  EXPECT_EQ(s.IndexOf(m.bottomBar.get()), -1);
  EXPECT_EQ(s.IndexOf(m.stCount.get()), -1);
  EXPECT_FALSE(s.attachedControlNormallyVisible[s.IndexOf(m.stTable.get())]);
  EXPECT_TRUE(s.attachedControlNormallyVisible[s.IndexOf(m.lbItems.get())]);
  // 86 is the vertical Listbox offset that the class table suggests; the two list boxes are the
  // outermost controls on each side.
  EXPECT_EQ(s.MinLimitOffset, 86);
  EXPECT_EQ(s.MaxLimitOffset, 86);
  EXPECT_EQ(s.minAttachedControl.lock().get(), m.lbSource.get());
  EXPECT_EQ(s.maxAttachedControl.lock().get(), m.lbItems.get());
  EXPECT_EQ(s.MinLimit, -1);
  EXPECT_EQ(s.MaxLimit, 714);
}

struct ToleranceCase {
  const char* name;
  int left, top, width, height;
  bool attached;
};

class ToleranceTest : public ::testing::TestWithParam<ToleranceCase> {};

TEST_P(ToleranceTest, NearbyMeansWithinFivePixels) {
  const ToleranceCase& k = GetParam();
  // The bar covers x 300 to 301 and y 100 to 300, which sets the distances the cases below
  // measure.
  Bench b(300, 100, 1, 200);  // spans y 100 to 300
  auto c = b.w->Add<fw::PushButton>("c", k.left, k.top, k.width, k.height);
  // Nearby controls attach when the window opens, which is why each control is added before
  // EnsureOpen.
  b.w->EnsureOpen();
  EXPECT_EQ(b.bar->IndexOf(c.get()) >= 0, k.attached);
}

// Right edge 196 + 100 = 296 is 4 short of the bar's x 300 and attaches, while 295 is 5 short and
// does not. Left edge 305 is 4 past the bar's far side at 301, top 304 is 4 below its bottom at
// 300, and bottom 76 + 20 = 96 is 4 above its top at 100.
INSTANTIATE_TEST_SUITE_P(
    Edges, ToleranceTest,
    ::testing::Values(ToleranceCase{"RightEdgeFourAway", 196, 150, 100, 20, true},
                      ToleranceCase{"RightEdgeFiveAway", 195, 150, 100, 20, false},
                      ToleranceCase{"LeftEdgeFourPastTheBar", 305, 150, 100, 20, true},
                      ToleranceCase{"LeftEdgeFivePastTheBar", 306, 150, 100, 20, false},
                      ToleranceCase{"TopAtBottomPlusFour", 301, 304, 100, 20, true},
                      ToleranceCase{"TopAtBottomPlusFive", 301, 305, 100, 20, false},
                      ToleranceCase{"BottomAtTopMinusFour", 301, 76, 100, 20, true},
                      ToleranceCase{"BottomAtTopMinusFive", 301, 75, 100, 20, false},
                      ToleranceCase{"CoversTheSpan", 301, 50, 100, 400, true}),
    [](const ::testing::TestParamInfo<ToleranceCase>& i) { return std::string(i.param.name); });

TEST(Attach, SecondAttachIsIgnoredWithItsWarning) {
  Bench b;
  auto c = b.w->Add<fw::Canvas>("right", 301, 0, 100, 300);
  b.w->EnsureOpen();
  // The canvas attached itself at open, so an explicit attach of it is the second attach.
  ASSERT_EQ(b.bar->attachedControl.size(), 1u);
  b.bar->attach(c.get());
  EXPECT_EQ(b.bar->attachedControl.size(), 1u);
  std::vector<std::string> seen;
  b.bar->showWarningsDialogs = true;
  // ExpectMessage is called once for each message the test expects, and each captured message
  // lands in seen.
  ExpectMessage(seen);
  b.bar->attach(c.get());
  EXPECT_EQ(b.bar->attachedControl.size(), 1u);
  EXPECT_TRUE(b.bar->ListsInStep());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0],
            "The control 'right' is already attached to smartSplitter 'bar'.   This attach request will be ignored.");
}

TEST(Attach, IgnoresNilAndItself) {
  Bench b;
  b.w->EnsureOpen();
  b.bar->attach(nullptr);
  // A nil control and the bar itself are both skipped without adding entries.
  b.bar->attach(b.bar.get());
  EXPECT_TRUE(b.bar->attachedControl.empty());
}

TEST(Attach, EmbeddedControlsComeWithTheirContainerUnlessTurnedOff) {
  Bench b;
  b.w->EnsureOpen();
  auto box = b.w->Add<fw::GroupBox>("box", 301, 0, 200, 200);
  auto inside = b.w->Add<fw::PushButton>("inside", 320, 30, 80, 20);
  // Setting the box as parent is what makes the button an embedded control of the box.
  inside->Parent(box.get());
  auto beside = b.w->Add<fw::PushButton>("beside", 520, 30, 80, 20);  // on no container
  // Turned off: the box comes alone.
  b.bar->doNotAttachEmbeddedControls = true;
  b.bar->attach(box.get());
  ASSERT_EQ(b.bar->attachedControl.size(), 1u);
  EXPECT_EQ(b.bar->IndexOf(box.get()), 0);
  EXPECT_EQ(b.bar->IndexOf(inside.get()), -1);
  // Everything is cleared so the second half starts with nothing attached.
  b.bar->unAttachAllControls();
  // Turned on: what lies in the box comes with it, right after it, and stays where it is.
  b.bar->doNotAttachEmbeddedControls = false;
  b.bar->attach(box.get());
  ASSERT_EQ(b.bar->attachedControl.size(), 2u);
  ASSERT_TRUE(b.bar->ListsInStep());
  EXPECT_EQ(b.bar->IndexOf(box.get()), 0);
  const int i = b.bar->IndexOf(inside.get());
  EXPECT_EQ(i, 1);
  EXPECT_EQ(b.bar->IndexOf(beside.get()), -1);
  // An embedded control rides along inside its box, so it is neither moved nor resized on its own
  // and is not marked behind.
  EXPECT_FALSE(b.bar->attachedControlShouldMove[i]);
  EXPECT_FALSE(b.bar->attachedControlShouldResize[i]);
  EXPECT_FALSE(b.bar->attachedControlBehind[i]);
  // What lies in the box shows only while the box holds it whole, as the layout judges it; the
  // box itself, on the window, is never cut off.
  EXPECT_TRUE(inside->ShownOnlyWhole());
  EXPECT_FALSE(box->ShownOnlyWhole());
  // Detaching a push button detaches nothing else, and the box cuts it off like any other.
  b.bar->unAttach(inside.get(), false);
  EXPECT_FALSE(inside->ShownOnlyWhole());
  ASSERT_EQ(b.bar->attachedControl.size(), 1u);
  EXPECT_EQ(b.bar->IndexOf(box.get()), 0);
  ASSERT_TRUE(b.bar->ListsInStep());
  // Detaching the box detaches what lies in it.
  b.bar->attach(inside.get());
  ASSERT_EQ(b.bar->attachedControl.size(), 2u);
  b.bar->unAttach(box.get(), false);
  EXPECT_TRUE(b.bar->attachedControl.empty());
  EXPECT_TRUE(b.bar->ListsInStep());
  EXPECT_FALSE(inside->ShownOnlyWhole());
}

TEST(Attach, EmbeddedMinSideControlResizesOnlyWhenFlushWithItsParent) {
  Bench b;
  b.w->EnsureOpen();
  auto box = b.w->Add<fw::GroupBox>("box", 0, 0, 300, 300);
  // The box's right edge is 300; flush ends at 297, 3 inside, and resizes, while inset ends at
  // 290, 10 inside, and does not.
  auto flush = b.w->Add<fw::Canvas>("flush", 20, 20, 277, 50);  // right edge 3 inside
  auto inset = b.w->Add<fw::Canvas>("inset", 20, 90, 270, 50);  // right edge 10 inside
  flush->Parent(box.get());
  inset->Parent(box.get());
  b.bar->attach(box.get());
  EXPECT_TRUE(b.bar->attachedControlShouldResize[b.bar->IndexOf(flush.get())]);
  EXPECT_FALSE(b.bar->attachedControlShouldResize[b.bar->IndexOf(inset.get())]);
  EXPECT_TRUE(b.bar->attachedControlBehind[b.bar->IndexOf(flush.get())]);
}

TEST(Attach, DesignOffsetsAreNeverRaised) {
  Bench b;
  // The preset offset has to stay at 10 even though the list box would suggest 86 for a vertical
  // bar.
  b.bar->MaxLimitOffset = 10;
  b.w->Add<fw::Listbox>("list", 301, 0, 300, 300);
  b.w->EnsureOpen();
  EXPECT_EQ(b.bar->attachedControl.size(), 1u);
  EXPECT_EQ(b.bar->MaxLimitOffset, 10);
  EXPECT_TRUE(b.bar->maxLimitOffsetPropSet);
}

// ---- suggested defaults ---------------------------------------------------------------------------

struct ClassCase {
  const char* name;
  std::function<std::shared_ptr<fw::Control>()> make;
  bool vertical;
  int minSize;
  bool resize;
  int offset;
  bool container;
};

// Left and top locks are cleared first, so any locks a case tests come only from its setup; a
// factory is returned so each case builds its own control when it runs.
template <class T>
std::function<std::shared_ptr<fw::Control>()> Make(std::function<void(T&)> setup = {}) {
  return [setup] {
    auto c = std::make_shared<T>();
    c->LockLeft(false);
    c->LockTop(false);
    if (setup) setup(*c);
    return std::static_pointer_cast<fw::Control>(c);
  };
}

class ClassDefaultsTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassDefaultsTest, SuggestsByClassAndOrientation) {
  const ClassCase& k = GetParam();
  // The bar sits in no window, so each suggestion can depend only on the control and isVertical.
  Probe bar;
  bar.isVertical = k.vertical;
  auto c = k.make();
  EXPECT_EQ(bar.suggestMinSizeControlShouldBeVisible(c.get()), k.minSize);
  EXPECT_EQ(bar.suggestWhetherControlShouldResize(c.get()), k.resize);
  EXPECT_EQ(bar.suggestOffsetSizeForControl(c.get()), k.offset);
  EXPECT_EQ(bar.controlCommonlyHasEmbeddedControls(c.get()), k.container);
}

// Resize follows the locks that lie across the bar's motion: a vertical bar resizes a push button
// locked on both left and right, and a horizontal bar one locked on both top and bottom. The comma
// inside each setup lambda simply runs both lock calls.
INSTANTIATE_TEST_SUITE_P(
    Classes, ClassDefaultsTest,
    ::testing::Values(
        ClassCase{"ListboxV", Make<fw::Listbox>(), true, 20, true, 86, true},
        ClassCase{"ListboxH", Make<fw::Listbox>(), false, 20, true, 30, true},
        ClassCase{"TextFieldV", Make<fw::TextField>(), true, 20, true, 60, true},
        ClassCase{"TextFieldH", Make<fw::TextField>(), false, 2, false, 30, true},
        ClassCase{"TextAreaV", Make<fw::TextArea>(), true, 20, true, 80, true},
        ClassCase{"TextAreaNoScrollV", Make<fw::TextArea>([](fw::TextArea& t) { t.ScrollbarVertical(false); }), true,
                  20, true, 60, true},
        ClassCase{"TextAreaH", Make<fw::TextArea>(), false, 2, true, 30, true},
        ClassCase{"TextAreaHScrollH", Make<fw::TextArea>([](fw::TextArea& t) { t.ScrollbarHorizontal(true); }),
                  false, 2, true, 46, true},
        ClassCase{"CheckBoxV", Make<fw::CheckBox>(), true, 18, false, 60, false},
        ClassCase{"CheckBoxH", Make<fw::CheckBox>(), false, 2, false, 30, false},
        ClassCase{"RadioButtonV", Make<fw::RadioButton>(), true, 18, false, 60, false},
        ClassCase{"PopupMenuV", Make<fw::PopupMenu>(), true, 18, true, 40, false},
        ClassCase{"PopupMenuH", Make<fw::PopupMenu>(), false, 2, false, 30, false},
        ClassCase{"StaticTextV", Make<fw::StaticText>(), true, 2, false, 40, false},
        ClassCase{"StaticTextH", Make<fw::StaticText>(), false, 2, false, 30, false},
        ClassCase{"StaticTextMultiLineH", Make<fw::StaticText>([](fw::StaticText& t) { t.Multiline(true); }), false,
                  2, true, 30, false},
        ClassCase{"GroupBoxV", Make<fw::GroupBox>(), true, 28, true, 100, true},
        ClassCase{"GroupBoxH", Make<fw::GroupBox>(), false, 28, true, 100, true},
        ClassCase{"SeparatorV", Make<fw::Separator>(), true, 2, true, 30, false},
        ClassCase{"ImageWellH", Make<fw::ImageWell>(), false, 2, true, 30, false},
        ClassCase{"CanvasV", Make<fw::Canvas>(), true, 2, true, 30, true},
        ClassCase{"PushButtonV", Make<fw::PushButton>(), true, 2, false, 30, false},
        ClassCase{"PushButtonLockedBothSidesV",
                  Make<fw::PushButton>([](fw::PushButton& b) { b.LockLeft(true), b.LockRight(true); }), true, 2,
                  true, 30, false},
        ClassCase{"PushButtonLockedLeftOnlyV", Make<fw::PushButton>([](fw::PushButton& b) { b.LockLeft(true); }),
                  true, 2, false, 30, false},
        ClassCase{"PushButtonLockedLeftRightH",
                  Make<fw::PushButton>([](fw::PushButton& b) { b.LockLeft(true), b.LockRight(true); }), false, 2,
                  false, 30, false},
        ClassCase{"PushButtonLockedTopBottomH",
                  Make<fw::PushButton>([](fw::PushButton& b) { b.LockTop(true), b.LockBottom(true); }), false, 2,
                  true, 30, false},
        ClassCase{"SplitterSameOrientationLocked", Make<SmartSplitter>([](SmartSplitter& s) {
                    // A bounds of 1 by 100 gives the inner splitter the same vertical shape as the
                    // probe; locked on both sides, it is not resized.
                    s.SetBounds(0, 0, 1, 100);
                    s.LockLeft(true), s.LockRight(true);
                  }),
                  true, 2, false, 30, true},
        ClassCase{"SplitterOtherOrientation",
                  Make<SmartSplitter>([](SmartSplitter& s) { s.SetBounds(0, 0, 100, 1); }), true, 2, true, 30, true}),
    [](const ::testing::TestParamInfo<ClassCase>& i) { return std::string(i.param.name); });

// ---- per-control options --------------------------------------------------------------------------

TEST(Options, ResizeAndCentreExcludeEachOther) {
  Bench b;
  auto c = b.w->Add<fw::Canvas>("right", 301, 0, 100, 300);
  b.w->EnsureOpen();
  int i = b.bar->IndexOf(c.get());
  // Setting centre on the canvas clears its resize flag, because the two exclude each other.
  b.bar->setAttachedControlShouldCenter(c.get(), true);
  EXPECT_TRUE(b.bar->attachedControlShouldCenter[i]);
  EXPECT_FALSE(b.bar->attachedControlShouldResize[i]);
  // The centre setter lays out at once: the middle of 301..MaxLimit.
  EXPECT_EQ(c->Left(), fw::ToPixel(301 + (b.bar->MaxLimit - 301) / 2.0 - 50));
  b.bar->setAttachedControlShouldResize(c.get(), false);
  // Turning resize off leaves centre alone, but turning it on clears centre.
  EXPECT_TRUE(b.bar->attachedControlShouldCenter[i]);
  b.bar->setAttachedControlShouldResize(c.get(), true);
  EXPECT_FALSE(b.bar->attachedControlShouldCenter[i]);
}

TEST(Options, OtherSettersWaitForTheNextMove) {
  Bench b;
  auto c = b.w->Add<fw::Canvas>("right", 301, 0, 100, 300);
  b.w->EnsureOpen();
  b.bar->setAttachedControlShouldMove(c.get(), false);
  b.bar->setAttachedControlMinSizeVisible(c.get(), 500);
  EXPECT_TRUE(c->Visible());
  // Neither setter has laid anything out yet, so the canvas is still visible and still at x 301.
  EXPECT_EQ(c->Left(), 301);
  // behave applies the stored options, and after it the canvas is hidden under its 500-pixel
  // minimum.
  b.bar->behave();
  EXPECT_FALSE(c->Visible());
}

TEST(Options, BoundsKeepTheOutermostControl) {
  Bench b;
  auto a = b.w->Add<fw::Canvas>("a", 301, 0, 100, 100);
  auto same = b.w->Add<fw::Canvas>("same", 351, 100, 50, 100);
  auto further = b.w->Add<fw::Canvas>("further", 301, 200, 200, 100);
  auto low = b.w->Add<fw::Canvas>("low", 100, 0, 100, 100);
  b.w->EnsureOpen();
  b.bar->setMaxAttachedControl(a.get(), false);
  // The control named same ends at x 401, the same as a, so it is not further out and a is kept;
  // further ends at 501 and replaces it.
  b.bar->setMaxAttachedControl(same.get(), true);
  EXPECT_EQ(b.bar->maxAttachedControl.lock().get(), a.get());
  b.bar->setMaxAttachedControl(further.get(), true);
  EXPECT_EQ(b.bar->maxAttachedControl.lock().get(), further.get());
  // With onlyIfOutermost false, a null control clears the bound outright.
  b.bar->setMinAttachedControl(nullptr, false);
  EXPECT_TRUE(b.bar->minAttachedControl.expired());
  b.bar->setMinAttachedControl(low.get(), true);
  EXPECT_EQ(b.bar->minAttachedControl.lock().get(), low.get());
  // A nil control with onlyIfOutermost changes nothing.
  b.bar->setMaxAttachedControl(nullptr, true);
  EXPECT_EQ(b.bar->maxAttachedControl.lock().get(), further.get());
}

TEST(Options, OffsetsMeasuredFromAControl) {
  Bench b;
  b.bar->MinLimit = 100;
  b.bar->MaxLimit = 700;
  auto before = b.w->Add<fw::Canvas>("before", 40, 400, 50, 20);  // far edge 90
  auto after = b.w->Add<fw::Canvas>("after", 650, 400, 50, 20);
  b.w->EnsureOpen();
  b.bar->setMinLimitOffset(before.get());
  // The far edge 40 + 50 = 90 minus MinLimit 100 gives -10.
  EXPECT_EQ(b.bar->MinLimitOffset, -10);
  b.bar->setMaxLimitOffset(after.get());
  // MaxLimit 700 minus the near edge 650, plus 1, gives 51.
  EXPECT_EQ(b.bar->MaxLimitOffset, 700 - 650 + 1);
  b.bar->setMinLimitOffset(static_cast<fw::Control*>(nullptr));
  b.bar->setMaxLimitOffset(static_cast<fw::Control*>(nullptr));
  // Null controls leave both offsets as they were.
  EXPECT_EQ(b.bar->MinLimitOffset, -10);
  EXPECT_EQ(b.bar->MaxLimitOffset, 51);
}

TEST(Options, DetachingKeepsTheBoundAndUnAttachAllForgetsEverything) {
  Bench b;
  auto c = b.w->Add<fw::Canvas>("right", 301, 0, 100, 300);
  auto d = b.w->Add<fw::PushButton>("button", 301, 0, 80, 20);
  b.w->EnsureOpen();
  ASSERT_EQ(b.bar->attachedControl.size(), 2u);
  b.bar->unAttach(c.get(), false);
  EXPECT_EQ(b.bar->attachedControl.size(), 1u);
  EXPECT_TRUE(b.bar->ListsInStep());
  // Detaching one control leaves maxAttachedControl pointing at it; only unAttachAllControls
  // clears the bounds.
  EXPECT_EQ(b.bar->maxAttachedControl.lock().get(), c.get());
  b.bar->unAttach(c.get(), true);  // not attached any more: nothing at all
  b.bar->unAttachAllControls();
  EXPECT_TRUE(b.bar->attachedControl.empty());
  EXPECT_TRUE(b.bar->ListsInStep());
  EXPECT_TRUE(b.bar->maxAttachedControl.expired());
  EXPECT_TRUE(b.bar->minAttachedControl.expired());
  b.bar->setAttachedControlShouldMove(d.get(), true);  // finds nothing, changes nothing
  EXPECT_TRUE(b.bar->attachedControl.empty());
}

TEST(Options, NilOrUnattachedControlsAreNoOpsWithTheirWarnings) {
  Bench b;
  auto c = b.w->Add<fw::Canvas>("right", 301, 0, 100, 300);
  auto far = b.w->Add<fw::Canvas>("far", 600, 400, 10, 10);
  b.w->EnsureOpen();
  // Quiet by default.
  b.bar->setAttachedControlShouldResize(nullptr, true);
  b.bar->setAttachedControlShouldCenter(nullptr, true);
  b.bar->setAttachedControlMinSizeVisible(nullptr, 3);
  b.bar->setAttachedControlShouldMove(nullptr, true);
  b.bar->setAttachedControlNormallyVisible(nullptr, false);
  b.bar->unAttach(nullptr, false);
  EXPECT_EQ(b.bar->attachedControl.size(), 1u);

  b.bar->showWarningsDialogs = true;
  std::vector<std::string> seen;
  ExpectMessage(seen);
  ExpectMessage(seen);
  b.bar->setAttachedControlShouldMove(nullptr, true);
  // The control named far lies outside the tolerance, so it was never attached, and the setter
  // warns instead.
  b.bar->setAttachedControlNormallyVisible(far.get(), false);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0],
            "The control passed to the SmartSplitter 'bar' method 'setAttachedControlShouldMove' is NIL.\n\n"
            "Don't go calling this method with nonexistent controls!");
  EXPECT_EQ(seen[1],
            "The control 'far' passed to the SmartSplitter 'bar' method 'setAttachedControlNormallyVisible' has not "
            "been attached.\n\nControl must be attached BEFORE calling this method.");
  // Both expected messages were consumed, so no expectation is left over.
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
}

TEST(Options, NormallyVisibleChangesOnlyItsOwnEntry) {
  Bench b;
  auto a = b.w->Add<fw::Canvas>("a", 301, 0, 100, 100);
  auto c = b.w->Add<fw::Canvas>("c", 301, 100, 100, 100);
  b.w->EnsureOpen();
  b.bar->setAttachedControlNormallyVisible(c.get(), false);
  EXPECT_TRUE(b.bar->attachedControlNormallyVisible[b.bar->IndexOf(a.get())]);
  EXPECT_FALSE(b.bar->attachedControlNormallyVisible[b.bar->IndexOf(c.get())]);
}

TEST(Warnings, NoAttachedControlIsReportedOnlyWhenAsked) {
  Bench b;
  b.w->EnsureOpen();
  // This returns true while no control is attached, and it does so even with dialogs off.
  EXPECT_TRUE(b.bar->warningIfNonAttached("setPosition"));
  b.bar->showWarningsDialogs = true;
  std::vector<std::string> seen;
  ExpectMessage(seen);
  b.bar->setProportion(0.5);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0],
            "SmartSplitter 'bar' method 'setProportion' WARNING:\n\nAll controls should be attached BEFORE calling "
            "this method.   Call will be ignored.");
}

TEST(Warnings, ProportionOfTheWrongKindIsRefusedOnlyWhenAsked) {
  Bench b;
  b.w->Add<fw::Canvas>("right", 301, 0, 499, 300);
  b.w->EnsureOpen();
  b.bar->showWarningsDialogs = true;
  std::vector<std::string> seen;
  ExpectMessage(seen);
  // An integer 2 is refused with the warning and the bar stays at x 300.
  b.bar->setProportion(2);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0],
            "The value type passed to the SmartSplitter 'bar' method 'setProportion' is not a single or double.\n\n"
            "Proportion must be referenced as a single or double - double is preferred as that is how it is "
            "referenced internally.");
  EXPECT_EQ(b.bar->Left(), 300);
  b.bar->setProportion(1);  // an integer 0 or 1 is taken
  EXPECT_TRUE(b.bar->atMaxLimit);
  // The window is 800 wide and the bar is 1 wide, so sitting at the max limit puts its left edge
  // at 799.
  EXPECT_EQ(b.bar->Left(), 799);  // on the limit, kept inside the window
  b.bar->setProportion(0.25);
  EXPECT_LT(b.bar->Left(), b.bar->MaxLimit);
  b.bar->showWarningsDialogs = false;
  // With dialogs off, the integer 0 raises no further message.
  b.bar->setProportion(0);
  EXPECT_EQ(seen.size(), 1u);
}

// A Single is judged as a whole number, as an integer is: only one that comes to 0 or 1 is taken.
TEST(Warnings, ASingleIsTakenOnlyWhenItComesToZeroOrOne) {
  struct Case {
    float value;
    bool refused;
  } cases[] = {{2.5f, true}, {-1.5f, true}, {0.5f, false}, {1.0f, false}, {1.75f, false}};
  for (const Case& c : cases) {
    Bench b;
    b.w->Add<fw::Canvas>("right", 301, 0, 499, 300);
    b.w->EnsureOpen();
    b.bar->showWarningsDialogs = true;
    // The proportion is saved here so that a refused call can be shown to leave it unchanged.
    const double before = b.bar->proportion();
    std::vector<std::string> seen;
    ExpectMessage(seen);
    b.bar->setProportion(c.value);
    if (c.refused) {
      ASSERT_EQ(seen.size(), 1u) << c.value;
      EXPECT_NE(seen[0].find("is not a single or double"), std::string::npos) << c.value;
      EXPECT_EQ(b.bar->Left(), 300) << c.value;
      EXPECT_DOUBLE_EQ(b.bar->proportion(), before) << c.value;
    } else {
      EXPECT_TRUE(seen.empty()) << c.value;
      // No message came, so the unused expectation is dropped before the next case.
      fw::testing::ClearModalHooks();
      EXPECT_NE(b.bar->Left(), 300) << c.value;
    }
  }
}

}  // namespace
