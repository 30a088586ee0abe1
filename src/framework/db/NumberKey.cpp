// The program's own SQL functions on every connection: the sort key of texts that hold numbers, and
// (from RowMatch) the reading of one value out of a pack.
#include <mutex>
#include <string_view>

#include "framework/Text.h"
#include "framework/db/Connection.h"
#include "framework/db/RowMatch.h"

namespace fw::db {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole text that is a decimal number, white space around it allowed: an optional sign, digits
// with an optional point (".5" and "5." included), an optional exponent. Read without the desktop's
// locale: "12,5" and "1,000" are not numbers. "inf" and "nan" are words, not numbers; a number too
// large for a double orders as an infinity of its sign, beyond every other.
bool WholeNumber(std::string_view text, double& value) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  const size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() <= sign || !(IsDigit(text[sign]) || text[sign] == '.')) return false;
  return ScanNumber(text, value) == text.size();
}

// A text that is a number becomes its value; anything else stays as it is, so that it orders after
// every number (the engine puts numbers before texts, and a blob, which the program never stores,
// after texts) and among the others as the text sort puts it. NULL, shown as an empty cell, orders
// as the empty text. A value stored as a number is one already.
void NumberKey(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_NULL) {
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    return;
  }
  double value = 0;
  if (type == SQLITE_TEXT) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int bytes = sqlite3_value_bytes(v);
    if (text && WholeNumber(std::string_view(text, static_cast<size_t>(bytes)), value)) {
      sqlite3_result_double(ctx, value);
      return;
    }
  }
  sqlite3_result_value(ctx, v);
}

int AddFunctions(sqlite3* h, const char**, const void*) {
  const int rc = sqlite3_create_function_v2(h, kNumberKeyFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                            &NumberKey, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  // Deterministic: the engine reads each value of a pack once per run of the statement.
  return sqlite3_create_function_v2(h, kPackedValueFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    &PackedValue, nullptr, nullptr, nullptr);
}

using EntryPoint = void (*)();

}  // namespace

void PrepareEngine() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The engine's count of its own memory takes a lock at each allocation, thousands for one wide
    // row, and nothing here reads the count. It can be turned off only before the engine starts.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // Its memory stays the system allocator's, kept by no pool of ours: the sanitized build then
    // sees every use of a block the engine has released, as it does for the rest of the program.
    sqlite3_auto_extension(reinterpret_cast<EntryPoint>(AddFunctions));
  });
}

}  // namespace fw::db
