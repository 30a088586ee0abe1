// The window's frame: controls in place, resizing, and the state before and after opening.
#include <QMainWindow>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/searchfield/MacOSXSearchField.h"
#include "controls/sourcelist/GradientCanvas.h"
#include "controls/splitter/SmartSplitter.h"
#include "framework/App.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/MenuBar1.h"

using mwtest::MainWindowTest;

namespace {
struct Box {
  int l, t, w, h;
  bool operator==(const Box&) const = default;
};
Box BoxOf(const fw::Control& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }
std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << "(" << b.l << "," << b.t << " " << b.w << "x" << b.h << ")";
}
}  // namespace

TEST_F(MainWindowTest, BeforeOpenTheControlsShowTheirDesign) {
  auto fresh = std::make_shared<Window1>();
  EXPECT_FALSE(fresh->stTable->Visible());
  EXPECT_FALSE(fresh->PushButton1->Visible());
  EXPECT_EQ(fresh->prefs, nullptr);
  EXPECT_EQ(fresh->printSetup, nullptr);
  EXPECT_EQ(fresh->lbItems->ColumnCount(), 1);
  EXPECT_EQ(fresh->lbItems->Heading(0), "");
  EXPECT_EQ(fresh->stCount->Text(), "Untitled");
  EXPECT_EQ(fresh->Width(), 714);
  EXPECT_EQ(fresh->Height(), 480);
  EXPECT_EQ(fresh->MinWidth(), 64);
  EXPECT_EQ(fresh->MaxHeight(), 32000);
  EXPECT_EQ(fresh->MenuBar(), MenuBar1::Shared());
  // Controls are reachable by name, in the designed order.
  std::vector<std::string> names;
  for (int i = 0; i < fresh->ControlCount(); ++i) names.push_back(fresh->Control(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"lbSource", "lbItems", "SmartSplitter1", "GradientCanvas1", "stCount",
                                             "Toolbar11", "canvTop", "stTable", "PushButton1"}));
  EXPECT_EQ(fresh->Control("lbItems"), fresh->lbItems.get());
}

TEST_F(MainWindowTest, DesignedLayoutAndResize) {
  Open();
  EXPECT_EQ(BoxOf(*w->lbSource), (Box{0, 0, 200, 441}));
  EXPECT_EQ(BoxOf(*w->SmartSplitter1), (Box{200, 0, 1, 441}));
  EXPECT_EQ(BoxOf(*w->canvTop), (Box{200, 0, 514, 47}));
  EXPECT_EQ(BoxOf(*w->lbItems), (Box{200, 47, 514, 394}));
  EXPECT_EQ(BoxOf(*w->GradientCanvas1), (Box{0, 441, 714, 39}));
  // chkbuttons has placed the count beside the source list.
  EXPECT_EQ(w->stCount->Left(), 205);
  EXPECT_EQ(w->stCount->Top(), 452);
  EXPECT_EQ(w->lbItems->Heading(0), " ");

  w->SetBounds(w->Left(), w->Top(), 1000, 700);
  fw::testing::ProcessEvents(120);
  EXPECT_EQ(BoxOf(*w->lbSource), (Box{0, 0, 200, 661}));
  EXPECT_EQ(BoxOf(*w->lbItems), (Box{200, 47, 800, 614}));
  EXPECT_EQ(BoxOf(*w->canvTop), (Box{200, 0, 800, 47}));
  EXPECT_EQ(BoxOf(*w->GradientCanvas1), (Box{0, 661, 1000, 39}));
  EXPECT_EQ(BoxOf(*w->SmartSplitter1), (Box{200, 0, 1, 661}));
  // The count stays within the bottom bar.
  EXPECT_EQ(w->stCount->Top(), 672);
  // The search field keeps its right edge 10 pixels inside the header strip.
  EXPECT_EQ(w->SearchField->Left(), 200 + 800 - 158 - 10);
}

