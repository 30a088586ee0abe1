// Views and windows: the window's root and content views over the framework window, and the
// search field, a line edit with our own search-icon and cancel actions.
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <cstring>

#include "carbon/CarbonObjects.h"
#include "carbon/CarbonTesting.h"
#include "framework/App.h"
#include "framework/Text.h"
#include "framework/Toolbar.h"
#include "framework/Window.h"

namespace carbon {
namespace detail {

// Both return null for an unknown reference or for one naming an object of another type, because
// Get uses dynamic_cast.
ViewObj* View(HIViewRef ref) { return Get<ViewObj>(ref); }
WindowObj* Window(WindowRef ref) { return Get<WindowObj>(ref); }

namespace {

// Every window reference made by GetWindowRefOf, in creation order. The vector is allocated once
// and never freed, so destroyed-signal handlers can still use it late in shutdown.
std::vector<WindowRef>& Windows() {
  static auto* v = new std::vector<WindowRef>;
  return *v;
}

// The window set by SetPortWindowPort, or 0. ForgetWindow resets it when that window goes.
WindowRef& PortWindow() {
  static WindowRef w = 0;
  return w;
}

// Drops a view and everything below it once its widget is gone.
void ForgetView(HIViewRef ref) {
  ViewObj* v = View(ref);
  if (!v) return;
  // The children are only unlinked here, so none names an erased superview. A child is forgotten
  // by its own ForgetView call when its widget is destroyed.
  std::vector<HIViewRef> subs = v->subviews;
  for (HIViewRef s : subs)
    if (ViewObj* sv = View(s)) sv->superview = 0;
  if (ViewObj* sup = View(v->superview)) {
    auto& sv = sup->subviews;
    sv.erase(std::remove(sv.begin(), sv.end(), ref), sv.end());
  }
  // The menu and the target are read first, because Erase destroys the object that holds them. The
  // retain the field took on its search menu is released last.
  MenuRef menu = v->searchMenu;
  EventTargetRef target = v->target;
  Erase(ref);
  Erase(target);
  if (menu) ReleaseMenu(menu);
}

void ForgetWindow(WindowRef ref) {
  WindowObj* w = Window(ref);
  if (!w) return;
  HIViewRef root = w->root;
  EventTargetRef target = w->target;
  // The root's subviews are forgotten before the root itself. These are the content view and any
  // search fields added at the root.
  if (ViewObj* r = View(root)) {
    std::vector<HIViewRef> subs = r->subviews;
    for (HIViewRef s : subs) ForgetView(s);
  }
  ForgetView(root);
  Erase(ref);
  Erase(target);
  auto& v = Windows();
  v.erase(std::remove(v.begin(), v.end(), ref), v.end());
  if (PortWindow() == ref) PortWindow() = 0;
}

QRect WidgetRect(const HIRect& f) {
  // Converts the frame with fw::ToPixel and clamps negative sizes to 0; for example, a width of -5
  // gives a width of 0.
  return QRect(fw::ToPixel(f.origin.x), fw::ToPixel(f.origin.y), std::max(0, fw::ToPixel(f.size.width)),
               std::max(0, fw::ToPixel(f.size.height)));
}

void ApplyFrame(ViewObj* v) {
  // Only search fields take their geometry from the stored frame. The root and content widgets are
  // laid out by their window.
  if (v->kind == ViewObj::SearchField && v->widget) v->widget->setGeometry(WidgetRect(v->frame));
}

void ApplyAttributes(ViewObj* v) {
  // Each action is shown exactly when its attribute bit is set. For example, attributes holding
  // only kHISearchFieldAttributesCancel hide the icon and show the cancel button.
  if (v->searchAction) v->searchAction->setVisible(v->attributes & kHISearchFieldAttributesSearchIcon);
  if (v->cancelAction) v->cancelAction->setVisible(v->attributes & kHISearchFieldAttributesCancel);
}

QIcon SearchIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 90, 90), 1.6));
  p.drawEllipse(QRectF(2, 2, 8, 8));
  p.drawLine(QPointF(9, 9), QPointF(14, 14));
  return QIcon(pm);
}

QIcon CancelIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 150, 150));
  p.drawEllipse(QRectF(1, 1, 14, 14));
  p.setPen(QPen(Qt::white, 1.6));
  p.drawLine(QPointF(5, 5), QPointF(11, 11));
  p.drawLine(QPointF(11, 5), QPointF(5, 11));
  return QIcon(pm);
}

// The search field's widget: focus changes become the view's focus-part event. They are
// observed only: the toolkit has already moved the focus. A pop-up menu opening or the window
// losing its activation leaves the keyboard focus where it is, so those pass without an event.
class SearchEdit : public QLineEdit {
 public:
  explicit SearchEdit(HIViewRef ref) : ref_(ref) {}

