/*
 * String and number helpers on UTF-8 std::string. Case-insensitive comparison and case mapping go
 * through QString; splitting, joining, replacing and counting code points work on bytes. Numbers
 * are converted with <charconv>. Parsing flows through ScanNumber, which adds C-library handling
 * of a leading '+' and of out-of-range values to from_chars; ParseNumber and Val wrap it, skip
 * leading whitespace and reject non-finite results. Formatting goes through ToChars, which spells
 * NaN and infinity itself.
 */
#include "framework/Text.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace fw {

namespace {
// The explicit length handles views that are not NUL-terminated or that contain NUL bytes.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The spaces a number may follow in a text (those the C library skips).
std::string_view SkipSpace(std::string_view s) {
  size_t i = 0;
  // These are the six characters that isspace accepts in the C locale.
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f'))
    ++i;
  return s.substr(i);
}

// Whether a decimal number that does not fit a double is too large (rather than too small): where
// its first significant digit stands relative to the point, moved by the exponent.
bool TooLarge(std::string_view n) {
  // Leading zeros are not counted. "123e5" gives place 3 plus exponent 5, which is 8 and so too
  // large; "0.00012e-400" gives place -3 plus -400, so too small.
  size_t i = n.empty() || (n[0] != '-' && n[0] != '+') ? 0 : 1;
  long long place = 0;  // digits of the significant part before the point, negative after it
  bool seen = false, point = false;
  for (; i < n.size(); ++i) {
    char c = n[i];
    if (c == '.') {
      point = true;
    } else if (IsDigit(c)) {
      if (!seen && c != '0') seen = true;
      if (seen && !point) ++place;
      if (!seen && point) --place;
    } else {
      break;
    }
  }
  long long exponent = 0;
  if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
    bool negative = i + 1 < n.size() && n[i + 1] == '-';
    for (size_t j = i + 1; j < n.size(); ++j)
      if (IsDigit(n[j]) && exponent < 1000000000) exponent = exponent * 10 + (n[j] - '0');
    if (negative) exponent = -exponent;
  }
  return place + exponent > 0;
}

std::string ToChars(double v, std::chars_format format, int precision) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // Room for the 309 digits of the largest double before the point and every digit asked for after it.
  std::string buf(static_cast<size_t>(330 + std::max(0, precision)), '\0');
  char* first = buf.data();
  char* last = first + buf.size();
  // A negative precision selects the shortest form that reads back to the same double.
  auto res = precision < 0 ? std::to_chars(first, last, v) : std::to_chars(first, last, v, format, precision);
  // On a conversion error the result is empty.
  buf.resize(res.ec == std::errc() ? static_cast<size_t>(res.ptr - first) : 0);
  return buf;
}
}  // namespace

bool TextEqual(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) {
    bool same = true;
    // An exact byte match returns early, before any conversion to QString.
    for (size_t i = 0; i < a.size() && same; ++i) same = a[i] == b[i];
    if (same) return true;
  }
  return Q(a).compare(Q(b), Qt::CaseInsensitive) == 0;
}

std::string Lowercase(std::string_view s) { return Q(s).toLower().toStdString(); }
std::string Uppercase(std::string_view s) { return Q(s).toUpper().toStdString(); }

std::string Trim(std::string_view s) {
  // Trims only space, tab, CR and LF, fewer characters than SkipSpace skips.
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

int ToPixel(double v) {
  // NaN and infinities give 0; other values are clamped to int's range, then truncated toward
  // zero, so -2.7 gives -2.
  if (!std::isfinite(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(std::trunc(v));
}

std::string Str(int64_t v) { return std::to_string(v); }

std::string Str(double v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
  // Integral values below 1e15 print as integers: 3.0 gives "3" and -0.0 gives "0". Others use 15
  // significant digits, so 0.1 gives "0.1" and 1e20 gives "1e+20".
  if (std::trunc(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
  return ToChars(v, std::chars_format::general, 15);
}

double Val(std::string_view s) {
  double d = 0;
  // Any failure leaves 0.
  ParseNumber(s, d);
  return d;
}

// An empty delimiter returns the whole string as one part. Adjacent delimiters give empty parts:
// "a,,b" split on "," gives {"a","","b"}, and an empty input gives {""}.
std::vector<std::string> Split(std::string_view s, std::string_view delimiter) {
  std::vector<std::string> out;
  if (delimiter.empty()) {
    out.emplace_back(s);
    return out;
  }
  size_t pos = 0;
  while (true) {
    size_t hit = s.find(delimiter, pos);
    if (hit == std::string_view::npos) {
      out.emplace_back(s.substr(pos));
      return out;
    }
    out.emplace_back(s.substr(pos, hit - pos));
    pos = hit + delimiter.size();
  }
}

std::string Join(const std::vector<std::string>& parts, std::string_view delimiter) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += delimiter;
    out += parts[i];
  }
  return out;
}

// Matches are replaced left to right without overlap and are not rescanned: replacing "aa" in
// "aaa" happens once.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out += s.substr(pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  out += s.substr(pos);
  return out;
}

size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string FoldCase(std::string_view s) {
  std::string out(s);
  bool ascii = true;
  for (char& c : out) {
    // On the first non-ASCII byte, the partly lowered copy is abandoned and the original is
    // case-folded by Qt instead.
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (ascii) return out;
  return Q(s).toCaseFolded().toStdString();
}

size_t ScanNumber(std::string_view s, double& out) {
  out = 0;
  // A plus sign is taken as the C library takes it; a sign after it is not.
  size_t sign = !s.empty() && s[0] == '+' ? 1 : 0;
  if (sign && (s.size() < 2 || s[1] == '-' || s[1] == '+')) return 0;
  const char* first = s.data() + sign;
  const char* last = s.data() + s.size();
  double d = 0;
  auto res = std::from_chars(first, last, d, std::chars_format::general);
  if (res.ptr == first) return 0;
  const size_t taken = static_cast<size_t>(res.ptr - s.data());
  // On out-of-range input, from_chars leaves d as it was, so the result is chosen here: "1e999"
  // becomes infinity and "1e-999" becomes 0, keeping the sign.
  if (res.ec == std::errc::result_out_of_range) {
    bool negative = *first == '-';
    if (TooLarge(std::string_view(first, static_cast<size_t>(res.ptr - first))))
      d = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    else
      d = negative ? -0.0 : 0.0;
  } else if (res.ec != std::errc()) {
    return 0;
  }
  out = d;
  // The result is the number of bytes consumed, '+' included; 0 means failure.
  return taken;
}

std::string DoubleText(double v) { return ToChars(v, std::chars_format::general, -1); }

std::string NumberText(double v, int decimals) {
  // Negative decimals count as 0; NumberText(1.234, 2) gives "1.23".
  return ToChars(v, std::chars_format::fixed, std::max(0, decimals));
}

bool ParseNumber(std::string_view s, double& out) {
  double d = 0;
  // Trailing text is ignored, so "12abc" gives 12 and true. Infinite results, such as "1e999", and
  // the "inf" and "nan" spellings that from_chars accepts, are rejected with 0.
  if (!ScanNumber(SkipSpace(s), d) || !std::isfinite(d)) {
    out = 0;
    return false;
  }
  out = d;
  return true;
}

}  // namespace fw
