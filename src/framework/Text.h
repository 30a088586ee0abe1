#pragma once
// Text and number helpers shared by the whole program.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The one text-equality rule: letter case does not matter. (Table and column names follow the
// engine's own rule instead: fw::db::SameName.)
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

// The key form of a text under the one equality rule: two texts are TextEqual exactly when their
// folded forms are equal (dictionaries hash this).
std::string FoldCase(std::string_view s);

// Numbers in files, preferences, setting texts and SQL are read and written here and nowhere else,
// always with a decimal point: the desktop's locale (a decimal comma, say) never plays a part.
//
// The number at the very start of `s`: an optional sign, digits with an optional decimal point, an
// optional exponent, or "inf" / "nan". The count of characters it takes, 0 when `s` does not start
// with a number (`out` is then 0). A number too large for a double reads as an infinity of its sign,
// one too small as 0.
size_t ScanNumber(std::string_view s, double& out);
// The shortest decimal text that reads back as exactly the same double ("0.1", "1e+20", "nan").
std::string DoubleText(double v);
// `v` with exactly `decimals` digits after the point, no point for 0 ("0.67", "-1234567");
// "nan", "inf" and "-inf" for those.
std::string NumberText(double v, int decimals);
// The leading number of a text (after white space), like Val; false when the text holds no
// number or the number is not finite ("nan", "inf", "1e400"), and `out` is then 0.
bool ParseNumber(std::string_view s, double& out);

// The platform's end-of-line sequence.
inline constexpr const char* EndOfLine = "\n";

}  // namespace fw
