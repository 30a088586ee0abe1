// Moving the bar: snap zones, limits, proportion, re-application, positioning.
#include <climits>
#include <cmath>
#include <limits>

#include "SplitterTestSupport.h"

using namespace splittertest;

namespace {

// Stored as expMoved to mean the case expects no Moved event at all.
constexpr int kNoMove = INT_MIN;

// A lone vertical bar at x 150 in a window wide enough that no limit lies outside it.
struct LoneBar {
  std::shared_ptr<fw::Window> w = std::make_shared<fw::Window>();
  std::shared_ptr<Probe> bar;
  std::vector<int> moves;

  // The limits and offsets are set before the window opens, and every Moved distance is recorded
  // in order.
  LoneBar(int minLimit, int maxLimit, int minOffset, int maxOffset, int left = 150) {
    w->SetBounds(20, 20, 1000, 500);
    bar = w->Add<Probe>("bar", left, 0, 1, 400);
    bar->MinLimit = minLimit;
    bar->MaxLimit = maxLimit;
    bar->MinLimitOffset = minOffset;
    bar->MaxLimitOffset = maxOffset;
    bar->Moved = [this](int d) { moves.push_back(d); };
    w->EnsureOpen();
  }
};

// Limits, offsets and stop flags configure the bar; distance is the requested move; the exp fields
// give the resting position, both collapse flags and the single reported distance.
struct MoveCase {
  const char* name;
  int minLimit, maxLimit, minOffset, maxOffset;
  bool stopMin, stopMax;
  int distance;
  int expPos;
  bool expAtMin, expAtMax;
  int expMoved;  // kNoMove: no Moved event
};

class MoveDistanceTest : public ::testing::TestWithParam<MoveCase> {};

// Every case starts from a bar at 150 in a 1000-wide window.
TEST_P(MoveDistanceTest, TurnsARequestIntoAPermittedMove) {
  const MoveCase& k = GetParam();
  LoneBar f(k.minLimit, k.maxLimit, k.minOffset, k.maxOffset);
  f.bar->StopAtMinOffset = k.stopMin;
  f.bar->StopAtMaxOffset = k.stopMax;
  // The expected proportion below assumes a range that starts at 0.
  ASSERT_EQ(f.bar->proportionMin, 0);
  f.bar->moveDistance(k.distance, false);
  EXPECT_EQ(f.bar->Left(), k.expPos);
  EXPECT_EQ(f.bar->atMinLimit, k.expAtMin);
  EXPECT_EQ(f.bar->atMaxLimit, k.expAtMax);
  if (k.expMoved == kNoMove) {
    EXPECT_TRUE(f.moves.empty());
  } else {
    ASSERT_EQ(f.moves.size(), 1u);
    EXPECT_EQ(f.moves[0], k.expMoved);
  }
  // The proportion follows where the bar came to rest, within 0 to 1.
  double range = f.bar->proportionMax - f.bar->proportionMin;
  // The expected proportion is (position - proportionMin) / range, clamped to 0..1, with the range
  // taken from the bar itself.
  double expected = std::clamp((k.expPos - f.bar->proportionMin) / range, 0.0, 1.0);
  EXPECT_DOUBLE_EQ(f.bar->proportion(), expected);
}

// With MinLimit 100 and offset 20 the min zone is 100..120, with its half at 110. From 150, -35
// lands at 115, in the inner half, and stops at 120 (moved -30); -40 lands exactly on 110 and also
// stops at 120; -41 lands at 109 and collapses to 100 (moved -50). The max zone 570..600 has its
// half at 585: +435 lands at 585 and stops at 570; +436 collapses to 600. With offset 5 the half
// is 102.5, so 102 collapses and 103 is pushed out to 105.
INSTANTIATE_TEST_SUITE_P(
    Zones, MoveDistanceTest,
    ::testing::Values(
        MoveCase{"InnerHalfOfMinZoneStopsAtItsEdge", 100, 600, 20, 30, false, false, -35, 120, false, false, -30},
        MoveCase{"ExactlyOnTheHalfStaysOut", 100, 600, 20, 30, false, false, -40, 120, false, false, -30},
        MoveCase{"PastTheHalfCollapses", 100, 600, 20, 30, false, false, -41, 100, true, false, -50},
        MoveCase{"StopAtMinOffsetNeverCollapses", 100, 600, 20, 30, true, false, -45, 120, false, false, -30},
        MoveCase{"PastTheMaxHalfCollapses", 100, 600, 20, 30, false, false, 436, 600, false, true, 450},
        MoveCase{"InnerHalfOfMaxZone", 100, 600, 20, 30, false, false, 435, 570, false, false, 420},
        MoveCase{"FarBelowTheMinimum", 100, 600, 20, 30, false, false, -200, 100, true, false, -50},
        MoveCase{"FarBeyondTheMaximum", 100, 600, 20, 30, false, false, 600, 600, false, true, 450},
        MoveCase{"StopAtMaxOffset", 100, 600, 20, 30, false, true, 600, 570, false, false, 420},
        MoveCase{"OddOffsetHalfPixelCollapses", 100, 600, 5, 0, false, false, -48, 100, true, false, -50},
        MoveCase{"OddOffsetHalfPixelPushesOut", 100, 600, 5, 0, false, false, -47, 105, false, false, -45},
        MoveCase{"NoOffsetsBelowMinimum", 100, 600, 0, 0, false, false, -60, 100, true, false, -50},
        MoveCase{"NoOffsetsExactlyOnMinimum", 100, 600, 0, 0, false, false, -50, 100, false, false, -50},
        MoveCase{"NoOffsetsFreeMove", 100, 600, 0, 0, false, false, 77, 227, false, false, 77},
        MoveCase{"CrossedLimitsEndOnMaximum", 300, 200, 0, 0, false, false, 10, 200, true, true, 50},
        MoveCase{"ZeroDragMovesNothing", 100, 600, 20, 30, false, false, 0, 150, false, false, kNoMove}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

TEST(MoveDistance, DesignMinimumOf9999IsTheUnassignedMarker) {
  // A design minimum of 9999 is taken as unassigned: the flag is set and MinLimit becomes 0 at
  // open.
  LoneBar f(9999, 600, 0, 0);
  EXPECT_TRUE(f.bar->minLimitPropSet);
  EXPECT_EQ(f.bar->MinLimit, 0);
  // Setting 9999 again after open is also replaced by 0 when the bar moves, so -500 from 150 stops
  // at 0.
  f.bar->MinLimit = 9999;
  f.bar->moveDistance(-500, false);
  EXPECT_EQ(f.bar->MinLimit, 0);
  EXPECT_EQ(f.bar->Left(), 0);
}

TEST(Behave, CollapsedBarFollowsItsLimitAndTheControlsFollowTheBar) {
  LoneBar f(100, 600, 20, 0);
  auto left = f.w->Add<fw::Canvas>("left", 0, 0, 150, 400);
  f.bar->attach(left.get());
  // -45 lands at 105, in the outer half of the zone 100..120, so the bar collapses to 100 and the
  // attached canvas narrows to 100.
  f.bar->moveDistance(-45, false);
  ASSERT_TRUE(f.bar->atMinLimit);
  ASSERT_EQ(f.bar->Left(), 100);
  ASSERT_EQ(left->Width(), 100);
  f.moves.clear();
  // A new minimum of 140 only moves a collapsed bar once the layout is re-applied: it follows to
  // 140, stays collapsed, and reports +40.
  f.bar->setMinLimit(140);
  f.bar->behave();
  EXPECT_EQ(f.bar->Left(), 140);
  EXPECT_EQ(left->Width(), 140);
  EXPECT_TRUE(f.bar->atMinLimit);
  ASSERT_EQ(f.moves.size(), 1u);
  EXPECT_EQ(f.moves[0], 40);
}

TEST(Behave, StayProportionalPlacesTheBarFromItsProportion) {
  LoneBar f(0, 600, 0, 0, 90);
  auto right = f.w->Add<fw::Canvas>("right", 300, 0, 100, 400);
  // The canvas neither moves nor resizes, so its far edge at 300 + 100 = 400 fixes proportionMax.
  f.bar->attach(right.get());  // bounds the range at its far edge, 400
  f.bar->setAttachedControlShouldMove(right.get(), false);
  f.bar->setAttachedControlShouldResize(right.get(), false);
  f.bar->StayProportional = true;
  f.bar->proportionValue = 0.25;
  f.moves.clear();
  // A proportion of 0.25 over 0..400 gives 100, reached from 90 by a reported move of 10.
  f.bar->behave();
  EXPECT_EQ(f.bar->proportionMax, 400);
  EXPECT_EQ(f.bar->Left(), 100);
  EXPECT_DOUBLE_EQ(f.bar->proportion(), 0.25);
  ASSERT_EQ(f.moves.size(), 1u);
  EXPECT_EQ(f.moves[0], 10);
  // Re-applying again without change does not creep.
  f.bar->behave();
  EXPECT_EQ(f.bar->Left(), 100);
}

TEST(Behave, ReapplyWithNothingToChangeStillLaysOutAndReports) {
  LoneBar f(100, 600, 0, 0);
  // Even with nothing to change, re-applying reports a move of 0, whereas moveDistance(0) in the
  // zero-drag case reports nothing.
  f.bar->behave();
  EXPECT_EQ(f.bar->Left(), 150);
  EXPECT_EQ(f.moves, std::vector<int>{0});
}

TEST(Behave, WithoutLiveDragLaysOutButRaisesNothing) {
  LoneBar f(100, 600, 0, 0);
  auto right = f.w->Add<fw::Canvas>("right", 151, 0, 300, 400);
  f.bar->attach(right.get());
  f.bar->setAttachedControlShouldCenter(right.get(), true);
  // With live drag off, the move to 130 and the re-applied layout both raise no Moved event, yet
  // the centred canvas is still laid out again.
  f.bar->DisableLiveDrag = true;
  f.bar->moveDistance(-20, false);
  EXPECT_EQ(f.bar->Left(), 130);
  int centredBefore = right->Left();
  EXPECT_TRUE(f.moves.empty());
  f.bar->behave();
  EXPECT_TRUE(f.moves.empty());
  EXPECT_NE(right->Left(), centredBefore);  // re-centred for the bar at 130
}

TEST(AssignLimits, MaximumFollowsTheWindowWithoutABoundControl) {
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(0, 0, 700, 400);
  auto bar = w->Add<Probe>("bar", 300, 0, 1, 300);
  w->EnsureOpen();
  // A runtime maximum of 500 in a 700-wide window follows the window's growth: widening by 50
  // gives 550.
  bar->setMaxLimit(500);
  w->SetBounds(0, 0, 750, 400);
  bar->assignLimits();
  EXPECT_EQ(bar->MaxLimit, 550);
  EXPECT_EQ(bar->proportionMax, 550);
  // A second call with the same window adds nothing more.
  bar->assignLimits();
  EXPECT_EQ(bar->MaxLimit, 550);
  EXPECT_EQ(bar->proportionMax, 550);
}

TEST(AssignLimits, DesignMaximumStaysWhileTheRangeFollowsOnce) {
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(0, 0, 700, 400);
  auto bar = w->Add<Probe>("bar", 300, 0, 1, 300);
  // A maximum set before open is kept as 500 after widening. Only the proportion range takes the
  // new width, 550, on the first call, and it is back at 500 on the next.
  bar->MaxLimit = 500;
  w->EnsureOpen();
  w->SetBounds(0, 0, 750, 400);
  bar->assignLimits();
  EXPECT_EQ(bar->MaxLimit, 500);
  EXPECT_EQ(bar->proportionMax, 550);
  bar->assignLimits();
  EXPECT_EQ(bar->proportionMax, 500);
}

TEST(AssignLimits, BoundControlAtTheWindowEdgeGivesAMinimumOneBarBeforeIt) {
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(0, 0, 700, 400);
  // The canvas ends exactly where the bar starts, so it becomes the bar's minimum control.
  auto left = w->Add<fw::Canvas>("left", 0, 0, 300, 300);
  auto bar = w->Add<Probe>("bar", 300, 0, 1, 300);
  w->EnsureOpen();
  EXPECT_EQ(bar->minAttachedControl.lock().get(), left.get());
  // Its left edge is 0, so the minimum is one bar width before it: 0 - 1 = -1.
  EXPECT_EQ(bar->proportionMin, -1);
  EXPECT_EQ(bar->MinLimit, -1);
}

TEST(Positioning, LimitAndOffsetSettersStoreWithoutMoving) {
  LoneBar f(100, 600, 20, 30, 350);
  // Negative offsets are stored as 0 and positive ones as given.
  f.bar->setMinLimitOffset(-5);
  EXPECT_EQ(f.bar->MinLimitOffset, 0);
  f.bar->setMinLimitOffset(12);
  EXPECT_EQ(f.bar->MinLimitOffset, 12);
  f.bar->setMaxLimitOffset(-1);
  EXPECT_EQ(f.bar->MaxLimitOffset, 0);
  // Lowering the maximum below the bar's place at 350 stores it without a move; only the
  // re-applied layout brings the bar to 300 or less.
  f.bar->setMaxLimit(300);
  EXPECT_EQ(f.bar->Left(), 350);
  EXPECT_TRUE(f.moves.empty());
  f.bar->behave();
  EXPECT_LE(f.bar->Left(), 300);
}

TEST(Positioning, SetPositionNeedsAnAttachedControlAndMovesLikeADrag) {
  LoneBar f(100, 600, 20, 30);
  f.bar->setPosition(300);
  EXPECT_EQ(f.bar->Left(), 150);  // nothing attached: ignored
  auto right = f.w->Add<fw::Canvas>("right", 151, 0, 300, 400);
  f.bar->attach(right.get());
  // From 150 to 300 is one reported move of 150, and the attached canvas follows to 301.
  f.bar->setPosition(300);
  EXPECT_EQ(f.bar->Left(), 300);
  EXPECT_EQ(right->Left(), 301);
  EXPECT_EQ(f.moves, std::vector<int>{150});
  f.moves.clear();
  f.bar->setPosition(300);  // already there, outside both zones
  EXPECT_TRUE(f.moves.empty());
  // 105 is in the outer half of the zone 100..120 (half at 110), so the bar collapses onto 100.
  f.bar->setPosition(105);  // outer half of the min zone
  EXPECT_EQ(f.bar->Left(), 100);
  EXPECT_TRUE(f.bar->atMinLimit);
}

TEST(Positioning, SetPositionWithoutLiveDragLaysOutOnceByTheRealDistance) {
  LoneBar f(100, 600, 20, 0);
  auto right = f.w->Add<fw::Canvas>("right", 151, 0, 300, 400);
  f.bar->attach(right.get());
  f.bar->DisableLiveDrag = true;
  // 50 is below the minimum, so the bar is clamped and collapses onto 100. The canvas is laid out
  // once for the real distance of -50: its left goes to 101 and its width to 451 - 101 = 350, with
  // no Moved event.
  f.bar->setPosition(50);  // clamped and collapsed onto 100
  EXPECT_EQ(f.bar->Left(), 100);
  EXPECT_EQ(right->Left(), 101);
  EXPECT_EQ(right->Width(), 350);
  EXPECT_TRUE(f.moves.empty());
}

TEST(Positioning, ResetPositionKeepsTheDistanceToALockedFarEdge) {
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(0, 0, 800, 400);
  auto bar = w->Add<Probe>("bar", 200, 0, 1, 300);
  auto right = w->Add<fw::Canvas>("right", 201, 0, 599, 300);
  right->LockRight(true);
  bar->LockLeft(false);
  bar->LockRight(true);
  w->EnsureOpen();
  // The open position and window width are the basis for resetPosition.
  ASSERT_EQ(bar->positionAtOpen, 200);
  ASSERT_EQ(bar->windowSizeAtOpen, 800);
  // Unlocking during the resize keeps the bar at 200 while the window grows to 1000.
  bar->LockRight(false);  // the window's growth is not to move the bar here
  w->SetBounds(0, 0, 1000, 400);
  bar->LockRight(true);
  // With the right edge locked, the bar keeps its open distance from the far edge: 1000 - (800 -
  // 200) = 400.
  bar->resetPosition();
  EXPECT_EQ(bar->Left(), 400);
}

TEST(Proportion, SetProportionPlacesTheBarAndKeepsTheOwnersMode) {
  LoneBar f(0, 600, 0, 0);
  auto right = f.w->Add<fw::Canvas>("right", 151, 0, 449, 400);
  f.bar->attach(right.get());
  ASSERT_EQ(f.bar->proportionMax, 600);
  // Half of the range 0..600 gives 300. Setting a proportion does not switch on StayProportional.
  f.bar->setProportion(0.5);
  EXPECT_EQ(f.bar->Left(), 300);
  EXPECT_DOUBLE_EQ(f.bar->proportion(), 0.5);
  EXPECT_FALSE(f.bar->StayProportional);
  // 1.5 is clamped to the range's end at 600.
  f.bar->setProportion(1.5);
  EXPECT_EQ(f.bar->Left(), 600);
  EXPECT_LE(f.bar->proportion(), 1.0);
  EXPECT_EQ(f.bar->position(), 600);
}

TEST(Proportion, NonFiniteValuesNeverBecomePixels) {
  LoneBar f(0, 600, 0, 0);
  auto right = f.w->Add<fw::Canvas>("right", 151, 0, 449, 400);
  f.bar->attach(right.get());
  // NaN leaves the bar where it is and the stored proportion finite.
  f.bar->setProportion(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(f.bar->Left(), 150);
  EXPECT_TRUE(std::isfinite(f.bar->proportion()));
  // A non-finite place is no place: the bar stays where it is.
  f.bar->setProportion(std::numeric_limits<double>::infinity());
  EXPECT_EQ(f.bar->Left(), 150);
  f.bar->setProportion(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(f.bar->Left(), 150);
  EXPECT_TRUE(std::isfinite(f.bar->proportion()));
}

TEST(Proportion, EmptyRangeKeepsANumber) {
  // The window is exactly as wide as the bar: its range has no room.
  auto w = std::make_shared<fw::Window>();
  // The window is 64 wide and so is the bar, which leaves the range no room.
  w->SetBounds(0, 0, 64, 300);
  // 64 wide and 65 high makes the bar vertical.
  auto bar = w->Add<Probe>("bar", 0, 0, 64, 65);  // vertical? no: 64 < 65, so it is
  w->EnsureOpen();
  ASSERT_TRUE(bar->isVertical);
  ASSERT_EQ(bar->proportionMax, bar->proportionMin);
  EXPECT_TRUE(std::isfinite(bar->proportion()));
  bar->StayProportional = true;
  // Re-applying a proportion over an empty range keeps the bar at 0 and the proportion finite and
  // within 0..1.
  bar->behave();
  EXPECT_EQ(bar->Left(), 0);
  EXPECT_TRUE(std::isfinite(bar->proportion()));
  EXPECT_GE(bar->proportion(), 0.0);
  EXPECT_LE(bar->proportion(), 1.0);
}

TEST(Proportion, HorizontalBarPositionIsItsTop) {
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(0, 0, 400, 600);
  // The bar is 3 high at top 250.
  auto bar = w->Add<Probe>("bar", 0, 250, 400, 3);
  w->EnsureOpen();
  EXPECT_FALSE(bar->isVertical);
  EXPECT_EQ(bar->position(), 250);
  // The maximum is the window height less the bar's thickness: 600 - 3 = 597.
  EXPECT_EQ(bar->MaxLimit, 597);
}

}  // namespace
