// Set-up, framework events, limits and moves of the splitter bar.
#include "controls/splitter/SmartSplitter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "controls/splitter/CanvasSmartSplitterDebugger.h"
#include "controls/splitter/SplitterMessage.h"
#include "framework/App.h"
#include "framework/Text.h"
#include "framework/Window.h"

namespace {

// The brightness tables of a large dimple, row after row, in percent.
constexpr const char* kDimple =
    "-1,49, 9,48,-1,"
    "48, 2,22,29,56,"
    "11,37,64,75,65,"
    "57,64,100,100,83,"
    "-1,75,96,84,-1";
constexpr const char* kDimpleDisabled =
    "-1,62,42,62,-1,"
    "61,38,48,51,65,"
    "44,57,71,76,72,"
    "67,70,88,89,80,"
    "-1,77,87,81,-1";

// Parses the 25 comma-separated percentages into table[col][row] for rows and columns 1 to 5,
// leaving index 0 unused; a missing field counts as 0. Each value becomes a fraction scaled by
// factor, so a field of 50 with factor 1.1 gives 0.55.
void FillDimple(double (&table)[6][6], const char* text, double factor) {
  std::vector<std::string> fields = fw::Split(text, ",");
  int k = 0;
  for (int row = 1; row <= 5; ++row)
    for (int col = 1; col <= 5; ++col) {
      double v = k < static_cast<int>(fields.size()) ? fw::Val(fw::Trim(fields[k])) : 0;
      ++k;
      table[col][row] = v / 100 * factor;
    }
}

// Clamps a wide sum or difference back into int range, so an edge such as INT_MAX plus 10 becomes
// INT_MAX rather than wrapping round to a negative value.
int Saturate(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

SmartSplitter::SmartSplitter() = default;
SmartSplitter::~SmartSplitter() = default;

// ---- helpers ------------------------------------------------------------------------------------

fw::Control* SmartSplitter::attachedAt(size_t i) const {
  // Reads through the weak reference, so a destroyed control gives nil just as an index out of
  // range does.
  if (i >= attachedControl.size()) return nullptr;
  return attachedControl[i].lock().get();
}

// Linear search by identity; entries whose control is gone never match.
int SmartSplitter::findAttached(const fw::Control* c) const {
  if (!c) return -1;
  for (size_t i = 0; i < attachedControl.size(); ++i) {
    if (attachedAt(i) == c) return static_cast<int>(i);
    fw::Yield();
  }
  return -1;
}

// The window's extent along the axis the bar moves on: its width for a vertical bar, its height
// for a horizontal one, and 0 with no window.
int SmartSplitter::windowSize() const {
  fw::Window* w = Window();
  if (!w) return 0;
  return isVertical ? w->Width() : w->Height();
}

bool SmartSplitter::frameIsDark() const {
  fw::Window* w = Window();
  return w && w->Frame() == fw::Window::FrameType::Metal;
}

bool SmartSplitter::windowActive() const {
  fw::Window* w = Window();
  return w && w->Active();
}

// nearEdge and farEdge give a control's start and end on the axis the bar moves along; the end is
// widened to 64 bits before adding, so it cannot overflow.
int SmartSplitter::nearEdge(const fw::Control* c) const { return isVertical ? c->Left() : c->Top(); }

int SmartSplitter::farEdge(const fw::Control* c) const {
  return isVertical ? Saturate(1LL * c->Left() + c->Width()) : Saturate(1LL * c->Top() + c->Height());
}

int SmartSplitter::thickness() const { return isVertical ? Width() : Height(); }

void SmartSplitter::showMessage(const std::string& text) { splitter::ShowMessage(text); }

// ---- set-up -------------------------------------------------------------------------------------

void SmartSplitter::initializeSmartSplitter() {
  // Runs once; the second flag stops re-entry, because setHandleType and the other setters called
  // below call this method again.
  if (initializedSmartSplitter || initializingSmartSplitter) return;
  initializingSmartSplitter = true;
  // A bar narrower than it is tall is vertical, so a 6 by 200 bar moves left and right.
  isVertical = Width() < Height();
  // A limit or offset of 0 means it was not set at design time; unset limits are later filled in
  // from the window and the attached controls.
  maxLimitPropSet = MaxLimit != 0;
  minLimitPropSet = MinLimit != 0;
  maxLimitOffsetPropSet = MaxLimitOffset != 0;
  minLimitOffsetPropSet = MinLimitOffset != 0;
  if (Debug) setDebug(true);
  if (SwapOrientation) isVertical = !isVertical;
  // The start position and window size are kept so that resetPosition can return to them.
  positionAtOpen = isVertical ? Left() : Top();
  windowSizeAtOpen = windowSize();
  windowSizeLast = windowSizeAtOpen;
  UseFocusRing(false);
  showWarningsDialogs = false;
  MaxLimitOffset = std::max(0, MaxLimitOffset);
  MinLimitOffset = std::max(0, MinLimitOffset);
  atMaxLimit = false;
  atMinLimit = false;
  collapsedByWindow = false;
  doNotAttachEmbeddedControls = false;
  // 9999 marks an unset minimum until assignLimits or moveDistance turn it into 0.
  if (!minLimitPropSet) MinLimit = 9999;
  // A Metal frame gets the darker grey palette below unless the bar sits on a tab panel.
  backgroundDark = frameIsDark() && !parentIsTabPanel();
  if (backgroundDark) {
    colorLight = fw::HSV(0, 0, 0.58);
    colorLightDisabled = fw::HSV(0, 0, 0.63);
    colorMedium = fw::HSV(0, 0, 0.50);
    colorMediumDisabled = fw::HSV(0, 0, 0.55);
    colorDark = fw::HSV(0, 0, 0.42);
    colorDarkDisabled = fw::HSV(0, 0, 0.50);
  } else {
    colorLight = fw::HSV(0, 0, 0.75);
    colorLightDisabled = fw::HSV(0, 0, 0.87);
    colorMedium = fw::HSV(0, 0, 0.62);
    colorMediumDisabled = fw::HSV(0, 0, 0.82);
    colorDark = fw::HSV(0, 0, 0.55);
    colorDarkDisabled = fw::HSV(0, 0, 0.70);
  }
  assignCursor();
  // An unset maximum is the last position at which the whole bar still fits: a window 800 wide and
  // a bar 6 wide give 794.
  if (!maxLimitPropSet) MaxLimit = windowSize() - thickness();
  setHandleType(HandleType);
  // On a light background the dimple table is brightened by a tenth.
  double factor = backgroundDark ? 1.0 : 1.1;
  FillDimple(dimplePixelValue, kDimple, factor);
  FillDimple(dimplePixelValueDisabled, kDimpleDisabled, factor);
  // The list is emptied before the Open handler runs. Nearby controls are then attached only if
  // the handler attached none itself.
  unAttachAllControls();
  if (Open) Open();
  if (attachedControl.empty()) attachNearbyControls();
  assignLimits();
  int pos = isVertical ? Left() : Top();
  // The proportion places the bar between its limits: with a minimum of 100 and a maximum of 500,
  // a bar at 200 gives 0.25.
  if (proportionMax != proportionMin)
    proportionValue = (static_cast<double>(pos) - proportionMin) / (static_cast<double>(proportionMax) - proportionMin);
  else
    // No room to move: the bar counts as at the end it lies beyond, so the value stays a number.
    proportionValue = pos > proportionMin ? 1.0 : 0.0;
  // Kept so that resetPosition can return to this proportion when StayProportional is set.
  proportionAtOpen = proportionValue;
  initializedSmartSplitter = true;
  initializingSmartSplitter = false;
}

void SmartSplitter::setHandleType(int type) {
  // Called during set-up, this returns at once because of the re-entry guard.
  initializeSmartSplitter();
  switch (type) {
    case 1: handleDimple = false, handleLarge = false, handleCount = 3; break;
    case 2: handleDimple = false, handleLarge = true, handleCount = 2; break;
    case 3: handleDimple = true, handleLarge = false, handleCount = 3; break;
    case 4: handleDimple = true, handleLarge = true, handleCount = 1; break;
    // Type 0 picks the grip from the frame and the bar's size. A vertical dimpled bar 6 by 200
    // gets one large dimple; a plain bar 300 long and 14 across gets two large grips; a plain bar
    // under 10 across gets two small grips.
    case 0: {
      handleDimple = frameIsDark() && !parentIsTabPanel();
      handleLarge = false;
      int along = isVertical ? Height() : Width();
      int across = isVertical ? Width() : Height();
      handleCount = 3;
      if (handleDimple) {
        if (across > 5 && along > 20) handleLarge = true, handleCount = 1;
      } else if (across > 12 && along > 120) {
        handleLarge = true, handleCount = 2;
      } else if (across < 10) {
        handleCount = 2;
      }
      break;
    }
    // Any type outside 0 to 4 draws no grips.
    default: handleCount = 0; break;
  }
  Refresh();
}

void SmartSplitter::setAttachedControlNormallyVisible(fw::Control* c, bool visible) {
  int i = findAttached(c);
  if (i < 0) {
    warningForControlNotAttached(c, "setAttachedControlNormallyVisible");
    return;
  }
  // adjustAttachedControls shows a hidden control again only when this flag is set, so a control
  // marked not normally visible stays hidden.
  attachedControlNormallyVisible[i] = visible;
}

// ---- framework events ---------------------------------------------------------------------------

void SmartSplitter::Event_Open() { initializeSmartSplitter(); }

void SmartSplitter::Event_Close() {
  // Detaching first turns off ShownOnlyWhole on every control before the window goes away.
  unAttachAllControls();
  debugCanvas.reset();
  if (Close) Close();
}

void SmartSplitter::Event_MouseEnter() {
  assignCursor();
  if (MouseEnter) MouseEnter();
}

bool SmartSplitter::Event_MouseDown(int x, int y) {
  // A concealed bar does not take the press, so no drag begins.
  if (conceal) return false;
  // The limits are refreshed before the drag so they match the current window size.
  assignLimits();
  mouseDownTriggered = true;
  mouseDownX = x;
  mouseDownY = y;
  // The start of the drag, read again by Event_MouseUp to work out the whole distance when live
  // drag is off.
  positionAtMouseDown = Top();
  if (isVertical) positionAtMouseDown = Left();
  refreshDebugCanvas(true);
  if (MouseDown) MouseDown(x, y);
  return true;
}

void SmartSplitter::Event_MouseDrag(int x, int y) {
  // Moves the bar by the pointer's offset from the point where it was pressed, along the bar's
  // axis only.
  if (isVertical)
    moveDistance(Saturate(1LL * x - mouseDownX), false);
  else
    moveDistance(Saturate(1LL * y - mouseDownY), false);
  if (auto d = debugCanvas.lock()) d->markSplitter(this, MinLimit, MaxLimit, isVertical);
  if (MouseDrag) MouseDrag(x, y);
}

void SmartSplitter::Event_MouseUp(int x, int y) {
  // With live drag off, moveDistance moved only the bar, so the controls catch up here by the
  // total distance. A bar pressed at 200 and released at 260 moves them 60, and Moved is raised
  // once.
  if (DisableLiveDrag) {
    int distance = Saturate(1LL * position() - positionAtMouseDown);
    adjustAttachedControls(distance, false);
    if (Moved) Moved(distance);
  }
  mouseDownTriggered = false;
  if (DisableLiveDrag) {
    // The whole window shows the layout that was held back during the drag.
    if (fw::Window* w = Window())
      for (int i = 0; i < w->ControlCount(); ++i)
        if (fw::Control* c = w->Control(i)) c->Refresh();
  }
  refreshDebugCanvas(true);
  if (MouseUp) MouseUp(x, y);
}

void SmartSplitter::Event_Paint(fw::Graphics& g) {
  // Fills the bar flat grey; a Paint handler, if set, draws over it.
  g.ForeColor(fw::RGB(179, 179, 179));
  g.FillRect(0, 0, Width(), Height());
  if (Paint) Paint(g);
}

// ---- limits and positioning ---------------------------------------------------------------------

void SmartSplitter::setMaxLimit(int value) {
  initializeSmartSplitter();
  MaxLimit = value;
  // Dropping the control bound to this end makes assignLimits use the number given here instead of
  // that control's edge.
  maxAttachedControl.reset();
  refreshDebugCanvas(true);
}

void SmartSplitter::setMinLimit(int value) {
  initializeSmartSplitter();
  MinLimit = value;
  minAttachedControl.reset();
  refreshDebugCanvas(true);
}

void SmartSplitter::setMaxLimitOffset(int value) {
  initializeSmartSplitter();
  // A negative offset is treated as 0, the same rule set-up applies.
  MaxLimitOffset = std::max(value, 0);
  refreshDebugCanvas(true);
}

void SmartSplitter::setMinLimitOffset(int value) {
  initializeSmartSplitter();
  MinLimitOffset = std::max(value, 0);
  refreshDebugCanvas(true);
}

void SmartSplitter::setPosition(int target) {
  initializeSmartSplitter();
  if (warningIfNonAttached("setPosition")) return;
  int before = position();
  // Turns the target into a distance from where the bar stands, so it passes through the same
  // limits and snapping as a drag. A bar at 200 with a target of 150 asks for -50.
  moveDistance(Saturate(1LL * target - (isVertical ? Left() : Top())), false);
  // moveDistance leaves the controls alone on a non-reapplied move when live drag is off, so they
  // are moved here by the distance actually travelled.
  if (DisableLiveDrag) adjustAttachedControls(Saturate(1LL * position() - before), true);
  refreshDebugCanvas(true);
}

void SmartSplitter::resetPosition() {
  initializeSmartSplitter();
  if (StayProportional) {
    setProportion(proportionAtOpen);
    return;
  }
  // A bar locked to the far edge keeps its distance from that edge: opened at 600 in an 800 window
  // that is now 1000, it returns to 800.
  bool lockedFar = isVertical ? LockRight() : LockBottom();
  if (lockedFar)
    setPosition(Saturate(1LL * positionAtOpen + windowSize() - windowSizeAtOpen));
  else
    setPosition(positionAtOpen);
}

void SmartSplitter::assignLimits() {
  if (MinLimit == 9999) MinLimit = 0;
  // The minimum comes from the outermost control on the near side, one bar-width before its near
  // edge, so a control at 0 with a bar 6 wide gives -6.
  if (auto minC = minAttachedControl.lock()) {
    proportionMin = Saturate(1LL * nearEdge(minC.get()) - thickness());
    if (!minLimitPropSet) MinLimit = proportionMin;
  }
  // Without a control bound to the far end, the maximum follows the window's change since the last
  // call: 794 becomes 894 when the window grows from 800 to 900.
  if (auto maxC = maxAttachedControl.lock())
    proportionMax = farEdge(maxC.get());
  else
    proportionMax = Saturate(1LL * MaxLimit + windowSize() - windowSizeLast);
  if (!maxLimitPropSet) MaxLimit = proportionMax;
  // Recording the size means each change in window size is applied to the maximum only once.
  windowSizeLast = windowSize();
}

void SmartSplitter::behave() {
  initializeSmartSplitter();
  assignLimits();
  // A zero move with reapply set makes the bar and its controls fit the current limits and window
  // again, as needed after a resize.
  moveDistance(0, true);
  refreshDebugCanvas(false);
}

void SmartSplitter::moveDistance(int distance, bool reapply) {
  initializeSmartSplitter();
  if (MinLimit == 9999) MinLimit = 0;
  // The sums below are done in 64 bits, so adding distances near the int limits cannot overflow.
  const long long p = isVertical ? Left() : Top();
  long long d = distance;
  const long long minL = MinLimit, maxL = MaxLimit, minO = MinLimitOffset, maxO = MaxLimitOffset;
  // A collapse the window forced (it grew too small for a pane) is not the user's: a re-application
  // aims the bar back at where it stood before, so the pane returns once the window has room again.
  // Only a collapse the user made stays on its limit wherever the window takes it.
  const bool wasCollapsed = atMinLimit || atMaxLimit;
  const bool windowCollapsed = reapply && collapsedByWindow && wasCollapsed;
  if (windowCollapsed) {
    d = 1LL * positionBeforeCollapse - p;
    proportionValue = proportionBeforeCollapse;
  }
  const double proportionBefore = proportionValue;
  // When the bar stays proportional, the distance is taken from the proportion instead: with
  // limits 0 and 400, proportion 0.5 and the bar at 150, it is 50.
  if (reapply && StayProportional)
    d = fw::ToPixel(proportionMin + (static_cast<double>(proportionMax) - proportionMin) * proportionValue -
                    static_cast<double>(p));
  // On re-application a bar collapsed by the user stays on its limit; a window-forced collapse
  // aims back at the earlier position instead.
  const bool sticky = reapply && !windowCollapsed;

  // A move that ends within half the offset of the minimum collapses onto the minimum; otherwise
  // the bar is stopped at the offset. With limit 0 and offset 40, a target of 15 snaps to 0 and 25
  // is pushed to 40. StopAtMinOffset turns off the collapse.
  bool snapMin = static_cast<double>(p + d) < minL + minO / 2.0 || (atMinLimit && sticky);
  if (snapMin && !StopAtMinOffset) {
    atMinLimit = true;
    d = minL - p;
  } else {
    atMinLimit = false;
    if (p + d < minL + minO) d = minL + minO - p;
  }

  // The mirror case: with maximum 794 and offset 40, a target of 780 snaps to 794 and 760 is
  // pulled back to 754.
  bool snapMax = maxL - maxO / 2.0 < static_cast<double>(p + d) || (atMaxLimit && sticky);
  if (snapMax && !StopAtMaxOffset) {
    atMaxLimit = true;
    d = maxL - p;
  } else {
    atMaxLimit = false;
    if (maxL - maxO < p + d) d = maxL - maxO - p;
  }

  // The hard limits come last; if they cross, the maximum, which is applied second, wins.
  if (p + d < minL) d = minL - p;
  if (p + d > maxL) d = maxL - p;

  // A limit may lie outside the window (a bound control flush with the window's edge puts the
  // minimum one bar-width before it): the bar never goes where it could not be grabbed again.
  if (fw::Window* w = Window(); w && !Container()) {
    long long room = static_cast<long long>(windowSize()) - thickness();
    if (room >= 0) {
      if (p + d > room) d = room - p;
      if (p + d < 0) d = -p;
    }
  }

  // A move made by the user, or a re-application that reaches no limit, clears the forced-collapse
  // mark. The first re-application that lands on a limit records where the bar and proportion
  // stood; later ones keep that record.
  if (!reapply || !(atMinLimit || atMaxLimit)) {
    collapsedByWindow = false;
  } else if (!wasCollapsed) {
    collapsedByWindow = true;
    positionBeforeCollapse = Saturate(p);
    proportionBeforeCollapse = proportionBefore;
  }

  // With limits 100 and 500, a bar ending at 300 gives 0.5; results outside the range are clamped
  // to 0 or 1.
  if (proportionMax != proportionMin) {
    double v = (static_cast<double>(p) - proportionMin + static_cast<double>(d)) /
               (static_cast<double>(proportionMax) - proportionMin);
    proportionValue = std::clamp(v, 0.0, 1.0);
  } else if (p + d > proportionMin) {
    proportionValue = 1;
  } else if (p + d < proportionMin) {
    proportionValue = 0;
  } else if (!std::isfinite(proportionValue)) {
    proportionValue = 0;
  } else {
    proportionValue = std::clamp(proportionValue, 0.0, 1.0);
  }

  const int step = Saturate(d);
  // A user move of zero ends here, but a re-application goes on, so the controls are laid out
  // again even when the bar stays put.
  if (step == 0 && !reapply) return;
  if (isVertical)
    Left(Saturate(p + step));
  else
    Top(Saturate(p + step));
  // The debug overlay is cleared while a drag moves the bar.
  if (mouseDownTriggered && Debug)
    if (auto dbg = debugCanvas.lock()) dbg->clearP();
  // With live drag off, a user move shifts only the bar; Event_MouseUp later moves the controls
  // and raises Moved. A re-application lays them out now and raises nothing.
  if (DisableLiveDrag) {
    if (reapply) adjustAttachedControls(step, true);
    return;
  }
  adjustAttachedControls(step, reapply);
  if (Moved) Moved(step);
}

// ---- proportion and position --------------------------------------------------------------------

void SmartSplitter::setProportion(double value) { setProportionValue(value, true); }
// Only a Double is taken as it is; a Single, like an integer, must be 0 or 1 as a whole number.
void SmartSplitter::setProportion(float value) { setProportionValue(value, false); }
void SmartSplitter::setProportion(int value) { setProportionValue(value, false); }

void SmartSplitter::setProportionValue(double value, bool isDouble) {
  initializeSmartSplitter();
  if (warningIfNonAttached("setProportion")) return;
  // Only whole values other than 0 and 1 are refused, and only when warnings are on; they are off
  // after set-up, so otherwise such a value is used as given.
  const int whole = fw::ToPixel(value);
  if (showWarningsDialogs && !isDouble && whole != 0 && whole != 1) {
    showMessage("The value type passed to the SmartSplitter '" + Name() +
                "' method 'setProportion' is not a single or double." + fw::EndOfLine + fw::EndOfLine +
                "Proportion must be referenced as a single or double - double is preferred as that is how it "
                "is referenced internally.");
    return;
  }
  proportionValue = value;
  // The collapse state is cleared so the re-application does not keep the bar stuck on a limit.
  atMinLimit = false;
  atMaxLimit = false;
  collapsedByWindow = false;
  bool kept = StayProportional;
  // behave works out the position from the proportion only when StayProportional is set, so it is
  // forced on for this one call and then restored.
  StayProportional = true;
  behave();
  StayProportional = kept;
  refreshDebugCanvas(true);
}

double SmartSplitter::proportion() {
  // Both getters make sure set-up has run first, so they can be called before the window opens.
  initializeSmartSplitter();
  return proportionValue;
}

int SmartSplitter::position() {
  initializeSmartSplitter();
  return isVertical ? Left() : Top();
}
