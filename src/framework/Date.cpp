/*
 * Keeps a date as one signed count of seconds since 1904-01-01 00:00 on the local clock, and
 * converts it to and from calendar fields with day-count arithmetic on the proleptic Gregorian
 * calendar. Every getter splits the count into fields. Every setter splits the count, replaces one
 * field and rebuilds the count through Set, which is where out-of-range fields carry into the
 * others. ParseDate instead checks each field's range before it builds a Date, so it fails rather
 * than normalising.
 */
#include "framework/Date.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

namespace fw {

namespace {

// Rounds toward minus infinity rather than zero: FloorDiv(-1, 86400) is 0 - 1 = -1, so one second
// before midnight falls on the previous day.
constexpr int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March so that the leap day is the last day of the year; 400 Gregorian years
  // are exactly 146097 days.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  // Day of the March-based year: March 1 gives (0 + 2) / 5 + 0 = 0, and January 1 (m + 9 = 10)
  // gives 1532 / 5 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The constant makes DaysFromCivil(1970, 1, 1) exactly 0: year 1969, era 4, yoe 369, doy 306,
  // doe 135080, and 4 * 146097 + 135080 = 719468.
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil; the month comes out 1..12 and the day 1..31.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// 66 years including 17 leap years lie between 1904 and 1970, so this is -24107.
constexpr int64_t kEpoch1904 = DaysFromCivil(1904, 1, 1);
// Keeps arithmetic far from overflow; no caller needs dates beyond a million years.
constexpr int64_t kLimit = 1000000LL * 366 * 86400;

// Pads to at least two digits; larger and negative values are printed whole.
std::string Two(int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
  return buf;
}

}  // namespace

Date::Date() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // Uses the POSIX reentrant localtime_r, so the clock read is the local one.
  localtime_r(&t, &tm);
  Set({tm.tm_year + 1900LL, tm.tm_mon + 1LL, tm.tm_mday + 0LL, tm.tm_hour + 0LL, tm.tm_min + 0LL, tm.tm_sec + 0LL});
}

Date::Date(int year, int month, int day, int hour, int minute, int second) {
  Set({year, month, day, hour, minute, second});
}

Date::Fields Date::Split() const {
  // Floor division keeps rest in 0..86399 even for negative counts: secs_ = -1 gives days -1 and
  // rest 86399, that is 23:59:59 on 1903-12-31.
  int64_t days = FloorDiv(secs_, 86400);
  int64_t rest = secs_ - days * 86400;
  Fields f{};
  CivilFromDays(days + kEpoch1904, f.year, f.month, f.day);
  f.hour = rest / 3600;
  f.minute = rest / 60 % 60;
  f.second = rest % 60;
  return f;
}

void Date::Set(Fields f) {
  // Folds the month into the year first: year 2020 with month 13 gives months 24252, so y 2021 and
  // m 1; month 0 gives December of the year before.
  int64_t months = f.year * 12 + (f.month - 1);
  int64_t y = FloorDiv(months, 12);
  int64_t m = months - y * 12 + 1;
  // The day is added as an offset from the 1st, so day 0 is the last day of the month before;
  // hours, minutes and seconds are added as plain seconds and borrow the same way.
  int64_t days = DaysFromCivil(y, m, 1) + (f.day - 1) - kEpoch1904;
  int64_t s = days * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
  // The stored count always lies within about a million years of 1904.
  secs_ = std::clamp(s, -kLimit, kLimit);
}

int Date::Year() const { return static_cast<int>(Split().year); }
int Date::Month() const { return static_cast<int>(Split().month); }
int Date::Day() const { return static_cast<int>(Split().day); }
int Date::Hour() const { return static_cast<int>(Split().hour); }
int Date::Minute() const { return static_cast<int>(Split().minute); }
int Date::Second() const { return static_cast<int>(Split().second); }

void Date::Year(int v) {
  Fields f = Split();
  f.year = v;
  Set(f);
}
void Date::Month(int v) {
  Fields f = Split();
  f.month = v;
  Set(f);
}
void Date::Day(int v) {
  Fields f = Split();
  f.day = v;
  Set(f);
}
void Date::Hour(int v) {
  Fields f = Split();
  f.hour = v;
  Set(f);
}
void Date::Minute(int v) {
  Fields f = Split();
  f.minute = v;
  Set(f);
}
void Date::Second(int v) {
  Fields f = Split();
  f.second = v;
  Set(f);
}

int Date::DayOfWeek() const {
  // 1970-01-01 was a Thursday (5 with Sunday = 1).
  int64_t days = FloorDiv(secs_, 86400) + kEpoch1904;
  // Days since 1970. The first % 7 may be negative, so 7 is added before the final % 7. On
  // 1970-01-01, days is 0, giving (0 + 7 + 4) % 7 = 4 (Thursday), and the result is 5.
  int64_t w = (days % 7 + 7 + 4) % 7;  // 0 = Sunday
  return static_cast<int>(w) + 1;
}

