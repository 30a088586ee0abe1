/*
 * Converts a Color's red, green and blue bytes to and from hue, saturation and value through
 * QColor; Alpha takes no part.
 */
#include "framework/Color.h"

#include <QColor>
#include <cmath>

namespace fw {

namespace {
QColor Q(const Color& c) { return QColor(c.Red, c.Green, c.Blue); }
double Clamp01(double v) { return std::isfinite(v) ? (v < 0 ? 0 : v > 1 ? 1 : v) : 0; }
}  // namespace

double Color::Hue() const {
  double h = Q(*this).hsvHueF();
  // QColor gives hue -1 for a grey; it reads as 0 here.
  return h < 0 ? 0 : h;
}
double Color::Saturation() const { return Q(*this).hsvSaturationF(); }
double Color::Value() const { return Q(*this).valueF(); }

Color HSV(double h, double s, double v) {
  // Keeps the fraction so hue wraps: 1.25 gives 0.25, -0.25 gives 0.75; NaN or infinity gives 0.
  h = std::isfinite(h) ? h - std::floor(h) : 0;
  QColor q = QColor::fromHsvF(static_cast<float>(h), static_cast<float>(Clamp01(s)), static_cast<float>(Clamp01(v)));
  return Color(static_cast<uint8_t>(q.red()), static_cast<uint8_t>(q.green()), static_cast<uint8_t>(q.blue()));
}

}  // namespace fw