 protected:
  void focusInEvent(QFocusEvent* e) override {
    // The base class runs first, so the edit's own focus state is already updated when handlers
    // receive the event.
    QLineEdit::focusInEvent(e);
    if (MovesFocus(e)) SendFocusPart(kControlEditTextPart);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    if (MovesFocus(e)) SendFocusPart(kControlNoPart);
  }
  static bool MovesFocus(const QFocusEvent* e) {
    // For example, a pop-up menu opening gives PopupFocusReason, and switching windows gives
    // ActiveWindowFocusReason. Neither sends an event, while a click or SetKeyboardFocus does.
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
  }

 private:
  void SendFocusPart(ControlPartCode part) {
    // The view is looked up again each time. Once its reference no longer resolves, nothing is
    // sent. The handlers' answer is not used.
    ViewObj* v = View(ref_);
    if (!v) return;
    SendNew(kEventClassControl, kEventControlSetFocusPart, v->target, [part](EventRef e) {
      SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
    });
  }
  HIViewRef ref_;
};

// Mouse events of every framework window, as the window's own mouse events; observed, never
// swallowed. They are taken where the platform delivers them, at the native window, so each is
// seen once whichever widget receives it.
class MouseObserver : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    UInt32 kind;
    switch (ev->type()) {
      case QEvent::MouseButtonPress:
        kind = kEventMouseDown;
        break;
      case QEvent::MouseButtonRelease:
        kind = kEventMouseUp;
        break;
      case QEvent::MouseMove:
        // A move with no button held is plain hovering and gives no event; only drags are
        // reported.
        if (static_cast<QMouseEvent*>(ev)->buttons() == Qt::NoButton) return false;
        kind = kEventMouseDragged;
        break;
      default:
        return false;
    }
    // Only events addressed to a QWindow count. Qt passes the same click on to widgets afterwards,
    // and those deliveries are not reported a second time.
    if (!obj->isWindowType()) return false;
    auto* me = static_cast<QMouseEvent*>(ev);
    // Iterates a copy, because a handler reached through SendNew may create or forget windows and
    // so change the list.
    for (WindowRef ref : std::vector<WindowRef>(Windows())) {
      WindowObj* w = Window(ref);
      if (!w || !w->native || w->native->windowHandle() != obj) continue;
      HIPoint global{static_cast<CGFloat>(me->globalPosition().x()), static_cast<CGFloat>(me->globalPosition().y())};
      HIPoint local{static_cast<CGFloat>(me->position().x()), static_cast<CGFloat>(me->position().y())};
      // The left button and any other unlisted button become 1, the right button 2, the middle
      // button 3.
      UInt16 button = me->button() == Qt::RightButton ? 2 : me->button() == Qt::MiddleButton ? 3 : 1;
      SendNew(kEventClassMouse, kind, w->target, [&](EventRef e) {
        SetEventParameter(e, kEventParamMouseLocation, typeHIPoint, sizeof global, &global);
        SetEventParameter(e, kEventParamWindowMouseLocation, typeHIPoint, sizeof local, &local);
        SetEventParameter(e, kEventParamMouseButton, typeMouseButton, sizeof button, &button);
      });
      break;
    }
    // Always returns false, so Qt delivers every event on as usual.
    return false;
  }
};

void EnsureMouseObserver() {
  static MouseObserver* observer = nullptr;
  // Installed at most once, the first time a window reference is made, and only while a
  // QApplication exists.
  if (observer || !qApp) return;
  observer = new MouseObserver;
  qApp->installEventFilter(observer);
}

HIViewRef DeepestAt(HIViewRef ref, const QPoint& global) {
  ViewObj* v = View(ref);
  if (!v) return 0;
  // Subviews are checked from last added to first, so a search field added to the root is tested
  // before the content view added when the root was built. Views hidden by flag or by widget are
  // skipped. The first hit is searched further, and when no child holds the point the view itself
  // is returned.
  for (auto it = v->subviews.rbegin(); it != v->subviews.rend(); ++it) {
    ViewObj* s = View(*it);
    if (!s || !s->visible || !s->widget || !s->widget->isVisibleTo(s->widget->window())) continue;
    if (s->widget->rect().contains(s->widget->mapFromGlobal(global))) return DeepestAt(*it, global);
  }
  return ref;
}

}  // namespace

