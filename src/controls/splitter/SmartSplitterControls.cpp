// Attaching controls, laying them out and the per-control options of the splitter bar.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "controls/splitter/SmartSplitter.h"
#include "controls/splitter/CanvasSmartSplitterDebugger.h"
#include "framework/App.h"
#include "framework/Text.h"
#include "framework/Window.h"

namespace {

int Saturate(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

// ---- attaching ----------------------------------------------------------------------------------

void SmartSplitter::attachNearbyControls() {
  initializeSmartSplitter();
  fw::Window* w = Window();
  if (!w) return;
  // The bar's extent along its length (barT to barB) and across the axis it moves on (barL to
  // barR).
  const long long barT = isVertical ? Top() : Left();
  const long long barB = barT + (isVertical ? Height() : Width());
  const long long barL = isVertical ? Left() : Top();
  const long long barR = barL + thickness();
  for (int i = 0; i <= w->ControlCount() - 1; ++i) {
    fw::Control* c = w->Control(i);
    // Only controls with the bar's parent that lie on the same panel page are considered.
    if (!c || c->Parent() != Parent() || !onSamePanelPage(c)) {
      fw::Yield();
      continue;
    }
    // Along the bar: c's extent overlaps the bar's, widened by 5 pixels.
    const long long t = isVertical ? c->Top() : c->Left();
    const long long b = t + (isVertical ? c->Height() : c->Width());
    // For example, with a vertical bar at Left 200, 6 wide, spanning Top 0 to 400, a list at Top
    // 10, Left 0 and 198 wide spans the bar, and its far edge lies 2 pixels from the bar, so it is
    // attached.
    bool spans = (barT - 5 < t && t < barB + 5) || (barT - 5 < b && b < barB + 5) || (t - 5 < barT && barB < b + 5);
    // Across the bar: c's facing edge lies within 5 pixels of one of the bar's long edges.
    const long long cl = isVertical ? c->Left() : c->Top();
    const long long cr = cl + (isVertical ? c->Width() : c->Height());
    bool touches = std::llabs(barL - cr) < 5 || std::llabs(barR - cl) < 5;
    if (spans && touches) attach(c);
    fw::Yield();
  }
}

void SmartSplitter::attach(fw::Control* c) {
  initializeSmartSplitter();
  // The bar itself, lines, and controls no window owns are never attached.
  if (!c || c == this || isLine(c)) return;
  std::weak_ptr<fw::Control> ref = c->weak_from_this();
  if (ref.expired()) return;  // not owned by a window: nothing to hold on to
  bool embedded = false;
  for (size_t i = 0; i < attachedControl.size(); ++i) {
    fw::Control* e = attachedAt(i);
    // A control whose parent is already attached counts as embedded, so it follows its parent
    // instead of moving with the bar.
    if (e && c->Parent() == e) embedded = true;
    // A duplicate is refused, which also stops the recursive attaching of children below from
    // adding a control twice.
    if (e == c) {
      if (showWarningsDialogs)
        showMessage("The control '" + c->Name() + "' is already attached to smartSplitter '" + Name() +
                    "'.   This attach request will be ignored.");
      return;
    }
    fw::Yield();
  }
  attachedControl.push_back(ref);
  // An attached control lying on a container is hidden, not cut off, once the container no longer
  // holds it whole (the layout judges it so); the framework keeps to that between layouts, also
  // when the window shows the control again itself.
  if (c->Parent() && !fw::IsA<SmartSplitter>(c)) c->ShownOnlyWhole(true);
  // Each attach appends exactly one entry to every parallel list, so index i names the same
  // control in all of them; unAttach and unAttachAllControls keep to this.
  attachedControlNormallyVisible.push_back(c->Visible());
  attachedControlShouldCenter.push_back(false);
  attachedControlMinSizeVisible.push_back(suggestMinSizeControlShouldBeVisible(c));
  bool behind = false, move = false, resize = false;
  attachedControlSize.push_back(isVertical ? c->Width() : c->Height());
  // A control starting before the bar lies behind it and grows or shrinks with moves. An embedded
  // control does so only if its far edge is within 5 pixels of its parent's, so it tracks the
  // parent's resizing.
  if (nearEdge(c) < (isVertical ? Left() : Top())) {
    behind = true;
    if (!embedded) {
      resize = suggestWhetherControlShouldResize(c);
    } else if (fw::Control* parent = c->Parent()) {
      long long gap = 1LL * farEdge(parent) - farEdge(c);
      if (std::llabs(gap) < 5) resize = suggestWhetherControlShouldResize(c);
    }
    // Only the outermost control on each side becomes the control that sets that limit.
    setMinAttachedControl(c, true);
  } else {
    // A control ahead of the bar moves with it and may also resize; an embedded one does neither.
    if (!embedded) {
      resize = suggestWhetherControlShouldResize(c);
      move = true;
    }
    setMaxAttachedControl(c, true);
  }
  attachedControlBehind.push_back(behind);
  attachedControlShouldMove.push_back(move);
  attachedControlShouldResize.push_back(resize);
  int offset = suggestOffsetSizeForControl(c);
  if (behind) {
    // The offset only ever grows to the largest one suggested, and an offset set at design time is
    // left alone.
    if (!minLimitOffsetPropSet) MinLimitOffset = std::max(MinLimitOffset, offset);
  } else {
    if (!maxLimitOffsetPropSet) MaxLimitOffset = std::max(MaxLimitOffset, offset);
  }
  // Children of a container are attached too, through the same checks.
  if (!doNotAttachEmbeddedControls && controlCommonlyHasEmbeddedControls(c)) {
    if (fw::Window* w = Window()) {
      for (int i = 0; i <= w->ControlCount() - 1; ++i) {
        fw::Control* e = w->Control(i);
        if (e && e->Parent() == c) attach(e);
        fw::Yield();
      }
    }
  }
}

// ---- layout -------------------------------------------------------------------------------------

void SmartSplitter::adjustAttachedControls(int distance, bool reapply) {
  const long long B = isVertical ? Left() : Top();
  const long long W = thickness();
  // T is a tolerance of 1 pixel for vertical bars and 2 for horizontal ones, used by the overlap
  // test below.
  const long long T = isVertical ? 1 : 2;
  const long long d = distance;
  auto dbg = debugCanvas.lock();
  for (size_t i = 0; i < attachedControl.size(); ++i) {
    fw::Control* c = attachedAt(i);
    if (!c) continue;
    const bool behind = attachedControlBehind[i];
    const bool move = attachedControlShouldMove[i];
    const bool resize = attachedControlShouldResize[i];
    const long long P = isVertical ? c->Left() : c->Top();
    const long long S = isVertical ? c->Width() : c->Height();
    long long P2 = P, S2 = S;
    if (attachedControlShouldCenter[i]) {
      // A centred control is placed midway in its free space. On the near side, with minimum 0,
      // bar at 200, bar 6 wide and control 100 across, it goes to 53. On the far side, with
      // maximum 794, it goes to 450.
      double v = behind ? MinLimit + W / 2.0 + (static_cast<double>(B) - MinLimit) / 2.0 - S / 2.0
                        : B + W + (static_cast<double>(MaxLimit) - B - W) / 2.0 - S / 2.0;
      P2 = fw::ToPixel(v);
    } else {
      // When the bar moves by 20, a control behind it grows 200 to 220, while one ahead moves from
      // 206 to 226 and shrinks from 588 to 568.
      if (move) P2 = P + d;
      if (resize) S2 = behind ? S + d : S - d;
    }
    const int newP = Saturate(P2), newS = Saturate(S2);
    // A control shrunk below one pixel is hidden before its size is set.
    if (newS < 1 && c->Visible()) c->Visible(false);
    if ((isVertical ? c->Width() : c->Height()) != newS) {
      if (isVertical)
        c->Width(newS);
      else
        c->Height(newS);
    }
    if ((isVertical ? c->Left() : c->Top()) != newP) {
      if (isVertical)
        c->Left(newP);
      else
        c->Top(newP);
    }
    bool show = newS >= attachedControlMinSizeVisible[i] && newS >= 1;
    // A control that neither moves nor resizes is hidden once the bar overlaps it by more than T.
    if (!move && !resize) {
      const long long pos = nearEdge(c), size = isVertical ? c->Width() : c->Height();
      if (behind && B + T < pos + size) show = false;
      if (!behind && pos < B + W - T) show = false;
    }
    // Controls that stick out of their parent are hidden, except nested bars.
    if (!fw::IsA<SmartSplitter>(c)) {
      if (fw::Control* parent = c->Parent()) {
        if (c->Left() < parent->Left() || 1LL * parent->Left() + parent->Width() < 1LL * c->Left() + c->Width() ||
            c->Top() < parent->Top() || 1LL * parent->Top() + parent->Height() < 1LL * c->Top() + c->Height())
          show = false;
      }
    }
    if (show) {
      // Showing again respects the recorded normal visibility; hiding is always done.
      if (!c->Visible() && attachedControlNormallyVisible[i]) c->Visible(true);
    } else if (c->Visible()) {
      c->Visible(false);
    }
    if (dbg) dbg->markControl(c);
  }
  // After a move made directly, nested bars of the same orientation re-apply themselves. Their own
  // layout passes reapply, so the chain stops one level down.
  if (reapply) return;
  for (size_t i = 0; i < attachedControl.size(); ++i) {
    auto* s = dynamic_cast<SmartSplitter*>(attachedAt(i));
    if (s && s != this && s->isVertical == isVertical) s->behave();
  }
}

// ---- per-control options ------------------------------------------------------------------------

void SmartSplitter::setMaxAttachedControl(fw::Control* c, bool onlyIfOutermost) {
  initializeSmartSplitter();
  // With onlyIfOutermost false, the control is set directly, and nil clears it. Otherwise it is
  // adopted when none is set or when it lies further out: a far edge of 790 replaces one of 600.
  if (!onlyIfOutermost) {
    maxAttachedControl = c ? c->weak_from_this() : std::weak_ptr<fw::Control>();
  } else if (c) {
    if (maxAttachedControl.expired()) maxAttachedControl = c->weak_from_this();
    if (auto cur = maxAttachedControl.lock(); cur && farEdge(cur.get()) < farEdge(c))
      maxAttachedControl = c->weak_from_this();
  }
  refreshDebugCanvas(true);
}

void SmartSplitter::setMinAttachedControl(fw::Control* c, bool onlyIfOutermost) {
  initializeSmartSplitter();
  if (!onlyIfOutermost) {
    minAttachedControl = c ? c->weak_from_this() : std::weak_ptr<fw::Control>();
  } else if (c) {
    if (minAttachedControl.expired()) minAttachedControl = c->weak_from_this();
    if (auto cur = minAttachedControl.lock(); cur && nearEdge(c) < nearEdge(cur.get()))
      minAttachedControl = c->weak_from_this();
  }
  refreshDebugCanvas(true);
}

void SmartSplitter::setAttachedControlMinSizeVisible(fw::Control* c, int size) {
  int i = findAttached(c);
  if (i < 0) return warningForControlNotAttached(c, "setAttachedControlMinSizeVisible");
  attachedControlMinSizeVisible[i] = size;
}

void SmartSplitter::setAttachedControlShouldResize(fw::Control* c, bool value) {
  int i = findAttached(c);
  if (i < 0) return warningForControlNotAttached(c, "setAttachedControlShouldResize");
  attachedControlShouldResize[i] = value;
  // Resizing and centring exclude each other, so turning one on turns the other off.
  if (value) attachedControlShouldCenter[i] = false;
}

void SmartSplitter::setAttachedControlShouldMove(fw::Control* c, bool value) {
  int i = findAttached(c);
  if (i < 0) return warningForControlNotAttached(c, "setAttachedControlShouldMove");
  attachedControlShouldMove[i] = value;
}

void SmartSplitter::setAttachedControlShouldCenter(fw::Control* c, bool value) {
  int i = findAttached(c);
  if (i < 0) return warningForControlNotAttached(c, "setAttachedControlShouldCenter");
  attachedControlShouldCenter[i] = value;
  if (value) attachedControlShouldResize[i] = false;
  // The new placement is applied at once, with a move of zero.
  assignLimits();
  adjustAttachedControls(0, false);
}

void SmartSplitter::unAttach(fw::Control* c, bool quiet) {
  int i = findAttached(c);
  if (i < 0) {
    if (!quiet) warningForControlNotAttached(c, "unAttach");
    return;
  }
  c->ShownOnlyWhole(false);
  // The same index is erased from every parallel list, keeping them in step.
  attachedControl.erase(attachedControl.begin() + i);
  attachedControlBehind.erase(attachedControlBehind.begin() + i);
  attachedControlMinSizeVisible.erase(attachedControlMinSizeVisible.begin() + i);
  attachedControlNormallyVisible.erase(attachedControlNormallyVisible.begin() + i);
  attachedControlShouldCenter.erase(attachedControlShouldCenter.begin() + i);
  attachedControlShouldMove.erase(attachedControlShouldMove.begin() + i);
  attachedControlShouldResize.erase(attachedControlShouldResize.begin() + i);
  attachedControlSize.erase(attachedControlSize.begin() + i);
  // Children of a container are detached quietly, mirroring how attach added them.
  if (!controlCommonlyHasEmbeddedControls(c)) return;
  fw::Window* w = Window();
  if (!w) return;
  for (int k = 0; k <= w->ControlCount() - 1; ++k) {
    fw::Control* e = w->Control(k);
    if (e && e->Parent() == c) unAttach(e, true);
    fw::Yield();
  }
}

void SmartSplitter::unAttachAllControls() {
  for (size_t i = 0; i < attachedControl.size(); ++i)
    if (fw::Control* c = attachedAt(i)) c->ShownOnlyWhole(false);
  attachedControl.clear();
  attachedControlBehind.clear();
  attachedControlMinSizeVisible.clear();
  attachedControlNormallyVisible.clear();
  attachedControlShouldCenter.clear();
  attachedControlShouldMove.clear();
  attachedControlShouldResize.clear();
  attachedControlSize.clear();
  minAttachedControl.reset();
  maxAttachedControl.reset();
}

void SmartSplitter::setMinLimitOffset(fw::Control* c) {
  initializeSmartSplitter();
  if (!c) return;
  assignLimits();
  // The offset reaches the control's far edge: with minimum 0 and the edge at 150 it is 150, so
  // the bar stops at 150 unless it is dropped below 75 and collapses.
  MinLimitOffset = Saturate(1LL * farEdge(c) - MinLimit);
  refreshDebugCanvas(true);
}

void SmartSplitter::setMaxLimitOffset(fw::Control* c) {
  initializeSmartSplitter();
  if (!c) return;
  assignLimits();
  // The bar then stops just before the control: with maximum 794, the control at 600 and the bar 6
  // wide, the offset is 200 and the bar stops at 594.
  MaxLimitOffset = Saturate(1LL * MaxLimit - nearEdge(c) + thickness());
  refreshDebugCanvas(true);
}
