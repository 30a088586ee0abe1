/*
 * Reports whether the window's native frame is both shown and the desktop's active window.
 */
#include <QMainWindow>

#include "framework/Window.h"

namespace fw {

bool Window::Active() const {
  QMainWindow* w = NativeWindow();
  // False while there is no native window.
  return w && w->isVisible() && w->isActiveWindow();
}

}  // namespace fw
