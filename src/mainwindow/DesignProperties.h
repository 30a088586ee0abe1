#pragma once
// Window design properties that only some platforms' windows offer (frame buttons, placement,
// full screen). Each is applied where the framework's window has it and is otherwise left to the
// platform's default, which on this platform already gives a document window with a title bar,
// close and minimise buttons.
#include <string>

namespace design {

template <class W>
void MaximizeButton(W& w, bool v) {
  if constexpr (requires { w.MaximizeButton(v); }) w.MaximizeButton(v);
}
template <class W>
void MinimizeButton(W& w, bool v) {
  if constexpr (requires { w.MinimizeButton(v); }) w.MinimizeButton(v);
}
template <class W>
void CloseButton(W& w, bool v) {
  if constexpr (requires { w.CloseButton(v); }) w.CloseButton(v);
}
template <class W>
void MenuBarVisible(W& w, bool v) {
  if constexpr (requires { w.MenuBarVisible(v); }) w.MenuBarVisible(v);
}
template <class W>
void FullScreen(W& w, bool v) {
  if constexpr (requires { w.FullScreen(v); }) w.FullScreen(v);
}
template <class W>
void LiveResize(W& w, bool v) {
  if constexpr (requires { w.LiveResize(v); }) w.LiveResize(v);
}
template <class W>
void Placement(W& w, int v) {
  if constexpr (requires { w.Placement(v); }) w.Placement(v);
}
template <class W>
void Composite(W& w, bool v) {
  if constexpr (requires { w.Composite(v); }) w.Composite(v);
}
// A canvas's acceptance of the Tab key.
template <class C>
void AcceptTabs(C& c, bool v) {
  if constexpr (requires { c.AcceptTabs(v); }) c.AcceptTabs(v);
}
// A static text's underline.
template <class T>
void Underline(T& t, bool v) {
  if constexpr (requires { t.Underline(v); }) t.Underline(v);
}

}  // namespace design
