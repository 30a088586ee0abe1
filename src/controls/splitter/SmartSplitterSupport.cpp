// Defaults by control class, programmer warnings, debug mode, concealing, the cursor and the grip.
#include "controls/splitter/CanvasSmartSplitterDebugger.h"
#include "controls/splitter/SmartSplitter.h"
#include "framework/App.h"
#include "framework/CheckBox.h"
#include "framework/GroupBox.h"
#include "framework/ImageWell.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/RadioButton.h"
#include "framework/Separator.h"
#include "framework/StaticText.h"
#include "framework/Text.h"
#include "framework/TextArea.h"
#include "framework/TextField.h"
#include "framework/Window.h"

using fw::IsA;

namespace {

// The framework's edit fields: the one-line field and the multi-line area.
bool IsEditField(const fw::Control* c) { return IsA<fw::TextField>(c) || IsA<fw::TextArea>(c); }
// Only the text area counts as multi-line; a one-line text field never does.
bool EditMultiLine(const fw::Control* c) { return IsA<fw::TextArea>(c); }
// The cast fails for a text field, another class or null, so this is true only for a text area
// whose vertical scroll bar is on.
bool EditScrollVertical(const fw::Control* c) {
  auto* a = dynamic_cast<const fw::TextArea*>(c);
  return a && a->ScrollbarVertical();
}
bool EditScrollHorizontal(const fw::Control* c) {
  auto* a = dynamic_cast<const fw::TextArea*>(c);
  return a && a->ScrollbarHorizontal();
}
// The list box keeps no horizontal scroll bar of its own: its columns always fit its width.
bool ListScrollHorizontal(const fw::Control*) { return false; }
// True only for a static text set to wrap onto several lines; any other control, or null, gives
// false.
bool StaticMultiLine(const fw::Control* c) {
  auto* s = dynamic_cast<const fw::StaticText*>(c);
  return s && s->Multiline();
}
// The framework has no tab panel, page panel, rectangle shape, placard or line control: those rules
// never match.
bool IsPanel(const fw::Control*) { return false; }
bool IsTabPanel(const fw::Control*) { return false; }
bool IsPagePanel(const fw::Control*) { return false; }
bool IsRectangle(const fw::Control*) { return false; }
bool IsPlacard(const fw::Control*) { return false; }

}  // namespace

// Always false, because IsTabPanel matches nothing.
bool SmartSplitter::parentIsTabPanel() const { return IsTabPanel(Parent()); }

bool SmartSplitter::onSamePanelPage(const fw::Control*) const {
  // Without panel controls in the framework every control shares the bar's page.
  return !IsPanel(Parent());
}

bool SmartSplitter::isLine(const fw::Control*) const { return false; }

// ---- suggested defaults by class ----------------------------------------------------------------

int SmartSplitter::suggestMinSizeControlShouldBeVisible(fw::Control* c) const {
  // The rules are tried in order and the first match wins: a check box beside a vertical bar gets
  // 18, but beside a horizontal bar it falls through to 2, while a list box gets 20 with either
  // orientation.
  if (IsA<fw::Listbox>(c)) return 20;
  if (isVertical && (IsA<fw::CheckBox>(c) || IsA<fw::RadioButton>(c))) return 18;
  if (isVertical && IsEditField(c)) return 20;
  if (isVertical && IsA<fw::PopupMenu>(c)) return 18;
  if (IsA<fw::GroupBox>(c) || IsPagePanel(c) || IsTabPanel(c)) return 28;
  return 2;
}

