#pragma once
// A thin draggable bar between controls of a window. It finds the controls beside it, and when it is
// dragged or its window is resized it moves the bar within limits and moves, resizes, centres, hides
// and shows the controls attached to it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Canvas.h"
#include "framework/Color.h"

class CanvasSmartSplitterDebugger;

class SmartSplitter : public fw::Canvas {
 public:
  SmartSplitter();
  ~SmartSplitter() override;

  // Design-time options (set before the window opens).
  bool handleLarge = false;
  int MaxLimit = 0;
  int MinLimit = 0;
  int MaxLimitOffset = 0;
  int MinLimitOffset = 0;
  bool StayProportional = false;
  bool handleDimple = false;
  int handleCount = 0;
  bool doNotAttachEmbeddedControls = false;
  bool StopAtMinOffset = false;
  bool StopAtMaxOffset = false;
  bool showWarningsDialogs = false;
  bool DisableLiveDrag = false;
  // Start in debug mode (needs a CanvasSmartSplitterDebugger in the window).
  bool Debug = false;
  // Turn the orientation the bar's shape gives the other way.
  bool SwapOrientation = false;

  // Events of the bar raised to its window; the others (Open, Close, MouseDown, MouseUp, MouseDrag,
  // MouseEnter, Paint) are the canvas's own handler members.
  std::function<void(int distance)> Moved;

  // Framework events.
  void Event_Close() override;
  void Event_MouseEnter() override;
  void Event_MouseUp(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  bool Event_MouseDown(int x, int y) override;
  void Event_Open() override;
  void Event_Paint(fw::Graphics& g) override;

  virtual void attachNearbyControls();
  virtual void attach(fw::Control* c);
  virtual void setMaxLimit(int value);
  virtual void setMinLimit(int value);
  virtual void setMaxLimitOffset(int value);
  virtual void setMinLimitOffset(int value);
  virtual void resetPosition();
  virtual void setPosition(int target);
  virtual void moveDistance(int distance, bool reapply);
  virtual void setMaxAttachedControl(fw::Control* c, bool onlyIfOutermost);
  virtual void setMinAttachedControl(fw::Control* c, bool onlyIfOutermost);
  virtual void setAttachedControlMinSizeVisible(fw::Control* c, int size);
  virtual void setAttachedControlShouldResize(fw::Control* c, bool value);
  virtual void setAttachedControlShouldMove(fw::Control* c, bool value);
  virtual void behave();
  virtual void unAttach(fw::Control* c, bool quiet);
  // The proportion as a Double (or Single); an integer is the other kind of value the bar accepts.
  virtual void setProportion(double value);
  virtual void setProportion(float value);
  virtual void setProportion(int value);
  virtual void setAttachedControlShouldCenter(fw::Control* c, bool value);
  virtual void unAttachAllControls();
  virtual void setMinLimitOffset(fw::Control* c);
  virtual double proportion();
  virtual int position();
  virtual void setDebug(bool value);
  virtual void setConceal(bool value);
  virtual void setMaxLimitOffset(fw::Control* c);
  virtual void setHandleType(int type);
  virtual void setAttachedControlNormallyVisible(fw::Control* c, bool visible);

  // Draws the grip onto the given graphics (the no-argument form draws onto the canvas's own).
  void drawHandle(fw::Graphics& g);

 protected:
  // State (read by subclasses and by tests through them).
  bool isVertical = false;
  fw::Color colorLight, colorDark;
  int mouseDownX = 0, mouseDownY = 0;
  std::vector<std::weak_ptr<fw::Control>> attachedControl;
  int positionAtOpen = 0, windowSizeAtOpen = 0, windowSizeLast = 0;
  std::vector<int> attachedControlMinSizeVisible;
  std::weak_ptr<fw::Control> maxAttachedControl, minAttachedControl;
  std::vector<bool> attachedControlShouldResize, attachedControlShouldMove, attachedControlBehind;
  bool atMinLimit = false, atMaxLimit = false;
  // The collapse was forced by a re-application (the window got too small), not made by a move the
  // user asked for; the bar's position and proportion just before it.
  bool collapsedByWindow = false;
  int positionBeforeCollapse = 0;
  double proportionBeforeCollapse = 0;
  double proportionValue = 0, proportionAtOpen = 0;
  std::vector<bool> attachedControlShouldCenter;
  fw::Color colorMediumDisabled, colorLightDisabled, colorMedium;
  double dimplePixelValue[6][6] = {};
  fw::Color colorDarkDisabled;
  double dimplePixelValueDisabled[6][6] = {};
  int positionAtMouseDown = 0;
  bool mouseDownTriggered = false;
  bool conceal = false;
  bool minLimitOffsetPropSet = false, maxLimitOffsetPropSet = false, maxLimitPropSet = false, minLimitPropSet = false;
  int HandleType = 0;
  bool backgroundDark = false;
  std::vector<int> attachedControlSize;
  bool initializedSmartSplitter = false;
  std::vector<bool> attachedControlNormallyVisible;
  std::weak_ptr<CanvasSmartSplitterDebugger> debugCanvas;
  int proportionMin = 0, proportionMax = 0;
  bool initializingSmartSplitter = false;

  void adjustAttachedControls(int distance, bool reapply);
  int suggestMinSizeControlShouldBeVisible(fw::Control* c) const;
  bool suggestWhetherControlShouldResize(fw::Control* c) const;
  void assignLimits();
  int suggestOffsetSizeForControl(fw::Control* c) const;
  bool controlCommonlyHasEmbeddedControls(fw::Control* c) const;
  void warningForControlNotAttached(fw::Control* c, const std::string& method);
  bool warningIfNonAttached(const std::string& method);
  void assignCursor();
  void refreshDebugCanvas(bool clear);
  void drawBar(fw::Graphics& g, int x, int y);
  void drawHandle();
  void drawDimple(fw::Graphics& g, int x, int y);
  void initializeSmartSplitter();

  // The control at entry i, nil when the entry is empty or its control is gone.
  fw::Control* attachedAt(size_t i) const;
  // Index of c among the attached controls, -1 when c is nil or not attached.
  int findAttached(const fw::Control* c) const;
  // Shows a message box to the programmer of the window.
  virtual void showMessage(const std::string& text);

 private:
  void setProportionValue(double value, bool isDouble);
  int windowSize() const;
  bool parentIsTabPanel() const;
  // False for a control on another page of the tab panel or page panel that holds the bar.
  bool onSamePanelPage(const fw::Control* c) const;
  bool isLine(const fw::Control* c) const;
  bool frameIsDark() const;
  bool windowActive() const;
  int nearEdge(const fw::Control* c) const;
  int farEdge(const fw::Control* c) const;
  int thickness() const;
};