TEST_F(MainWindowTest, OpenShowsTheTablesAndTitle) {
  MakeDatabase({{"People", {{"Name", ""}}, {}}, {"Books", {}, {}}, {"_hidden", {}, {}}});
  // Whatever an earlier test left: only the open handler may turn quitting with the last window on.
  fw::App::Current()->AutoQuit(false);
  Open();
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(SourceRows(), (std::vector<std::string>{"People", "Books"}));
  EXPECT_EQ(w->lbSource->GetSelectedRow(), nullptr);
  EXPECT_EQ(w->Title(), "Orvanta " + fw::App::Current()->ShortVersion());
  ASSERT_TRUE(w->prefs);
  ASSERT_TRUE(w->printSetup);
  EXPECT_TRUE(fw::App::Current()->AutoQuit());
  EXPECT_FALSE(w->stTable->Visible());
  EXPECT_FALSE(w->stCount->Visible());
}

TEST_F(MainWindowTest, GridPaintsZebraRowsAndLinkCells) {
  MakeDatabase({{"Sites",
                 {{"Title", "Text"}, {"Address", "URL"}},
                 {{"one", "http://a.example/xxxxxxxxxxxxxxxx"}, {"two", "http://b.example/xxxxxxxxxxxxxxxx"}}}});
  Open();
  Choose("Sites");
  ASSERT_EQ(w->lbItems->ListCount(), 2);
  fw::PicturePtr shot = fw::testing::Snapshot(*w->lbItems);
  ASSERT_TRUE(shot);
  int x0, y0, cw, ch;
  w->lbItems->CellBounds(0, 0, x0, y0, cw, ch);
  int x1, y1, cw1, ch1;
  w->lbItems->CellBounds(1, 0, x1, y1, cw1, ch1);
  // The first row is shaded, the second is not (sampled at the cells' right ends, clear of text).
  EXPECT_EQ(shot->Pixel(x0 + cw - 3, y0 + ch / 2), fw::RGB(0xF1, 0xF4, 0xF9));
  EXPECT_EQ(shot->Pixel(x1 + cw1 - 3, y1 + ch1 / 2), fw::Colors::White);
  // The URL column draws its text in pure blue.
  int ux, uy, uw, uh;
  w->lbItems->CellBounds(1, 1, ux, uy, uw, uh);
  int blue = 0;
  for (int x = ux; x < ux + uw; ++x)
    for (int y = uy; y < uy + uh; ++y)
      if (shot->Pixel(x, y) == fw::RGB(0, 0, 255)) ++blue;
  EXPECT_GT(blue, 10);
  // The text column is drawn by the grid itself, in no blue.
  int tx, ty, tw, th;
  w->lbItems->CellBounds(1, 0, tx, ty, tw, th);
  int blueText = 0;
  for (int x = tx; x < tx + tw; ++x)
    for (int y = ty; y < ty + th; ++y)
      if (shot->Pixel(x, y) == fw::RGB(0, 0, 255)) ++blueText;
  EXPECT_EQ(blueText, 0);
}

TEST_F(MainWindowTest, HeaderStripAndBottomBarAreGreyGradients) {
  MakeDatabase({{"Sites", {{"Title", "Text"}}, {{"one"}}}});
  Open();
  Choose("Sites");
  for (auto bar : {w->canvTop.get(), w->GradientCanvas1.get()}) {
    fw::PicturePtr shot = fw::testing::Snapshot(*bar);
    ASSERT_TRUE(shot);
    fw::Color top = shot->Pixel(bar->Width() - 5, 2), bottom = shot->Pixel(bar->Width() - 5, bar->Height() - 3);
    for (fw::Color c : {top, bottom}) {
      EXPECT_LE(std::abs(c.Red - c.Blue), 2) << bar->Name();
      EXPECT_LE(std::abs(c.Green - c.Blue), 2) << bar->Name();
    }
    EXPECT_GT(top.Red, bottom.Red) << bar->Name();
  }
}

namespace {
int Dark(const fw::Picture& p, int x, int y, int w, int h) {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) {
      fw::Color c = p.Pixel(i, j);
      if (c.Red + c.Green + c.Blue < 240) ++n;
    }
  return n;
}
}  // namespace