void RunSearchMenu(ViewObj* v) {
  MenuRef menu = v->searchMenu;
  MenuObj* m = Menu(menu);
  if (!m || !v->widget) return;
  // The matching release is the last step of this function.
  RetainMenu(menu);  // the field may drop its menu while it is open
  // The menu receives its enable-items event before it is shown, so handlers can update the state
  // of its items.
  SendNew(kEventClassMenu, kEventMenuEnableItems, m->target, [](EventRef) {});
  // The pop-up opens at the field's bottom-left corner, in global coordinates.
  QPoint at = v->widget->mapToGlobal(QPoint(0, v->widget->height()));
  MenuRef holder = 0;
  MenuItemIndex item = 0;
  // When the pop-up is dismissed, RunPopUp returns false and no command is sent.
  if (RunPopUp(menu, at.x(), at.y(), &holder, &item)) {
    HICommand cmd{};
    cmd.attributes = 1;  // from a menu
    // The command ID is read from the menu that actually holds the item, which may be a submenu.
    GetMenuItemCommandID(holder, item, &cmd.commandID);
    cmd.menu.menuRef = holder;
    cmd.menu.menuItemIndex = item;
    auto fill = [&cmd](EventRef e) { SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof cmd, &cmd); };
    // The menu holding the item first; a submenu's command not handled there goes to the field's menu.
    OSStatus r = eventNotHandledErr;
    if (MenuObj* h = Menu(holder)) r = SendNew(kEventClassCommand, kEventCommandProcess, h->target, fill);
    // The command is sent a second time only when the holder left it unhandled, the holder is a
    // submenu, and the field's menu is still live.
    if (r == eventNotHandledErr && holder != menu && Menu(menu))
      SendNew(kEventClassCommand, kEventCommandProcess, Menu(menu)->target, fill);
  }
  // Balances the retain taken above. If the field dropped its menu while the pop-up was open, the
  // menu may be destroyed here.
  ReleaseMenu(menu);
}

}  // namespace detail

using namespace detail;

// --- Windows -----------------------------------------------------------------------------------

WindowRef GetWindowRefOf(fw::Window* w) {
  // A window already known gets its existing reference back, so each framework window has one
  // reference. A window with no native window gets 0.
  if (!w || !w->NativeWindow()) return 0;
  for (WindowRef ref : Windows())
    if (WindowObj* o = Window(ref); o && o->window == w) return ref;
  auto o = std::make_unique<WindowObj>();
  o->window = w;
  o->native = w->NativeWindow();
  // The target is made after Insert, because NewTarget needs the new reference as its owner.
  WindowRef ref = Insert(std::move(o));
  Window(ref)->target = NewTarget(ref);
  Windows().push_back(ref);
  // Destroying the native window runs ForgetWindow, which invalidates this reference, its target
  // and the views under it.
  QObject::connect(w->NativeWindow(), &QObject::destroyed, [ref] { ForgetWindow(ref); });
  EnsureMouseObserver();
  return ref;
}

fw::Window* GetFrameworkWindow(WindowRef window) {
  WindowObj* w = Window(window);
  // Returns null once the native window is gone, even while the reference is still live.
  return w && w->native ? w->window : nullptr;
}

namespace {
std::vector<QToolBar*> ToolBars(WindowObj* w) {
  std::vector<QToolBar*> bars;
  if (!w || !w->native) return bars;
  for (QToolBar* tb : w->native->findChildren<QToolBar*>())
    if (tb->parentWidget() == w->native) bars.push_back(tb);
  return bars;
}
}  // namespace

// The third argument is not used. With the framework tool bar, only a real change of visibility is
// applied.
OSStatus ShowHideWindowToolbar(WindowRef window, Boolean show, Boolean) {
  WindowObj* w = Window(window);
  if (!w || !w->native || !w->window) return errInvalidWindowRef;
  // The framework's tool bar keeps the content area's size itself when it is shown or hidden.
  if (std::shared_ptr<fw::Toolbar> bar = w->window->Toolbar()) {
    if (bar->Visible() != show) bar->Visible(show);
    return noErr;
  }
  std::vector<QToolBar*> bars = ToolBars(w);
  // When the window has neither the framework tool bar nor a tool bar of its own, the call fails
  // with paramErr.
  if (bars.empty()) return paramErr;
  bool changed = false;
  for (QToolBar* tb : bars)
    if (tb->isVisibleTo(w->native) != show) {
      tb->setVisible(show);
      changed = true;
    }
  // Only after a tool bar really changed, the window's current bounds are applied again. Unlike
  // the framework tool bar, these tool bars do not keep the content area's size themselves.
  if (changed) w->window->SetBounds(w->window->Left(), w->window->Top(), w->window->Width(), w->window->Height());
  return noErr;
}

