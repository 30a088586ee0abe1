// Test hooks: real key, mouse and focus events delivered to the widgets behind the views.
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

#include "carbon/CarbonObjects.h"
#include "carbon/CarbonTesting.h"
#include "framework/Window.h"

namespace carbon::testing {

using namespace detail;

namespace {

// Resolves a view reference to its line edit. It returns null for an unknown reference, for a view
// of another kind, or for a search field whose widget is already destroyed, because the QPointer
// is then empty. The static_cast depends on HISearchFieldCreate always giving a search field a
// line edit.
QLineEdit* Edit(HIViewRef view) {
  ViewObj* v = View(view);
  if (!v || v->kind != ViewObj::SearchField || !v->widget) return nullptr;
  return static_cast<QLineEdit*>(v->widget.data());
}

// Both events go through QApplication::sendEvent, so the widget has handled the press and the
// release before this returns, and no turn of the event loop is needed.
void SendKey(QWidget* w, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

// `at` is in the widget's own coordinates, and the global position is derived from it. The release
// reports NoButton as the buttons held, since the left button is up by then.
void ClickWidget(QWidget* w, const QPoint& at) {
  QPoint global = w->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// The tool button the line edit shows for one of its actions.
QToolButton* ButtonFor(QLineEdit* e, QAction* a) {
  // The line edit makes its own tool buttons for added actions, so the button is found by its
  // defaultAction. When none matches, the caller triggers the action directly instead.
  for (QToolButton* b : e->findChildren<QToolButton*>())
    if (b->defaultAction() == a) return b;
  return nullptr;
}

void ClickAction(HIViewRef view, bool cancel) {
  ViewObj* v = View(view);
  QLineEdit* e = Edit(view);
  if (!e) return;
  // `v` is not null here, because Edit has already resolved the same reference.
  QAction* a = cancel ? v->cancelAction : v->searchAction;
  if (!a || !a->isVisible()) return;  // a hidden button cannot be clicked
  if (QToolButton* b = ButtonFor(e, a))
    ClickWidget(b, b->rect().center());
  else
    a->trigger();
}

}  // namespace

void TypeText(HIViewRef view, const std::string& text) {
  QLineEdit* e = Edit(view);
  if (!e) return;
  QString s = QString::fromStdString(text);
  // The text is sent one character per key, and a surrogate pair counts as one two-unit chunk. For
  // example, "aX" sends key 'A' with text "a", then key 'X' with text "X". A character outside the
  // basic plane goes out as Key_unknown with its two-unit text.
  for (int i = 0; i < s.size(); ++i) {
    QString ch = s.mid(i, s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1);
    // Skips the low half of a pair so that it is not sent a second time.
    i += ch.size() - 1;
    SendKey(e, ch.size() == 1 ? int(QChar(ch[0]).toUpper().unicode()) : int(Qt::Key_unknown), ch);
  }
}

void PressKey(HIViewRef view, int key) {
  QLineEdit* e = Edit(view);
  if (!e) return;
  // Handles the codes listed in the header. Any other code is sent as Key_unknown with that code
  // as its text, so the edit may insert it as a character.
  switch (key) {
    case 8:
      SendKey(e, Qt::Key_Backspace, QString());
      break;
    case 13:
      SendKey(e, Qt::Key_Return, QStringLiteral("\r"));
      break;
    case 3:
      SendKey(e, Qt::Key_Enter, QStringLiteral("\r"));
      break;
    case 27:
      SendKey(e, Qt::Key_Escape, QString(QChar(27)));
      break;
    default:
      SendKey(e, Qt::Key_unknown, QString(QChar(key)));
  }
}

void ClickCancelButton(HIViewRef view) { ClickAction(view, true); }
void ClickSearchIcon(HIViewRef view) { ClickAction(view, false); }

void ClickInWindow(fw::Window& w, int x, int y) {
  QMainWindow* nw = w.NativeWindow();
  if (!nw) return;
  nw->winId();  // the native window exists from here on, as it does once shown
  QWindow* handle = nw->windowHandle();
  if (!handle) return;
  // Content coordinates are mapped to main-window coordinates, then to global ones. The events go
  // to the QWindow handle rather than to a widget, so Qt routes them to whatever widget lies under
  // the point. The MouseObserver filter in CarbonViews also sees them there, at the native window.
  QPoint local = w.ContentWidget()->mapTo(nw, QPoint(x, y));
  QPoint global = nw->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &release);
}

void FocusView(HIViewRef view) {
  QLineEdit* e = Edit(view);
  if (!e) return;
  QWidget* top = e->window();
  // Activation is requested both ways so that the edit's window counts as the active one before it
  // takes the focus.
  top->activateWindow();
  QApplication::setActiveWindow(top);
  e->setFocus(Qt::MouseFocusReason);
  // An inactive window only records its focus widget; deliver the change as activation would.
  if (!e->hasFocus()) {
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(e, &in);
  }
}

void FocusElsewhere(fw::Window& w) {
  QWidget* content = w.ContentWidget();
  if (!content) return;
  // Remembers the old focus widget. If it still reports focus after the move, a FocusOut is
  // delivered to it by hand, as FocusView does for FocusIn.
  QWidget* had = QApplication::focusWidget();
  content->setFocus(Qt::MouseFocusReason);
  if (had && had != content && had->hasFocus()) {
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(had, &out);
  }
}

std::string ShownText(HIViewRef view) {
  QLineEdit* e = Edit(view);
  return e ? e->text().toStdString() : std::string();
}

std::string ShownPlaceholder(HIViewRef view) {
  QLineEdit* e = Edit(view);
  return e ? e->placeholderText().toStdString() : std::string();
}

bool CancelButtonShown(HIViewRef view) {
  ViewObj* v = View(view);
  return v && v->cancelAction && v->cancelAction->isVisible();
}

bool SearchIconShown(HIViewRef view) {
  ViewObj* v = View(view);
  return v && v->searchAction && v->searchAction->isVisible();
}

bool WidgetVisible(HIViewRef view) {
  QLineEdit* e = Edit(view);
  // A parent is required, since a detached edit is kept hidden. Visibility is judged against the
  // edit's own window, so a window not yet shown still counts.
  return e && e->parentWidget() && e->isVisibleTo(e->window());
}

bool WidgetEnabled(HIViewRef view) {
  QLineEdit* e = Edit(view);
  return e && e->isEnabled();
}

bool HasKeyboardFocus(HIViewRef view) {
  QLineEdit* e = Edit(view);
  // Also true when the edit is only the recorded focus widget of an inactive window.
  return e && (e->hasFocus() || e->window()->focusWidget() == e);
}

void WidgetGeometry(HIViewRef view, int& x, int& y, int& w, int& h) {
  // All four outputs are zeroed first, so an unknown view reads as an empty rectangle at the
  // origin.
  x = y = w = h = 0;
  if (QLineEdit* e = Edit(view)) {
    QRect g = e->geometry();
    x = g.x();
    y = g.y();
    w = g.width();
    h = g.height();
  }
}

}  // namespace carbon::testing
