#pragma once
#include <cstdint>

namespace fw {

// A colour; Alpha 0 is opaque, 255 fully transparent (as the program's colours are written).
struct Color {
  uint8_t Red = 0, Green = 0, Blue = 0, Alpha = 0;

  constexpr Color() = default;
  constexpr Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0) : Red(r), Green(g), Blue(b), Alpha(a) {}

  // Hue, saturation and value in 0..1.
  double Hue() const;
  double Saturation() const;
  double Value() const;

  // 0xRRGGBB
  constexpr uint32_t ToRGB() const { return (uint32_t(Red) << 16) | (uint32_t(Green) << 8) | Blue; }
  constexpr bool operator==(const Color&) const = default;
};

constexpr Color RGB(int r, int g, int b, int a = 0) {
  auto c = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return Color(c(r), c(g), c(b), c(a));
}
// h, s, v in 0..1 (out-of-range values are clamped; h wraps).
Color HSV(double h, double s, double v);

namespace Colors {
inline constexpr Color Black = RGB(0, 0, 0);
inline constexpr Color White = RGB(255, 255, 255);
}  // namespace Colors

}  // namespace fw