bool SmartSplitter::suggestWhetherControlShouldResize(fw::Control* c) const {
  if (!c) return false;
  // A nested SmartSplitter with this bar's orientation is never resized: for a vertical bar, a
  // nested 4×200 splitter gives (4 < 200) == true, so false is returned; one lying crosswise goes
  // on to the rules below.
  if (auto* s = dynamic_cast<const SmartSplitter*>(c); s && (s->Width() < s->Height()) == isVertical) return false;
  // Locks on both sides of the bar's axis mark a control as already stretched with the window, so
  // it is resized too.
  if (isVertical && c->LockLeft() && c->LockRight()) return true;
  if (!isVertical && c->LockTop() && c->LockBottom()) return true;
  if (IsA<fw::Separator>(c) || IsRectangle(c) || IsPlacard(c)) return true;
  if (IsA<fw::ImageWell>(c) || IsA<fw::Canvas>(c) || IsA<fw::Listbox>(c)) return true;
  // Edit fields resize beside any vertical bar; beside a horizontal one only the multi-line text
  // area does.
  if (IsEditField(c) && (isVertical || EditMultiLine(c))) return true;
  if (IsA<fw::StaticText>(c) && !isVertical && StaticMultiLine(c)) return true;
  if (isVertical && IsA<fw::PopupMenu>(c)) return true;
  if (IsA<fw::GroupBox>(c) || IsPagePanel(c) || IsTabPanel(c)) return true;
  return false;
}

// First match wins. A horizontal bar with a list box falls through that block, since
// ListScrollHorizontal is always false, and gets 30; a vertical bar with a scrolling text area
// gets 80; a horizontal bar with a text area scrolling sideways gets 46.
int SmartSplitter::suggestOffsetSizeForControl(fw::Control* c) const {
  if (IsTabPanel(c)) return 140;
  if (IsA<fw::GroupBox>(c) || IsPagePanel(c)) return 100;
  if (IsA<fw::Listbox>(c)) {
    if (isVertical) return 86;
    if (ListScrollHorizontal(c)) return 66;
  }
  if (IsEditField(c)) {
    if (isVertical) return EditScrollVertical(c) ? 80 : 60;
    if (EditMultiLine(c) && EditScrollHorizontal(c)) return 46;
  }
  if (isVertical && (IsA<fw::CheckBox>(c) || IsA<fw::RadioButton>(c))) return 60;
  if (isVertical && (IsA<fw::PopupMenu>(c) || IsA<fw::StaticText>(c))) return 40;
  return 30;
}

// The tab-panel, page-panel and rectangle tests never match, so only group boxes, canvases, edit
// fields and list boxes count here.
bool SmartSplitter::controlCommonlyHasEmbeddedControls(fw::Control* c) const {
  return IsTabPanel(c) || IsPagePanel(c) || IsA<fw::GroupBox>(c) || IsA<fw::Canvas>(c) || IsRectangle(c) ||
         IsEditField(c) || IsA<fw::Listbox>(c);
}

// ---- warnings -----------------------------------------------------------------------------------

void SmartSplitter::warningForControlNotAttached(fw::Control* c, const std::string& method) {
  // With warnings off this returns without a word; a null control gets the second message, which
  // names no control.
  if (!showWarningsDialogs) return;
  // Two line ends leave a blank line between the fault and the advice.
  const std::string twoLines = std::string(fw::EndOfLine) + fw::EndOfLine;
  if (c)
    showMessage("The control '" + c->Name() + "' passed to the SmartSplitter '" + Name() + "' method '" + method +
                "' has not been attached." + twoLines + "Control must be attached BEFORE calling this method.");
  else
    showMessage("The control passed to the SmartSplitter '" + Name() + "' method '" + method + "' is NIL." +
                twoLines + "Don't go calling this method with nonexistent controls!");
}

// True means the caller should ignore the call because nothing is attached; that result holds even
// when the dialog is switched off.
bool SmartSplitter::warningIfNonAttached(const std::string& method) {
  if (!attachedControl.empty()) return false;
  if (showWarningsDialogs)
    showMessage("SmartSplitter '" + Name() + "' method '" + method + "' WARNING:" + fw::EndOfLine + fw::EndOfLine +
                "All controls should be attached BEFORE calling this method.   Call will be ignored.");
  return true;
}

