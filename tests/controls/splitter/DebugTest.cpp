// The debugging overlay and the splitter's debug mode.
#include "SplitterTestSupport.h"
#include "framework/Screen.h"

using namespace splittertest;

namespace {

constexpr fw::Color kGreen = fw::RGB(0, 150, 0);
constexpr fw::Color kRed = fw::RGB(200, 0, 0);

class OverlayProbe : public CanvasSmartSplitterDebugger {
 public:
  using CanvasSmartSplitterDebugger::boxHeight;
  using CanvasSmartSplitterDebugger::drawBoxedString;
  using CanvasSmartSplitterDebugger::drawLine;
  using CanvasSmartSplitterDebugger::maxXdrawn;
  using CanvasSmartSplitterDebugger::minXdrawn;
};

// An overlay that can never have its picture, as when memory runs out.
class StarvedOverlay : public CanvasSmartSplitterDebugger {
 protected:
  fw::PicturePtr newPicture(int, int, int) override { return nullptr; }
};

// Whether any pixel of a colour lies in the rectangle of a picture.
bool AnyPixel(const fw::Picture& p, int x, int y, int w, int h, fw::Color c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (p.Pixel(i, j) == c) return true;
  return false;
}

// The same on the window, where the marks are laid over the controls, partly see-through.
bool AnyReddish(const fw::Picture& p, int x, int y, int w, int h) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) {
      fw::Color c = p.Pixel(i, j);
      if (c.Red > 150 && c.Green < 110 && c.Blue < 110) return true;
    }
  return false;
}

struct DebugBench {
  std::shared_ptr<fw::Window> w = std::make_shared<fw::Window>();
  std::shared_ptr<Probe> bar;
  std::shared_ptr<fw::Canvas> right, hidden;
  std::shared_ptr<OverlayProbe> overlay;
  explicit DebugBench(bool withOverlay = true) {
    w->SetBounds(30, 30, 600, 400);
    bar = w->Add<Probe>("bar", 200, 0, 1, 300);
    right = w->Add<fw::Canvas>("right", 201, 0, 300, 150);
    hidden = w->Add<fw::Canvas>("hidden", 201, 150, 100, 100);
    hidden->Visible(false);
    if (withOverlay) overlay = w->Add<OverlayProbe>("overlay", 5, 5, 10, 10);  // in front of the rest
    w->Show();
    fw::testing::ProcessEvents(30);
  }
  ~DebugBench() { w->Close(); }
};

TEST(Overlay, CoversItsWindowWhenItOpens) {
  DebugBench b;
  EXPECT_EQ(b.overlay->Left(), 0);
  EXPECT_EQ(b.overlay->Top(), 0);
  EXPECT_EQ(b.overlay->Width(), 600);
  EXPECT_EQ(b.overlay->Height(), 400);
  EXPECT_TRUE(b.overlay->LockLeft() && b.overlay->LockTop() && b.overlay->LockRight() && b.overlay->LockBottom());
  EXPECT_EQ(b.overlay->boxHeight, 11);
  EXPECT_FALSE(b.overlay->debug);
  b.overlay->clearP();  // not in debug mode: makes no picture
  EXPECT_EQ(b.overlay->Picture(), nullptr);
}

TEST(Overlay, DebugModeWithoutAnOverlayIsRefusedWithAMessage) {
  DebugBench b(false);
  std::vector<std::string> seen;
  ExpectMessage(seen);
  b.bar->setDebug(true);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0],
            "SmartSplitter 'bar' needs a CanvasSmartSplitterDebugger to be present in the window for debug mode to "
            "work.");
  EXPECT_FALSE(b.bar->Debug);
  EXPECT_TRUE(b.bar->debugCanvas.expired());
}

TEST(Overlay, MarksTheBarItsRangeAndTheAttachedControls) {
  DebugBench b;
  b.bar->setDebug(true);
  ASSERT_EQ(b.bar->debugCanvas.lock().get(), b.overlay.get());
  EXPECT_TRUE(b.overlay->debug);
  b.bar->behave();  // lays the controls out, marking each
  auto pic = b.overlay->Picture();
  ASSERT_NE(pic, nullptr);
  // The bar in green, the visible control boxed in red, the hidden one boxed and crossed.
  EXPECT_TRUE(AnyPixel(*pic, 198, 100, 5, 1, kGreen));
  EXPECT_TRUE(AnyPixel(*pic, 350, 147, 1, 6, kRed));  // bottom edge of "right"
  EXPECT_FALSE(AnyPixel(*pic, 340, 60, 20, 20, kRed));  // no cross through a visible control
  EXPECT_TRUE(AnyPixel(*pic, 247, 196, 6, 6, kRed));    // on the diagonal of "hidden"
  // What the window shows: the marks over the controls.
  auto shot = fw::testing::Snapshot(*b.w);
  EXPECT_TRUE(AnyReddish(*shot, 350, 147, 1, 6));
  EXPECT_TRUE(AnyReddish(*shot, 247, 196, 6, 6));
  EXPECT_FALSE(AnyReddish(*shot, 340, 60, 20, 20));
  // Leaving debug mode blanks the overlay, though it stays in the window.
  b.bar->setDebug(false);
  EXPECT_FALSE(b.overlay->debug);
  EXPECT_TRUE(b.bar->debugCanvas.expired());
  shot = fw::testing::Snapshot(*b.w);
  EXPECT_FALSE(AnyReddish(*shot, 350, 147, 1, 6));
  // And entering it again finds the same overlay.
  b.bar->setDebug(true);
  EXPECT_EQ(b.bar->debugCanvas.lock().get(), b.overlay.get());
}