Boolean IsWindowToolbarVisible(WindowRef window) {
  WindowObj* w = Window(window);
  if (!w || !w->native || !w->window) return false;
  // Otherwise, true when any direct QToolBar of the main window is visible.
  if (std::shared_ptr<fw::Toolbar> bar = w->window->Toolbar()) return bar->Visible();
  for (QToolBar* tb : ToolBars(w))
    if (tb->isVisibleTo(w->native)) return true;
  return false;
}

// Passing an unknown window clears the port. The getter checks liveness again, so a port window
// that was forgotten reads as 0.
void SetPortWindowPort(WindowRef window) { PortWindow() = Window(window) ? window : 0; }
WindowRef GetPortWindow() { return Window(PortWindow()) ? PortWindow() : 0; }

namespace {
// The window a point is local to: the port's when one was set, else the window the user works in
// (the active one, or the last shown one), as a pop-up raised from its events is shown in it.
fw::Window* PortOrFrontWindow() {
  if (WindowObj* w = Window(PortWindow()); w && w->window) return w->window;
  fw::App* app = fw::App::Current();
  if (!app) return nullptr;
  QWidget* active = QApplication::activeWindow();
  fw::Window* front = nullptr;
  // Walks the application's windows in order. A visible window that is active wins at once;
  // otherwise the last visible one seen is used, and null when none is visible.
  for (fw::Window* win : app->Windows()) {
    QMainWindow* nw = win ? win->NativeWindow() : nullptr;
    if (!nw || !nw->isVisible()) continue;
    if (nw == active) return win;
    front = win;
  }
  return front;
}
}  // namespace

void LocalToGlobal(Point* pt) {
  if (!pt) return;
  fw::Window* w = PortOrFrontWindow();
  if (!w || !w->ContentWidget()) return;
  QPoint g = w->ContentWidget()->mapToGlobal(QPoint(pt->h, pt->v));
  // The global coordinates are narrowed to short.
  pt->h = static_cast<short>(g.x());
  pt->v = static_cast<short>(g.y());
}

// --- Views -------------------------------------------------------------------------------------

OSStatus HISearchFieldCreate(const HIRect* bounds, OptionBits attributes, MenuRef searchMenu,
                             CFStringRef descriptiveText, HIViewRef* outView) {
  // An injected failure is returned before any argument is checked.
  if (OSStatus f = InjectedFailure("HISearchFieldCreate")) return f;
  if (!outView || !qApp) return paramErr;
  if (searchMenu && !Menu(searchMenu)) return errInvalidMenuRef;
  // Descriptive text, when given, must be a live layer string.
  if (descriptiveText && !Get<StringObj>(descriptiveText)) return paramErr;
  auto o = std::make_unique<ViewObj>();
  o->kind = ViewObj::SearchField;
  if (bounds) o->frame = *bounds;
  HIViewRef ref = Insert(std::move(o));
  ViewObj* v = View(ref);
  // The target is made after Insert, because NewTarget needs the view's reference as its owner.
  v->target = NewTarget(ref);
  auto* edit = new SearchEdit(ref);
  edit->hide();  // a view in no window is never a window of its own
  edit->setPlaceholderText(ToQString(descriptiveText));
  v->widget = edit;
  // The search icon sits at the leading edge and the cancel button at the trailing edge.
  // ApplyAttributes then shows or hides each one.
  v->searchAction = edit->addAction(SearchIcon(), QLineEdit::LeadingPosition);
  v->cancelAction = edit->addAction(CancelIcon(), QLineEdit::TrailingPosition);
  v->attributes = attributes;
  ApplyAttributes(v);
  ApplyFrame(v);
  if (searchMenu) {
    // The field keeps its own retain on the menu. ForgetView or HISearchFieldSetSearchMenu
    // releases it.
    RetainMenu(searchMenu);
    v->searchMenu = searchMenu;
  }
  // Only what the person does becomes an event: textEdited is not raised by setText.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [ref] {
    if (ViewObj* v = View(ref)) SendNew(kEventClassTextField, kEventTextDidChange, v->target, [](EventRef) {});
  });
  QObject::connect(edit, &QLineEdit::returnPressed, edit, [ref] {
    // Return in the edit becomes the field's text-accepted event.
    if (ViewObj* v = View(ref)) SendNew(kEventClassTextField, kEventTextAccepted, v->target, [](EventRef) {});
  });
  QObject::connect(v->cancelAction, &QAction::triggered, edit, [ref] {
    ViewObj* v = View(ref);
    if (!v) return;
    // The view is looked up again after the send, because a handler may have destroyed it. For
    // example, an unhandled click clears the text, while a handler that returns noErr keeps it.
    OSStatus r = SendNew(kEventClassSearchField, kEventSearchFieldCancelClicked, v->target, [](EventRef) {});
    // Nobody took the click: the field's standard behaviour empties it.
    if (r == eventNotHandledErr && (v = View(ref)) && v->widget) static_cast<QLineEdit*>(v->widget.data())->clear();
  });
  QObject::connect(v->searchAction, &QAction::triggered, edit, [ref] {
    // Clicking the search icon runs the field's menu, if it has one.
    if (ViewObj* v = View(ref)) RunSearchMenu(v);
  });
  // Destroying the widget forgets the view, releases its target and drops its menu retain.
  QObject::connect(edit, &QObject::destroyed, [ref] { ForgetView(ref); });
  *outView = ref;
  return noErr;
}

