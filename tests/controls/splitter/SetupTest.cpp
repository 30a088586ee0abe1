// Set-up, handle styles, grip drawing, paint, mouse events, concealing and the cursor.
#include "SplitterTestSupport.h"
#include "framework/App.h"

using namespace splittertest;

namespace {

// Builds a grey from brightness v alone, with hue and saturation at zero; the expected greys below
// are compared with these exact values.
fw::Color Grey(double v) { return fw::HSV(0, 0, v); }
// The plain fill the bar paints where no grip is drawn, so a pixel equal to it marks bare bar.
constexpr fw::Color kBarGrey = fw::RGB(179, 179, 179);

// ---- set-up ---------------------------------------------------------------------------------------

struct ShapeCase {
  // The bar's width and height as placed on the window.
  int width, height;
  // swap sets SwapOrientation before opening; vertical is the orientation the test expects.
  bool swap, vertical;
};

class OrientationTest : public ::testing::TestWithParam<ShapeCase> {};

// A bar narrower than it is tall opens vertical, and SwapOrientation inverts that. MaxLimit is
// then the window size along the axis less the bar's thickness, and positionAtOpen is Left for a
// vertical bar and Top for a horizontal one.
TEST_P(OrientationTest, NarrowerThanTallIsVertical) {
  const ShapeCase& k = GetParam();
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(0, 0, 700, 500);
  auto bar = w->Add<Probe>("bar", 300, 10, k.width, k.height);
  bar->SwapOrientation = k.swap;
  w->EnsureOpen();
  EXPECT_EQ(bar->isVertical, k.vertical);
  EXPECT_EQ(bar->MaxLimit, k.vertical ? 700 - k.width : 500 - k.height);
  EXPECT_EQ(bar->positionAtOpen, k.vertical ? 300 : 10);
  EXPECT_EQ(bar->MouseCursor(),
            k.vertical ? fw::MouseCursor::SplitterEastWest : fw::MouseCursor::SplitterNorthSouth);
}

// Worked cases: 1 by 441 is vertical with MaxLimit 700 - 1 = 699 and position 300. A square 20 by
// 20 counts as horizontal with MaxLimit 500 - 20 = 480 and position 10. With swap set, both
// results invert.
INSTANTIATE_TEST_SUITE_P(Shapes, OrientationTest,
                         ::testing::Values(ShapeCase{1, 441, false, true}, ShapeCase{20, 20, false, false},
                                           ShapeCase{300, 4, false, false}, ShapeCase{1, 441, true, false},
                                           ShapeCase{20, 20, true, true}));

// On open, a negative MinLimitOffset becomes 0, the PropSet flags record which limits were set at
// design time, and the two design-only switches are cleared.
TEST(Setup, NormalisesDesignValues) {
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(0, 0, 700, 500);
  auto bar = w->Add<Probe>("bar", 300, 0, 1, 400);
  bar->MinLimit = 25;
  bar->MinLimitOffset = -3;
  bar->showWarningsDialogs = true;
  bar->doNotAttachEmbeddedControls = true;
  w->EnsureOpen();
  EXPECT_TRUE(bar->initializedSmartSplitter);
  EXPECT_EQ(bar->MinLimit, 25);
  EXPECT_TRUE(bar->minLimitPropSet);
  EXPECT_EQ(bar->MinLimitOffset, 0);
  EXPECT_TRUE(bar->minLimitOffsetPropSet);
  EXPECT_FALSE(bar->maxLimitPropSet);
  EXPECT_FALSE(bar->showWarningsDialogs);
  EXPECT_FALSE(bar->doNotAttachEmbeddedControls);
  EXPECT_FALSE(bar->UseFocusRing());
  EXPECT_EQ(bar->windowSizeAtOpen, 700);
  EXPECT_EQ(bar->windowSizeLast, 700);
  // 300 / 699 is the open position divided by the window width less the bar's width of 1, the same
  // span used for MaxLimit.
  EXPECT_DOUBLE_EQ(bar->proportionAtOpen, 300.0 / 699.0);
}

// The loop runs once on a plain window and once on a Metal frame, which the bar treats as a dark
// background and answers with darker greys.
TEST(Setup, GreysAndDimpleTablesFollowTheWindowsBackground) {
  for (bool dark : {false, true}) {
    auto w = std::make_shared<fw::Window>();
    w->SetBounds(0, 0, 700, 500);
    if (dark) w->Frame(fw::Window::FrameType::Metal);
    auto bar = w->Add<Probe>("bar", 300, 0, 1, 400);
    w->EnsureOpen();
    SCOPED_TRACE(dark ? "dark" : "normal");
    EXPECT_EQ(bar->backgroundDark, dark);
    EXPECT_EQ(bar->colorLight, Grey(dark ? 0.58 : 0.75));
    EXPECT_EQ(bar->colorLightDisabled, Grey(dark ? 0.63 : 0.87));
    EXPECT_EQ(bar->colorMedium, Grey(dark ? 0.50 : 0.62));
    EXPECT_EQ(bar->colorMediumDisabled, Grey(dark ? 0.55 : 0.82));
    EXPECT_EQ(bar->colorDark, Grey(dark ? 0.42 : 0.55));
    EXPECT_EQ(bar->colorDarkDisabled, Grey(dark ? 0.50 : 0.70));
    // The dimple tables are scaled by 1.1 on a plain background and left unscaled on a dark one.
    const double f = dark ? 1.0 : 1.1;
    // First index the column, second the row.
    EXPECT_DOUBLE_EQ(bar->dimplePixelValue[2][1], 0.49 * f);
    EXPECT_DOUBLE_EQ(bar->dimplePixelValue[3][4], 1.00 * f);
    EXPECT_DOUBLE_EQ(bar->dimplePixelValue[1][3], 0.11 * f);
    // Negative entries are pixels the dimple leaves undrawn, such as the corner checked in
    // LargeDimpleFollowsItsTable.
    EXPECT_LT(bar->dimplePixelValue[1][1], 0);
    EXPECT_LT(bar->dimplePixelValue[5][5], 0);
    EXPECT_DOUBLE_EQ(bar->dimplePixelValueDisabled[5][2], 0.65 * f);
    EXPECT_DOUBLE_EQ(bar->dimplePixelValueDisabled[3][5], 0.87 * f);
    // Indices 1 to 5 map onto the drawn 5 by 5 pixels, so index 0 is outside the drawn area and
    // stays 0.
    EXPECT_EQ(bar->dimplePixelValue[0][0], 0);
  }
}

// The canvas beside starts at x 301, right against the bar's edge, so it is the control found
// automatically. An attach made in Open replaces it rather than adding a second entry.
TEST(Setup, OpenHandlerAttachmentsReplaceTheAutomaticOnes) {
  for (bool attachInOpen : {false, true}) {
    auto w = std::make_shared<fw::Window>();
    w->SetBounds(0, 0, 700, 500);
    auto bar = w->Add<Probe>("bar", 300, 0, 1, 400);
    auto beside = w->Add<fw::Canvas>("beside", 301, 0, 200, 400);
    auto elsewhere = w->Add<fw::Canvas>("elsewhere", 600, 450, 50, 20);
    int opens = 0;
    bar->Open = [&] {
      ++opens;
      if (attachInOpen) bar->attach(elsewhere.get());
    };
    // A guarded call before the window opens sets the bar up there and then.
    bar->setHandleType(2);
    EXPECT_TRUE(bar->initializedSmartSplitter);
    w->EnsureOpen();
    EXPECT_EQ(opens, 1);
    ASSERT_EQ(bar->attachedControl.size(), 1u);
    // Exactly one attachment is left either way: elsewhere when Open attached it, beside
    // otherwise.
    EXPECT_EQ(bar->attachedControl[0].lock().get(), attachInOpen ? elsewhere.get() : beside.get());
  }
}

// ---- handle styles --------------------------------------------------------------------------------

struct StyleCase {
  int type;
  bool dimple, large;
  int count;
};

class HandleTypeTest : public ::testing::TestWithParam<StyleCase> {};

// Both flags are set true first, so any type that failed to reset them would show up as a
// mismatch.
TEST_P(HandleTypeTest, SetsTheStyleFields) {
  const StyleCase& k = GetParam();
  auto w = std::make_shared<fw::Window>();
  auto bar = w->Add<Probe>("bar", 100, 0, 1, 200);
  w->EnsureOpen();
  bar->handleDimple = true;
  bar->handleLarge = true;
  bar->setHandleType(k.type);
  EXPECT_EQ(bar->handleDimple, k.dimple);
  EXPECT_EQ(bar->handleLarge, k.large);
  EXPECT_EQ(bar->handleCount, k.count);
}

// Types 1 to 4 each pick a style, 5 and -1 give a count of 0 and so no grip, and 0 chooses
// automatically, here giving two plain marks on a 1-wide bar.
INSTANTIATE_TEST_SUITE_P(Types, HandleTypeTest,
                         ::testing::Values(StyleCase{1, false, false, 3}, StyleCase{2, false, true, 2},
                                           StyleCase{3, true, false, 3}, StyleCase{4, true, true, 1},
                                           StyleCase{5, true, true, 0}, StyleCase{-1, true, true, 0},
                                           StyleCase{0, false, false, 2}));

struct AutoCase {
  int width, height;
  bool metal;
  bool dimple, large;
  int count;
};

class AutomaticStyleTest : public ::testing::TestWithParam<AutoCase> {};

// The window is large enough that only the bar's shape and the frame decide the automatic style.
TEST_P(AutomaticStyleTest, ChoosesByWindowAndShape) {
  const AutoCase& k = GetParam();
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(0, 0, 900, 900);
  if (k.metal) w->Frame(fw::Window::FrameType::Metal);
  auto bar = w->Add<Probe>("bar", 100, 100, k.width, k.height);
  w->EnsureOpen();
  bar->setHandleType(0);
  EXPECT_EQ(bar->handleDimple, k.dimple);
  EXPECT_EQ(bar->handleLarge, k.large);
  EXPECT_EQ(bar->handleCount, k.count);
}

// Without Metal, 13 by 121 gets the two wide bars, 12 wide or 120 tall gets three thin bars, and 9
// or 1 wide gets a count of 2 with neither flag. With Metal, every case gets dimples: one large at
// 6 by 21, three small at 6 by 20 or 5 wide. Horizontal bars mirror the same thresholds.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, AutomaticStyleTest,
    ::testing::Values(AutoCase{12, 200, false, false, false, 3}, AutoCase{13, 121, false, false, true, 2},
                      AutoCase{13, 120, false, false, false, 3}, AutoCase{9, 200, false, false, false, 2},
                      AutoCase{1, 441, false, false, false, 2}, AutoCase{5, 200, true, true, false, 3},
                      AutoCase{6, 21, true, true, true, 1}, AutoCase{6, 20, true, true, false, 3},
                      AutoCase{121, 13, false, false, true, 2}, AutoCase{200, 9, false, false, false, 2},
                      AutoCase{21, 6, true, true, true, 1}));

