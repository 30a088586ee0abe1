#pragma once
// Writes that land only on the row that was read (private to this folder).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/db/Connection.h"

namespace fw::db {

// What a write says when its row no longer holds the values read for it.
inline constexpr int kRowChangedCode = SQLITE_NOTFOUND;
inline constexpr const char* kRowChanged =
    "The row no longer holds what was read: another program changed or deleted it";

// The values of one statement, each bound exactly as given (type included). One statement binds
// only so many values, fewer than a list may have columns: past that, texts, integers, blobs and
// NULLs travel in one blob and each is read out of it by its place (kPackedValueFunction), so the
// statement stays one. Its text then names places only, the same for every row of the list, so the
// connection compiles it once and finds it in its cache after. A real keeps a value of its own, as
// it did when no text could bring one back exactly: a row of more reals than that is still refused.
class Operands {
 public:
  Operands(const std::vector<const SQLParam*>& values, size_t maxParams);
  // False when even that takes more values than the statement binds (a row of that many reals).
  bool Fits() const { return fits_; }
  // Appends the SQL that stands for value i.
  void AppendTo(std::string& sql, size_t i) const;
  const SQLParams& Params() const { return params_; }

 private:
  static constexpr int32_t kPacked = 0, kNull = -1;
  std::vector<int32_t> marks_;  // per value: its parameter's number, kPacked or kNull
  SQLParams params_;
  bool fits_ = true;
};

// The SQL function that reads value i out of a pack that Operands made: (pack, i).
inline constexpr const char* kPackedValueFunction = "orv_packed_value";
void PackedValue(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// Appends `count` terms, each written by `term`, joined by "and", in groups: a chain of more terms
// than a statement nests (1000) is refused by the engine, and a list may have more columns.
void AppendAllOf(std::string& sql, size_t count, const std::function<void(std::string&, size_t)>& term);

// Runs `sql` (one statement that changes at most the row it names) and fails with kRowChangedCode
// when it changed none: the row's values were no longer those read.
bool ExecuteOnRowAsRead(Connection& c, const std::string& sql, const SQLParams& params);

}  // namespace fw::db
