#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "framework/db/Connection.h"
#include "framework/db/RowMatch.h"

namespace fw {

void DatabaseField::StringValue(const std::string& text) {
  if (!set_) read_.swap(value_);
  set_ = true;
  value_ = text;
  null_ = false;
  changed_ = true;
}

db::SQLParam DatabaseField::Read() const {
  const std::string& text = set_ ? read_ : value_;
  switch (type_) {
    case db::SQLParam::Kind::Null: return db::SQLParam();
    case db::SQLParam::Kind::Integer:
      return db::SQLParam(static_cast<long long>(std::strtoll(text.c_str(), nullptr, 10)));
    case db::SQLParam::Kind::Real: return db::SQLParam(real_);
    case db::SQLParam::Kind::Blob: return db::SQLParam::Blob(text);
    case db::SQLParam::Kind::Text: break;
  }
  return db::SQLParam(text);
}

db::SQLParam DatabaseField::Stored() const { return set_ ? db::SQLParam(value_) : Read(); }

RecordSet::Impl::~Impl() { DropStatement(); }

// Remembers which table each column of the select comes from, while the statement can tell.
void RecordSet::Impl::Describe() {
  int n = sqlite3_column_count(stmt);
  origins.assign(static_cast<size_t>(n), "");
  std::string tbl, sch;
  for (int i = 0; i < n; ++i) {
    const char* t = sqlite3_column_table_name(stmt, i);
    const char* o = sqlite3_column_origin_name(stmt, i);
    const char* d = sqlite3_column_database_name(stmt, i);
    if (!t || !o || !d) continue;
    if (tbl.empty()) {
      tbl = t, sch = d;
    } else if (tbl != t || sch != d) {
      origins.assign(static_cast<size_t>(n), "");  // several tables: no row to write back to
      return;
    }
    origins[static_cast<size_t>(i)] = o;
  }
  schema = sch, table = tbl;
}

// The column that carries the row id, found on the first edit; -1 when the select has none.
int RecordSet::Impl::KeyColumn() {
  if (keyResolved) return rowidColumn;
  if (table.empty() || !conn->handle) return -1;
  keyResolved = true;
  // The engine names a select's "rowid" after the table's integer primary key when it has one; a
  // user column that happens to be called "rowid" hides it, and then the other spellings are tried.
  for (const char* alias : {"rowid", "_rowid_", "oid"}) {
    std::string probe = std::string("select ") + alias + " from " + db::QuoteIdentifier(schema) + "." +
                        db::QuoteIdentifier(table);
    sqlite3_stmt* p = nullptr;
    std::string origin;
    if (sqlite3_prepare_v2(conn->handle, probe.c_str(), -1, &p, nullptr) == SQLITE_OK && p) {
      const char* o = sqlite3_column_origin_name(p, 0);
      if (o) origin = o;
    }
    sqlite3_finalize(p);
    const char* type = nullptr;
    int primary = 0;
    if (origin.empty() ||
        sqlite3_table_column_metadata(conn->handle, schema.c_str(), table.c_str(), origin.c_str(), &type, nullptr,
                                      nullptr, &primary, nullptr) != SQLITE_OK) {
      continue;
    }
    // The engine's own rule (ASCII letters folded): the C library's would follow the desktop's
    // language, in which the capital of "i" may not be "I".
    if (primary && type && sqlite3_stricmp(type, "INTEGER") == 0) {
      rowidName = origin;
      break;
    }
  }
  for (size_t i = 0; i < origins.size() && !rowidName.empty(); ++i) {
    if (!origins[i].empty() && db::SameName(origins[i], rowidName)) {
      rowidColumn = static_cast<int>(i);
      break;
    }
  }
  return rowidColumn;
}

void RecordSet::Impl::Fetch() {
  if (inMemory) {
    const auto& row = rows[rowIndex];
    for (size_t i = 0; i < fields.size(); ++i) {
      DatabaseField& f = *fields[i];
      f.value_ = row[i];
      f.type_ = db::SQLParam::Kind::Text;
      f.null_ = f.changed_ = f.set_ = false;
    }
    return;
  }
  // The connection's lock is taken once for the row, not once for each call on each column: the
  // values read under it are the engine's protected ones.
  sqlite3_mutex* lock = sqlite3_db_mutex(sqlite3_db_handle(stmt));
  sqlite3_mutex_enter(lock);
  for (size_t i = 0; i < fields.size(); ++i) {
    DatabaseField& f = *fields[i];
    sqlite3_value* v = sqlite3_column_value(stmt, static_cast<int>(i));
    // The type first: reading the text converts the engine's value.
    switch (sqlite3_value_type(v)) {
      case SQLITE_INTEGER: f.type_ = db::SQLParam::Kind::Integer; break;
      case SQLITE_FLOAT:
        f.type_ = db::SQLParam::Kind::Real;
        f.real_ = sqlite3_value_double(v);
        break;
      case SQLITE_BLOB: f.type_ = db::SQLParam::Kind::Blob; break;
      case SQLITE_NULL: f.type_ = db::SQLParam::Kind::Null; break;
      default: f.type_ = db::SQLParam::Kind::Text; break;
    }
    const unsigned char* text = sqlite3_value_text(v);
    if (text) {
      f.value_.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_value_bytes(v)));
      f.null_ = false;
    } else {
      f.value_.clear();
      f.null_ = true;
    }
    f.changed_ = f.set_ = false;
  }
  sqlite3_mutex_leave(lock);
}

