// Laying out the attached controls, and the main window's arrangement under drags and resizes.
#include <algorithm>

#include "SplitterTestSupport.h"
#include "framework/GroupBox.h"

using namespace splittertest;

namespace {

struct Rect {
  int l, t, w, h;
  bool operator==(const Rect&) const = default;
};
Rect Bounds(const fw::Control& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.l << ", " << r.t << ", " << r.w << " x " << r.h << ")";
}

// A vertical bar 1 pixel wide at x 200 in an 800 x 500 window, with the given controls beside it.
struct Bench {
  std::shared_ptr<fw::Window> w = std::make_shared<fw::Window>();
  std::shared_ptr<Probe> bar;
  explicit Bench(int left = 200, int width = 1, int height = 400) {
    w->SetBounds(20, 20, 800, 500);
    bar = w->Add<Probe>("bar", left, 0, width, height);
  }
  ~Bench() { w->Close(); }
};

// The "after" canvas starts at x 200 under the one-pixel bar, and its right edge at 200 + 514 =
// 714 is the outer edge that must not move.
TEST(Layout, ResizingBeforeAndMovingResizingAfterKeepTheOuterEdges) {
  Bench b;
  auto before = b.w->Add<fw::Canvas>("before", 0, 0, 200, 400);
  auto after = b.w->Add<fw::Canvas>("after", 200, 0, 514, 400);
  b.w->EnsureOpen();
  // A move of -50 shrinks "before" from 200 to 150 and shifts "after" to 150 while widening it
  // from 514 to 564, so its right edge stays at 714.
  b.bar->moveDistance(-50, false);
  EXPECT_EQ(Bounds(*before), (Rect{0, 0, 150, 400}));
  EXPECT_EQ(Bounds(*after), (Rect{150, 0, 564, 400}));
  // Moving the same distance back must give exactly the starting bounds, with no rounding drift in
  // either direction.
  b.bar->moveDistance(50, false);
  EXPECT_EQ(Bounds(*before), (Rect{0, 0, 200, 400}));
  EXPECT_EQ(Bounds(*after), (Rect{200, 0, 514, 400}));
}

// The bar sits at x 60, flush with the right edge of the 60-pixel-wide "before" canvas.
TEST(Layout, HiddenBelowItsMinimumSizeAndShownAgain) {
  Bench b(60);
  auto before = b.w->Add<fw::Canvas>("before", 0, 0, 60, 400);
  b.w->EnsureOpen();
  // With a minimum visible size of 40, a move of -25 leaves 35, which is below 40, so the control
  // is hidden but still gets its real width.
  b.bar->setAttachedControlMinSizeVisible(before.get(), 40);
  b.bar->moveDistance(-25, false);
  EXPECT_EQ(before->Width(), 35);
  EXPECT_FALSE(before->Visible());
  // Moving +5 gives exactly 40; the control shows again, so a width equal to the minimum counts as
  // big enough.
  b.bar->moveDistance(5, false);
  EXPECT_EQ(before->Width(), 40);
  EXPECT_TRUE(before->Visible());
}

// The bar at x 10 is flush with a 10-pixel control, so a move of -15 drives the control's width to
// 10 - 15 = -5.
TEST(Layout, SizesBelowOneAreKeptSoAMoveBackRestoresThem) {
  Bench b(10);
  auto before = b.w->Add<fw::Canvas>("before", 0, 0, 10, 400);
  b.w->EnsureOpen();
  b.bar->setAttachedControlMinSizeVisible(before.get(), 0);
  // The negative width is stored unclamped and the control is hidden even with a minimum of 0; the
  // move of +15 back then gives exactly 10 again.
  b.bar->adjustAttachedControls(-15, true);
  EXPECT_EQ(before->Width(), -5);
  EXPECT_FALSE(before->Visible());
  b.bar->adjustAttachedControls(15, true);
  EXPECT_EQ(before->Width(), 10);
  EXPECT_TRUE(before->Visible());
}

TEST(Layout, ControlAttachedWhileInvisibleIsNeverShown) {
  Bench b;
  auto after = b.w->Add<fw::Canvas>("after", 201, 0, 300, 400);
  after->Visible(false);
  b.w->EnsureOpen();
  // The control is found in the attached list after open even though it was invisible then.
  ASSERT_GE(b.bar->IndexOf(after.get()), 0);
  // A move of -100 still resizes it from 300 to 400, but it is kept hidden.
  b.bar->moveDistance(-100, false);
  EXPECT_EQ(after->Width(), 400);
  EXPECT_FALSE(after->Visible());
}

TEST(Layout, CentredControlsSitInTheMiddleOfTheirSide) {
  Bench b;
  auto after = b.w->Add<fw::PushButton>("after", 400, 0, 100, 20);
  auto before = b.w->Add<fw::PushButton>("before", 10, 30, 50, 20);
  b.w->EnsureOpen();
  b.bar->attach(after.get());
  b.bar->attach(before.get());
  b.bar->MinLimit = 0;
  b.bar->MaxLimit = 600;
  // attachedControlShouldCenter is indexed by the control's place in the attached list, so IndexOf
  // gives the slot to set.
  b.bar->attachedControlShouldCenter[b.bar->IndexOf(after.get())] = true;
  b.bar->attachedControlShouldCenter[b.bar->IndexOf(before.get())] = true;
  b.bar->adjustAttachedControls(0, true);
  EXPECT_EQ(after->Left(), 350);   // (200 + 1 + 600 - 100) / 2 = 350.5
  EXPECT_EQ(before->Left(), 75);   // (0 + 1 + 200 - 50) / 2 = 75.5
  EXPECT_EQ(after->Width(), 100);  // centring keeps the size
  // Centred controls follow a new limit with a move of 0.
  b.bar->MaxLimit = 700;
  // With MaxLimit 700 the formula gives (200 + 1 + 700 - 100) / 2 = 400.5, truncated to 400; a
  // move of 0 is enough to apply the new limit.
  b.bar->adjustAttachedControls(0, true);
  EXPECT_EQ(after->Left(), 400);
}

// Each case names a test, picks the bar's orientation, and gives where the bar is put and whether
// the fixed control is expected to stay visible.
struct CoverCase {
  const char* name;
  bool vertical;
  int barPos;
  bool visible;
};

class CoverTest : public ::testing::TestWithParam<CoverCase> {};

// The fixed control's near edge is at 250 on the bar's axis. With moving and resizing both off,
// only its visibility can change when the bar lands on it.
TEST_P(CoverTest, FixedControlIsHiddenOnceTheBarCoversIt) {
  const CoverCase& k = GetParam();
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(0, 0, 800, 600);
  // Either way the bar is one pixel thick and 400 long, starting 240 along its axis.
  auto bar = k.vertical ? w->Add<Probe>("bar", 240, 0, 1, 400) : w->Add<Probe>("bar", 0, 240, 400, 1);
  auto fixed = k.vertical ? w->Add<fw::PushButton>("fixed", 250, 100, 80, 20)
                          : w->Add<fw::PushButton>("fixed", 100, 250, 80, 20);
  w->EnsureOpen();
  bar->attach(fixed.get());
  bar->setAttachedControlShouldMove(fixed.get(), false);
  bar->setAttachedControlShouldResize(fixed.get(), false);
  // The bar is placed directly, without moveDistance, and the zero-distance layout below then
  // re-checks coverage.
  if (k.vertical)
    bar->Left(k.barPos);
  else
    bar->Top(k.barPos);
  bar->adjustAttachedControls(0, true);
  EXPECT_EQ(fixed->Visible(), k.visible);
  // The control never moves, whatever its visibility.
  EXPECT_EQ(k.vertical ? fixed->Left() : fixed->Top(), 250);
}

// A vertical bar at 250 leaves the control shown and one at 251 hides it; a horizontal bar is
// allowed one pixel more, 251 shown and 252 hidden. The lambda turns each case's name into the
// test's name.
INSTANTIATE_TEST_SUITE_P(Tolerance, CoverTest,
                         ::testing::Values(CoverCase{"VerticalTouching", true, 250, true},
                                           CoverCase{"VerticalOverlapping", true, 251, false},
                                           CoverCase{"HorizontalWithinTwo", false, 251, true},
                                           CoverCase{"HorizontalOverlapping", false, 252, false}),
                         [](const ::testing::TestParamInfo<CoverCase>& i) { return std::string(i.param.name); });

// Neither button is beside the bar, so both are attached by hand below.
TEST(Layout, ControlLeavingItsContainerIsHiddenButNotOneOnTheWindow) {
  Bench b;
  auto box = b.w->Add<fw::GroupBox>("box", 300, 0, 201, 300);  // not beside the bar
  auto inside = b.w->Add<fw::PushButton>("inside", 400, 40, 100, 20);  // right edge 500, box's 501
  // Reparenting into the group box makes the box the container whose bounds the button may not
  // leave.
  inside->Parent(box.get());
  auto loose = b.w->Add<fw::PushButton>("loose", 400, 340, 100, 20);
  b.w->EnsureOpen();
  b.bar->attach(inside.get());
  b.bar->attach(loose.get());
  // After the move the button spans 402 to 502, one pixel past the box's right edge at 501, so it
  // is hidden. "loose" lies directly on the window and stays shown.
  b.bar->moveDistance(2, false);  // both move with the bar; inside ends a pixel past the box
  EXPECT_EQ(inside->Left(), 402);
  EXPECT_FALSE(inside->Visible());
  EXPECT_TRUE(loose->Visible());
  b.bar->moveDistance(-2, false);
  EXPECT_TRUE(inside->Visible());
}

TEST(Layout, AttachedSplittersOfTheSameOrientationFollowADragOnly) {
  Bench b;
  auto right = b.w->Add<fw::Canvas>("right", 201, 0, 300, 400);
  b.w->EnsureOpen();
  // Both bars are added after the window opened, so their open handlers are called by hand to set
  // them up.
  auto sameWay = b.w->Add<Probe>("sameWay", 400, 0, 1, 400);
  auto otherWay = b.w->Add<Probe>("otherWay", 201, 200, 300, 1);
  sameWay->Event_Open();
  otherWay->Event_Open();
  int sameCalls = 0, otherCalls = 0;
  sameWay->Moved = [&](int) { ++sameCalls; };
  otherWay->Moved = [&](int) { ++otherCalls; };
  b.bar->attach(sameWay.get());
  b.bar->attach(otherWay.get());
  // A move of 10 re-runs the same-orientation bar's own layout, which fires its Moved once. The
  // cross bar is resized like a plain control: left 201 + 10, width 300 - 10 = 290.
  b.bar->moveDistance(10, false);
  EXPECT_EQ(sameCalls, 1);  // its behave re-applied its own layout
  EXPECT_EQ(otherCalls, 0);
  EXPECT_EQ(otherWay->Width(), 290);  // laid out like any control
  // Re-applying the owning bar's layout without a drag does not reach the attached bar again, so
  // its count stays 1.
  b.bar->behave();
  EXPECT_EQ(sameCalls, 1);
}

TEST(Layout, ControlThatWasDestroyedCountsAsNil) {
  Bench b;
  auto after = b.w->Add<fw::Canvas>("after", 201, 0, 300, 400);
  b.w->EnsureOpen();
  {
    // The second window owns the stray canvas; leaving the block releases both while the bar still
    // lists the canvas.
    auto other = std::make_shared<fw::Window>();
    auto stray = other->Add<fw::Canvas>("stray", 210, 0, 50, 50);
    b.bar->attach(stray.get());
    b.bar->setMaxAttachedControl(stray.get(), false);
    // Two entries: "after", attached at open, and the stray canvas.
    ASSERT_EQ(b.bar->attachedControl.size(), 2u);
  }  // its window, and the control with it, are gone
  b.bar->assignLimits();
  // Grabbing at (0, 100) and dragging two steps of -20 takes the bar from 200 to 160. "after" then
  // starts one pixel right of the bar, at 161, and grows to 340, so its right edge stays at 501.
  Drag(*b.bar, 0, 100, {-20, -20});
  EXPECT_EQ(b.bar->Left(), 160);
  EXPECT_EQ(Bounds(*after), (Rect{161, 0, 340, 400}));
  // The dead entry stays in the list rather than being removed.
  EXPECT_EQ(b.bar->attachedControl.size(), 2u);
  // Null is passed to the setters and to unAttach; afterwards the attached lists must still be in
  // step.
  b.bar->setAttachedControlShouldMove(nullptr, false);
  b.bar->unAttach(nullptr, false);
  EXPECT_TRUE(b.bar->ListsInStep());
}

// ---- the main window's arrangement ----------------------------------------------------------------

void ExpectDesignedLayout(const MainArrangement& m, int width, int height) {
  // The bottom bar is 39 high, so the body is the window height less 39; at 480 that is 441.
  int body = height - 39;
  EXPECT_EQ(Bounds(*m.lbSource), (Rect{0, 0, 200, body}));
  EXPECT_EQ(Bounds(*m.splitter), (Rect{200, 0, 1, body}));
  EXPECT_EQ(Bounds(*m.canvTop), (Rect{200, 0, width - 200, 47}));
  EXPECT_EQ(Bounds(*m.lbItems), (Rect{200, 47, width - 200, body - 47}));
  EXPECT_EQ(Bounds(*m.bottomBar), (Rect{0, body, width, 39}));
  // The count label has fixed bounds that do not depend on the window size.
  EXPECT_EQ(Bounds(*m.stCount), (Rect{9, 452, 100, 20}));
  EXPECT_TRUE(m.lbSource->Visible());
  EXPECT_TRUE(m.lbItems->Visible());
  EXPECT_TRUE(m.canvTop->Visible());
}

TEST(MainWindow, OpensAtTheDesignedLayoutAndFollowsAResize) {
  MainArrangement m;
  EXPECT_TRUE(m.splitter->isVertical);
  EXPECT_EQ(m.splitter->handleCount, 1);
  ExpectDesignedLayout(m, 714, 480);
  // At 1000 x 700 the body becomes 661. The item list keeps its left at 200 and widens to 800, and
  // the bar's maximum becomes the window width.
  m.w->SetBounds(40, 40, 1000, 700);
  EXPECT_FALSE(m.moves.empty());  // behave ran on the resize step
  EXPECT_EQ(Bounds(*m.lbSource), (Rect{0, 0, 200, 661}));
  EXPECT_EQ(Bounds(*m.splitter), (Rect{200, 0, 1, 661}));
  EXPECT_EQ(Bounds(*m.lbItems), (Rect{200, 47, 800, 614}));
  EXPECT_EQ(Bounds(*m.canvTop), (Rect{200, 0, 800, 47}));
  EXPECT_EQ(Bounds(*m.bottomBar), (Rect{0, 661, 1000, 39}));
  EXPECT_EQ(m.splitter->MaxLimit, 1000);
  m.w->SetBounds(40, 40, 714, 480);
  ExpectDesignedLayout(m, 714, 480);
}

TEST(MainWindow, DragBothWaysMovesTheNeighboursAndRestoresThem) {
  MainArrangement m;
  // Three steps of -10, -15 and -25 add up to -50, so the bar goes from 200 to 150. The item list
  // and header strip widen to 714 - 150 = 564, and each step's distance is reported on its own.
  Drag(*m.splitter, 0, 200, {-10, -15, -25});
  EXPECT_EQ(m.moves, (std::vector<int>{-10, -15, -25}));
  EXPECT_EQ(Bounds(*m.lbSource), (Rect{0, 0, 150, 441}));
  EXPECT_EQ(Bounds(*m.splitter), (Rect{150, 0, 1, 441}));
  EXPECT_EQ(Bounds(*m.lbItems), (Rect{150, 47, 564, 394}));
  EXPECT_EQ(Bounds(*m.canvTop), (Rect{150, 0, 564, 47}));
  // The header strip's embedded controls stay put.
  EXPECT_EQ(Bounds(*m.stTable), (Rect{219, 15, 100, 20}));
  EXPECT_EQ(Bounds(*m.pushButton1), (Rect{376, 10, 80, 20}));
  m.moves.clear();
  // Steps of +30 and +20 add up to +50, which returns the bar to 200.
  Drag(*m.splitter, 0, 200, {30, 20});
  EXPECT_EQ(m.moves, (std::vector<int>{30, 20}));
  ExpectDesignedLayout(m, 714, 480);
  // After a drag the window's resize keeps the new place.
  Drag(*m.splitter, 0, 10, {100});
  m.w->SetBounds(40, 40, 1000, 700);
  EXPECT_EQ(m.splitter->Left(), 300);
  EXPECT_EQ(Bounds(*m.lbItems), (Rect{300, 47, 700, 614}));
  EXPECT_EQ(Bounds(*m.lbSource), (Rect{0, 0, 300, 661}));
}

TEST(MainWindow, CollapsedBarStaysGrabbableAndADragBackRestoresEverything) {
  MainArrangement m;
  // From 200 a step of -190 reaches 10. That is in the min zone, so the bar collapses onto the
  // window's left edge, and MinLimit becomes -1, one bar width before 0.
  Drag(*m.splitter, 0, 200, {-190});  // deep into the min zone: collapses
  EXPECT_TRUE(m.splitter->atMinLimit);
  EXPECT_EQ(m.splitter->MinLimit, -1);
  EXPECT_EQ(m.splitter->Left(), 0);  // on the window's edge, not past it
  EXPECT_FALSE(m.lbSource->Visible());
  EXPECT_LT(m.lbSource->Width(), 1);
  EXPECT_EQ(m.lbItems->Left(), 0);
  // The window's resize keeps it collapsed.
  m.w->SetBounds(40, 40, 900, 600);
  EXPECT_EQ(m.splitter->Left(), 0);
  m.w->SetBounds(40, 40, 714, 480);
  Drag(*m.splitter, 0, 200, {200});
  ExpectDesignedLayout(m, 714, 480);

  // +490 takes the bar to 690, inside the max zone, so it collapses onto 713, the last column of a
  // 714-wide window. Both controls on the right are hidden.
  Drag(*m.splitter, 0, 200, {490});  // into the max zone
  EXPECT_TRUE(m.splitter->atMaxLimit);
  EXPECT_EQ(m.splitter->MaxLimit, 714);
  EXPECT_EQ(m.splitter->Left(), 713);  // the bar's last pixel column is the window's last
  EXPECT_FALSE(m.lbItems->Visible());
  EXPECT_FALSE(m.canvTop->Visible());
  // From 713, -513 brings it back to 200 and the designed layout.
  Drag(*m.splitter, 0, 200, {-513});
  ExpectDesignedLayout(m, 714, 480);
}

TEST(MainWindow, EmbeddedHeaderControlsHideWhenCoveredAndReturn) {
  MainArrangement m;
  // stTable is shown and registered as normally visible, so covering it hides it and uncovering it
  // shows it again. pushButton1 is not registered, so it stays hidden both times.
  m.stTable->Visible(true);
  m.splitter->setAttachedControlNormallyVisible(m.stTable.get(), true);
  // A drag of +30 puts the bar at 230, over stTable at 219, which stays put but is hidden.
  Drag(*m.splitter, 0, 200, {30});
  EXPECT_EQ(m.stTable->Left(), 219);
  EXPECT_FALSE(m.stTable->Visible());
  EXPECT_FALSE(m.pushButton1->Visible());  // never normally visible
  Drag(*m.splitter, 0, 200, {-30});
  EXPECT_TRUE(m.stTable->Visible());
  EXPECT_FALSE(m.pushButton1->Visible());
}

}  // namespace