// The table's name lies on the header strip and stays where it is when the splitter is dragged:
// it is not shown while the strip no longer holds it (the bar over it, the source list under it)
// and shows again once the strip does.
TEST_F(MainWindowTest, TheTableNameHidesWhenTheHeaderStripLeavesItAndReturns) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  Open();
  Choose("People");
  const int x = w->stTable->Left(), y = w->stTable->Top(), tw = w->stTable->Width(), th = w->stTable->Height();
  ASSERT_GT(Dark(*fw::testing::Snapshot(*w), x, y, tw, th), 20) << "the name shows";
  // A real drag of the bar, through the window, to the right past the name's left edge.
  fw::testing::MouseDown(*w, 200, 300);
  fw::testing::MouseMoveTo(*w, 230, 300, true);
  fw::testing::MouseMoveTo(*w, 260, 300, true);
  fw::testing::MouseUp(*w, 260, 300);
  ASSERT_EQ(w->SmartSplitter1->Left(), 260);
  EXPECT_EQ(w->stTable->Left(), x) << "the name stays where it is";
  EXPECT_EQ(Dark(*fw::testing::Snapshot(*w), x, y, tw, th), 0) << "nothing of the name over the source list";
  // Back to the left of the name: it shows again.
  fw::testing::MouseDown(*w, 260, 300);
  fw::testing::MouseMoveTo(*w, 180, 300, true);
  fw::testing::MouseUp(*w, 180, 300);
  ASSERT_EQ(w->SmartSplitter1->Left(), 180);
  EXPECT_GT(Dark(*fw::testing::Snapshot(*w), x, y, tw, th), 20);
}

// A selected link reads on either highlight: white on the strong one of the focused grid in the
// active window, its blue on the pale one of an inactive window.
TEST_F(MainWindowTest, ASelectedLinkCellReadsInAnInactiveWindow) {
  MakeDatabase({{"Sites", {{"Title", "Text"}, {"Address", "URL"}}, {{"one", "http://a.example/xxxxxxxxxxxxxxxx"}}}});
  Open();
  Choose("Sites");
  w->lbItems->ListIndex(0);
  fw::testing::Activate(*w);
  w->lbItems->SetFocus();
  int ux, uy, uw, uh;
  w->lbItems->CellBounds(0, 1, ux, uy, uw, uh);
  auto count = [&](const fw::Picture& p, bool blue) {
    int n = 0;
    for (int x = ux; x < ux + uw; ++x)
      for (int y = uy; y < uy + uh; ++y) {
        fw::Color c = p.Pixel(x, y);
        if (blue ? (c.Blue > 200 && c.Red < 90 && c.Green < 90) : (c.Red > 245 && c.Green > 245 && c.Blue > 245)) ++n;
      }
    return n;
  };
  ASSERT_TRUE(w->lbItems->SelectionHighlighted());
  fw::PicturePtr active = fw::testing::Snapshot(*w->lbItems);
  EXPECT_GT(count(*active, false), 10) << "white text on the strong highlight";

  auto other = std::make_shared<fw::Window>();
  other->SetBounds(500, 500, 100, 100);
  other->Show();
  fw::testing::Activate(*other);
  ASSERT_FALSE(w->Active());
  fw::PicturePtr inactive = fw::testing::Snapshot(*w->lbItems);
  const fw::Color ground = inactive->Pixel(ux + uw - 3, uy + uh / 2);
  EXPECT_GT(ground.Red, 190) << "the pale highlight";
  EXPECT_EQ(count(*inactive, false), 0) << "no white text on the pale highlight";
  EXPECT_GT(count(*inactive, true), 10) << "the link keeps its blue";
  other->Close();
}

