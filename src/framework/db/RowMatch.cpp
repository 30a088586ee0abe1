#include "framework/db/RowMatch.h"

#include <algorithm>
#include <utility>

namespace fw::db {

bool IsRowChanged(int errorCode) { return errorCode == kRowChangedCode; }

namespace {
std::string Mark(size_t index) { return "?" + std::to_string(index); }
}  // namespace

Operands::Operands(const std::vector<const SQLParam*>& values, size_t maxParams) {
  operands_.resize(values.size());
  size_t bound = 0;
  for (const SQLParam* v : values) bound += v->kind() != SQLParam::Kind::Null;
  const bool packed = bound > maxParams;
  if (packed) params_.push_back(SQLParam::Blob(""));  // ?1: filled below
  std::string pack;
  for (size_t i = 0; i < values.size(); ++i) {
    const SQLParam& v = *values[i];
    std::string piece;
    const char* as = nullptr;
    switch (v.kind()) {
      case SQLParam::Kind::Null: operands_[i] = "null"; continue;
      case SQLParam::Kind::Real: break;
      case SQLParam::Kind::Integer: piece = std::to_string(v.integer()), as = "integer"; break;
      case SQLParam::Kind::Text: piece = v.text(), as = "text"; break;
      case SQLParam::Kind::Blob: piece = v.text(), as = ""; break;
    }
    if (!packed || !as) {
      params_.push_back(v);
      operands_[i] = Mark(params_.size());
      continue;
    }
    const std::string cut = "substr(?1," + std::to_string(pack.size() + 1) + "," + std::to_string(piece.size()) + ")";
    // The leading "+" takes the cast's affinity away: compared with a column that has none, a cast
    // to integer would otherwise turn the column's text "5" into the number it is compared with.
    operands_[i] = *as ? "+cast(" + cut + " as " + as + ")" : cut;
    pack += piece;
  }
  if (packed) params_[0] = SQLParam::Blob(std::move(pack));
  fits_ = params_.size() <= maxParams;
}

std::string AllOf(const std::vector<std::string>& terms) {
  // Groups of about the square root of the count keep both the groups and their chain short.
  size_t group = 1;
  while (group * group < terms.size()) ++group;
  std::string out;
  for (size_t from = 0; from < terms.size(); from += group) {
    std::string part;
    for (size_t i = from; i < std::min(terms.size(), from + group); ++i)
      part += (part.empty() ? "" : " and ") + terms[i];
    out += (out.empty() ? "(" : " and (") + part + ")";
  }
  return out;
}

bool ExecuteOnRowAsRead(Connection& c, const std::string& sql, const SQLParams& params) {
  const bool wasOpen = c.InTransaction();
  if (!c.Execute(sql, params)) return false;
  if (sqlite3_changes(c.handle) > 0) return true;
  c.Fail(kRowChangedCode, kRowChanged);
  c.AfterFailedStatement(wasOpen, !wasOpen);
  return false;
}

}  // namespace fw::db

namespace fw {

void SQLDatabase::DeleteRowIf(const std::string& table, const std::string& key, const db::SQLParam& id,
                              const std::vector<std::pair<std::string, db::SQLParam>>& values) {
  if (!Ready()) return;
  db::Connection& c = *conn_;
  c.Ok();
  std::vector<const db::SQLParam*> bound = {&id};
  for (const auto& [name, value] : values) bound.push_back(&value);
  const db::Operands operands(bound, c.MaxParams());
  if (!operands.Fits()) {
    c.Fail(SQLITE_TOOBIG, "The row holds more numbers than one statement can compare");
    return;
  }
  std::vector<std::string> terms = {db::QuoteIdentifier(key) + "=" + operands[0]};
  for (size_t i = 0; i < values.size(); ++i)
    terms.push_back(db::QuoteIdentifier(values[i].first) + " is " + operands[i + 1]);
  db::ExecuteOnRowAsRead(c, "delete from " + db::QuoteIdentifier(table) + " where " + db::AllOf(terms),
                         operands.Params());
}

}  // namespace fw
