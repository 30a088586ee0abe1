/*
 * Draws debugging marks for splitters and other controls into an offscreen picture the size of the
 * main screen, with a mask that starts fully white. An overlay canvas then shows the marks over
 * the window. markSplitter and markControl draw only once p exists; p is made by createP, which
 * clearP calls, and only while debug is set. Each drawing step paints the picture and its mask
 * alike, and drawRect widens the drawn box that Event_Paint copies back. A change of the canvas
 * size clears the marks, so they must be drawn again after a resize.
 */
#include "controls/splitter/CanvasSmartSplitterDebugger.h"

#include <algorithm>
#include <new>

#include "controls/splitter/SmartSplitter.h"
#include "controls/splitter/SplitterMessage.h"
#include "framework/Screen.h"
#include "framework/Text.h"
#include "framework/Window.h"

namespace {

const fw::Color kGreen = fw::RGB(0, 150, 0);
const fw::Color kBlue = fw::RGB(0, 0, 150);
const fw::Color kRed = fw::RGB(200, 0, 0);
constexpr fw::Color kMaskLine = fw::RGB(0x44, 0x44, 0x44);
constexpr fw::Color kMaskLabel = fw::RGB(0x22, 0x22, 0x22);

}  // namespace

// The overlay only shows marks: the controls under it keep every click, drag and wheel turn.
CanvasSmartSplitterDebugger::CanvasSmartSplitterDebugger() { MouseTransparent(true); }
CanvasSmartSplitterDebugger::~CanvasSmartSplitterDebugger() = default;

void CanvasSmartSplitterDebugger::showMessage(const std::string& text) { splitter::ShowMessage(text); }