// The statement always runs one row ahead of the record set: a result whose last row is current has
// already finished its statement, so it holds no read lock on the file.
// A failed step (a damaged page, a read error) is remembered, not taken for the end of the rows.
void RecordSet::Impl::Advance() {
  int rc = sqlite3_step(stmt);
  pending = rc == SQLITE_ROW;
  if (pending) return;
  if (rc != SQLITE_DONE) {
    stepFailed = true;
    std::tie(failCode, failMessage) = conn->EngineFailure(rc);
  }
  sqlite3_reset(stmt);
}

void RecordSet::Impl::Step() {
  if (inMemory) {
    onRow = rowIndex < rows.size();
    if (onRow) Fetch();
    return;
  }
  onRow = stmt && pending;
  if (onRow) {
    Fetch();
    Advance();
  } else if (stepFailed && !failed) {
    // The walk has reached the row that could not be read: it ends here, as an error that the
    // record set and its database both report.
    failed = true;
    conn->Fail(failCode, failMessage);
  }
}

void RecordSet::Impl::ClearFailure() {
  stepFailed = failed = false;
  failCode = 0;
  failMessage.clear();
}

void RecordSet::Impl::DropStatement() {
  pending = false;
  if (!stmt) return;
  auto& live = conn->live;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  conn->Release(sql, stmt);
  stmt = nullptr;
}

RecordSet::RecordSet(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), fields_(&impl_->fields), onRow_(&impl_->onRow) {}
RecordSet::~RecordSet() = default;


void RecordSet::MoveFirst() {
  impl_->ClearFailure();
  if (impl_->inMemory) {
    impl_->rowIndex = 0;
  } else if (impl_->stmt) {
    sqlite3_reset(impl_->stmt);
    impl_->Advance();
  }
  impl_->Step();
}

void RecordSet::MoveNext() {
  if (!impl_->onRow) return;
  if (impl_->inMemory) ++impl_->rowIndex;
  impl_->Step();
}


int64_t RecordSet::RecordCount() {
  Impl& d = *impl_;
  if (d.inMemory) return static_cast<int64_t>(d.rows.size());
  if (d.count >= 0) return d.count;
  // Counted by running the select once more on its own statement: rows stream, so none is held.
  // A statement that changes data is never run twice; it yields no rows in this engine.
  if (!d.readOnly) return d.count = d.onRow ? 1 : 0;
  if (!d.conn->handle) return 0;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(d.conn->handle, d.sql.c_str(), static_cast<int>(d.sql.size()), &stmt, nullptr) != SQLITE_OK ||
      !stmt) {
    sqlite3_finalize(stmt);
    return 0;
  }
  int64_t n = 0;
  if (d.conn->Bind(stmt, d.params)) {
    while (sqlite3_step(stmt) == SQLITE_ROW) ++n;
  }
  sqlite3_finalize(stmt);
  d.count = n;
  return n;
}

namespace {
const DatabaseFieldPtr kNoField;
constexpr size_t kScanned = 16;  // fields looked up by a scan, without the index

// The name as SameName compares it: ASCII letters in lower case.
std::string Folded(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}
}  // namespace

const DatabaseFieldPtr& RecordSet::Field(const std::string& name) const {
  const auto& fields = impl_->fields;
  if (fields.size() <= kScanned) {
    for (const auto& f : fields)
      if (db::SameName(f->Name(), name)) return f;
    return kNoField;
  }
  auto& byName = impl_->byName;
  if (byName.empty())
    for (size_t i = 0; i < fields.size(); ++i) byName.emplace(Folded(fields[i]->Name()), i);
  const auto it = byName.find(Folded(name));
  return it == byName.end() ? kNoField : fields[it->second];
}