// ---- grip drawing on rendered pixels ---------------------------------------------------------------

struct GripBench {
  std::shared_ptr<fw::Window> w = std::make_shared<fw::Window>();
  std::shared_ptr<GripProbe> bar;
  GripBench(int width, int height, int type) {
    w->SetBounds(30, 30, 400, 400);
    bar = w->Add<GripProbe>("bar", 100, 20, width, height);
    // The window must really show so Snapshot has painted pixels, and events are processed before
    // the style is set.
    w->Show();
    fw::testing::ProcessEvents(50);
    bar->setHandleType(type);
  }
  // Closes the shown window so later tests do not find it still open.
  ~GripBench() { w->Close(); }
  // Snapshots only the bar, so x and y are in the bar's own coordinates.
  fw::Color At(int x, int y) { return fw::testing::Snapshot(*bar)->Pixel(x, y); }
};

// Type 1 draws three dark lines at x 8, 10 and 12, each running from y 95 to 105, with bare bar at
// x 9 and 11 between them.
TEST(Grip, ThreeThinBarsAcrossAVerticalBar) {
  GripBench g(20, 200, 1);  // centre (10, 100)
  ASSERT_TRUE(g.w->Active());
  const fw::Color dark = g.bar->colorDark;
  for (int x : {8, 10, 12}) {
    EXPECT_EQ(g.At(x, 95), dark) << x;
    EXPECT_EQ(g.At(x, 100), dark) << x;
    EXPECT_EQ(g.At(x, 105), dark) << x;
    EXPECT_EQ(g.At(x, 94), kBarGrey) << x;
    EXPECT_EQ(g.At(x, 106), kBarGrey) << x;
  }
  EXPECT_EQ(g.At(9, 100), kBarGrey);
  EXPECT_EQ(g.At(11, 100), kBarGrey);
  // A disabled bar uses the disabled grey.
  g.bar->Enabled(false);
  EXPECT_EQ(g.At(10, 100), g.bar->colorDarkDisabled);
}

