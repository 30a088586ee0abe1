#include "framework/db/RowMatch.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace fw::db {

bool IsRowChanged(int errorCode) { return errorCode == kRowChangedCode; }

namespace {

// A pack starts with one entry per value, in order; the values' bytes follow. It never leaves this
// process, so its numbers are in the machine's own order.
struct PackEntry {
  uint32_t kind;    // SQLParam::Kind
  uint32_t offset;  // of the value's bytes from the start of the pack
  uint32_t length;
};

}  // namespace

Operands::Operands(const std::vector<const SQLParam*>& values, size_t maxParams) {
  marks_.resize(values.size());
  size_t given = 0, reals = 0;
  for (const SQLParam* v : values) {
    given += v->kind() != SQLParam::Kind::Null;
    reals += v->kind() == SQLParam::Kind::Real;
  }
  const bool tooMany = values.size() > maxParams;
  // A row whose values other than NULL fit, but whose reals leave no room for the pack, binds them
  // one by one with its NULLs written out.
  const bool nullsWritten = tooMany && given <= maxParams && 1 + reals > maxParams;
  if (!tooMany || nullsWritten) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (nullsWritten && values[i]->kind() == SQLParam::Kind::Null) {
        marks_[i] = kNull;
        continue;
      }
      params_.push_back(*values[i]);
      marks_[i] = static_cast<int32_t>(params_.size());
    }
    fits_ = params_.size() <= maxParams;
    return;
  }
  params_.push_back(SQLParam::Blob(""));  // ?1: filled below
  size_t bytes = values.size() * sizeof(PackEntry);
  for (const SQLParam* v : values)
    if (v->kind() == SQLParam::Kind::Text || v->kind() == SQLParam::Kind::Blob) bytes += v->text().size();
  std::string pack(values.size() * sizeof(PackEntry), '\0');
  pack.reserve(bytes + values.size() * sizeof(int64_t));
  for (size_t i = 0; i < values.size(); ++i) {
    const SQLParam& v = *values[i];
    if (v.kind() == SQLParam::Kind::Real) {
      params_.push_back(v);
      marks_[i] = static_cast<int32_t>(params_.size());
      continue;
    }
    PackEntry entry{static_cast<uint32_t>(v.kind()), static_cast<uint32_t>(pack.size()), 0};
    if (v.kind() == SQLParam::Kind::Integer) {
      const int64_t n = v.integer();
      pack.append(reinterpret_cast<const char*>(&n), sizeof n);
    } else if (v.kind() != SQLParam::Kind::Null) {
      pack += v.text();
    }
    entry.length = static_cast<uint32_t>(pack.size() - entry.offset);
    std::memcpy(pack.data() + i * sizeof entry, &entry, sizeof entry);
    marks_[i] = kPacked;
  }
  params_[0] = SQLParam::Blob(std::move(pack));
  fits_ = params_.size() <= maxParams;
}

void Operands::AppendTo(std::string& sql, size_t i) const {
  const int32_t mark = marks_[i];
  if (mark == kNull) {
    sql += "null";
  } else if (mark == kPacked) {
    sql += kPackedValueFunction;
    sql += "(?1,";
    sql += std::to_string(i);
    sql += ')';
  } else {
    sql += '?';
    sql += std::to_string(mark);
  }
}

void PackedValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* pack = static_cast<const char*>(sqlite3_value_blob(argv[0]));
  const auto size = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
  const sqlite3_int64 index = sqlite3_value_int64(argv[1]);
  PackEntry entry{};
  if (sqlite3_value_type(argv[0]) != SQLITE_BLOB || index < 0 ||
      static_cast<uint64_t>(index) >= size / sizeof entry) {
    sqlite3_result_error(ctx, "no such value in the pack", -1);
    return;
  }
  std::memcpy(&entry, pack + static_cast<size_t>(index) * sizeof entry, sizeof entry);
  if (entry.offset > size || entry.length > size - entry.offset) {
    sqlite3_result_error(ctx, "a damaged pack", -1);
    return;
  }
  const char* at = pack + entry.offset;
  switch (static_cast<SQLParam::Kind>(entry.kind)) {
    case SQLParam::Kind::Integer: {
      int64_t n = 0;
      if (entry.length != sizeof n) break;
      std::memcpy(&n, at, sizeof n);
      sqlite3_result_int64(ctx, n);
      return;
    }
    // Not copied: the bytes lie in the pack the statement has bound, which stays in place until the
    // statement is done, and every use of the result is within that.
    case SQLParam::Kind::Text:
      sqlite3_result_text(ctx, at, static_cast<int>(entry.length), SQLITE_STATIC);
      return;
    case SQLParam::Kind::Blob:
      sqlite3_result_blob(ctx, at, static_cast<int>(entry.length), SQLITE_STATIC);
      return;
    case SQLParam::Kind::Null:
      sqlite3_result_null(ctx);
      return;
    case SQLParam::Kind::Real: break;
  }
  sqlite3_result_error(ctx, "a damaged pack", -1);
}

