#pragma once
// A date and time of day on the local clock. Every setter normalises the whole date, so a field
// out of its range carries into the others (month 13 is January of the next year, day 0 the last
// day of the month before, minute -1 the last minute of the hour before). Gregorian calendar.
#include <cstdint>
#include <string>

namespace fw {

class Date {
 public:
  Date();  // now
  Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  void Year(int v);
  void Month(int v);
  void Day(int v);
  void Hour(int v);
  void Minute(int v);
  void Second(int v);

  int DayOfWeek() const;  // 1 = Sunday .. 7 = Saturday
  int DayOfYear() const;  // 1-based

  std::string SQLDate() const;      // YYYY-MM-DD
  std::string SQLDateTime() const;  // YYYY-MM-DD HH:MM:SS

  // Seconds since 1 January 1904 00:00:00 on the same clock.
  int64_t TotalSeconds() const { return secs_; }
  void TotalSeconds(int64_t v) { secs_ = v; }

  bool operator==(const Date& o) const { return secs_ == o.secs_; }
  bool operator<(const Date& o) const { return secs_ < o.secs_; }

  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

 private:
  struct Fields {
    int64_t year, month, day, hour, minute, second;
  };
  Fields Split() const;
  void Set(Fields f);
  int64_t secs_ = 0;
};

// Reads a date without looking at the locale. Accepted: "YYYY-MM-DD" and "YYYY/MM/DD" (a four-digit
// first field), "M/D/YYYY", "M-D-YYYY" and "M.D.YYYY" (a two-digit year is 19xx from 50 on and 20xx
// below; other years are taken as written), each optionally followed by a time "HH:MM" or "HH:MM:SS" after a space or a "T" (and a
// final "Z"). A date without a time is at 00:00:00. Fields must be in range. On failure `d` is
// left unchanged and the result is false.
bool ParseDate(const std::string& text, Date& d);

}  // namespace fw