// Type 2 lights x 9 and 12 with colorLight, puts a medium edge one pixel to their left, adds a
// medium cap at y 91, and stops short of y 110.
TEST(Grip, TwoWideBarsHaveALightAndAMediumSide) {
  GripBench g(20, 200, 2);
  for (int x : {9, 12}) {
    EXPECT_EQ(g.At(x, 91), g.bar->colorMedium) << x;  // end cap
    EXPECT_EQ(g.At(x, 100), g.bar->colorLight) << x;
    EXPECT_EQ(g.At(x - 1, 100), g.bar->colorMedium) << x;
    EXPECT_EQ(g.At(x, 110), kBarGrey) << x;
  }
  EXPECT_EQ(g.At(10, 100), kBarGrey);
}

// The horizontal form is the vertical one turned: lines at y 8, 10 and 12 running from x 95 to
// 105.
TEST(Grip, ThinBarsLieAlongAHorizontalBar) {
  GripBench g(200, 20, 1);  // centre (100, 10)
  for (int y : {8, 10, 12}) {
    EXPECT_EQ(g.At(95, y), g.bar->colorDark) << y;
    EXPECT_EQ(g.At(105, y), g.bar->colorDark) << y;
    EXPECT_EQ(g.At(106, y), kBarGrey) << y;
  }
  EXPECT_EQ(g.At(100, 9), kBarGrey);
}