TEST(Overlay, MarksAHorizontalBarAcrossItsAxis) {
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(30, 30, 600, 400);
  auto bar = w->Add<Probe>("bar", 0, 200, 400, 1);
  auto below = w->Add<fw::Canvas>("below", 0, 201, 300, 100);
  auto overlay = w->Add<CanvasSmartSplitterDebugger>("overlay", 0, 0, 600, 400);
  w->EnsureOpen();
  bar->setDebug(true);
  bar->behave();
  auto pic = overlay->Picture();
  ASSERT_NE(pic, nullptr);
  EXPECT_TRUE(AnyPixel(*pic, 100, 198, 1, 5, kGreen));  // the bar
  EXPECT_TRUE(AnyPixel(*pic, 298, 260, 5, 1, kRed));    // right edge of the attached control
  // The limit range spans the bar's width, from MinLimit to MaxLimit, down the window.
  EXPECT_TRUE(AnyPixel(*pic, 398, 250, 5, 1, kGreen));
  w->Close();
}

TEST(Overlay, TakesTheFirstOverlayInControlOrder) {
  DebugBench b;
  auto second = b.w->Add<CanvasSmartSplitterDebugger>("second", 0, 0, 600, 400);
  b.bar->setDebug(true);
  EXPECT_EQ(b.bar->debugCanvas.lock().get(), b.overlay.get());
  EXPECT_FALSE(second->debug);
}

TEST(Overlay, DesignDebugModeStartsAtSetUp) {
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(30, 30, 600, 400);
  auto overlay = w->Add<CanvasSmartSplitterDebugger>("overlay", 0, 0, 600, 400);
  auto bar = w->Add<Probe>("bar", 200, 0, 1, 300);
  bar->Debug = true;
  w->EnsureOpen();
  EXPECT_TRUE(bar->Debug);
  EXPECT_EQ(bar->debugCanvas.lock().get(), overlay.get());
  EXPECT_NE(overlay->Picture(), nullptr);
  w->Close();
}

// Real mouse events at the bar's place in the window: the overlay lies in front of the bar and
// lets them through, and every step of the drag redraws the marks.
TEST(Overlay, ADragThroughTheWindowMovesTheBarUnderItAndRedrawsTheMarks) {
  DebugBench b;
  b.bar->setDebug(true);
  fw::testing::MouseDown(*b.w, 200, 100);
  fw::testing::MouseMoveTo(*b.w, 170, 100, true);
  EXPECT_EQ(b.bar->Left(), 170);
  auto pic = b.overlay->Picture();
  ASSERT_NE(pic, nullptr);
  EXPECT_TRUE(AnyPixel(*pic, 168, 100, 5, 1, kGreen));  // the bar where the step left it
  fw::testing::MouseMoveTo(*b.w, 140, 100, true);
  fw::testing::MouseUp(*b.w, 140, 100);
  EXPECT_EQ(b.bar->Left(), 140);
  EXPECT_EQ(b.right->Left(), 141);
  pic = b.overlay->Picture();
  EXPECT_TRUE(AnyPixel(*pic, 138, 100, 5, 1, kGreen));   // the bar where it is now
  EXPECT_FALSE(AnyPixel(*pic, 168, 100, 5, 1, kGreen));  // and no longer where it was
  EXPECT_FALSE(AnyPixel(*pic, 198, 100, 5, 1, kGreen));
}

TEST(Overlay, LetsEveryMouseEventThroughToTheControlUnderIt) {
  DebugBench b;
  b.bar->setDebug(true);
  std::vector<std::string> seen;
  auto at = [](const char* what, int x, int y) { return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y); };
  b.right->MouseMove = [&](int x, int y) { seen.push_back(at("move", x, y)); };
  b.right->MouseDown = [&](int x, int y) {
    seen.push_back(at("down", x, y));
    return true;
  };
  b.right->MouseDrag = [&](int x, int y) { seen.push_back(at("drag", x, y)); };
  b.right->MouseUp = [&](int x, int y) { seen.push_back(at("up", x, y)); };
  fw::testing::MouseMoveTo(*b.w, 300, 50, false);
  fw::testing::MouseDown(*b.w, 300, 50);
  fw::testing::MouseMoveTo(*b.w, 320, 60, true);
  fw::testing::MouseUp(*b.w, 320, 60);
  EXPECT_EQ(seen, (std::vector<std::string>{"move 99,50", "down 99,50", "drag 119,60", "up 119,60"}));
}

