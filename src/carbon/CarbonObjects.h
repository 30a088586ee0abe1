#pragma once
// The layer's object table and object kinds (inside src/carbon only).
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "carbon/Carbon.h"

class QLineEdit;
class QAction;
class QWidget;
class QMainWindow;

namespace carbon::detail {

struct Object {
  virtual ~Object() = default;
  ObjectRef ref = 0;
};

struct TargetObj;

// An object that has an event target of its own.
struct HIObj : Object {
  EventTargetRef target = 0;
};

struct StringObj : Object {
  std::u16string text;
  CFIndex retain = 1;
};

struct Handler {
  EventHandlerRef ref = 0;
  EventHandlerUPP proc = nullptr;
  std::vector<EventTypeSpec> types;
  void* userData = nullptr;
  bool removed = false;
};

struct TargetObj : Object {
  ObjectRef owner = 0;
  // Oldest first; dispatch walks it from the back.
  std::vector<std::shared_ptr<Handler>> handlers;
};

struct HandlerObj : Object {
  EventTargetRef target = 0;
  std::shared_ptr<Handler> handler;
};

struct Param {
  EventParamType type;
  std::vector<unsigned char> bytes;
};

struct EventObj : Object {
  UInt32 eventClass = 0, kind = 0;
  std::map<EventParamName, Param> params;
  int retain = 1;
};

// The rest of a dispatch that CallNextEventHandler continues.
struct CallObj : Object {
  std::vector<std::shared_ptr<Handler>> rest;
};

struct MenuItem {
  std::u16string text;
  MenuItemAttributes attributes = 0;
  MenuCommand command = 0;
  CharParameter mark = 0;
  Style style = 0;
  UInt32 indent = 0;
  MenuRef submenu = 0;
};

struct MenuObj : HIObj {
  MenuID id = 0;
  MenuAttributes attributes = 0;
  CFIndex retain = 1;
  std::vector<MenuItem> items;
};

struct ViewObj : HIObj {
  enum Kind { Root, Content, SearchField } kind = SearchField;
  QPointer<QWidget> widget;
  HIViewID id{0, 0};
  HIViewRef superview = 0;
  std::vector<HIViewRef> subviews;
  WindowRef window = 0;
  HIRect frame{{0, 0}, {0, 0}};
  bool visible = true, enabled = true, active = true;
  SInt32 minimum = 0, maximum = 0;
  OptionBits attributes = 0;
  MenuRef searchMenu = 0;
  QAction* searchAction = nullptr;
  QAction* cancelAction = nullptr;
};

struct WindowObj : HIObj {
  fw::Window* window = nullptr;
  QPointer<QMainWindow> native;
  HIViewRef root = 0;
};

// The table: references start high and only grow, so none is ever handed out twice.
ObjectRef Insert(std::unique_ptr<Object> o);
Object* Find(ObjectRef ref);
void Erase(ObjectRef ref);
template <class T>
T* Get(ObjectRef ref) {
  return dynamic_cast<T*>(Find(ref));
}

EventTargetRef NewTarget(ObjectRef owner);
OSStatus Dispatch(EventRef event, EventTargetRef target);
// Makes an event, lets `fill` add parameters, sends it, releases it; the answer is returned.
template <class F>
OSStatus SendNew(UInt32 cls, UInt32 kind, EventTargetRef target, F&& fill) {
  EventRef e = 0;
  CreateEvent(kCFAllocatorDefault, cls, kind, 0, 0, &e);
  fill(e);
  OSStatus r = SendEventToEventTarget(e, target);
  ReleaseEvent(e);
  return r;
}

CFStringRef NewString(const QString& s);
QString ToQString(CFStringRef s);

// The failure a test asked the next call of that name to return (0 when none).
OSStatus InjectedFailure(const char* call);

// Views.
ViewObj* View(HIViewRef ref);
WindowObj* Window(WindowRef ref);
MenuObj* Menu(MenuRef ref);
// Shows the search field's menu below its icon and sends the command of the chosen item.
void RunSearchMenu(ViewObj* v);
// Builds and runs the pop-up; returns the menu holding the chosen item and its index.
bool RunPopUp(MenuRef menu, int globalX, int globalY, MenuRef* outMenu, MenuItemIndex* outItem);

}  // namespace carbon::detail