// Type 3 stacks small dimples 6 pixels apart, centred at y 94, 100 and 106. Each uses the same
// four greys, and y 97 between two of them is bare.
TEST(Grip, SmallDimplesStackAlongTheBar) {
  GripBench g(20, 200, 3);
  for (int y : {94, 100, 106}) {
    EXPECT_EQ(g.At(10, y), Grey(0.30)) << y;
    EXPECT_EQ(g.At(9, y), Grey(0.44)) << y;
    EXPECT_EQ(g.At(11, y), Grey(0.60)) << y;
    EXPECT_EQ(g.At(9, y - 1), Grey(0.80)) << y;
  }
  EXPECT_EQ(g.At(10, 97), kBarGrey);
}

TEST(Grip, LargeDimpleFollowsItsTable) {
  GripBench g(20, 200, 4);  // one dimple centred on (10, 100), covering 8..12 x 98..102
  EXPECT_EQ(g.At(8, 98), kBarGrey);  // corner pixel not drawn
  EXPECT_EQ(g.At(9, 98), Grey(0.49 * 1.1));
  EXPECT_EQ(g.At(10, 100), Grey(0.64 * 1.1));
  EXPECT_EQ(g.At(10, 101), Grey(1.0));  // brightness above 1 is white
  EXPECT_EQ(g.At(12, 100), Grey(0.65 * 1.1));
  EXPECT_EQ(g.At(13, 100), kBarGrey);
  // A disabled bar reads the disabled table, still scaled by 1.1 here: column 3, row 3 gives 0.71
  // * 1.1.
  g.bar->Enabled(false);
  EXPECT_EQ(g.At(10, 100), Grey(0.71 * 1.1));
}

// A count of 0 and a concealed bar both leave the centre bare, even after type 1 has asked for
// three marks.
TEST(Grip, ConcealedOrCountlessBarShowsNoGrip) {
  GripBench g(20, 200, 5);
  EXPECT_EQ(g.At(10, 100), kBarGrey);
  g.bar->setHandleType(1);
  g.bar->setConceal(true);
  EXPECT_EQ(g.At(10, 100), kBarGrey);
}

// Type 5 keeps the grip out of the way. With live drag off, a pressed bar draws a medium outline
// at its edge and white inside, then reverts to plain grey at the mouse-up.
TEST(Grip, OutlineWhileDraggingWithoutLiveLayout) {
  GripBench g(20, 200, 5);
  g.bar->DisableLiveDrag = true;
  fw::testing::MouseDown(*g.bar, 10, 50);
  EXPECT_EQ(g.At(0, 50), g.bar->colorMedium);
  EXPECT_EQ(g.At(10, 50), fw::Colors::White);
  fw::testing::MouseUp(*g.bar, 10, 50);
  EXPECT_EQ(g.At(0, 50), kBarGrey);
}