const DatabaseFieldPtr& RecordSet::NoField() { return kNoField; }

bool RecordSet::Error() const { return impl_->failed; }
int RecordSet::ErrorCode() const { return impl_->failed ? impl_->failCode : 0; }
std::string RecordSet::ErrorMessage() const { return impl_->failed ? impl_->failMessage : std::string(); }

void RecordSet::Edit() {
  db::Connection& c = *impl_->conn;
  c.Ok();
  if (!impl_->onRow) {
    c.Fail(SQLITE_MISUSE, "There is no current row to edit");
  } else if (impl_->KeyColumn() < 0) {
    c.Fail(SQLITE_MISUSE, "These records cannot be edited: the select must read one table and its row id");
  }
}

void RecordSet::Update() {
  Impl& d = *impl_;
  db::Connection& c = *d.conn;
  c.Ok();
  const int key = d.KeyColumn();
  std::vector<size_t> setting;
  for (size_t i = 0; i < d.fields.size(); ++i) {
    const DatabaseField& f = *d.fields[i];
    if (!f.changed_) continue;
    if (key < 0 || d.origins[i].empty() || static_cast<int>(i) == key) {
      c.Fail(SQLITE_MISUSE, "The field \"" + f.Name() + "\" cannot be written back to a table");
      return;
    }
    setting.push_back(i);
  }
  if (setting.empty()) return;
  if (!d.onRow) {
    c.Fail(SQLITE_MISUSE, "There is no current row to update");
    return;
  }
  const DatabaseField& id = *d.fields[static_cast<size_t>(key)];
  if (id.IsNull()) {
    c.Fail(SQLITE_MISUSE, "The current row has no row id");
    return;
  }
  // The row is written only while it holds every value read for it: its id alone may have been
  // given to another row since. The values set come first, then the row id, then those read.
  std::vector<db::SQLParam> owned;
  owned.reserve(setting.size() + 1 + d.fields.size());
  std::vector<size_t> matching;
  for (size_t i : setting) owned.emplace_back(d.fields[i]->value_);
  owned.emplace_back(static_cast<long long>(std::strtoll(id.StringValue().c_str(), nullptr, 10)));
  for (size_t i = 0; i < d.fields.size(); ++i) {
    if (d.origins[i].empty() || static_cast<int>(i) == key) continue;
    matching.push_back(i);
    owned.push_back(d.fields[i]->Read());
  }
  std::vector<const db::SQLParam*> values;
  for (const auto& v : owned) values.push_back(&v);
  const db::Operands operands(values, c.MaxParams());
  if (!operands.Fits()) {
    c.Fail(SQLITE_TOOBIG, "The row holds more numbers than one statement can compare");
    return;
  }
  std::string sql = "update " + db::QuoteIdentifier(d.schema) + "." + db::QuoteIdentifier(d.table) + " set ";
  size_t at = 0;
  for (size_t i : setting) {
    if (at) sql += ",";
    sql += db::QuoteIdentifier(d.origins[i]) + "=";
    operands.AppendTo(sql, at);
    ++at;
  }
  sql += " where ";
  sql.reserve(sql.size() + (matching.size() + 1) * 48);
  db::AppendAllOf(sql, matching.size() + 1, [&](std::string& out, size_t t) {
    if (t == 0)
      out += db::SameName(d.rowidName, "rowid") ? std::string("rowid") : db::QuoteIdentifier(d.rowidName);
    else
      out += db::QuoteIdentifier(d.origins[matching[t - 1]]);
    out += t == 0 ? "=" : " is ";
    operands.AppendTo(out, at + t);
  });
  if (!db::ExecuteOnRowAsRead(c, sql, operands.Params())) return;
  // The row now holds the values set: a later Update compares with them.
  for (auto& f : d.fields) {
    if (f->set_) f->type_ = db::SQLParam::Kind::Text;
    f->changed_ = f->set_ = false;
  }
}

void RecordSet::Close() {
  impl_->DropStatement();
  impl_->onRow = false;
  impl_->rows.clear();
  impl_->inMemory = true;  // nothing left to read; MoveFirst finds no row
  impl_->rowIndex = 0;
}

}  // namespace fw
