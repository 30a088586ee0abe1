#pragma once
// Shared pieces of the splitter tests: a subclass that opens the bar's state to the tests, the main
// window's arrangement, real mouse drags and the capture of message boxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/splitter/CanvasSmartSplitterDebugger.h"
#include "controls/splitter/SmartSplitter.h"
#include "framework/Canvas.h"
#include "framework/Listbox.h"
#include "framework/MessageDialog.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/Testing.h"
#include "framework/Window.h"

namespace splittertest {

class Probe : public SmartSplitter {
 public:
  using SmartSplitter::adjustAttachedControls;
  using SmartSplitter::assignLimits;
  using SmartSplitter::atMaxLimit;
  using SmartSplitter::atMinLimit;
  using SmartSplitter::attachedControl;
  using SmartSplitter::attachedControlBehind;
  using SmartSplitter::attachedControlMinSizeVisible;
  using SmartSplitter::attachedControlNormallyVisible;
  using SmartSplitter::attachedControlShouldCenter;
  using SmartSplitter::attachedControlShouldMove;
  using SmartSplitter::attachedControlShouldResize;
  using SmartSplitter::attachedControlSize;
  using SmartSplitter::backgroundDark;
  using SmartSplitter::colorDark;
  using SmartSplitter::colorDarkDisabled;
  using SmartSplitter::colorLight;
  using SmartSplitter::colorLightDisabled;
  using SmartSplitter::colorMedium;
  using SmartSplitter::colorMediumDisabled;
  using SmartSplitter::conceal;
  using SmartSplitter::controlCommonlyHasEmbeddedControls;
  using SmartSplitter::debugCanvas;
  using SmartSplitter::dimplePixelValue;
  using SmartSplitter::dimplePixelValueDisabled;
  using SmartSplitter::drawHandle;
  using SmartSplitter::initializedSmartSplitter;
  using SmartSplitter::initializeSmartSplitter;
  using SmartSplitter::isVertical;
  using SmartSplitter::maxAttachedControl;
  using SmartSplitter::maxLimitOffsetPropSet;
  using SmartSplitter::maxLimitPropSet;
  using SmartSplitter::minAttachedControl;
  using SmartSplitter::minLimitOffsetPropSet;
  using SmartSplitter::minLimitPropSet;
  using SmartSplitter::mouseDownTriggered;
  using SmartSplitter::positionAtMouseDown;
  using SmartSplitter::positionAtOpen;
  using SmartSplitter::proportionAtOpen;
  using SmartSplitter::proportionMax;
  using SmartSplitter::proportionMin;
  using SmartSplitter::proportionValue;
  using SmartSplitter::suggestMinSizeControlShouldBeVisible;
  using SmartSplitter::suggestOffsetSizeForControl;
  using SmartSplitter::suggestWhetherControlShouldResize;
  using SmartSplitter::warningForControlNotAttached;
  using SmartSplitter::warningIfNonAttached;
  using SmartSplitter::windowSizeAtOpen;
  using SmartSplitter::windowSizeLast;

  // Every per-control list has one entry per attached control.
  bool ListsInStep() const {
    size_t n = attachedControl.size();
    return attachedControlBehind.size() == n && attachedControlMinSizeVisible.size() == n &&
           attachedControlNormallyVisible.size() == n && attachedControlShouldCenter.size() == n &&
           attachedControlShouldMove.size() == n && attachedControlShouldResize.size() == n &&
           attachedControlSize.size() == n;
  }
  int IndexOf(const fw::Control* c) const { return findAttached(c); }
};

// A bar that shows its grip over its grey (the program's own bar never does).
class GripProbe : public Probe {
 public:
  void Event_Paint(fw::Graphics& g) override {
    SmartSplitter::Event_Paint(g);
    drawHandle(g);
  }
};

// The main window's arrangement at its designed size (714 x 480).
struct MainArrangement {
  std::shared_ptr<fw::Window> w;
  std::shared_ptr<fw::Listbox> lbSource, lbItems;
  std::shared_ptr<Probe> splitter;
  std::shared_ptr<fw::Canvas> bottomBar, canvTop;
  std::shared_ptr<fw::StaticText> stCount, stTable;
  std::shared_ptr<fw::PushButton> pushButton1;
  std::vector<int> moves;

  MainArrangement() {
    w = std::make_shared<fw::Window>();
    w->SetBounds(40, 40, 714, 480);
    lbSource = w->Add<fw::Listbox>("lbSource", 0, 0, 200, 441);
    Locks(*lbSource, true, true, false, true);
    lbItems = w->Add<fw::Listbox>("lbItems", 200, 47, 514, 394);
    Locks(*lbItems, true, true, true, true);
    splitter = w->Add<Probe>("SmartSplitter1", 200, 0, 1, 441);
    Locks(*splitter, false, true, false, true);
    bottomBar = w->Add<fw::Canvas>("GradientCanvas1", 0, 441, 714, 39);
    Locks(*bottomBar, true, false, true, true);
    stCount = w->Add<fw::StaticText>("stCount", 9, 452, 100, 20);
    Locks(*stCount, false, false, false, false);
    stCount->Parent(bottomBar.get());
    canvTop = w->Add<fw::Canvas>("canvTop", 200, 0, 514, 47);
    Locks(*canvTop, true, true, true, false);
    stTable = w->Add<fw::StaticText>("stTable", 219, 15, 100, 20);
    Locks(*stTable, false, false, false, false);
    stTable->Parent(canvTop.get());
    stTable->Visible(false);
    pushButton1 = w->Add<fw::PushButton>("PushButton1", 376, 10, 80, 20);
    Locks(*pushButton1, false, false, false, false);
    pushButton1->Parent(canvTop.get());
    pushButton1->Visible(false);
    splitter->Moved = [this](int d) { moves.push_back(d); };
    // The window's own open and resize handling, as the main window does it.
    w->Open = [this] {
      splitter->setHandleType(4);
      splitter->Width(1);
    };
    w->Resizing = [this] { splitter->behave(); };
    w->Resized = [this] { splitter->behave(); };
    w->EnsureOpen();
  }
  ~MainArrangement() { w->Close(); }

  static void Locks(fw::Control& c, bool l, bool t, bool r, bool b) {
    c.LockLeft(l);
    c.LockTop(t);
    c.LockRight(r);
    c.LockBottom(b);
  }
};

// Drags a bar by the mouse from grab point (x, y) through the given offsets, as the toolkit
// delivers it: every move is in the bar's own coordinates, which travel with the bar.
inline void Drag(SmartSplitter& bar, int x, int y, const std::vector<int>& steps) {
  fw::testing::MouseDown(bar, x, y);
  for (int step : steps) {
    if (bar.Width() < bar.Height())
      fw::testing::MouseMoveTo(bar, x + step, y, true);
    else
      fw::testing::MouseMoveTo(bar, x, y + step, true);
  }
  fw::testing::MouseUp(bar, x, y);
}

// Queues an answer for the next message box and records its text.
inline void ExpectMessage(std::vector<std::string>& seen) {
  fw::testing::OnNextModal([&seen](fw::Window& w) {
    fw::MessageDialog* d = fw::MessageDialog::FromWindow(w);
    if (!d) {
      seen.push_back("<not a message dialog>");
      w.Hide();
      return;
    }
    seen.push_back(d->Message());
    d->Push(d->ActionButton());
  });
}

}  // namespace splittertest
