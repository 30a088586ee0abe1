#pragma once
// Text and number helpers shared by the whole program.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The one text-equality rule: letter case does not matter (as for the engine's names).
bool TextEqual(std::string_view a, std::string_view b);
std::string Lowercase(std::string_view s);
std::string Uppercase(std::string_view s);
std::string Trim(std::string_view s);

// A double becomes a pixel once, at the end of a computation: truncated toward zero,
// 0 for NaN and infinities, saturated at the int range.
int ToPixel(double v);

// Number <-> text the way the program shows numbers: integers without a fraction.
std::string Str(double v);
std::string Str(int64_t v);
inline std::string Str(int v) { return Str(static_cast<int64_t>(v)); }
// Leading number of a text, 0 when there is none (never throws).
double Val(std::string_view s);

std::vector<std::string> Split(std::string_view s, std::string_view delimiter);
std::string Join(const std::vector<std::string>& parts, std::string_view delimiter);
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// Number of characters (code points) in UTF-8 text.
size_t CharCount(std::string_view s);

// The platform's end-of-line sequence.
inline constexpr const char* EndOfLine = "\n";

}  // namespace fw