namespace {
// A preferences file holding only the window's bounds.
std::string StoredBounds(int left, int top, int width, int height) {
  auto key = [](const char* k, int v) {
    return std::string("\t<key>") + k + "</key>\n\t<integer>" + std::to_string(v) + "</integer>\n";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n" +
         key("Left", left) + key("Top", top) + key("Width", width) + key("Height", height) + "</dict>\n</plist>\n";
}

// Resizes the window's frame as the window manager does, through the given content widths one
// resize event after another, the last one left to settle.
void ResizeThrough(Window1& w, const std::vector<int>& widths) {
  QMainWindow* nw = w.NativeWindow();
  for (int width : widths) {
    nw->resize(width, nw->height());
    fw::testing::ProcessEvents(5);
  }
  fw::testing::ProcessEvents(150);
}

std::vector<int> Widths(int from, int to, int step) {
  std::vector<int> out;
  for (int v = from; v != to;) {
    v = from < to ? std::min(v + step, to) : std::max(v - step, to);
    out.push_back(v);
  }
  return out;
}
}  // namespace

// Widened after a narrow start or a narrow drag, the window shows the grid again in the room the
// splitter gives it, and the table's name in the header.
TEST_F(MainWindowTest, TheGridAndTheNameComeBackAfterANarrowWindow) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  struct Case {
    const char* how;
    bool storedAtStart;
    std::vector<int> narrowing;
  } cases[] = {
      {"stored 200 px wide at start", true, {}},
      {"dragged to 220 px at once", false, {220}},
      {"dragged to 110 px step by step", false, Widths(714, 110, 20)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    if (k.storedAtStart) orvtest::WriteFile(PrefsFile(), StoredBounds(100, 120, 200, 480));
    Open();
    Choose("People");
    ResizeThrough(*w, k.narrowing);
    ASSERT_LE(w->Width(), 220);
    ASSERT_LT(w->lbItems->Width(), 20) << "no room for the grid";
    ResizeThrough(*w, Widths(w->Width(), 714, 24));
    ASSERT_EQ(w->Width(), 714);
    EXPECT_TRUE(w->lbItems->Visible());
    EXPECT_LE(w->SmartSplitter1->Left(), 200);
    EXPECT_GE(w->lbItems->Width(), 514);
    EXPECT_EQ(w->lbItems->Left() + w->lbItems->Width(), 714);
    EXPECT_EQ(w->canvTop->Left(), w->lbItems->Left());
    const int x = w->stTable->Left(), y = w->stTable->Top(), tw = w->stTable->Width(), th = w->stTable->Height();
    EXPECT_GT(Dark(*fw::testing::Snapshot(*w), x, y, tw, th), 20) << "the name shows in the header";
    CloseWindow();
  }
  // In one step from a narrow start, the layout is the designed one again.
  orvtest::WriteFile(PrefsFile(), StoredBounds(100, 120, 150, 480));
  Open();
  ResizeThrough(*w, {714});
  EXPECT_EQ(BoxOf(*w->SmartSplitter1), (Box{200, 0, 1, 441}));
  EXPECT_EQ(BoxOf(*w->lbItems), (Box{200, 47, 514, 394}));
  EXPECT_EQ(BoxOf(*w->canvTop), (Box{200, 0, 514, 47}));
}

// The record count lying on the bottom bar stays in sight, cut off at the bar's end, when the
// splitter is dragged far right or the window is narrow.
TEST_F(MainWindowTest, TheRecordCountStaysInSightWhenItReachesTheBarsEnd) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}, {"Bob"}}}});
  Open();
  Choose("People");
  ASSERT_EQ(w->stCount->Text(), "2 Records");
  auto countInk = [&] {
    const int x = w->stCount->Left(), y = w->stCount->Top();
    return Dark(*fw::testing::Snapshot(*w), x, y, std::min(w->stCount->Width(), w->Width() - x), w->stCount->Height());
  };
  ASSERT_GT(countInk(), 20);
  // A real drag of the bar, through the window, to 620.
  fw::testing::MouseDown(*w, 200, 300);
  fw::testing::MouseMoveTo(*w, 400, 300, true);
  fw::testing::MouseMoveTo(*w, 620, 300, true);
  fw::testing::MouseUp(*w, 620, 300);
  ASSERT_EQ(w->SmartSplitter1->Left(), 620);
  ASSERT_EQ(w->stCount->Left(), 625);
  EXPECT_TRUE(w->stCount->Visible());
  EXPECT_GT(countInk(), 20) << "the count shows beside the source list";
  // Back, then the window narrowed to 260: the count reaches past the bar's end again.
  fw::testing::MouseDown(*w, 620, 300);
  fw::testing::MouseMoveTo(*w, 200, 300, true);
  fw::testing::MouseUp(*w, 200, 300);
  ResizeThrough(*w, {260});
  ASSERT_EQ(w->Width(), 260);
  ASSERT_GT(w->stCount->Left() + w->stCount->Width(), 260);
  EXPECT_GT(countInk(), 20) << "the count shows in a narrow window";
}