HIViewRef HIViewGetRoot(WindowRef window) {
  WindowObj* w = Window(window);
  if (!w || !w->native || !w->window) return 0;
  // The root and content views are built once per window, and later calls return the same root
  // while it lives.
  if (View(w->root)) return w->root;
  auto root = std::make_unique<ViewObj>();
  root->kind = ViewObj::Root;
  root->widget = w->native.data();
  root->window = window;
  HIViewRef rootRef = Insert(std::move(root));
  View(rootRef)->target = NewTarget(rootRef);
  auto content = std::make_unique<ViewObj>();
  content->kind = ViewObj::Content;
  content->widget = w->window->ContentWidget();
  // The content view gets the window content ID, so HIViewFindByID started at the root can find
  // it.
  content->id = HIViewID{kHIViewWindowContentSignature, 1};
  content->superview = rootRef;
  content->window = window;
  HIViewRef contentRef = Insert(std::move(content));
  View(contentRef)->target = NewTarget(contentRef);
  View(rootRef)->subviews.push_back(contentRef);
  w->root = rootRef;
  return rootRef;
}

static HIViewRef FindByID(HIViewRef ref, const HIViewID& id, int depth) {
  ViewObj* v = View(ref);
  // Searches depth first and returns the first match in subview order. Recursion stops after 64
  // levels.
  if (!v || depth > 64) return 0;
  if (v->id.signature == id.signature && v->id.id == id.id) return ref;
  for (HIViewRef s : v->subviews)
    if (HIViewRef hit = FindByID(s, id, depth + 1)) return hit;
  return 0;
}

OSStatus HIViewFindByID(HIViewRef start, HIViewID id, HIViewRef* outView) {
  if (OSStatus f = InjectedFailure("HIViewFindByID")) return f;
  if (!View(start) || !outView) return errUnknownControl;
  HIViewRef hit = FindByID(start, id, 0);
  if (!hit) return errUnknownControl;
  *outView = hit;
  return noErr;
}

OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child) {
  if (OSStatus f = InjectedFailure("HIViewAddSubview")) return f;
  ViewObj* p = View(parent);
  ViewObj* c = View(child);
  if (!p || !c || parent == child || !p->widget || !c->widget) return errUnknownControl;
  // Only search fields can be added. Root and content views are fixed by their window.
  if (c->kind != ViewObj::SearchField) return paramErr;
  // The child leaves its old parent first, so each view is in at most one subviews list. Adding it
  // again to the same parent moves it to the end.
  if (ViewObj* old = View(c->superview)) {
    auto& s = old->subviews;
    s.erase(std::remove(s.begin(), s.end(), child), s.end());
  }
  p->subviews.push_back(child);
  c->superview = parent;
  c->window = p->window;
  // A child added to the root is placed in the framework window's content widget rather than
  // directly in the main window.
  QWidget* host = p->kind == ViewObj::Root && Window(p->window) && Window(p->window)->window
                      ? Window(p->window)->window->ContentWidget()
                      : p->widget.data();
  c->widget->setParent(host);
  ApplyFrame(c);
  // Changing a widget's parent hides it in Qt, so the view's own visible flag is applied again
  // afterwards.
  c->widget->setVisible(c->visible);
  // Raising keeps the widget order in step with the subviews list, whose last entry DeepestAt
  // checks first.
  c->widget->raise();
  return noErr;
}

OSStatus HIViewRemoveFromSuperview(HIViewRef view) {
  ViewObj* v = View(view);
  if (!v) return errUnknownControl;
  if (ViewObj* old = View(v->superview)) {
    auto& s = old->subviews;
    s.erase(std::remove(s.begin(), s.end(), view), s.end());
  }
  v->superview = 0;
  v->window = 0;
  // The widget is hidden before it is unparented, because a shown widget with no parent would
  // become a window of its own. The view itself stays live.
  if (v->widget && v->kind == ViewObj::SearchField) {
    v->widget->hide();
    v->widget->setParent(nullptr);
  }
  return noErr;
}

