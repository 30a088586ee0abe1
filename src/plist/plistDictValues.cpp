// Typed getters and setters: every value is held as text with its type name.
#include <cmath>
#include <limits>
#include <string_view>

#include "framework/Text.h"
#include "plist/plist.h"
#include "plist/plistDict.h"
#include "plist/plistInternal.h"

using fw::TextEqual;

namespace {

// The result of reading text as a number: None when no number could be read (the value is then 0),
// Fits for a finite number, and Unfit for one that was read but is not finite.
enum class Number { None, Fits, Unfit };

// Text to number the way the store reads its files: no number at all reads as 0; a number
// that is not finite ("nan", "1e400") does not fit and the caller's default is used.
Number ReadNumber(const std::string& text, double& out) {
  // Zeroed first so that a None result still leaves 0 in `out`.
  out = 0;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  double d = 0;
  if (!fw::ScanNumber(std::string_view(text).substr(i), d)) return Number::None;
  if (!std::isfinite(d)) return Number::Unfit;
  out = d;
  return Number::Fits;
}

// A whole-number text of a double, rounded; never converts a value that is not finite.
std::string IntegerText(double v) {
  if (!std::isfinite(v)) return "0";
  double r = std::round(v);
  // std::round(-0.4) gives a negative zero, which compares equal to 0, so it is written as "0"
  // rather than passed to the formatter.
  if (r == 0) return "0";
  return fw::NumberText(r, 0);
}

// Truncates toward zero before the range check, so 2147483647.9 fits as 2147483647 while
// -2147483649.0 and any non-finite value fail and leave `out` unchanged.
bool ToInt32(double d, int32_t& out) {
  if (!std::isfinite(d)) return false;
  double t = std::trunc(d);
  if (t < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
      t > static_cast<double>(std::numeric_limits<int32_t>::max()))
    return false;
  out = static_cast<int32_t>(t);
  return true;
}

}  // namespace

// The error state lives on the root document, so every node reports into it; a node without a root
// records nothing, and the message is shown only while the root's debug flag is set.
void plistDict::SetError(bool isError, const std::string& message) const {
  if (!rootClass) return;
  rootClass->error = isError;
  rootClass->errorMessage = message;
  if (isError && rootClass->debug) plistMessage(message);
}

// Pads to two digits: 7 gives "07" and 12 stays "12".
std::string plistDict::MakeTwo(int32_t n) { return n >= 10 ? fw::Str(n) : "0" + fw::Str(n); }

// Clears the shared error, then returns 2 for a key with no type yet, 1 when the stored type name
// matches, and 0 (with a mismatch error) otherwise; the setters refuse only on 0, so a new key
// always takes the setter's type.
int32_t plistDict::CheckType(const std::string& key, const std::string& typeName) {
  SetError(false, "");
  const std::string* t = types.Find(key);
  if (!t) return 2;
  if (TextEqual(*t, typeName)) return 1;
  SetError(true, "Type Mismatch: " + key + " is a " + *t);
  return 0;
}

// Dict and array nodes have no scalar text to read. A key with no type reads as "" here and
// passes.
bool plistDict::TypeOK(const std::string& key) {
  std::string t = types.Lookup(key, "");
  if (TextEqual(t, "dict") || TextEqual(t, "array")) {
    SetError(true, "Illegal Type: " + key + " is a " + t);
    return false;
  }
  return true;
}

// Value and type are always written together, and the key's searched flag is reset to false.
void plistDict::Store(const std::string& key, const std::string& type, const std::string& text) {
  values.Value(key, text);
  types.Value(key, type);
  searched.Value(key, false);
}