TEST(Grip, DrawsOntoTheCanvasOwnGraphicsWhenCalledOutsidePaint) {
  GripBench g(20, 200, 1);
  // Called with no graphics argument, drawHandle paints into the canvas's own Graphics, which is
  // read directly instead of through a snapshot.
  g.bar->drawHandle();
  EXPECT_EQ(g.bar->Graphics().Pixel(10, 100), g.bar->colorDark);
  EXPECT_EQ(g.bar->Graphics().Pixel(9, 100).Alpha, 255);  // untouched: transparent
}

// ---- paint, mouse, close, cursor -------------------------------------------------------------------

TEST(Paint, FillsTheBarGreyThenRaisesPaint) {
  // A plain SmartSplitter draws no grip. The Paint event runs after the grey fill, so its red
  // pixel lands on top at (200, 0), and the fill stays inside the 1 by 441 bar: x 199, x 201 and y
  // 441 are not grey.
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(30, 30, 400, 480);
  auto bar = w->Add<SmartSplitter>("bar", 200, 0, 1, 441);
  bool painted = false;
  bar->Paint = [&](fw::Graphics& g) {
    painted = true;
    g.ForeColor(fw::RGB(255, 0, 0));
    g.FillRect(0, 0, 1, 1);
  };
  w->Show();
  fw::testing::ProcessEvents(50);
  auto shot = fw::testing::Snapshot(*w);
  EXPECT_TRUE(painted);
  EXPECT_EQ(shot->Pixel(200, 0), fw::RGB(255, 0, 0));
  EXPECT_EQ(shot->Pixel(200, 1), kBarGrey);
  EXPECT_EQ(shot->Pixel(200, 440), kBarGrey);
  EXPECT_NE(shot->Pixel(200, 441), kBarGrey);
  EXPECT_NE(shot->Pixel(201, 100), kBarGrey);
  EXPECT_NE(shot->Pixel(199, 100), kBarGrey);
  w->Close();
}

// The 3-wide bar at x 200 meets the canvas at 203, which becomes its attached control. Every
// handler appends to events, so the tests check both which events fire and their order.
struct MouseBench {
  std::shared_ptr<fw::Window> w = std::make_shared<fw::Window>();
  std::shared_ptr<Probe> bar;
  std::shared_ptr<fw::Canvas> right;
  std::vector<std::string> events;
  MouseBench() {
    w->SetBounds(30, 30, 700, 400);
    bar = w->Add<Probe>("bar", 200, 0, 3, 300);
    right = w->Add<fw::Canvas>("right", 203, 0, 400, 300);
    bar->MouseDown = [this](int x, int y) {
      events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
      return true;
    };
    bar->MouseDrag = [this](int x, int) { events.push_back("drag " + std::to_string(x)); };
    bar->MouseUp = [this](int, int) { events.push_back("up"); };
    bar->Moved = [this](int d) { events.push_back("moved " + std::to_string(d)); };
    bar->Close = [this] { events.push_back("close"); };
    bar->MouseEnter = [this] { events.push_back("enter"); };
    w->EnsureOpen();
  }
};

// Moving to x 11 from the grab at 1 shifts the bar by 10 and raises Moved before the drag event.
// With the bar now at 210, x 1 is back at the grab point, so it does not move again. The right
// canvas follows from 203 to 213.
TEST(Mouse, LiveDragReportsEveryStepAndNothingAtMouseUp) {
  MouseBench m;
  fw::testing::MouseDown(*m.bar, 1, 40);
  EXPECT_TRUE(m.bar->mouseDownTriggered);
  EXPECT_EQ(m.bar->positionAtMouseDown, 200);
  fw::testing::MouseMoveTo(*m.bar, 11, 40, true);
  fw::testing::MouseMoveTo(*m.bar, 1, 40, true);  // the grab point is under the mouse: no move
  fw::testing::MouseUp(*m.bar, 1, 40);
  EXPECT_FALSE(m.bar->mouseDownTriggered);
  EXPECT_EQ(m.events, (std::vector<std::string>{"down 1,40", "moved 10", "drag 11", "drag 1", "up"}));
  EXPECT_EQ(m.right->Left(), 213);
}