HIViewRef HIViewGetSuperview(HIViewRef view) {
  ViewObj* v = View(view);
  // Returns 0 when the view has no superview or the superview is gone.
  return v && View(v->superview) ? v->superview : 0;
}

OSStatus HIViewPlaceInSuperviewAt(HIViewRef view, CGFloat x, CGFloat y) {
  if (OSStatus f = InjectedFailure("HIViewPlaceInSuperviewAt")) return f;
  ViewObj* v = View(view);
  if (!v) return errUnknownControl;
  // Only the origin changes and the size is kept. For root and content views, ApplyFrame does
  // nothing, so only the stored frame changes.
  v->frame.origin = CGPoint{x, y};
  ApplyFrame(v);
  return noErr;
}

OSStatus HIViewGetFrame(HIViewRef view, HIRect* outRect) {
  if (OSStatus f = InjectedFailure("HIViewGetFrame")) return f;
  ViewObj* v = View(view);
  if (!v || !outRect) return errUnknownControl;
  // Root and content views report their widget's live geometry. A search field reports its stored
  // frame, which keeps the fractions that pixel rounding drops.
  if (v->kind != ViewObj::SearchField && v->widget) {
    QRect g = v->widget->geometry();
    *outRect = HIRect{{CGFloat(g.x()), CGFloat(g.y())}, {CGFloat(g.width()), CGFloat(g.height())}};
  } else {
    *outRect = v->frame;
  }
  return noErr;
}

OSStatus HIViewSetFrame(HIViewRef view, const HIRect* rect) {
  if (OSStatus f = InjectedFailure("HIViewSetFrame")) return f;
  ViewObj* v = View(view);
  if (!v || !rect) return errUnknownControl;
  if (v->kind != ViewObj::SearchField) return paramErr;  // the window lays out its own views
  v->frame = *rect;
  ApplyFrame(v);
  return noErr;
}

Boolean HIViewIsEnabled(HIViewRef view, Boolean* outIsLatentEnabled) {
  ViewObj* v = View(view);
  // Only the view's own flag counts; parents are not checked, and the latent value is the same
  // flag.
  if (outIsLatentEnabled) *outIsLatentEnabled = v && v->enabled;
  return v && v->enabled;
}

OSStatus HIViewSetEnabled(HIViewRef view, Boolean enabled) {
  if (OSStatus f = InjectedFailure("HIViewSetEnabled")) return f;
  ViewObj* v = View(view);
  if (!v) return errUnknownControl;
  v->enabled = enabled;
  if (v->widget && v->kind == ViewObj::SearchField) v->widget->setEnabled(enabled);
  return noErr;
}

Boolean HIViewIsVisible(HIViewRef view) {
  ViewObj* v = View(view);
  // A view is visible only when it and each ancestor, up to 64 levels, has its flag set. An
  // unknown view is not visible.
  for (int depth = 0; v && depth < 64; ++depth) {
    if (!v->visible) return false;
    v = View(v->superview);
  }
  return View(view) != nullptr;
}

OSStatus HIViewSetVisible(HIViewRef view, Boolean visible) {
  if (OSStatus f = InjectedFailure("HIViewSetVisible")) return f;
  ViewObj* v = View(view);
  if (!v) return errUnknownControl;
  if (v->kind != ViewObj::SearchField) return paramErr;
  // The flag is always stored. HIViewAddSubview applies it to the widget once the view is placed.
  v->visible = visible;
  // A view in no window stays hidden: shown, a parentless widget would become a window.
  if (v->widget && v->widget->parentWidget()) v->widget->setVisible(visible);
  return noErr;
}

Boolean HIViewIsActive(HIViewRef view, Boolean* outIsLatentActive) {
  ViewObj* v = View(view);
  if (outIsLatentActive) *outIsLatentActive = v && v->active;
  return v && v->active;
}

OSStatus HIViewSetActivated(HIViewRef view, Boolean activated) {
  if (OSStatus f = InjectedFailure("HIViewSetActivated")) return f;
  ViewObj* v = View(view);
  if (!v) return errUnknownControl;
  // Only recorded; the widget is not changed.
  v->active = activated;
  return noErr;
}

SInt32 HIViewGetMaximum(HIViewRef view) {
  ViewObj* v = View(view);
  return v ? v->maximum : 0;
}

OSStatus HIViewSetMaximum(HIViewRef view, SInt32 value) {
  if (OSStatus f = InjectedFailure("HIViewSetMaximum")) return f;
  ViewObj* v = View(view);
  if (!v) return errUnknownControl;
  // The minimum and maximum are stored values only and have no effect on the widget.
  v->maximum = value;
  return noErr;
}

