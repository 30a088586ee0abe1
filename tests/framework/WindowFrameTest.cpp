// The window's frame properties (buttons, menu bar, full screen) and the look and key properties
// of static texts and canvases, checked on the native frame and on rendered pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

#include "framework/Canvas.h"
#include "framework/MenuBar.h"
#include "framework/MenuItem.h"
#include "framework/Screen.h"
#include "framework/StaticText.h"
#include "framework/Testing.h"
#include "framework/Window.h"

using namespace fw;

namespace {

// Field order is max, min, close, so a brace list below such as {false, true, true} reads as no
// maximise button, a minimise button and a close button.
struct Buttons {
  bool max, min, close;
};

// Reads the three button hints straight from the Qt window flags of the native window, so a test
// can compare what the property getters report with what the toolkit is asked to draw.
Buttons NativeButtons(Window& w) {
  Qt::WindowFlags f = w.NativeWindow()->windowFlags();
  return {f.testFlag(Qt::WindowMaximizeButtonHint), f.testFlag(Qt::WindowMinimizeButtonHint),
          f.testFlag(Qt::WindowCloseButtonHint)};
}

// With all three buttons on, the window leaves the frame to the desktop, which shows as
// Qt::CustomizeWindowHint being clear; turning any one off sets that hint so the chosen button
// hints take effect.
TEST(WindowFrame, ButtonsDefaultToTheDesktopsChoiceAndFollowTheProperties) {
  auto w = std::make_shared<Window>();
  EXPECT_TRUE(w->MaximizeButton() && w->MinimizeButton() && w->CloseButton());
  EXPECT_FALSE(w->NativeWindow()->windowFlags().testFlag(Qt::CustomizeWindowHint));

  // The main window's set (no maximise button), the about box's (close only), none, and back.
  for (Buttons b : {Buttons{false, true, true}, Buttons{false, false, true}, Buttons{false, false, false},
                    Buttons{true, false, true}}) {
    // Labels each failure with the case as three digits, so the main window's set reports as 011.
    SCOPED_TRACE(std::to_string(b.max) + std::to_string(b.min) + std::to_string(b.close));
    w->MaximizeButton(b.max);
    w->MinimizeButton(b.min);
    w->CloseButton(b.close);
    EXPECT_EQ(w->MaximizeButton(), b.max);
    EXPECT_EQ(w->MinimizeButton(), b.min);
    EXPECT_EQ(w->CloseButton(), b.close);
    EXPECT_TRUE(w->NativeWindow()->windowFlags().testFlag(Qt::CustomizeWindowHint));
    Buttons n = NativeButtons(*w);
    EXPECT_EQ(n.max, b.max);
    EXPECT_EQ(n.min, b.min);
    EXPECT_EQ(n.close, b.close);
  }
  // All on again: the desktop chooses once more.
  w->MinimizeButton(true);
  // The last loop case was {true, false, true}, so turning minimise back on makes all three true
  // again and the customise hint must be cleared.
  EXPECT_FALSE(w->NativeWindow()->windowFlags().testFlag(Qt::CustomizeWindowHint));
}

// Changing Qt window flags on a shown widget hides it and can let the platform move or resize it,
// so after the maximise button goes the window must still be visible and both it and its content
// must keep the 320 by 200 size.
TEST(WindowFrame, AShownWindowKeepsItsPlaceAndSizeWhenItsButtonsChange) {
  auto w = std::make_shared<Window>();
  w->SetBounds(60, 70, 320, 200);
  w->Show();
  fw::testing::ProcessEvents(20);
  w->MaximizeButton(false);
  fw::testing::ProcessEvents(20);
  EXPECT_TRUE(w->Visible());
  EXPECT_FALSE(NativeButtons(*w).max);
  EXPECT_EQ(w->Width(), 320);
  EXPECT_EQ(w->Height(), 200);
  EXPECT_EQ(w->ContentWidget()->width(), 320);
  EXPECT_EQ(w->ContentWidget()->height(), 200);
  w->Close();
}

// The hook runs while ShowModal's loop is under way, the only time the modal frame can be read;
// hiding the window there ends the loop so ShowModal returns. The close button, never turned off,
// must still be shown.
TEST(WindowFrame, AModalWindowKeepsTheButtonsItChose) {
  auto w = std::make_shared<Window>();
  w->SetBounds(60, 70, 200, 100);
  w->MinimizeButton(false);
  w->MaximizeButton(false);
  bool ran = false;
  Buttons seen{};
  fw::testing::OnNextModal([&](Window& m) {
    ran = true;
    seen = NativeButtons(m);
    m.Hide();
  });
  w->ShowModal();
  ASSERT_TRUE(ran);
  EXPECT_FALSE(seen.max);
  EXPECT_FALSE(seen.min);
  EXPECT_TRUE(seen.close);
}

// Full screen is asked for before Show and must be in the native window state once shown, then
// cleared when turned off again.
TEST(WindowFrame, FullScreenAndTheKeptProperties) {
  auto w = std::make_shared<Window>();
  w->SetBounds(60, 70, 200, 100);
  w->FullScreen(true);
  w->Show();
  fw::testing::ProcessEvents(20);
  EXPECT_TRUE(w->FullScreen());
  EXPECT_TRUE(w->NativeWindow()->windowState().testFlag(Qt::WindowFullScreen));
  w->FullScreen(false);
  fw::testing::ProcessEvents(20);
  EXPECT_FALSE(w->NativeWindow()->windowState().testFlag(Qt::WindowFullScreen));

  // Values the toolkit has no use for are still kept for the program.
  EXPECT_EQ(w->Placement(), 0);
  // Placement, LiveResize and Composite only have to return what was last set; their defaults are
  // 0, true and false.
  w->Placement(3);
  EXPECT_EQ(w->Placement(), 3);
  EXPECT_TRUE(w->LiveResize());
  w->LiveResize(false);
  EXPECT_FALSE(w->LiveResize());
  EXPECT_FALSE(w->Composite());
  w->Composite(true);
  EXPECT_TRUE(w->Composite());
  w->Close();
}

// Hiding the menu bar must not grow or shrink the content: it stays at the 200 pixels set with
// SetBounds while hidden and after the bar returns.
TEST(WindowFrame, AHiddenMenuBarLeavesTheContentItsSize) {
  auto bar = std::make_shared<MenuBar>();
  auto file = std::make_shared<MenuItem>();
  file->Name("FileMenu");
  file->Text("File");
  bar->Append(file);
  auto quit = std::make_shared<MenuItem>();
  quit->Name("FileOpen");
  quit->Text("Open");
  file->Append(quit);

  auto w = std::make_shared<Window>();
  w->MenuBar(bar);
  w->SetBounds(60, 70, 300, 200);
  w->Show();
  fw::testing::ProcessEvents(30);
  // Asserted rather than expected, since the lines below dereference the menu widget.
  ASSERT_NE(w->NativeWindow()->menuWidget(), nullptr);
  EXPECT_TRUE(w->MenuBarVisible());
  EXPECT_TRUE(w->NativeWindow()->menuWidget()->isVisible());

  w->MenuBarVisible(false);
  fw::testing::ProcessEvents(30);
  EXPECT_FALSE(w->NativeWindow()->menuWidget()->isVisible());
  EXPECT_EQ(w->ContentWidget()->height(), 200);
  EXPECT_EQ(w->Height(), 200);

  w->MenuBarVisible(true);
  fw::testing::ProcessEvents(30);
  EXPECT_TRUE(w->NativeWindow()->menuWidget()->isVisible());
  EXPECT_EQ(w->ContentWidget()->height(), 200);
  w->Close();
}

// The longest run of pixels in one row that are near the colour, anywhere in the picture.
int LongestRun(const Picture& p, Color c) {
  int best = 0;
  for (int y = 0; y < p.Height(); ++y) {
    int run = 0;
    for (int x = 0; x < p.Width(); ++x) {
      Color q = p.Pixel(x, y);
      // A pixel counts as near when each channel is within 59 of the target, so an anti-aliased
      // edge such as RGB(40, 40, 230) still extends a run of blue; any other pixel resets the run
      // to zero.
      bool near = std::abs(q.Red - c.Red) < 60 && std::abs(q.Green - c.Green) < 60 && std::abs(q.Blue - c.Blue) < 60;
      run = near ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

// Where a stored frame opens, given the screens' areas: a frame mostly on a screen, title bar
// included, stays exactly where it was; any other comes onto the nearest screen.
struct FramePlacement {
  const char* name;
  // The stored frame as left, top, width and height.
  ScreenRect frame;
  // Title bar height handed to FrameOnScreen; FrameWhollyOnScreen is given none.
  int titleBar;
  std::vector<ScreenRect> areas;
  // The frame the case expects back.
  ScreenRect placed;
  // A window already being moved onto the screen comes there whole once its frame is known.
  bool wholly = false;
};

class FrameOnScreenCases : public ::testing::TestWithParam<FramePlacement> {};

// A case goes to FrameWhollyOnScreen when wholly is set and to FrameOnScreen otherwise, and a
// failure prints the case name with the rectangle actually returned.
TEST_P(FrameOnScreenCases, MovesOnlyAFrameTheUserCouldNotReach) {
  const FramePlacement& c = GetParam();
  const ScreenRect got = c.wholly ? FrameWhollyOnScreen(c.frame, c.areas) : FrameOnScreen(c.frame, c.titleBar, c.areas);
  EXPECT_EQ(got, c.placed) << c.name << ": " << got.left << "," << got.top << " " << got.width << "x" << got.height;
}

const std::vector<ScreenRect> kLaptop{{0, 0, 1280, 900}};
// The second screen starts where the first ends, so together they span x from 0 to 3200, and only
// the second reaches down to 1080.
const std::vector<ScreenRect> kTwoScreens{{0, 0, 1280, 900}, {1280, 0, 1920, 1080}};

// Moved frames end flush with the far edges of the nearest area: from a larger screen 1280 - 716 =
// 564 and 900 - 560 = 340; below the second screen 1280 + 1920 - 700 = 2500 and 1080 - 500 = 580;
// only the title bar left gives 900 - 500 = 400. A frame too large and off the only screen becomes
// that screen, 0, 0, 1280, 900. Frames mostly on a screen, even across both, come back unchanged,
// and with no areas the frame is kept as stored.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameOnScreenCases,
    ::testing::Values(
        FramePlacement{"on the screen", {100, 50, 716, 560}, 22, kLaptop, {100, 50, 716, 560}},
        FramePlacement{"mostly on the screen", {700, 300, 716, 560}, 22, kLaptop, {700, 300, 716, 560}},
        FramePlacement{"larger than the screen but on it", {0, 0, 1400, 1000}, 22, kLaptop, {0, 0, 1400, 1000}},
        // Stored on a larger screen: into the nearest corner, its size kept.
        FramePlacement{"from a larger screen", {1211, 799, 716, 560}, 22, kLaptop, {564, 340, 716, 560}},
        FramePlacement{"off the left edge", {-600, 100, 700, 500}, 22, kLaptop, {0, 100, 700, 500}},
        // The title bar above the screen (a first start under a desktop with a tall title bar).
        FramePlacement{"title bar above the top", {100, -6, 716, 600}, 22, kLaptop, {100, 0, 716, 600}},
        FramePlacement{"title bar under a top panel", {100, 10, 700, 500}, 22, {{0, 30, 1280, 870}},
                       {100, 30, 700, 500}},
        FramePlacement{"only the title bar left on the screen", {100, 880, 700, 500}, 22, kLaptop,
                       {100, 400, 700, 500}},
        FramePlacement{"too large and off the screen", {1211, 861, 2000, 1500}, 22, kLaptop, {0, 0, 1280, 900}},
        FramePlacement{"on the second screen", {1500, 100, 700, 500}, 22, kTwoScreens, {1500, 100, 700, 500}},
        FramePlacement{"across both screens", {1000, 100, 700, 500}, 22, kTwoScreens, {1000, 100, 700, 500}},
        FramePlacement{"below the second screen", {3500, 1200, 700, 500}, 22, kTwoScreens, {2500, 580, 700, 500}},
        FramePlacement{"no screen known", {5000, 5000, 700, 500}, 22, {}, {5000, 5000, 700, 500}},
        FramePlacement{"moved, its lower border below", {565, 314, 716, 591}, 20, kLaptop, {564, 309, 716, 591}, true},
        FramePlacement{"moved, wholly on", {100, 50, 716, 560}, 20, kLaptop, {100, 50, 716, 560}, true},
        FramePlacement{"moved, off the second screen", {3500, -40, 700, 500}, 20, kTwoScreens, {2500, 0, 700, 500},
                       true}));

// Both texts share size, colour and string, so the underline is the only difference in the
// snapshots: glyphs make blue runs under 40 pixels, a line under the whole string makes one over
// 100.
TEST(StaticTextLook, AnUnderlinedTextDrawsALineUnderItsWholeWidth) {
  auto w = std::make_shared<Window>();
  w->SetBounds(60, 70, 300, 60);
  w->HasBackColor(true);
  w->BackColor(Colors::White);
  auto plain = w->Add<StaticText>("plain", 10, 5, 280, 20);
  auto under = w->Add<StaticText>("under", 10, 30, 280, 20);
  for (auto& t : {plain, under}) {
    t->TextSize(12);
    t->TextColor(RGB(0, 0, 255));
    t->Text("http://www.example.org/");
  }
  EXPECT_FALSE(under->Underline());
  under->Underline(true);
  EXPECT_TRUE(under->Underline());
  w->Show();
  fw::testing::ProcessEvents(20);
  const Color blue = RGB(0, 0, 255);
  PicturePtr a = fw::testing::Snapshot(*plain);
  PicturePtr b = fw::testing::Snapshot(*under);
  // Asserted because LongestRun dereferences both snapshots.
  ASSERT_TRUE(a && b);
  // Glyphs alone make short runs; the underline runs under the whole text.
  EXPECT_LT(LongestRun(*a, blue), 40);
  EXPECT_GT(LongestRun(*b, blue), 100);
  // Turning the underline off must repaint the text back to short runs only.
  under->Underline(false);
  fw::testing::ProcessEvents(10);
  EXPECT_LT(LongestRun(*fw::testing::Snapshot(*under), blue), 40);
  w->Close();
}

TEST(CanvasKeys, TabPassesTheFocusOnUnlessTheCanvasAcceptsTabs) {
  // Runs once with tabs refused and once accepted, on a fresh window each time, so focus and
  // logged keys from one pass cannot affect the other.
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    auto w = std::make_shared<Window>();
    w->SetBounds(60, 70, 300, 100);
    auto first = w->Add<Canvas>("first", 10, 10, 100, 50);
    auto second = w->Add<Canvas>("second", 150, 10, 100, 50);
    for (auto& c : {first, second}) c->AcceptFocus(true);
    EXPECT_FALSE(first->AcceptTabs());
    first->AcceptTabs(accept);
    EXPECT_EQ(first->AcceptTabs(), accept);
    std::vector<std::string> keys;
    // Logs each key the canvas receives; a refused tab never reaches this handler, while an
    // accepted one keeps the focus here even though the handler returns false.
    first->KeyDown = [&](const std::string& k) {
      keys.push_back(k);
      return false;
    };
    w->Show();
    fw::testing::ProcessEvents(20);
    first->SetFocus();
    fw::testing::ProcessEvents(20);
    // Asserted because the tab checks below only mean something if the first canvas holds the
    // focus.
    ASSERT_EQ(w->NativeWindow()->focusWidget(), first->Widget());
    fw::testing::SendKey(*w, "\t");
    fw::testing::ProcessEvents(20);
    if (accept) {
      EXPECT_EQ(keys, std::vector<std::string>{"\t"});
      EXPECT_EQ(w->NativeWindow()->focusWidget(), first->Widget());
    } else {
      EXPECT_TRUE(keys.empty());
      EXPECT_EQ(w->NativeWindow()->focusWidget(), second->Widget());
    }
    // Other keys reach the canvas either way.
    keys.clear();
    first->SetFocus();
    fw::testing::ProcessEvents(10);
    fw::testing::SendKey(*w, "a");
    EXPECT_EQ(keys, std::vector<std::string>{"a"});
    w->Close();
  }
}

}  // namespace