// ---- debug mode, concealing, cursor --------------------------------------------------------------

void SmartSplitter::setDebug(bool value) {
  initializeSmartSplitter();
  Debug = value;
  if (!value) {
    // Turning debug off clears the overlay's flag and redraws it cleared so this bar's marks
    // vanish, then drops the weak reference.
    if (auto d = debugCanvas.lock()) {
      d->debug = false;
      refreshDebugCanvas(true);
    }
    debugCanvas.reset();
  } else {
    if (fw::Window* w = Window()) {
      // Takes the first CanvasSmartSplitterDebugger in the window that is held by a shared
      // pointer; one whose weak_from_this cannot be locked is passed over and the scan goes on.
      for (int i = 0; i <= w->ControlCount() - 1; ++i) {
        fw::Control* c = w->Control(i);
        if (IsA<CanvasSmartSplitterDebugger>(c)) {
          if (auto owned = c->weak_from_this().lock()) {
            auto overlay = std::static_pointer_cast<CanvasSmartSplitterDebugger>(owned);
            debugCanvas = overlay;
            overlay->debug = true;
            break;
          }
        }
        fw::Yield();
      }
    }
    // With no overlay found, debug mode is switched back off; the refresh below then finds no
    // overlay and does nothing.
    if (debugCanvas.expired()) {
      showMessage("SmartSplitter '" + Name() +
                  "' needs a CanvasSmartSplitterDebugger to be present in the window for debug mode to work.");
      Debug = false;
    }
  }
  refreshDebugCanvas(true);
}

// Does nothing without a live overlay; clear erases earlier marks before this bar's limits and
// orientation are marked again.
void SmartSplitter::refreshDebugCanvas(bool clear) {
  auto d = debugCanvas.lock();
  if (!d) return;
  if (clear) d->clearP();
  d->markSplitter(this, MinLimit, MaxLimit, isVertical);
  d->Visible(false);
  d->Visible(true);
}

void SmartSplitter::setConceal(bool value) {
  initializeSmartSplitter();
  // Refresh redraws the bar, and drawHandle draws nothing while concealed.
  conceal = value;
  Refresh();
}

void SmartSplitter::assignCursor() {
  // A concealed or disabled bar shows the standard cursor; otherwise a vertical bar, which moves
  // sideways, shows the east-west splitter cursor.
  if (conceal || !Enabled())
    MouseCursor(fw::MouseCursor::Standard);
  else
    MouseCursor(isVertical ? fw::MouseCursor::SplitterEastWest : fw::MouseCursor::SplitterNorthSouth);
}

// ---- grip drawing -------------------------------------------------------------------------------

void SmartSplitter::drawHandle() { drawHandle(Graphics()); }

void SmartSplitter::drawHandle(fw::Graphics& g) {
  if (conceal) return;
  const int cx = fw::ToPixel(Width() / 2.0), cy = fw::ToPixel(Height() / 2.0);
  // t is the bar's Top when that is negative, else 0; with Top at -5 the outline starts at y -5
  // and its height grows by 5.
  const int t = Top() < 0 ? Top() : 0;
  // While the bar is dragged with live drag off, its face is cleared and outlined in colorMedium.
  if (DisableLiveDrag && mouseDownTriggered) {
    g.ForeColor(colorMedium);
    g.ClearRect(1, t + 1, Width() - 2, Height() - t - 2);
    g.DrawRect(0, t, Width(), Height() - t);
  }
  // s is the spacing unit: 3 or 5 for dimples, 1 or 1.5 for bars.
  const double s = handleDimple ? (handleLarge ? 5.0 : 3.0) : (handleLarge ? 1.5 : 1.0);
  const double last = handleCount * s;
  // Offsets run from s − count·s to count·s in steps of 2s, centred on 0: with 3 dimples and s = 3
  // they are −6, 0 and 6.
  for (int i = fw::ToPixel(s - handleCount * s); i <= last; i = fw::ToPixel(i + 2 * s)) {
    if (handleDimple) {
      // Dimples are spaced along the bar, while bars are spaced across it, each line drawn along
      // the bar.
      if (isVertical)
        drawDimple(g, cx, cy - i);
      else
        drawDimple(g, cx - i, cy);
    } else {
      if (isVertical)
        drawBar(g, cx + i, cy);
      else
        drawBar(g, cx, cy + i);
    }
  }
}