// A window made too narrow for the grid collapses it; widened again, the grid gets its room back,
// whether the window jumped there or went step by step (as a drag of its corner does). Only a
// collapse the user made stays (see above).
TEST(MainWindow, AWindowTooNarrowForTheGridGivesItBackOnceWideAgain) {
  // Each sweep narrows the window from 714 to "narrowest" in steps of "step", then widens it back
  // the same way. 714 - 494 = 220 makes the first sweep one jump; the second takes 30 steps of 20.
  struct Sweep {
    const char* how;
    int narrowest, step;
  } sweeps[] = {{"in one jump to 220", 220, 494}, {"in 20-pixel steps down to 114", 114, 20}};
  for (const Sweep& s : sweeps) {
    SCOPED_TRACE(s.how);
    MainArrangement m;
    for (int width = 714; width > s.narrowest;) {
      // The last step is clamped so that the width lands exactly on the narrowest value.
      width = std::max(width - s.step, s.narrowest);
      m.w->SetBounds(40, 40, width, 480);
    }
    ASSERT_TRUE(m.splitter->atMaxLimit) << "the grid has no room at " << s.narrowest;
    // The bar is collapsed onto the last column of the narrow window, for example 219 at width
    // 220.
    EXPECT_EQ(m.splitter->Left(), s.narrowest - 1);
    EXPECT_FALSE(m.lbItems->Visible());
    for (int width = s.narrowest; width < 714;) {
      width = std::min(width + s.step, 714);
      m.w->SetBounds(40, 40, width, 480);
    }
    EXPECT_FALSE(m.splitter->atMaxLimit);
    EXPECT_LE(m.splitter->Left(), 200);
    EXPECT_EQ(m.lbItems->Left(), m.splitter->Left());
    // The item list ends on the window's right edge, 714.
    EXPECT_EQ(m.lbItems->Left() + m.lbItems->Width(), 714);
    EXPECT_TRUE(m.lbItems->Visible());
    EXPECT_TRUE(m.canvTop->Visible());
    EXPECT_TRUE(m.lbSource->Visible());
  }
  // Back in one jump, the bar returns exactly to where the window took it from.
  MainArrangement m;
  // Narrowing to 200 and then 180 collapses the bar in two steps; one jump back to 714 must still
  // restore the designed layout exactly.
  m.w->SetBounds(40, 40, 200, 480);
  m.w->SetBounds(40, 40, 180, 480);
  m.w->SetBounds(40, 40, 714, 480);
  ExpectDesignedLayout(m, 714, 480);
}

// A bar that keeps its proportion, squeezed onto its minimum by a narrow window, returns to the
// proportion it had once the window is wide again.
TEST(MainWindow, AProportionalBarSqueezedByTheWindowReturnsToItsProportion) {
  MainArrangement m;
  m.splitter->StayProportional = true;
  // The proportion is read before the squeeze so the result can be compared with it.
  const double before = m.splitter->proportion();
  // At width 140 the bar is pushed onto its minimum and collapses there, hiding the source list.
  m.w->SetBounds(40, 40, 140, 480);
  ASSERT_TRUE(m.splitter->atMinLimit);
  EXPECT_FALSE(m.lbSource->Visible());
  m.w->SetBounds(40, 40, 714, 480);
  EXPECT_FALSE(m.splitter->atMinLimit);
  // Back at 714 the bar is allowed one pixel of rounding from 200, and the proportion 0.002.
  EXPECT_NEAR(m.splitter->Left(), 200, 1);
  EXPECT_NEAR(m.splitter->proportion(), before, 0.002);
  EXPECT_TRUE(m.lbSource->Visible());
}