fw::PicturePtr CanvasSmartSplitterDebugger::newPicture(int width, int height, int depth) {
  // An allocation failure gives null instead of an exception, which createP turns into a single
  // message.
  try {
    return std::make_shared<fw::Picture>(width, height, depth);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void CanvasSmartSplitterDebugger::Event_Open() {
  // Locked on all four sides, the overlay follows the window as it resizes, starting from the
  // window's full area, or from its own size when it has no window.
  LockLeft(true);
  LockTop(true);
  LockRight(true);
  LockBottom(true);
  fw::Window* w = Window();
  SetBounds(0, 0, w ? w->Width() : Width(), w ? w->Height() : Height());
  // Height of a boxed label; drawBoxedString puts the text baseline 9 pixels down inside it.
  boxHeight = 11;
  if (Open) Open();
}

void CanvasSmartSplitterDebugger::Event_Paint(fw::Graphics& g) {
  const int w = maxXdrawn - minXdrawn, h = maxYdrawn - minYdrawn;
  // After a clearing the drawn box is inverted and nothing is shown.
  if (debug && p && w > 0 && h > 0) g.DrawPicture(p.get(), minXdrawn, minYdrawn, w, h, minXdrawn, minYdrawn, w, h);
  // The size check runs after the copy, so the first paint at a new size still shows the old marks
  // and then clears them for the paints that follow.
  if (Width() != lastWidth || Height() != lastHeight) clearP();
  lastWidth = Width();
  lastHeight = Height();
  if (Paint) Paint(g);
}

bool CanvasSmartSplitterDebugger::createP() {
  // While debug is off nothing is made and the result is true.
  if (debug && !p) {
    // The main screen's size and depth, as the picture of a whole window's marks.
    fw::ScreenPtr screen = fw::GetScreen(0);
    p = screen ? newPicture(screen->Width(), screen->Height(), screen->Depth()) : nullptr;
    if (!p) {
      if (!alreadyWarned) {
        alreadyWarned = true;
        // A failed allocation is tried again on every later call, but the message appears only
        // once.
        showMessage("CanvasSmartSplitterDebugger can not be initialized.   Not enough available memory.");
      }
    } else {
      fw::Graphics& g = p->Graphics();
      g.PenWidth(2);
      g.PenHeight(2);
      g.TextFont("Geneva");
      g.TextSize(9);
      g.Bold(true);
      // Transparent: wherever nothing was drawn the window shows through (white in the mask).
      fw::Graphics& m = p->Mask()->Graphics();
      m.PenWidth(2);
      m.PenHeight(2);
      m.ForeColor(fw::Colors::White);
      m.FillRect(0, 0, p->Width(), p->Height());
    }
  }
  // True means there is no picture; clearP reads it as nothing to clear.
  return p == nullptr;
}

void CanvasSmartSplitterDebugger::clearP() {
  if (createP()) return;
  fw::Graphics& g = p->Graphics();
  // Only the canvas's own area of the screen-sized picture is cleared.
  g.ClearRect(0, 0, Width(), Height());
  fw::Graphics& m = p->Mask()->Graphics();
  m.ForeColor(fw::Colors::White);
  m.FillRect(0, 0, Width(), Height());
  // The drawn box is set inverted so the first drawRect defines it: on an 800x600 canvas,
  // drawRect(10, 20, 100, 50) makes the box 10..110 by 20..70, and Event_Paint copies a 100x50
  // area at 10,20.
  minXdrawn = Width();
  minYdrawn = Height();
  maxXdrawn = 0;
  maxYdrawn = 0;
}

void CanvasSmartSplitterDebugger::markControl(fw::Control* c) {
  if (!p || !c) return;
  // Red marks a plain control; the colour stays set on the picture for the box and its cross.
  p->Graphics().ForeColor(kRed);
  drawBox(c);
}

void CanvasSmartSplitterDebugger::drawBox(fw::Control* c) {
  drawRect(c->Left(), c->Top(), c->Width(), c->Height());
  // A hidden control also gets a cross from corner to corner inside its box.
  if (!c->Visible()) drawX(c);
}

void CanvasSmartSplitterDebugger::drawX(fw::Control* c) {
  const int L = c->Left(), T = c->Top(), W = c->Width(), H = c->Height();
  drawLine(L, T, L + W - 2, T + H - 2);
  drawLine(L, T + H - 2, L + W - 2, T);
}

// Lines and labels do not widen the drawn box; only drawRect does, so they show only where they
// fall inside a drawn rectangle.
void CanvasSmartSplitterDebugger::drawLine(int x1, int y1, int x2, int y2) {
  p->Graphics().DrawLine(x1, y1, x2, y2);
  fw::Graphics& m = p->Mask()->Graphics();
  m.ForeColor(kMaskLine);
  m.DrawLine(x1, y1, x2, y2);
}

void CanvasSmartSplitterDebugger::drawRect(int x, int y, int w, int h) {
  p->Graphics().DrawRect(x, y, w, h);
  fw::Graphics& m = p->Mask()->Graphics();
  m.ForeColor(kMaskLine);
  m.DrawRect(x, y, w, h);
  minXdrawn = std::min(minXdrawn, x);
  minYdrawn = std::min(minYdrawn, y);
  maxXdrawn = std::max(maxXdrawn, x + w);
  maxYdrawn = std::max(maxYdrawn, y + h);
}

void CanvasSmartSplitterDebugger::drawBoxedString(const std::string& text, int x, int y, int align) {
  fw::Graphics& g = p->Graphics();
  const int bw = fw::ToPixel(g.StringWidth(text) + 2);
  // Align 0 starts the label at x, 1 centres it on x and 2 ends it at x. A 40-pixel text gives a
  // 42-pixel box; at x=100 it starts at 79 for 1 and at 58 for 2.
  if (align == 1)
    x = x - fw::ToPixel(bw / 2.0);
  else if (align == 2)
    x = x - bw;
  // The box takes the caller's current colour, green or blue from markSplitter. The text is drawn
  // in light grey and the old colour is put back, so later lines keep it.
  g.FillRect(x, y, bw, boxHeight);
  fw::Graphics& m = p->Mask()->Graphics();
  m.ForeColor(kMaskLabel);
  m.FillRect(x, y, bw, boxHeight);
  const fw::Color kept = g.ForeColor();
  g.ForeColor(fw::HSV(0, 0, 0.94));
  g.DrawString(text, x + 1, y + 9);
  g.ForeColor(kept);
}

void CanvasSmartSplitterDebugger::markSplitter(SmartSplitter* s, int minLimit, int maxLimit, bool isVertical) {
  if (!p || !s) return;
  fw::Graphics& g = p->Graphics();
  const int L = s->Left(), T = s->Top(), W = s->Width(), H = s->Height();
  g.ForeColor(kGreen);
  drawBox(s);
  // For a vertical splitter the limits are x positions and the marks are vertical lines over its
  // height; otherwise they are y positions and the lines run across its width.
  if (isVertical) {
    g.ForeColor(kBlue);
    // Blue line at the inner minimum: with minLimit 100 and MinLimitOffset 20 it lies at 120, and
    // with maxLimit 500 and MaxLimitOffset 30 the other lies at 470.
    const int a = minLimit + s->MinLimitOffset;
    drawLine(a, T, a, T + H - 2);
    drawBoxedString("minLOffset=" + fw::Str(s->MinLimitOffset), a, fw::ToPixel(T + H / 2.0 - boxHeight), 0);
    const int b = maxLimit - s->MaxLimitOffset;
    drawLine(b, T, b, T + H - 2);
    drawBoxedString("maxLOffset=" + fw::Str(s->MaxLimitOffset), b, fw::ToPixel(T + H / 2.0), 2);
    g.ForeColor(kGreen);
    // Green rectangle over the whole limit range (here 100 to 500, width 400) with a diagonal, and
    // its two bounds labelled at opposite corners.
    drawRect(minLimit, T, maxLimit - minLimit, H);
    drawLine(minLimit + 20, T, maxLimit - 22, T + H - 2);
    drawBoxedString("minLimit=" + fw::Str(minLimit), minLimit, T, 0);
    drawBoxedString("maxLimit=" + fw::Str(maxLimit), maxLimit, T + H - boxHeight, 2);
  } else {
    g.ForeColor(kBlue);
    const int a = minLimit + s->MinLimitOffset;
    drawLine(L, a, L + W - 2, a);
    drawBoxedString("minLOffset=" + fw::Str(s->MinLimitOffset), fw::ToPixel(L + W / 2.0), a, 1);
    const int b = maxLimit - s->MaxLimitOffset;
    drawLine(L, b, L + W - 2, b);
    drawBoxedString("maxLOffset=" + fw::Str(s->MaxLimitOffset), fw::ToPixel(L + W / 2.0), b - boxHeight + 2, 1);
    g.ForeColor(kGreen);
    drawRect(L, minLimit, W, maxLimit - minLimit);
    drawLine(L + 20, minLimit, L + W - 22, maxLimit - 2);
    drawBoxedString("minLimit=" + fw::Str(minLimit), L, minLimit, 0);
    drawBoxedString("maxLimit=" + fw::Str(maxLimit), L + W, maxLimit - boxHeight, 2);
  }
}