void SmartSplitter::drawBar(fw::Graphics& g, int x, int y) {
  // half is 9 or 5, so each line is 19 or 11 pixels long.
  const int half = handleLarge ? 9 : 5;
  // Normal colours apply while the window is active and the bar enabled, and also before the
  // splitter is initialized.
  const bool normal = (windowActive() && Enabled()) || !initializedSmartSplitter;
  const fw::Color light = normal ? colorLight : colorLightDisabled;
  const fw::Color medium = normal ? colorMedium : colorMediumDisabled;
  const fw::Color dark = normal ? colorDark : colorDarkDisabled;
  if (isVertical) {
    const int y1 = y - half, y2 = y + half;
    // A large grip is a light line with a medium line one pixel beside it and short caps joining
    // their ends; a small grip is one dark line.
    if (handleLarge) {
      g.ForeColor(light);
      g.DrawLine(x, y1, x, y2);
      g.ForeColor(medium);
      g.DrawLine(x - 1, y1, x - 1, y2);
      g.DrawLine(x - 1, y1, x, y1);
      g.DrawLine(x - 1, y2, x, y2);
    } else {
      g.ForeColor(dark);
      g.DrawLine(x, y1, x, y2);
    }
  } else {
    const int x1 = x - half, x2 = x + half;
    if (handleLarge) {
      g.ForeColor(light);
      g.DrawLine(x1, y, x2, y);
      g.ForeColor(medium);
      g.DrawLine(x1, y - 1, x2, y - 1);
      g.DrawLine(x1, y - 1, x1, y);
      g.DrawLine(x2, y - 1, x2, y);
    } else {
      g.ForeColor(dark);
      g.DrawLine(x1, y, x2, y);
    }
  }
}

void SmartSplitter::drawDimple(fw::Graphics& g, int x, int y) {
  // Our graphics draw without smoothing, so every pixel lands exactly.
  if (handleLarge) {
    const bool normal = (windowActive() && Enabled()) || !initializedSmartSplitter;
    const auto& table = normal ? dimplePixelValue : dimplePixelValueDisabled;
    for (int r = 1; r <= 5; ++r)
      for (int c = 1; c <= 5; ++c) {
        double v = table[c][r];
        if (v < 0) continue;
        g.ForeColor(fw::HSV(0, 0, v));
        g.DrawLine(x - 3 + c, y - 3 + r, x - 3 + c, y - 3 + r);
      }
    return;
  }
  // Every grey is lightened by 0.2 when the window is inactive but the bar enabled, or before
  // initialization.
  const double d = ((!windowActive() && Enabled()) || !initializedSmartSplitter) ? 0.2 : 0;
  // On a light background the active dimple is a 3×3 square at 0.80, edges at 0.44 and 0.60, and a
  // centre pixel at 0.30.
  const double base = backgroundDark ? 0.68 : 0.80;
  g.ForeColor(fw::HSV(0, 0, base + d));
  g.FillRect(x - 1, y - 1, 3, 3);
  g.ForeColor(fw::HSV(0, 0, 0.44 + d));
  g.DrawLine(x - 1, y, x, y - 1);
  g.ForeColor(fw::HSV(0, 0, 0.60 + d));
  g.DrawLine(x, y + 1, x + 1, y);
  g.ForeColor(fw::HSV(0, 0, 0.30 + d));
  g.DrawLine(x, y, x, y);
}