// With live drag off, the bar itself moves 20 to 180 at once, but the right canvas waits. At the
// mouse-up it moves to 183, and Moved -20 is raised just before MouseUp.
TEST(Mouse, WithoutLiveDragTheLayoutWaitsForTheMouseUp) {
  MouseBench m;
  m.bar->DisableLiveDrag = true;
  fw::testing::MouseDown(*m.bar, 1, 40);
  fw::testing::MouseMoveTo(*m.bar, -19, 40, true);
  EXPECT_EQ(m.bar->Left(), 180);
  EXPECT_EQ(m.right->Left(), 203);
  fw::testing::MouseUp(*m.bar, 1, 40);
  EXPECT_EQ(m.right->Left(), 183);
  EXPECT_EQ(m.events.back(), "up");
  EXPECT_EQ(m.events[m.events.size() - 2], "moved -20");
  // Away and back: one report of 0 at the mouse-up.
  m.events.clear();
  // Moving to 31 shifts the bar to 210. Then -29, measured from the moved bar, brings it back to
  // 180, so the net report is 0 and the canvas stays at 183.
  fw::testing::MouseDown(*m.bar, 1, 40);
  fw::testing::MouseMoveTo(*m.bar, 31, 40, true);
  fw::testing::MouseMoveTo(*m.bar, -29, 40, true);
  fw::testing::MouseUp(*m.bar, 1, 40);
  EXPECT_EQ(m.events, (std::vector<std::string>{"down 1,40", "drag 31", "drag -29", "moved 0", "up"}));
  EXPECT_EQ(m.right->Left(), 183);
}

// A concealed bar raises none of its mouse events, stays at 200, and leaves the mouse-down state
// at its initial values.
TEST(Mouse, ConcealedBarRefusesTheMouse) {
  MouseBench m;
  m.bar->setConceal(true);
  fw::testing::MouseDown(*m.bar, 1, 40);
  fw::testing::MouseMoveTo(*m.bar, 41, 40, true);
  fw::testing::MouseUp(*m.bar, 41, 40);
  EXPECT_TRUE(m.events.empty());
  EXPECT_EQ(m.bar->Left(), 200);
  EXPECT_EQ(m.bar->positionAtMouseDown, 0);
  EXPECT_FALSE(m.bar->mouseDownTriggered);
}

// The cursor is chosen only when the mouse enters. Concealed or disabled gives the standard
// cursor, yet MouseEnter is still raised each time.
TEST(Mouse, CursorFollowsConcealAndEnabledOnTheNextEnter) {
  MouseBench m;
  EXPECT_EQ(m.bar->MouseCursor(), fw::MouseCursor::SplitterEastWest);
  m.bar->setConceal(true);
  EXPECT_EQ(m.bar->MouseCursor(), fw::MouseCursor::SplitterEastWest);  // until the mouse enters again
  m.bar->Event_MouseEnter();
  EXPECT_EQ(m.bar->MouseCursor(), fw::MouseCursor::Standard);
  m.bar->setConceal(false);
  m.bar->Enabled(false);
  m.bar->Event_MouseEnter();
  EXPECT_EQ(m.bar->MouseCursor(), fw::MouseCursor::Standard);
  m.bar->Enabled(true);
  m.bar->Event_MouseEnter();
  EXPECT_EQ(m.bar->MouseCursor(), fw::MouseCursor::SplitterEastWest);
  EXPECT_EQ(m.events, (std::vector<std::string>{"enter", "enter", "enter"}));
}

// Closing the window raises Close once, empties every per-control list together, releases
// maxAttachedControl, and leaves the right canvas where it was.
TEST(Mouse, ClosingReleasesTheAttachmentsAndLeavesTheControls) {
  MouseBench m;
  ASSERT_EQ(m.bar->attachedControl.size(), 1u);
  m.w->Close();
  EXPECT_TRUE(m.bar->attachedControl.empty());
  EXPECT_TRUE(m.bar->ListsInStep());
  EXPECT_TRUE(m.bar->maxAttachedControl.expired());
  EXPECT_EQ(m.right->Left(), 203);
  EXPECT_EQ(m.events, std::vector<std::string>{"close"});
}

}  // namespace