// Only the year is left unpadded, so year 12 is written as "12", matching how ParseDateText reads
// it back; month 3 becomes "03".
std::string plistDateText(const fw::Date& d) {
  return fw::Str(d.Year()) + "-" + (d.Month() >= 10 ? fw::Str(d.Month()) : "0" + fw::Str(d.Month())) + "-" +
         (d.Day() >= 10 ? fw::Str(d.Day()) : "0" + fw::Str(d.Day())) + "T" +
         (d.Hour() >= 10 ? fw::Str(d.Hour()) : "0" + fw::Str(d.Hour())) + ":" +
         (d.Minute() >= 10 ? fw::Str(d.Minute()) : "0" + fw::Str(d.Minute())) + ":" +
         (d.Second() >= 10 ? fw::Str(d.Second()) : "0" + fw::Str(d.Second())) + "Z";
}

void plistDict::SetString(const std::string& key, const std::string& value) {
  if (CheckType(key, "string") == 0) return;
  Store(key, "string", value);
}

// Rounds half away from zero: 2.5 is stored as "3" and -2.5 as "-3"; a value that is not finite is
// stored as "0".
void plistDict::SetInteger(const std::string& key, double value) {
  if (CheckType(key, "integer") == 0) return;
  Store(key, "integer", IntegerText(value));
}

void plistDict::SetDouble(const std::string& key, double value) {
  if (CheckType(key, "real") == 0) return;
  Store(key, "real", fw::DoubleText(value));
}

void plistDict::SetReal(const std::string& key, double value) { SetDouble(key, value); }

void plistDict::SetBoolean(const std::string& key, bool value) {
  if (CheckType(key, "boolean") == 0) return;
  Store(key, "boolean", value ? "true" : "false");
}

void plistDict::SetDate(const std::string& key, const fw::Date& value) {
  if (CheckType(key, "date") == 0) return;
  Store(key, "date", plistDateText(value));
}

// Unlike the other setters, this skips CheckType, so it replaces a value of any type.
void plistDict::SetData(const std::string& key, const std::string& value) { Store(key, "data", value); }

// A missing key is first stored as a string holding the fallback, so a read also creates the key;
// the error state is then cleared before the value is checked.
std::string plistDict::GetValue(const std::string& key, const std::string& fallback) {
  if (!Exists(key)) SetString(key, fallback);
  SetError(false, "");
  if (const std::string* v = values.Find(key)) return TypeOK(key) ? *v : std::string();
  SetError(true, "Key " + key + " does not exist");
  return "";
}

std::string plistDict::GetString(const std::string& key, const std::string& fallback) {
  return GetValue(key, fallback);
}
std::string plistDict::GetData(const std::string& key, const std::string& fallback) { return GetValue(key, fallback); }

// A missing key is stored as an integer holding the fallback. Text with no number gives 0, not the
// fallback; a value that is not finite or lies outside the int32 range gives the fallback. For
// example, "3.9" gives 3 and "1e12" gives the fallback.
int32_t plistDict::GetInteger(const std::string& key, int32_t fallback) {
  if (!Exists(key)) SetInteger(key, fallback);
  if (!TypeOK(key)) return 0;
  if (TextEqual(types.Lookup(key, ""), "date")) {
    SetError(true, "Type Mismatch: " + key + " is a date");
    return -1;
  }
  double d = 0;
  Number n = ReadNumber(GetValue(key), d);
  int32_t out = 0;
  if (n == Number::None) return 0;
  if (n == Number::Unfit || !ToInt32(d, out)) return fallback;
  return out;
}

// Stored text with no number gives 0; only a value that is not finite gives the fallback.
double plistDict::GetDouble(const std::string& key, double fallback) {
  if (!Exists(key)) SetDouble(key, fallback);
  if (!TypeOK(key)) return 0.0;
  if (TextEqual(types.Lookup(key, ""), "date")) {
    SetError(true, "Type Mismatch: " + key + " is a date");
    return -1.0;
  }
  double d = 0;
  Number n = ReadNumber(GetValue(key), d);
  if (n == Number::Unfit) return fallback;
  return d;
}