// The overlay's picture stands for the whole main screen.
TEST(Overlay, ThePictureHasTheMainScreensSizeAndDepth) {
  struct Recording : CanvasSmartSplitterDebugger {
    int width = 0, height = 0, depth = 0;
    fw::PicturePtr newPicture(int w, int h, int d) override {
      width = w;
      height = h;
      depth = d;
      return CanvasSmartSplitterDebugger::newPicture(w, h, d);
    }
  };
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(30, 30, 600, 400);
  auto bar = w->Add<Probe>("bar", 200, 0, 1, 300);
  auto overlay = w->Add<Recording>("overlay", 0, 0, 600, 400);
  w->EnsureOpen();
  bar->setDebug(true);
  fw::ScreenPtr screen = fw::GetScreen(0);
  ASSERT_TRUE(screen);
  ASSERT_NE(overlay->Picture(), nullptr);
  EXPECT_EQ(overlay->width, screen->Width());
  EXPECT_EQ(overlay->height, screen->Height());
  EXPECT_EQ(overlay->depth, screen->Depth());
  EXPECT_EQ(overlay->Picture()->Width(), screen->Width());
  EXPECT_EQ(overlay->Picture()->Height(), screen->Height());
  w->Close();
}

// Boxes grow the part of the picture that is shown; lines and labels do not, so a line drawn
// outside every box stays in the picture but never shows in the window.
TEST(Overlay, OnlyRectanglesGrowTheDrawnBox) {
  DebugBench b;
  b.overlay->debug = true;
  b.overlay->clearP();
  EXPECT_EQ(b.overlay->minXdrawn, 600);
  EXPECT_EQ(b.overlay->maxXdrawn, 0);
  b.overlay->markControl(b.hidden.get());  // a box with a cross inside it: 201 to 301
  EXPECT_EQ(b.overlay->minXdrawn, 201);
  EXPECT_EQ(b.overlay->maxXdrawn, 301);
  b.overlay->markControl(b.right.get());
  EXPECT_EQ(b.overlay->minXdrawn, 201);
  EXPECT_EQ(b.overlay->maxXdrawn, 501);
  auto pic = b.overlay->Picture();
  ASSERT_NE(pic, nullptr);
  pic->Graphics().ForeColor(kRed);
  b.overlay->drawLine(550, 20, 550, 300);  // right of every box
  b.overlay->drawLine(400, 20, 400, 100);  // inside the box of "right"
  b.overlay->drawBoxedString("maxLimit=599", 590, 200, 2);
  EXPECT_EQ(b.overlay->maxXdrawn, 501);
  EXPECT_EQ(b.overlay->minXdrawn, 201);
  EXPECT_TRUE(AnyPixel(*pic, 549, 100, 3, 1, kRed));
  b.overlay->Refresh();
  auto shot = fw::testing::Snapshot(*b.w);
  EXPECT_TRUE(AnyReddish(*shot, 399, 50, 3, 1));
  EXPECT_FALSE(AnyReddish(*shot, 545, 20, 10, 280)) << "a line outside the drawn box is not shown";
}

TEST(Overlay, ResizeClearsTheMarksAtTheNextPaint) {
  DebugBench b;
  b.bar->setDebug(true);
  b.bar->behave();
  ASSERT_TRUE(AnyReddish(*fw::testing::Snapshot(*b.w), 350, 147, 1, 6));
  b.w->SetBounds(30, 30, 650, 420);
  fw::testing::Snapshot(*b.w);  // the paint that notices the new size
  EXPECT_FALSE(AnyPixel(*b.overlay->Picture(), 350, 147, 1, 6, kRed));
}

TEST(Overlay, OutOfMemoryIsReportedOnce) {
  auto w = std::make_shared<fw::Window>();
  w->SetBounds(30, 30, 600, 400);
  auto overlay = w->Add<StarvedOverlay>("overlay", 0, 0, 600, 400);
  w->EnsureOpen();
  overlay->debug = true;
  std::vector<std::string> seen;
  ExpectMessage(seen);
  overlay->clearP();
  overlay->clearP();
  overlay->markControl(overlay.get());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "CanvasSmartSplitterDebugger can not be initialized.   Not enough available memory.");
  fw::testing::ClearModalHooks();
  w->Close();
}

}  // namespace