int Date::DayOfYear() const {
  Fields f = Split();
  return static_cast<int>(DaysFromCivil(f.year, f.month, f.day) - DaysFromCivil(f.year, 1, 1) + 1);
}

std::string Date::SQLDate() const {
  Fields f = Split();
  char buf[64];
  // Years are padded to four digits; a negative year keeps its sign.
  std::snprintf(buf, sizeof buf, "%04lld-", static_cast<long long>(f.year));
  return buf + Two(f.month) + "-" + Two(f.day);
}

std::string Date::SQLDateTime() const {
  Fields f = Split();
  return SQLDate() + " " + Two(f.hour) + ":" + Two(f.minute) + ":" + Two(f.second);
}

bool Date::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int Date::DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // An out-of-range month yields 0 days, so any day fails a range test against it.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

namespace {

// Splits "12/31/2020" into digit fields at one separator kind; false on anything else.
bool Fields3(const std::string& s, std::vector<std::string>& out, char& sep) {
  // Example: "12/31/2020" gives {"12","31","2020"} with sep '/'. "12/31-2020" fails on the mixed
  // separators, and "1//2" fails on the empty field.
  out.clear();
  sep = 0;
  std::string cur;
  for (char c : s) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      cur += c;
    } else if (c == '-' || c == '/' || c == '.') {
      if (sep && c != sep) return false;
      sep = c;
      if (cur.empty()) return false;
      out.push_back(cur);
      cur.clear();
    } else {
      return false;
    }
  }
  if (cur.empty()) return false;
  out.push_back(cur);
  return out.size() == 3;
}

bool TimeFields(std::string s, int& h, int& m, int& sec) {
  // A final Z or z is dropped, and the ":" appended to the text flushes the last field; each field
  // is capped at two digits, so stoi never overflows.
  if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) s.pop_back();
  std::vector<int> parts;
  std::string cur;
  for (char c : s + ":") {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      cur += c;
      if (cur.size() > 2) return false;
    } else if (c == ':') {
      if (cur.empty()) return false;
      parts.push_back(std::stoi(cur));
      cur.clear();
    } else {
      return false;
    }
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  h = parts[0];
  m = parts[1];
  sec = parts.size() == 3 ? parts[2] : 0;
  // Values cannot be negative because only digits are read, so only the upper bounds are checked;
  // "9:5" is accepted as 09:05:00.
  return h < 24 && m < 60 && sec < 60;
}

}  // namespace

bool ParseDate(const std::string& text, Date& d) {
  std::string s(text);
  // The spaces around a date are ASCII ones, whatever the desktop's language.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.back())) s.pop_back();
  size_t b = 0;
  while (b < s.size() && space(s[b])) ++b;
  s = s.substr(b);
  std::string datePart = s, timePart;
  // The date ends at the first space or T, as in "2020-01-02T10:00"; a cut with nothing after it
  // fails.
  size_t cut = s.find_first_of(" T");
  if (cut != std::string::npos) {
    datePart = s.substr(0, cut);
    timePart = s.substr(cut + 1);
    while (!timePart.empty() && timePart.front() == ' ') timePart.erase(0, 1);
    if (timePart.empty()) return false;
  }
  std::vector<std::string> f;
  char sep = 0;
  if (!Fields3(datePart, f, sep)) return false;
  // At most four digits per field keeps every stoi below 10000.
  for (const auto& x : f)
    if (x.size() > 4) return false;
  int y, m, day;
  if (f[0].size() == 4) {
    // A four-digit first field is year-first, which takes only '-' or '/'.
    if (sep == '.') return false;
    y = std::stoi(f[0]);
    m = std::stoi(f[1]);
    day = std::stoi(f[2]);
  } else {
    if (f[0].size() > 2 || f[1].size() > 2) return false;
    m = std::stoi(f[0]);
    day = std::stoi(f[1]);
    y = std::stoi(f[2]);
    // Only a two-digit year is widened: "1/2/49" is 2049, "1/2/50" is 1950, and "1/2/123" stays
    // year 123.
    if (f[2].size() == 2) y += y >= 50 ? 1900 : 2000;
  }
  // DaysInMonth makes February 29 valid only in leap years.
  if (y < 1 || m < 1 || m > 12 || day < 1 || day > Date::DaysInMonth(y, m)) return false;
  int h = 0, mi = 0, sec = 0;
  if (!timePart.empty() && !TimeFields(timePart, h, mi, sec)) return false;
  // d is written only here, after every check has passed.
  d = Date(y, m, day, h, mi, sec);
  return true;
}

}  // namespace fw