SInt32 HIViewGetMinimum(HIViewRef view) {
  ViewObj* v = View(view);
  return v ? v->minimum : 0;
}

OSStatus HIViewSetMinimum(HIViewRef view, SInt32 value) {
  if (OSStatus f = InjectedFailure("HIViewSetMinimum")) return f;
  ViewObj* v = View(view);
  if (!v) return errUnknownControl;
  v->minimum = value;
  return noErr;
}

OSStatus HIViewGetSizeConstraints(HIViewRef view, HISize* outMin, HISize* outMax) {
  ViewObj* v = View(view);
  if (!v) return errUnknownControl;
  HISize mn{0, 0}, mx{0, 0};
  OSStatus r = noErr;
  EventRef e = 0;
  // SendNew is not used, because the parameters must be read back before the event is released.
  // When no handler answers, its status is returned and both sizes are zero.
  CreateEvent(kCFAllocatorDefault, kEventClassControl, kEventControlGetSizeConstraints, 0, 0, &e);
  r = SendEventToEventTarget(e, v->target);
  if (r == noErr) {
    GetEventParameter(e, kEventParamMinimumSize, typeHISize, nullptr, sizeof mn, nullptr, &mn);
    GetEventParameter(e, kEventParamMaximumSize, typeHISize, nullptr, sizeof mx, nullptr, &mx);
  }
  ReleaseEvent(e);
  if (outMin) *outMin = mn;
  if (outMax) *outMax = mx;
  return r;
}

OSStatus HIViewGetViewForMouseEvent(HIViewRef start, EventRef event, HIViewRef* outView) {
  if (OSStatus f = InjectedFailure("HIViewGetViewForMouseEvent")) return f;
  if (!View(start) || !outView) return errUnknownControl;
  HIPoint at{0, 0};
  // The mouse location, global and in points, must be in the event; its absence returns
  // GetEventParameter's status.
  if (OSStatus s = GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof at, nullptr, &at))
    return s;
  *outView = DeepestAt(start, QPoint(fw::ToPixel(at.x), fw::ToPixel(at.y)));
  return noErr;
}

OSStatus HIViewClick(HIViewRef view, EventRef event) {
  if (OSStatus f = InjectedFailure("HIViewClick")) return f;
  // The click itself is never taken from the toolkit, so the view is already tracking it.
  if (!View(view)) return errUnknownControl;
  // Only checks that the event is a live layer event.
  if (!Get<EventObj>(event)) return paramErr;
  return noErr;
}

static bool EditTextTag(ControlPartCode part, ResType tag) {
  // Only the edit-text part or no part, together with the CFString tag, is supported.
  return (part == kControlEditTextPart || part == kControlNoPart) && tag == kControlEditTextCFStringTag;
}

OSErr GetControlDataSize(ControlRef control, ControlPartCode part, ResType tag, Size* outMaxSize) {
  ViewObj* v = View(control);
  if (!v || v->kind != ViewObj::SearchField) return static_cast<OSErr>(errUnknownControl);
  if (!EditTextTag(part, tag)) return static_cast<OSErr>(errDataNotSupported);
  // The data is a CFStringRef passed by value, so its size is the size of that reference.
  if (outMaxSize) *outMaxSize = sizeof(CFStringRef);
  return noErr;
}

OSErr GetControlData(ControlRef control, ControlPartCode part, ResType tag, Size bufferSize, void* buffer,
                     Size* outActualSize) {
  if (OSStatus f = InjectedFailure("GetControlData")) return static_cast<OSErr>(f);
  ViewObj* v = View(control);
  if (!v || v->kind != ViewObj::SearchField || !v->widget) return static_cast<OSErr>(errUnknownControl);
  if (!EditTextTag(part, tag)) return static_cast<OSErr>(errDataNotSupported);
  // The buffer must hold exactly one CFStringRef, and the new reference is copied into it byte for
  // byte.
  if (bufferSize != static_cast<Size>(sizeof(CFStringRef)) || !buffer) return static_cast<OSErr>(errDataSizeMismatch);
  // A copy the caller owns and releases.
  CFStringRef s = NewString(static_cast<QLineEdit*>(v->widget.data())->text());
  std::memcpy(buffer, &s, sizeof s);
  if (outActualSize) *outActualSize = sizeof s;
  return noErr;
}