void AppendAllOf(std::string& sql, size_t count, const std::function<void(std::string&, size_t)>& term) {
  // Groups of about the square root of the count keep both the groups and their chain short.
  size_t group = 1;
  while (group * group < count) ++group;
  for (size_t i = 0; i < count; ++i) {
    sql += i == 0 ? "(" : i % group == 0 ? ") and (" : " and ";
    term(sql, i);
  }
  if (count) sql += ')';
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

namespace {

// True when the value holds exactly `v`: its type, and its number or its bytes.
bool Holds(sqlite3_value* value, const db::ValueView& v) {
  const int type = sqlite3_value_type(value);
  switch (v.kind) {
    case db::SQLParam::Kind::Null: return type == SQLITE_NULL;
    case db::SQLParam::Kind::Integer: return type == SQLITE_INTEGER && sqlite3_value_int64(value) == v.integer;
    case db::SQLParam::Kind::Real: return type == SQLITE_FLOAT && sqlite3_value_double(value) == v.real;
    case db::SQLParam::Kind::Text:
    case db::SQLParam::Kind::Blob: {
      if (type != (v.kind == db::SQLParam::Kind::Text ? SQLITE_TEXT : SQLITE_BLOB)) return false;
      const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value))
                                              : sqlite3_value_blob(value);
      const auto size = static_cast<size_t>(sqlite3_value_bytes(value));
      return size == v.text.size() && (size == 0 || std::memcmp(bytes, v.text.data(), size) == 0);
    }
  }
  return false;
}

}  // namespace

void SQLDatabase::DeleteRowIf(const std::string& table, const std::string& key, const db::SQLParam& id,
                              const std::vector<std::string>& columns, const std::vector<db::ValueView>& values) {
  if (!Ready()) return;
  db::Connection& c = *conn_;
  c.Ok();
  if (columns.size() != values.size()) {
    c.Fail(SQLITE_MISUSE, "A row of " + std::to_string(columns.size()) + " columns was given " +
                              std::to_string(values.size()) + " values");
    return;
  }
  db::Connection::RowDelete& last = c.lastRowDelete;
  if (last.table != table || last.key != key || last.columns != columns) {
    last.table = table, last.key = key, last.columns = columns;
    const std::string where = " from " + db::QuoteIdentifier(table) + " where " + db::QuoteIdentifier(key) + "=?";
    // The columns are read last one first: the engine then reads the row's header through once,
    // where in their own order it would read it again for each column of a row too wide for its page.
    last.read = "select ";
    last.read.reserve(values.size() * 16 + where.size() + 8);
    for (size_t i = columns.size(); i-- > 0;) {
      last.read += db::QuoteIdentifier(columns[i]);
      if (i) last.read += ',';
    }
    if (columns.empty()) last.read += "1";
    last.read += where;
    last.remove = "delete" + where;
  }
  // The memo may change while the statements run.
  const std::string read = last.read, remove = last.remove;

  // The row is read and deleted under one write lock, so no other program changes it in between.
  const bool wasOpen = c.InTransaction();
  bool began = false;
  if (!wasOpen) {
    if (!c.ExecuteInternal("BEGIN IMMEDIATE")) return;
    began = true;
  }
  bool holds = false;
  if (sqlite3_stmt* stmt = c.Prepare(read)) {
    if (c.Bind(stmt, {id})) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) {
        holds = true;
        const int n = static_cast<int>(values.size());
        for (int i = 0; i < n && holds; ++i)
          holds = Holds(sqlite3_column_value(stmt, n - 1 - i), values[static_cast<size_t>(i)]);
      } else if (rc != SQLITE_DONE) {
        c.FailEngine(rc);
      }
    }
    c.Release(read, stmt);
  }
  if (!c.error) {
    if (!holds)
      c.Fail(db::kRowChangedCode, db::kRowChanged);
    else if (c.Execute(remove, {id}) && sqlite3_changes(c.handle) == 0)
      c.Fail(db::kRowChangedCode, db::kRowChanged);
  }
  if (c.error) c.AfterFailedStatement(wasOpen, began);
}

}  // namespace fw