double plistDict::GetReal(const std::string& key, double fallback) {
  if (!Exists(key)) SetReal(key, fallback);
  return GetDouble(key, fallback);
}

// Any type other than boolean counts as a mismatch and gives false, not the fallback; a boolean
// reads true only when its text equals "true".
bool plistDict::GetBoolean(const std::string& key, bool fallback) {
  if (!Exists(key)) SetBoolean(key, fallback);
  std::string t = types.Lookup(key, "");
  if (!TextEqual(t, "boolean")) {
    SetError(true, "Type Mismatch: " + key + " is a " + t);
    return false;
  }
  return TextEqual(values.Lookup(key, ""), "true");
}

// One field of a date: 1 to maxDigits decimal digits, spaces around it allowed.
static bool DateField(const std::string& text, size_t maxDigits, int32_t& out) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (b == e || e - b > maxDigits) return false;
  out = 0;
  for (size_t i = b; i < e; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

// Reads the stored date text (year-month-dayThh:mm:ssZ) into d; false when it is no date.
static bool ParseDateText(const std::string& s, fw::Date& d) {
  std::string datePart = s, timePart;
  size_t t = s.find_first_of("Tt");
  if (t != std::string::npos) {
    datePart = s.substr(0, t);
    timePart = s.substr(t + 1);
    if (!timePart.empty() && (timePart.back() == 'Z' || timePart.back() == 'z')) timePart.pop_back();
  }
  // The year is taken as written, however many digits it has: the setters write it without
  // leading zeros, so year 12 is "12", not a two-digit year of some century.
  std::vector<std::string> f = fw::Split(datePart, "-");
  int32_t year = 0, month = 0, day = 0;
  // A leading minus would add a fourth field when split on "-", so a negative year is refused.
  if (f.size() != 3 || !DateField(f[0], 9, year) || !DateField(f[1], 2, month) || !DateField(f[2], 2, day))
    return false;
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > fw::Date::DaysInMonth(year, month)) return false;
  d = fw::Date(year, month, day);
  if (!timePart.empty()) {
    std::vector<std::string> hms = fw::Split(timePart, ":");
    // Missing parts read as 0, so "12:30" has seconds 0 and any parts after the third are ignored;
    // each part goes through ReadNumber and is truncated, and the hour, minute and second are not
    // range-checked here.
    hms.resize(3);
    int32_t v[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      double x = 0;
      ReadNumber(hms[i], x);
      if (!ToInt32(x, v[i])) v[i] = 0;
    }
    d.Hour(v[0]);
    d.Minute(v[1]);
    d.Second(v[2]);
  }
  return true;
}

// Text that is not a valid date sets the error but still returns a default-constructed fw::Date,
// not nullopt or the fallback; only dict and array nodes give nullopt.
std::optional<fw::Date> plistDict::GetDate(const std::string& key, const fw::Date& fallback) {
  if (!Exists(key)) SetDate(key, fallback);
  if (!TypeOK(key)) return std::nullopt;
  fw::Date d;
  std::string s = GetValue(key);
  if (!ParseDateText(s, d)) SetError(true, "Could not create date object from " + key + "(" + s + ")");
  return d;
}

std::string plistDict::GetValue(const std::string& key) { return GetValue(key, ""); }
std::string plistDict::GetString(const std::string& key) { return GetString(key, ""); }
std::string plistDict::GetData(const std::string& key) { return GetData(key, ""); }
int32_t plistDict::GetInteger(const std::string& key) { return GetInteger(key, 0); }
double plistDict::GetDouble(const std::string& key) { return GetDouble(key, 0.0); }
double plistDict::GetReal(const std::string& key) { return GetReal(key, 0.0); }
// With no fallback given, a missing key is created as true.
bool plistDict::GetBoolean(const std::string& key) { return GetBoolean(key, true); }
std::optional<fw::Date> plistDict::GetDate(const std::string& key) { return GetDate(key, fw::Date()); }
