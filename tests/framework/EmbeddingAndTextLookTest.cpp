// How controls and texts look: a disabled static text, controls lying on a canvas, and texts with
// line breaks drawn on one line (in a list's cells and wherever else a single line is drawn).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/Canvas.h"
#include "framework/Listbox.h"
#include "framework/Picture.h"
#include "framework/StaticText.h"
#include "framework/Testing.h"
#include "framework/Window.h"

using namespace fw;

namespace {

int Brightness(Color c) { return (c.Red + c.Green + c.Blue) / 3; }

// The darkest pixel of a rectangle of a picture: where a dark text on a light ground draws.
Color Darkest(const Picture& p, int x, int y, int w, int h) {
  Color best = RGB(255, 255, 255);
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (Brightness(p.Pixel(i, j)) < Brightness(best)) best = p.Pixel(i, j);
  return best;
}

TEST(StaticText, ADisabledTextIsDrawnInTheDisabledColour) {
  auto w = std::make_shared<Window>();
  w->SetBounds(0, 0, 200, 100);
  auto label = w->Add<StaticText>("StaticText2", 10, 10, 120, 22);
  label->Text("Delimiter");
  label->TextColor(Colors::Black);
  w->Show();
  PicturePtr shot = fw::testing::Snapshot(*w);
  ASSERT_TRUE(shot);
  EXPECT_LT(Brightness(Darkest(*shot, 10, 10, 120, 22)), 40) << "an enabled text is black";

  label->Enabled(false);
  shot = fw::testing::Snapshot(*w);
  const Color disabled = Darkest(*shot, 10, 10, 120, 22);
  EXPECT_GT(Brightness(disabled), 100) << "a disabled text is greyed";
  EXPECT_LT(Brightness(disabled), 240) << "and still drawn";

  // Enabled again, it takes its own colour back; a colour set while disabled waits for that.
  label->TextColor(RGB(200, 0, 0));
  EXPECT_GT(Brightness(Darkest(*fw::testing::Snapshot(*w), 10, 10, 120, 22)), 100);
  label->Enabled(true);
  const Color red = Darkest(*fw::testing::Snapshot(*w), 10, 10, 120, 22);
  EXPECT_GT(red.Red, 150);
  EXPECT_LT(red.Green, 60);
  w->Close();
}

// A window holding a grey canvas with a text lying on it (its logical parent).
struct TextOnCanvas {
  std::shared_ptr<Window> w = std::make_shared<Window>();
  std::shared_ptr<Canvas> canvas;
  std::shared_ptr<StaticText> text;

