#pragma once
// A see-through canvas over a whole window on which splitters in debug mode mark their bars, limits,
// snap zones and attached controls.
#include <string>

#include "framework/Canvas.h"
#include "framework/Picture.h"

class SmartSplitter;

class CanvasSmartSplitterDebugger : public fw::Canvas {
 public:
  CanvasSmartSplitterDebugger();
  ~CanvasSmartSplitterDebugger() override;

  // Debug mode: the picture may be made and is shown. Set and cleared by a splitter.
  bool debug = false;

  void Event_Open() override;
  void Event_Paint(fw::Graphics& g) override;
  virtual void clearP();
  virtual void markControl(fw::Control* c);
  virtual void markSplitter(SmartSplitter* s, int minLimit, int maxLimit, bool isVertical);

  // The overlay picture (nil until debug mode first needs it).
  fw::PicturePtr Picture() const { return p; }

 protected:
  fw::PicturePtr p;
  int lastWidth = 0, lastHeight = 0;
  int boxHeight = 0;
  int minXdrawn = 0, minYdrawn = 0, maxXdrawn = 0, maxYdrawn = 0;
  bool alreadyWarned = false;

  void drawBoxedString(const std::string& text, int x, int y, int align);
  void drawX(fw::Control* c);
  void drawBox(fw::Control* c);
  void drawLine(int x1, int y1, int x2, int y2);
  void drawRect(int x, int y, int w, int h);
  // Makes the picture when debug mode needs one; True when there is no picture.
  bool createP();
  // Makes a picture of the given size and colour depth (nil when it cannot be had).
  virtual fw::PicturePtr newPicture(int width, int height, int depth);
  virtual void showMessage(const std::string& text);
};
