#pragma once
// Window and control design properties (frame buttons, placement, full screen, tab acceptance,
// underline), set in the designed order. Each one is the framework's own property: a property the
// framework lost would be a compile error here, never a design value dropped without notice.
#include <string>

namespace design {

template <class W>
void MaximizeButton(W& w, bool v) {
  w.MaximizeButton(v);
}
template <class W>
void MinimizeButton(W& w, bool v) {
  w.MinimizeButton(v);
}
template <class W>
void CloseButton(W& w, bool v) {
  w.CloseButton(v);
}
template <class W>
void MenuBarVisible(W& w, bool v) {
  w.MenuBarVisible(v);
}
template <class W>
void FullScreen(W& w, bool v) {
  w.FullScreen(v);
}
template <class W>
void LiveResize(W& w, bool v) {
  w.LiveResize(v);
}
template <class W>
void Placement(W& w, int v) {
  w.Placement(v);
}
template <class W>
void Composite(W& w, bool v) {
  w.Composite(v);
}
// A canvas's acceptance of the Tab key.
template <class C>
void AcceptTabs(C& c, bool v) {
  c.AcceptTabs(v);
}
// A static text's underline.
template <class T>
void Underline(T& t, bool v) {
  t.Underline(v);
}

}  // namespace design