  TextOnCanvas(int canvasLeft, int canvasTop, int canvasWidth, int canvasHeight, int textLeft, int textTop,
               int textWidth, const std::string& caption, double size) {
    w->SetBounds(0, 0, 400, 100);
    canvas = w->Add<Canvas>("canvas", canvasLeft, canvasTop, canvasWidth, canvasHeight);
    canvas->Paint = [](Graphics& g) {
      g.ForeColor(RGB(220, 220, 220));
      g.FillRect(0, 0, g.Width(), g.Height());
    };
    text = w->Add<StaticText>("text", textLeft, textTop, textWidth, 20);
    text->Text(caption);
    text->TextSize(size);
    text->Parent(canvas.get());
  }
  ~TextOnCanvas() { w->Close(); }
};

// A text lying on a canvas that asks to be shown only whole (as a splitter asks of a container's
// controls) shows only while the canvas holds it whole, whoever moves which.
TEST(Embedding, AControlShownOnlyWholeShowsOnlyWhileTheCanvasHoldsItWhole) {
  TextOnCanvas f(100, 0, 300, 47, 119, 15, 100, "People", 18);
  auto& w = f.w;
  auto& strip = f.canvas;
  auto& text = f.text;
  text->ShownOnlyWhole(true);
  w->Show();
  auto textShows = [&] { return Brightness(Darkest(*fw::testing::Snapshot(*w), 119, 15, 100, 20)) < 80; };
  ASSERT_TRUE(textShows());

  struct Step {
    const char* what;
    int stripLeft, stripWidth, textLeft;
    bool shows;
  } steps[] = {
      {"the canvas moves past the text's left edge", 150, 250, 119, false},
      {"the canvas comes back", 100, 300, 119, true},
      {"the canvas shrinks short of the text's right edge", 100, 110, 119, false},
      {"the canvas holds it exactly", 100, 119, 119, true},
      {"the text moves out to the left", 100, 300, 90, false},
      {"the text moves back in", 100, 300, 100, true},
  };
  for (const Step& s : steps) {
    strip->SetBounds(s.stripLeft, 0, s.stripWidth, 47);
    text->Left(s.textLeft);
    EXPECT_EQ(textShows(), s.shows) << s.what;
    EXPECT_TRUE(text->Visible()) << s.what << ": the program's own visibility stays as set";
  }
  // A text the program hid stays hidden wherever it lies.
  text->Visible(false);
  EXPECT_FALSE(textShows());
}

// Any other control lying on a canvas is cut off at the canvas's edges, as a view inside another
// is: the part the canvas holds shows, nothing of it shows outside.
TEST(Embedding, AControlOnACanvasIsCutOffAtItsEdges) {
  TextOnCanvas f(100, 40, 200, 40, 120, 50, 120, "MMMMMMMMMMMMMMMM", 0);
  auto& w = f.w;
  auto& bar = f.canvas;
  auto& text = f.text;
  w->Show();
  // Dark pixels in the columns [from, to) of the text's row.
  auto inked = [&](int from, int to) {
    PicturePtr shot = fw::testing::Snapshot(*w);
    int n = 0;
    for (int y = 50; y < 70; ++y)
      for (int x = std::max(from, 0); x < std::min(to, 400); ++x)
        if (Brightness(shot->Pixel(x, y)) < 80) ++n;
    return n;
  };
  struct Step {
    const char* what;
    int barLeft, barWidth, textLeft;
  } steps[] = {
      {"wholly on the bar", 100, 200, 120},
      {"past the bar's right edge", 100, 200, 240},
      {"the bar narrowed under it", 100, 150, 160},
      {"past the bar's left edge", 100, 200, 60},
      {"the bar moved right under it", 170, 230, 120},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    bar->SetBounds(s.barLeft, 40, s.barWidth, 40);
    text->Left(s.textLeft);
    const int right = s.barLeft + s.barWidth;
    const int from = std::max(s.textLeft, s.barLeft), to = std::min(s.textLeft + 120, right);
    EXPECT_GT(inked(from, to), 20) << "the part on the bar shows";
    EXPECT_EQ(inked(s.textLeft, s.barLeft), 0) << "nothing left of the bar";
    EXPECT_EQ(inked(right, s.textLeft + 120), 0) << "nothing right of the bar";
    EXPECT_TRUE(text->Visible());
  }
  // Wholly off the bar, nothing shows; a text the program hid stays hidden on the bar.
  bar->SetBounds(100, 40, 200, 40);
  text->Left(320);
  EXPECT_EQ(inked(300, 400), 0);
  text->Left(120);
  text->Visible(false);
  EXPECT_EQ(inked(100, 300), 0);
}

// Two pictures with the same text drawn on one line, one with line breaks, one with blanks.
bool SameOnOneLine(const std::string& broken, const std::string& blanks, int wrapWidth, bool condense) {
  Picture a(300, 30), b(300, 30);
  a.Graphics().DrawString(broken, 4, 20, wrapWidth, condense);
  b.Graphics().DrawString(blanks, 4, 20, wrapWidth, condense);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 300; ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

TEST(Graphics, ALineBreakDrawnOnOneLineIsABlank) {
  for (const char* brk : {"\n", "\r", "\r\n"}) {
    const std::string broken = std::string("Line one") + brk + "Line two";
    EXPECT_TRUE(SameOnOneLine(broken, "Line one Line two", 0, false)) << "plain, break " << int(brk[0]);
    EXPECT_TRUE(SameOnOneLine(broken, "Line one Line two", 280, true)) << "condensed, break " << int(brk[0]);
  }
  // Two breaks are two blanks.
  EXPECT_TRUE(SameOnOneLine("a\n\nb", "a  b", 280, true));
  EXPECT_FALSE(SameOnOneLine("Line one\nLine two", "Line oneLine two", 280, true));
}

// A shortened text has the room it is given and no more: none at all for a width of 0 or less, and
// a text with right-to-left letters stays inside its room wherever it is cut, as does a text whose
// first or last glyph reaches past its advance, or one laid out right to left, or one holding marks
// that steer direction or joining.
TEST(Graphics, AShortenedTextInksOnlyItsRoom) {
  const std::string arabic =
      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85 \xD9\x81\xD9\x8A "
      "\xD8\xA8\xD8\xB1\xD9\x86\xD8\xA7\xD9\x85\xD8\xAC";
  struct Ink {
    int left = 0, inside = 0, right = 0;  // dark pixels left of the room, in it, right of it
  };
  // The text drawn at x 10 with that room, in letters of `size` pixels.
  auto inked = [](const std::string& text, int room, bool italic = false, int size = 0) {
    Picture pic(400, 60);
    Graphics& g = pic.Graphics();
    g.ForeColor(Colors::White);
    g.FillRect(0, 0, 400, 60);
    g.ForeColor(Colors::Black);
    g.Italic(italic);
    g.TextSize(size);
    g.DrawString(text, 10, 45, room, true);
    Ink ink;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 400; ++x)
        if (Brightness(pic.Pixel(x, y)) < 128) ++(x < 10 ? ink.left : x < 10 + room ? ink.inside : ink.right);
    return ink;
  };
  for (int room : {0, -5}) {
    SCOPED_TRACE(room);
    const Ink ink = inked("Wide text that has no room", room);
    EXPECT_EQ(ink.left + ink.inside + ink.right, 0);
  }
  std::string prefix = "r";
  for (int cut = 0; cut < 12; ++cut, prefix += "1") {
    for (int room : {40, 55, 70}) {
      SCOPED_TRACE(prefix + " in " + std::to_string(room));
      const Ink ink = inked(prefix + " " + arabic + " x", room);
      EXPECT_GT(ink.inside, 10);
      EXPECT_EQ(ink.right, 0);
    }
  }
  // Large leaning letters reach well past their advances: a cut text's first one to the left, a
  // lone one that fits its room by its advance to the right.
  Picture probe(10, 10);
  probe.Graphics().Italic(true);
  probe.Graphics().TextSize(48);
  const int loneRoom = static_cast<int>(std::ceil(probe.Graphics().StringWidth("f")));
  struct Case {
    const char* what;
    std::string text;
    bool italic;
    int size;
    std::vector<int> rooms;
  } cases[] = {
      {"upright", "Wide text that the room cuts", false, 0, {40, 55, 70}},
      {"right to left from the first letter", arabic + " " + arabic, false, 0, {40, 55, 70}},
      // Marks the shortening keeps from what it cuts off: an embedding left open, a joiner.
      {"an embedding left open", "r1 \u202B" + arabic + " x", false, 0, {40, 55, 70}},
      {"a joiner in the cut letters", "r1 " + arabic + "\u200D" + arabic, false, 0, {40, 55, 70}},
      {"leaning, the first letter reaching left", std::string(30, 'j'), true, 48, {70, 100, 130}},
      {"leaning, a lone letter reaching right", "f", true, 48, {loneRoom}},
  };
  for (const Case& c : cases)
    for (int room : c.rooms) {
      SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(room));
      const Ink ink = inked(c.text, room, c.italic, c.size);
      EXPECT_GT(ink.inside, 10);
      EXPECT_EQ(ink.left, 0);
      EXPECT_EQ(ink.right, 0);
    }
}

TEST(Listbox, ACellWithLineBreaksShowsBlanksAndKeepsItsValue) {
  auto w = std::make_shared<Window>();
  w->SetBounds(0, 0, 320, 120);
  auto lb = w->Add<Listbox>("lb", 0, 0, 300, 100);
  lb->AddRow("Line one\r\nLine two");
  lb->AddRow("Line one Line two");
  w->Show();
  PicturePtr shot = fw::testing::Snapshot(*lb);
  ASSERT_TRUE(shot);
  int x0, y0, cw, ch, x1, y1;
  lb->CellBounds(0, 0, x0, y0, cw, ch);
  lb->CellBounds(1, 0, x1, y1, cw, ch);
  int differing = 0, inked = 0;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      if (shot->Pixel(x0 + x, y0 + y) != shot->Pixel(x1 + x, y1 + y)) ++differing;
      if (Brightness(shot->Pixel(x0 + x, y0 + y)) < 128) ++inked;
    }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(differing, 0) << "the broken value is drawn as the one with a blank";
  EXPECT_EQ(lb->Cell(0, 0), "Line one\r\nLine two");
  w->Close();
}

}  // namespace