OSErr SetControlData(ControlRef control, ControlPartCode part, ResType tag, Size size, const void* data) {
  if (OSStatus f = InjectedFailure("SetControlData")) return static_cast<OSErr>(f);
  ViewObj* v = View(control);
  if (!v || v->kind != ViewObj::SearchField || !v->widget) return static_cast<OSErr>(errUnknownControl);
  if (!EditTextTag(part, tag)) return static_cast<OSErr>(errDataNotSupported);
  if (size != static_cast<Size>(sizeof(CFStringRef)) || !data) return static_cast<OSErr>(errDataSizeMismatch);
  CFStringRef s = 0;
  // `data` points at a CFStringRef, which must name a live layer string.
  std::memcpy(&s, data, sizeof s);
  if (!Get<StringObj>(s)) return paramErr;
  // Set by the program, not typed: no text event follows.
  static_cast<QLineEdit*>(v->widget.data())->setText(ToQString(s));
  return noErr;
}

WindowRef GetControlOwner(ControlRef control) {
  ViewObj* v = View(control);
  // Returns 0 when the view is in no window or its window is gone.
  return v && Window(v->window) ? v->window : 0;
}

OSErr SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part) {
  if (OSStatus f = InjectedFailure("SetKeyboardFocus")) return static_cast<OSErr>(f);
  WindowObj* w = Window(window);
  if (!w || !w->native) return static_cast<OSErr>(errInvalidWindowRef);
  ViewObj* v = View(control);
  // The view must belong to the given window. Since OtherFocusReason passes MovesFocus, a focus
  // change that Qt delivers produces a focus-part event from SearchEdit.
  if (!v || v->window != window || !v->widget) return static_cast<OSErr>(errUnknownControl);
  if (part == kControlNoPart)
    v->widget->clearFocus();
  else
    v->widget->setFocus(Qt::OtherFocusReason);
  return noErr;
}

OSStatus HISearchFieldSetSearchMenu(HIViewRef view, MenuRef menu) {
  if (OSStatus f = InjectedFailure("HISearchFieldSetSearchMenu")) return f;
  ViewObj* v = View(view);
  if (!v || v->kind != ViewObj::SearchField) return errUnknownControl;
  if (menu && !Menu(menu)) return errInvalidMenuRef;
  // The new menu is retained before the old one is released, so setting the same menu again never
  // drops its count to zero. Passing 0 removes the menu.
  if (menu) RetainMenu(menu);
  MenuRef old = v->searchMenu;
  v->searchMenu = menu;
  if (old) ReleaseMenu(old);
  return noErr;
}

OSStatus HISearchFieldGetSearchMenu(HIViewRef view, MenuRef* outMenu) {
  if (OSStatus f = InjectedFailure("HISearchFieldGetSearchMenu")) return f;
  ViewObj* v = View(view);
  if (!v || v->kind != ViewObj::SearchField || !outMenu) return errUnknownControl;
  *outMenu = Menu(v->searchMenu) ? v->searchMenu : 0;
  return noErr;
}

OSStatus HISearchFieldChangeAttributes(HIViewRef view, OptionBits setAttributes, OptionBits clearAttributes) {
  if (OSStatus f = InjectedFailure("HISearchFieldChangeAttributes")) return f;
  ViewObj* v = View(view);
  if (!v || v->kind != ViewObj::SearchField) return errUnknownControl;
  // Setting comes before clearing, so a bit given in both ends up cleared.
  v->attributes = (v->attributes | setAttributes) & ~clearAttributes;
  ApplyAttributes(v);
  return noErr;
}

OSStatus HISearchFieldGetAttributes(HIViewRef view, OptionBits* outAttributes) {
  ViewObj* v = View(view);
  if (!v || v->kind != ViewObj::SearchField || !outAttributes) return errUnknownControl;
  *outAttributes = v->attributes;
  return noErr;
}

OSStatus HISearchFieldSetDescriptiveText(HIViewRef view, CFStringRef text) {
  if (OSStatus f = InjectedFailure("HISearchFieldSetDescriptiveText")) return f;
  ViewObj* v = View(view);
  if (!v || v->kind != ViewObj::SearchField || !v->widget) return errUnknownControl;
  // A text of 0 is accepted and passed on to ToQString.
  if (text && !Get<StringObj>(text)) return paramErr;
  static_cast<QLineEdit*>(v->widget.data())->setPlaceholderText(ToQString(text));
  return noErr;
}

OSStatus HISearchFieldCopyDescriptiveText(HIViewRef view, CFStringRef* outText) {
  if (OSStatus f = InjectedFailure("HISearchFieldCopyDescriptiveText")) return f;
  ViewObj* v = View(view);
  if (!v || v->kind != ViewObj::SearchField || !v->widget || !outText) return errUnknownControl;
  *outText = NewString(static_cast<QLineEdit*>(v->widget.data())->placeholderText());
  return noErr;
}

}  // namespace carbon
