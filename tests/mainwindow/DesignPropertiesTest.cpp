// The frame and control properties the windows are designed with reach the framework's windows.
#include <QMainWindow>

#include <algorithm>
#include <cstdlib>

#include "controls/sourcelist/GradientCanvas.h"
#include "controls/splitter/SmartSplitter.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/wAbout.h"

using mwtest::MainWindowTest;

namespace {

struct Flags {
  bool custom, max, min, close;
};

Flags NativeFlags(fw::Window& w) {
  Qt::WindowFlags f = w.NativeWindow()->windowFlags();
  return {f.testFlag(Qt::CustomizeWindowHint), f.testFlag(Qt::WindowMaximizeButtonHint),
          f.testFlag(Qt::WindowMinimizeButtonHint), f.testFlag(Qt::WindowCloseButtonHint)};
}

// The longest run of pixels in one row close to the colour.
int LongestRun(const fw::Picture& p, fw::Color c) {
  int best = 0;
  for (int y = 0; y < p.Height(); ++y) {
    int run = 0;
    for (int x = 0; x < p.Width(); ++x) {
      fw::Color q = p.Pixel(x, y);
      bool near = std::abs(q.Red - c.Red) < 60 && std::abs(q.Green - c.Green) < 60 && std::abs(q.Blue - c.Blue) < 60;
      run = near ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

}  // namespace

TEST_F(MainWindowTest, TheMainWindowHasCloseAndMinimiseButtonsButNoMaximise) {
  Open();
  EXPECT_FALSE(w->MaximizeButton());
  EXPECT_TRUE(w->MinimizeButton());
  EXPECT_TRUE(w->CloseButton());
  EXPECT_TRUE(w->MenuBarVisible());
  EXPECT_FALSE(w->FullScreen());
  EXPECT_FALSE(w->LiveResize());
  EXPECT_TRUE(w->Composite());
  EXPECT_EQ(w->Placement(), 0);
  Flags f = NativeFlags(*w);
  EXPECT_TRUE(f.custom);
  EXPECT_FALSE(f.max);
  EXPECT_TRUE(f.min);
  EXPECT_TRUE(f.close);
  EXPECT_FALSE(w->NativeWindow()->windowState().testFlag(Qt::WindowFullScreen));
  ASSERT_NE(w->NativeWindow()->menuWidget(), nullptr);
  EXPECT_TRUE(w->NativeWindow()->menuWidget()->isVisibleTo(w->NativeWindow()));
  // Only the header strip takes the Tab key.
  EXPECT_TRUE(w->canvTop->AcceptTabs());
  EXPECT_FALSE(w->GradientCanvas1->AcceptTabs());
  EXPECT_FALSE(w->SmartSplitter1->AcceptTabs());
}

TEST_F(MainWindowTest, TheAboutBoxHasOnlyACloseButtonAndAnUnderlinedLink) {
  auto box = std::make_shared<wAbout>();
  Flags f = NativeFlags(*box);
  EXPECT_TRUE(f.custom);
  EXPECT_FALSE(f.max);
  EXPECT_FALSE(f.min);
  EXPECT_TRUE(f.close);
  EXPECT_TRUE(box->StaticText4->Underline());
  EXPECT_FALSE(box->StaticText1->Underline());
  // The label is a single line of fixed width: the whole address has to fit in it to be read.
  fw::Graphics probe(static_cast<QPainter*>(nullptr), 0, 0);
  probe.TextFont("System");
  probe.TextSize(10);
  probe.Underline(true);
  EXPECT_LE(probe.StringWidth(box->StaticText4->Text()), box->StaticText4->Width()) << box->StaticText4->Text();
  box->Show();
  fw::testing::ProcessEvents(20);
  fw::PicturePtr link = fw::testing::Snapshot(*box->StaticText4);
  ASSERT_NE(link, nullptr);
  // The glyphs of the address make short runs of blue; the underline runs across the label.
  EXPECT_GT(LongestRun(*link, fw::RGB(0, 0, 0xFF)), 80);
  box->Close();
}
