#include "framework/Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace fw {

int ScreenCount() {
  if (!qGuiApp) return 0;
  return static_cast<int>(QGuiApplication::screens().size());
}

ScreenPtr GetScreen(int index) {
  if (!qGuiApp) return nullptr;
  QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  // The main screen comes first, the others in the desktop's order.
  if (primary) {
    screens.removeAll(primary);
    screens.prepend(primary);
  }
  if (index < 0 || index >= screens.size()) return nullptr;
  QScreen* s = screens[index];
  if (!s) return nullptr;
  QRect g = s->geometry(), a = s->availableGeometry();
  return std::make_shared<class Screen>(g.x(), g.y(), g.width(), g.height(), a.x(), a.y(), a.width(), a.height(),
                                  s->depth());
}

ScreenPtr Screen(int index) { return GetScreen(index); }

}  // namespace fw
