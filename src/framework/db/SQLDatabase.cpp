#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "framework/AtomicFile.h"
#include "framework/db/Connection.h"
#include "framework/db/PlaceVfs.h"
#include "framework/db/RewriteFolder.h"
#include "framework/db/RewriteNote.h"
#include "framework/db/SuperJournal.h"

namespace fw {

namespace {
// Another program writing the file (a second copy importing) holds its lock for moments at a time;
// a read or write waits that long for it before the database counts as busy.
constexpr int kBusyTimeoutMs = 5000;
int& BusyTimeoutSetting() {
  static int ms = kBusyTimeoutMs;
  return ms;
}
}  // namespace

void db::testing::BusyTimeout(int milliseconds) {
  BusyTimeoutSetting() = milliseconds < 0 ? kBusyTimeoutMs : milliseconds;
}

void DatabaseRecord::Column(std::string_view name, std::string_view text) {
  if (texts_.empty()) texts_.reserve(256);
  size_t offset = texts_.size();
  texts_.append(text);
  for (auto& entry : entries_) {
    if (db::SameName(entry.name, name)) {
      entry.offset = offset, entry.length = text.size();
      return;
    }
  }
  if (entries_.empty()) entries_.reserve(8);
  entries_.push_back({std::string(name), offset, text.size()});
}

std::string DatabaseRecord::Column(std::string_view name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (db::SameName(entries_[i].name, name)) return std::string(Value(i));
  }
  return "";
}

void DatabaseRecord::Clear() {
  entries_.clear();
  texts_.clear();
}

std::vector<std::pair<std::string, std::string>> DatabaseRecord::Columns() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i < entries_.size(); ++i) out.emplace_back(Name(i), std::string(Value(i)));
  return out;
}

namespace {

// What rewrites that ended midway left where they worked (their notes name it), the file the data
// path `path` leads to and its journal kept.
void RemoveWhatEndedRewritesLeftBeside(const std::string& path);

// A record set over a prepared statement, stepped onto its first row.
RecordSetPtr MakeRecordSet(const std::shared_ptr<db::Connection>& conn, const std::string& sql,
                           const db::SQLParams& params) {
  db::Connection& c = *conn;
  c.Ok();
  sqlite3_stmt* stmt = c.Prepare(sql);
  if (!stmt) return nullptr;
  auto impl = std::make_unique<RecordSet::Impl>();
  impl->conn = conn;
  impl->sql = sql;
  impl->params = params;
  const bool wasOpen = c.InTransaction();
  bool began = false;
  if (!c.Bind(stmt, impl->params) || !c.BeginIfNeeded(stmt, began)) {
    c.Release(sql, stmt);
    return nullptr;
  }
  impl->stmt = stmt;
  impl->readOnly = sqlite3_stmt_readonly(stmt) != 0;
  c.live.push_back(impl.get());
  impl->Advance();
  // The columns as the statement runs: one compiled under older columns (kept in the cache, or
  // another program changed the table since) reports those until its first step compiles it again.
  // A statement that found no row has been compiled by then too.
  int n = sqlite3_column_count(stmt);
  impl->fields.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    impl->fields.push_back(std::make_shared<DatabaseField>(name ? name : ""));
  }
  impl->Describe();
  if (impl->stepFailed) {
    c.Fail(impl->failCode, impl->failMessage);  // not even the first row: the select as a whole failed
    impl.reset();
    c.AfterFailedStatement(wasOpen, began);
    return nullptr;
  }
  impl->Step();
  return std::make_shared<RecordSet>(std::move(impl));
}

// Opens a file on its own handle with an optional key and reads its schema: the engine's proof that
// the key (or no key) opens it. Returns the engine's code. The handle waits for another program's
// lock as `waits` does (when given). Another program may put a new file at the path while this one
// is opening it (or waiting for its lock): the file the path now leads to is opened instead, and
// the old one never read.
int Probe(const std::string& path, const std::string& key, int flags, sqlite3** out, std::string* message,
          db::Connection* waits = nullptr) {
  constexpr int kOpenings = 3;
  sqlite3* h = nullptr;
  int rc = SQLITE_OK;
  for (int opening = 1;; ++opening) {
    const db::PlaceOf place(path);
    rc = sqlite3_open_v2(path.c_str(), &h, flags | db::kOneThread, db::PlaceVfsName());
    if (rc == SQLITE_OK) {
      if (waits)
        waits->WaitForLocks(h, BusyTimeoutSetting());
      else
        sqlite3_busy_timeout(h, BusyTimeoutSetting());
    }
    if (rc == SQLITE_OK && !key.empty()) rc = sqlite3_key(h, key.data(), static_cast<int>(key.size()));
    if (rc == SQLITE_OK) rc = sqlite3_exec(h, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) break;
    const bool moved = h && !db::InPlace(h);
    if (moved && opening < kOpenings) {
      sqlite3_close_v2(h);
      h = nullptr;
      continue;
    }
    if (message) *message = moved ? db::kFileReplaced : h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
    rc = moved ? SQLITE_CANTOPEN : h ? (sqlite3_errcode(h) & 0xff) : rc;
    if (rc == SQLITE_OK) rc = SQLITE_ERROR;
    sqlite3_close_v2(h);
    h = nullptr;
    break;
  }
  if (out) {
    *out = h;
  } else if (h) {
    sqlite3_close_v2(h);
  }
  return rc;
}

// Lets go of the file held for a rewrite: out of exclusive locking mode, the open transaction rolled
// back, or (after the commit that kept the lock) one read, which the engine ends by unlocking.
void LetGoOfFile(sqlite3* h) {
  sqlite3_exec(h, "PRAGMA main.locking_mode = NORMAL", nullptr, nullptr, nullptr);
  if (!sqlite3_get_autocommit(h))
    sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
  else
    sqlite3_exec(h, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
}

// What the user is told when another program put a file of its own at the name of the copy (the
// path `copy`), or removed the copy (`another` false), while the password was being `done`.
std::string CopyTakenMessage(const std::string& copy, bool another, const std::string& done) {
  return (another ? "Another program put a file of its own at " + copy +
                        ", the name of the temporary copy, while the password was being " + done +
                        ". That file was left as it is."
                  : "Another program removed the temporary copy " + copy + " while the password was being " + done +
                        ".") +
         " The data file is unchanged, and the password was not " + done + ".";
}

std::string QueryText(sqlite3* h, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(h, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(stmt, 0);
    if (t) out = reinterpret_cast<const char*>(t);
  }
  sqlite3_finalize(stmt);
  return out;
}

}  // namespace

SQLDatabase::SQLDatabase() : conn_(std::make_shared<db::Connection>()) { db::PrepareEngine(); }

SQLDatabase::~SQLDatabase() { conn_->CloseHandle(); }

void SQLDatabase::DatabaseFile(FolderItemPtr file) { file_ = std::move(file); }

void SQLDatabase::EncryptionKey(const std::string& key) {
  db::Wipe(conn_->key);
  conn_->key = key;
}

bool SQLDatabase::Open(bool create) {
  if (!file_) {
    conn_->Fail(SQLITE_MISUSE, "No database file is set");
    return false;
  }
  return Reopen(file_->AbsolutePath(), create);
}

bool SQLDatabase::Reopen(const std::string& path, bool create) {
  std::string message;
  sqlite3* h = nullptr;
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = Probe(path, conn_->key, flags, &h, &message, conn_.get());
  if (rc != SQLITE_OK) {
    conn_->Fail(rc, message);
    return false;
  }
  conn_->handle = h;
  conn_->path = path;
  return true;
}

bool SQLDatabase::CreateDatabaseFile() {
  conn_->Ok();
  if (conn_->handle) return true;
  if (file_ && file_->Exists()) return Open(false);
  if (!Open(true)) return false;
  // Writes the file's header now, so the new file is a database on disk and not an empty file.
  if (!conn_->ExecuteInternal("PRAGMA user_version = 0")) {
    int code = conn_->code;
    std::string text = conn_->message;
    conn_->CloseHandle();
    conn_->Fail(code, text);
    return false;
  }
  return true;
}

bool SQLDatabase::Connect() {
  conn_->Ok();
  if (conn_->handle) return true;
  if (conn_->replaced) return OpenInPlace();
  if (!reopen_.empty()) return Ready();
  return Open(false);
}

bool SQLDatabase::IsConnected() const { return conn_->handle != nullptr; }

void SQLDatabase::Close() {
  conn_->Ok();
  conn_->CloseHandle();
  reopen_.clear();
  conn_->replaced = false;
}

void SQLDatabase::SQLExecute(const std::string& sql) { SQLExecute(sql, {}); }

void SQLDatabase::SQLExecute(const std::string& sql, const db::SQLParams& params) {
  if (Ready()) conn_->Execute(sql, params);
}

RecordSetPtr SQLDatabase::SQLSelect(const std::string& sql) { return SQLSelect(sql, {}); }

RecordSetPtr SQLDatabase::SQLSelect(const std::string& sql, const db::SQLParams& params) {
  return Ready() ? MakeRecordSet(conn_, sql, params) : nullptr;
}

RecordSetPtr SQLDatabase::TableSchema() {
  return SQLSelect(
      "select name as TableName from sqlite_master where type='table' and name not like 'sqlite!_%' escape '!' "
      "order by rowid");
}

RecordSetPtr SQLDatabase::FieldSchema(const std::string& table) {
  if (!Ready()) return nullptr;
  db::Connection& c = *conn_;
  c.Ok();
  std::string sql = "PRAGMA table_info(" + db::QuoteIdentifier(table) + ")";
  auto impl = std::make_unique<RecordSet::Impl>();
  impl->conn = conn_;
  impl->sql = sql;
  impl->inMemory = true;
  for (const char* name : {"ColumnName", "FieldType", "IsPrimary", "NotNull"}) {
    impl->fields.push_back(std::make_shared<DatabaseField>(name));
  }
  // The engine answers from the tables it read last; only for a table it knows does it first look
  // whether another program changed them. So a table it does not know is looked for again once
  // that is done, and the statement is never kept: compiled for a table unknown then, it would go
  // on finding none.
  auto read = [&] {
    sqlite3_stmt* stmt = c.Prepare(sql);
    if (!stmt) return false;
    auto text = [stmt](int col) {
      const unsigned char* t = sqlite3_column_text(stmt, col);
      return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      impl->rows.push_back({text(1), text(2), sqlite3_column_int(stmt, 5) ? "1" : "0", text(3) == "0" ? "0" : "1"});
    }
    if (rc != SQLITE_DONE) c.FailEngine(rc);
    sqlite3_finalize(stmt);
    return !c.error;
  };
  if (!read()) return nullptr;
  if (impl->rows.empty()) {
    const std::string look = "select 1 from sqlite_master limit 0";
    sqlite3_stmt* stmt = c.Prepare(look);
    if (!stmt) return nullptr;
    if (const int rc = sqlite3_step(stmt); rc != SQLITE_DONE) c.FailEngine(rc);
    c.Release(look, stmt);
    if (c.error || !read()) return nullptr;
  }
  impl->Step();
  return std::make_shared<RecordSet>(std::move(impl));
}

int SQLDatabase::FieldCount(const std::string& table) {
  if (!Ready()) return -1;
  db::Connection& c = *conn_;
  c.Ok();
  // Every change to any table's columns, by any program, gives the schema a new version, and a
  // committed version is never given again. The version is read before the columns, so a change
  // between the two reads leaves a count kept under an older version, never looked up again.
  const std::string sql = "PRAGMA schema_version";
  sqlite3_stmt* stmt = c.Prepare(sql);
  if (!stmt) return -1;
  const int rc = sqlite3_step(stmt);
  const int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
  if (rc != SQLITE_ROW) c.FailEngine(rc);
  c.Release(sql, stmt);
  if (c.error) return -1;
  if (auto kept = c.fieldCounts.find(table); kept != c.fieldCounts.end() && kept->second.first == version)
    return kept->second.second;
  RecordSetPtr rs = FieldSchema(table);
  if (!rs) return -1;
  const int count = static_cast<int>(rs->RecordCount());
  // Inside a transaction the version may stand for changes of this connection's own that a rollback
  // takes back, after which another program's change can be given the same version.
  if (!c.InTransaction()) {
    if (c.fieldCounts.size() >= 256) c.fieldCounts.clear();
    c.fieldCounts[table] = {version, count};
  }
  return count;
}

void SQLDatabase::InsertRecord(const std::string& table, const DatabaseRecord& record) {
  if (!Ready()) return;
  db::Connection& c = *conn_;
  c.Ok();
  if (!c.handle) {
    c.Fail(SQLITE_MISUSE, "The database is not connected");
    return;
  }
  const size_t count = record.Count();
  if (count > c.MaxParams()) {
    InsertWide(table, record);
    return;
  }
  bool same = c.insertStmt && c.insertTable == table && c.insertColumns.size() == count;
  for (size_t i = 0; same && i < count; ++i) same = c.insertColumns[i] == record.Name(i);
  if (!same) {
    std::string sql = "insert into " + db::QuoteIdentifier(table);
    if (count == 0) {
      sql += " default values";
    } else {
      std::string names, marks;
      for (size_t i = 0; i < count; ++i) {
        if (!names.empty()) names += ',';
        names += db::QuoteIdentifier(record.Name(i));
        marks += marks.empty() ? "?" : ",?";
      }
      sql += " (" + names + ") values (" + marks + ")";
    }
    sqlite3_stmt* stmt = c.Prepare(sql);
    if (!stmt) return;
    sqlite3_finalize(c.insertStmt);
    c.insertStmt = stmt;
    c.insertTable = table;
    c.insertColumns.clear();
    for (size_t i = 0; i < count; ++i) c.insertColumns.push_back(record.Name(i));
  }
  sqlite3_stmt* stmt = c.insertStmt;
  for (size_t i = 0; i < count; ++i) {
    std::string_view v = record.Value(i);
    sqlite3_bind_text(stmt, static_cast<int>(i) + 1, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  }
  const bool wasOpen = c.InTransaction();
  bool began = false;
  if (c.BeginIfNeeded(stmt, began)) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) c.FailEngine(rc);
  }
  sqlite3_reset(stmt);
  if (c.error) c.AfterFailedStatement(wasOpen, began);
}

// A row with more values than one statement binds: the insert sets the first ones, and updates
// keyed by the new row's id set the rest, all as one write. The new row's id stays the last one.
void SQLDatabase::InsertWide(const std::string& table, const DatabaseRecord& record) {
  db::Connection& c = *conn_;
  const std::string term = c.RowIdTerm("", table);
  if (term.empty()) {
    c.Fail(SQLITE_MISUSE, "The row has more values than one statement takes, and the table " + table +
                              " has no row id to complete it by");
    return;
  }
  const size_t first = c.MaxParams(), rest = std::max<size_t>(1, first - 1);
  c.ExecuteAsOne([&] {
    std::string names, marks;
    db::SQLParams params;
    for (size_t i = 0; i < first; ++i) {
      names += (i ? "," : "") + db::QuoteIdentifier(record.Name(i));
      marks += i ? ",?" : "?";
      params.emplace_back(std::string(record.Value(i)));
    }
    if (!c.Execute("insert into " + db::QuoteIdentifier(table) + " (" + names + ") values (" + marks + ")", params))
      return false;
    const int64_t id = sqlite3_last_insert_rowid(c.handle);
    for (size_t from = first; from < record.Count(); from += rest) {
      std::string sets;
      params.clear();
      for (size_t i = from; i < std::min(record.Count(), from + rest); ++i) {
        sets += (sets.empty() ? "" : ",") + db::QuoteIdentifier(record.Name(i)) + "=?";
        params.emplace_back(std::string(record.Value(i)));
      }
      params.emplace_back(static_cast<long long>(id));
      if (!c.Execute("update " + db::QuoteIdentifier(table) + " set " + sets + " where " + term + "=?", params))
        return false;
    }
    return true;
  });
}

int64_t SQLDatabase::LastRowID() const { return conn_->handle ? sqlite3_last_insert_rowid(conn_->handle) : 0; }

void SQLDatabase::Commit() { conn_->Commit(); }

void SQLDatabase::Rollback() { conn_->Rollback(); }

bool SQLDatabase::Encrypt(const std::string& password) {
  conn_->Ok();
  if (password.empty()) {
    conn_->Fail(SQLITE_MISUSE, "The password must not be empty");
    return false;
  }
  return Rewrite(password);
}

bool SQLDatabase::Decrypt() {
  conn_->Ok();
  return Rewrite("");
}

// Writes the whole database into a new file beside it (protected with `password`, or plain when it is
// empty), proves the new file opens, and only then puts it in place of the original. The original
// is held exclusively from before the copy until the new file is in its place: another program's
// commit in between would go into the file the rename replaces, and be lost. A program that waits
// for the file meanwhile finds it replaced once it gets it, and the engine refuses its change.
// Something else may change the path meanwhile (a sync tool's rename, a link made to lead
// elsewhere, the file deleted): the copy then goes, and nothing at the path changes.
bool SQLDatabase::Rewrite(const std::string& password) {
  if (!Ready()) return false;
  db::Connection& c = *conn_;
  if (!c.handle) {
    c.Fail(SQLITE_MISUSE, "The database is not connected");
    return false;
  }
  // Through a symbolic link the file it points to is rewritten where it lives, so the link keeps
  // working and no copy of the data stays behind at the old place.
  const std::string link = c.path;
  const std::string path = WriteTarget(link);
  db::RewriteFolder folder;
  std::string why;
  if (path.empty() || !folder.Resolve(link, &why)) {
    c.Fail(SQLITE_CANTOPEN, "Could not find the database file " + link);
    return false;
  }
  // A file the user made read-only takes no edits, and no rewrite either. One look tells that and
  // whether a file is there at all: one deleted since it was opened is no longer the data file.
  const int refused = ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
  if (refused == ENOENT || refused == ENOTDIR) {
    c.replacedMet = true;
    c.Fail(SQLITE_CANTOPEN, db::kFileReplaced);
    return false;
  }
  if (sqlite3_db_readonly(c.handle, "main") == 1 || refused != 0) {
    c.Fail(SQLITE_READONLY, sqlite3_errstr(SQLITE_READONLY));
    return false;
  }
  if (!c.Commit()) {
    c.message = "Could not commit the pending changes: " + c.message;
    return false;
  }
  // Record sets stop streaming: the file under them is about to change.
  auto sets = c.live;
  for (RecordSet::Impl* set : sets) set->DropStatement();

  bool holding = false;
  auto fail = [&](int code, const std::string& text) {
    // Another program that put its own file at the copy's name, or removed the copy, made the step
    // that failed fail: that is what the user is told.
    bool another = false;
    const bool taken = folder.CopyTaken(&another);
    // The copy goes while the file is still held: once it is let go, the name belongs to the next
    // rewrite, another copy's perhaps, and what stands there is that one's. A copy this rewrite
    // never made is another's.
    if (!sqlite3_get_autocommit(c.handle)) sqlite3_exec(c.handle, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(c.handle, "DETACH orv_rewrite", nullptr, nullptr, nullptr);
    folder.RemoveCopy();
    if (holding) LetGoOfFile(c.handle);
    // Another copy's rewrite that ran while this one waited for the file, or another program that
    // changed the path: the file held is no longer the data file, and must not be put back in its
    // place. The connection lets go of it before the next call, which follows the file now there.
    if (folder.replaced || c.FileReplaced()) {
      c.replacedMet = true;
      c.Fail(SQLITE_CANTOPEN, db::kFileReplaced);
    } else if (taken) {
      c.Fail(SQLITE_CANTOPEN, CopyTakenMessage(folder.CopyShown(), another, password.empty() ? "removed" : "added"));
    } else if (std::string inTheWay; folder.JournalInTheWay(&inTheWay)) {
      c.Fail(SQLITE_CANTOPEN, inTheWay);
    } else {
      c.Fail(code, text);
    }
    return false;
  };
  int rc = CopyInto(folder, password, &holding, &why);
  if (folder.noteRefused)
    why = std::string("The password could not be ") + (password.empty() ? "removed" : "added") + ": the folder " +
          db::RewriteNote::Folder() + " cannot be written.";
  if (rc == SQLITE_OK) rc = CheckCopy(folder, password, &why);
  if (rc != SQLITE_OK) return fail(rc, why);
  if (!folder.FinishCopy(c.handle, &why) || !folder.RemoveLeftJournal(&why)) return fail(SQLITE_IOERR, why);
  // The original is untouched and still open with its own key when this fails.
  if (!folder.PutInPlace(c.handle, &why)) return fail(SQLITE_CANTOPEN, why);
  // Closing lets go of the replaced file.
  c.CloseHandle();
  // The path can change again between the exchange and this opening: the program goes on only
  // with the file it put in place. Another one there now is followed as after any replacement,
  // with the key that opened the data file before (the new file is not the data file).
  const bool opened = OpenReplaced(link, password);
  if (opened ? !folder.Placed(c.handle) : !folder.PathLeadsToPlaced()) {
    if (opened) c.CloseHandle();
    c.replaced = true;
    c.Fail(SQLITE_CANTOPEN, db::kFileReplaced);
    return false;
  }
  db::Wipe(c.key);
  c.key = password;
  if (!opened) {
    reopen_ = link;
    c.message = std::string(password.empty() ? "The data file is no longer protected by a password"
                                             : "The data file is now protected by the password") +
                ", but it could not be opened again: " + c.message;
    return false;
  }
  return true;
}

// Takes the database file exclusively, attaches a new file in `folder` (with `password` as its
// key) and exports everything into the new file. The exclusive lock outlasts the commit that ends
// the copy; `*holding` says the connection must let go of the file on failure. The engine's code,
// and `*why` on failure.
//
// The file is taken before anything is done at the copy's name: that name is every copy's of the
// program, and the one holding the data file owns it. Another copy's rewrite under way meanwhile
// has its copy there; removed, and a new one made in its place, the other copy's rename would put
// this one's copy (empty as yet) in place of the data file. Held, the file must still be the one at
// the path: the name then belongs to the holder of whatever stands there now.
int SQLDatabase::CopyInto(db::RewriteFolder& folder, const std::string& password, bool* holding, std::string* why) {
  db::Connection& c = *conn_;
  // Waits for another program's lock like any statement. Once the lock is the connection's,
  // exclusive locking mode keeps it after the commit, through the attach (which no transaction may
  // hold) and the copy's own transaction. Set before, the mode would keep even the shared lock of
  // a try that must wait, and a writer waiting on it for its commit would wait in vain.
  if (!c.ExecuteInternal("BEGIN EXCLUSIVE")) {
    *why = c.message;
    return c.code;
  }
  *holding = true;
  char* err = nullptr;
  int rc = sqlite3_exec(c.handle, "PRAGMA main.locking_mode = EXCLUSIVE", nullptr, nullptr, &err);
  if (rc == SQLITE_OK) rc = sqlite3_exec(c.handle, "COMMIT", nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    *why = "Could not take the database file: " + std::string(err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    return rc;
  }
  if (!folder.HoldsPlace(c.handle)) {
    *why = db::kFileReplaced;
    return SQLITE_CANTOPEN;
  }
  if (!folder.MakeCopy([&c] { RemoveWhatEndedRewritesLeftBeside(c.path); }, why)) return SQLITE_CANTOPEN;

  // The key travels as a bound parameter, never in the SQL text.
  sqlite3_stmt* attach = nullptr;
  rc = sqlite3_prepare_v2(c.handle, "ATTACH ? AS orv_rewrite KEY ?", -1, &attach, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(attach, 1, folder.copyPath.data(), static_cast<int>(folder.copyPath.size()), SQLITE_STATIC);
    sqlite3_bind_text(attach, 2, password.data(), static_cast<int>(password.size()), SQLITE_STATIC);
    rc = sqlite3_step(attach);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  *why = "Could not open the temporary file: " + std::string(sqlite3_errmsg(c.handle));
  sqlite3_finalize(attach);
  if (rc != SQLITE_OK) return rc;
  if (!folder.IsCopy(c.handle, "orv_rewrite")) {
    *why = "Could not open the temporary file: another file stands at its name";
    return SQLITE_CANTOPEN;
  }

  if (!c.ExecuteInternal("BEGIN EXCLUSIVE")) {
    *why = c.message;
    return c.code;
  }
  std::string version = QueryText(c.handle, "PRAGMA main.user_version");
  std::string setVersion = "PRAGMA orv_rewrite.user_version = " + std::to_string(std::atoll(version.c_str()));
  rc = sqlite3_exec(c.handle, "SELECT sqlcipher_export('orv_rewrite')", nullptr, nullptr, &err);
  if (rc == SQLITE_OK) rc = sqlite3_exec(c.handle, setVersion.c_str(), nullptr, nullptr, &err);
  if (rc == SQLITE_OK) rc = sqlite3_exec(c.handle, "COMMIT", nullptr, nullptr, &err);
  if (rc == SQLITE_OK) rc = sqlite3_exec(c.handle, "DETACH orv_rewrite", nullptr, nullptr, &err);
  if (rc != SQLITE_OK) *why = "Could not copy the database: " + std::string(err ? err : sqlite3_errstr(rc));
  sqlite3_free(err);
  return rc;
}

// The copy must open with the new key (and, when protected, must not open without one), be sound,
// and hold as many schema entries as the original.
int SQLDatabase::CheckCopy(const db::RewriteFolder& folder, const std::string& password, std::string* why) {
  const std::string& scratch = folder.copyPath;
  sqlite3* check = nullptr;
  int rc = Probe(scratch, password, SQLITE_OPEN_READONLY, &check, why);
  if (rc != SQLITE_OK) {
    *why = "The copy does not open: " + *why;
    return rc;
  }
  std::string verdict = QueryText(check, "PRAGMA quick_check");
  std::string copied = QueryText(check, "select count(*) from sqlite_master");
  const bool same = folder.IsCopy(check, "main");
  sqlite3_close_v2(check);
  std::string original = QueryText(conn_->handle, "select count(*) from sqlite_master");
  if (!same || verdict != "ok" || copied != original) {
    *why = "The copy of the database is not sound";
    return SQLITE_CORRUPT;
  }
  if (!password.empty() && Probe(scratch, "", SQLITE_OPEN_READONLY, nullptr, nullptr) != SQLITE_NOTADB) {
    *why = "The copy is not protected";
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

// Opens the file a rewrite has just put in place. Its content was proven with this key already, so
// nothing is read now: the first statement waits for another program's lock as any statement does.
bool SQLDatabase::OpenReplaced(const std::string& path, const std::string& key) {
  db::Connection& c = *conn_;
  sqlite3* h = nullptr;
  const db::PlaceOf place(path);
  int rc = sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE | db::kOneThread, db::PlaceVfsName());
  if (rc == SQLITE_OK && !key.empty()) rc = sqlite3_key(h, key.data(), static_cast<int>(key.size()));
  if (rc != SQLITE_OK) {
    c.Fail(rc & 0xff, h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
    sqlite3_close_v2(h);
    return false;
  }
  c.WaitForLocks(h, BusyTimeoutSetting());
  c.handle = h;
  c.path = path;
  return true;
}

// Every call on the file begins here. A file another program put in place of the open one (its
// copy of the program added or removed the password; the link in its path was made to lead
// elsewhere) is never read: the engine's first lock on it is refused (PlaceVfs.h). Once a
// statement met it, the old file is let go, and every call fails, saying so, until Connect opens
// the file now in place. Inside a transaction the caller rolls back first. After a rewrite of ours
// that put the new file in place but could not open it, every call tries again first, so the lists
// follow the file on disk as soon as it opens.
bool SQLDatabase::Ready() {
  db::Connection& c = *conn_;
  if (c.handle) {
    if (!c.replacedMet || c.InTransaction()) return true;
    c.CloseHandle();
    c.replaced = true;
  }
  if (c.replaced) {
    c.Fail(SQLITE_CANTOPEN, db::kFileReplaced);
    return false;
  }
  if (reopen_.empty()) return true;
  c.Ok();
  if (!OpenReplaced(reopen_, c.key)) return false;
  reopen_.clear();
  return true;
}

bool SQLDatabase::Replaced() const {
  const db::Connection& c = *conn_;
  return c.replaced || (c.handle && !c.InTransaction() && (c.replacedMet || c.FileReplaced()));
}

// The file now at the path: with the key held when it opens it, else without one when it is plain
// (the other copy removed the password). One that takes another password fails with code 26.
bool SQLDatabase::OpenInPlace() {
  db::Connection& c = *conn_;
  c.Ok();
  if (!Replaced()) return c.handle || Connect();
  if (c.handle) c.CloseHandle();
  c.replaced = true;
  const std::string path = c.path;
  if (Reopen(path)) {
    c.replaced = false;
    return true;
  }
  if (c.code != SQLITE_NOTADB || c.key.empty()) return false;
  std::string held = std::move(c.key);
  c.key.clear();
  if (Reopen(path)) {
    db::Wipe(held);
    c.replaced = false;
    return true;
  }
  const int code = c.code;
  const std::string text = c.message;
  c.key = std::move(held);
  c.Fail(code, text);
  return false;
}

namespace {
// Text as an editor writes it: printable ASCII, the usual white space, well-formed UTF-8. A
// sequence cut by the end of what was read counts as text.
bool ReadsAsText(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (c == 0x7f || (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')) return false;
      ++i;
      continue;
    }
    const size_t extra = c >= 0xc2 && c <= 0xdf ? 1 : c >= 0xe0 && c <= 0xef ? 2 : c >= 0xf0 && c <= 0xf4 ? 3 : 0;
    if (extra == 0) return false;
    for (size_t k = 1; k <= extra && i + k < n; ++k)
      if ((p[i + k] & 0xc0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}
}  // namespace

bool SQLDatabase::FileIsNoDatabase() const {
  if (!file_) return false;
  constexpr off_t kSmallestPage = 512;
  constexpr size_t kFirstPage = 4096;
  static const char kPlainHeader[16] = "SQLite format 3";  // with its closing NUL, as on disk
  const int fd = ::open(file_->AbsolutePath().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  unsigned char first[kFirstPage];
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) got = ::read(fd, first, sizeof first);
  ::close(fd);
  if (got <= 0) return false;
  // The engine checks a protected page whole, the first one included, so a file too short to hold
  // one is no database. Its size says nothing more: a protected file opens with bytes added at its
  // end, or with the last few of its last page gone (they are padding no check covers).
  if (st.st_size < kSmallestPage) return true;
  const size_t n = static_cast<size_t>(got);
  if (n >= sizeof kPlainHeader && std::memcmp(first, kPlainHeader, sizeof kPlainHeader) == 0) return true;
  return ReadsAsText(first, n);
}

bool SQLDatabase::Protected() const { return !conn_->key.empty(); }

int SQLDatabase::OtherNames() const {
  struct stat st {};
  if (::stat(conn_->path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) return 0;
  return static_cast<int>(st.st_nlink - 1);
}

std::optional<bool> SQLDatabase::FileOpensWith(const std::string& key) const {
  if (!file_) return false;
  const std::string path = file_->AbsolutePath();
  const int rc = Probe(path, key, SQLITE_OPEN_READONLY, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  if (rc == SQLITE_NOTADB) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return false;
  return std::nullopt;
}

namespace {

// Where a rewrite of the file at `path` works: the path, and the file a link there leads to. Per
// place: its folder, its file's name, and the name of a rewrite's copy of it.
struct RewritePlace {
  std::string path, folder, base, copy;
};

RewritePlace PlaceAt(const std::string& place) {
  const std::string base = place.substr(place.rfind('/') + 1);
  return {place, FolderOf(place), base, base + ".rewrite"};
}

std::vector<RewritePlace> RewritePlaces(const std::string& path) {
  std::vector<RewritePlace> at = {PlaceAt(path)};
  const std::string target = WriteTarget(path);
  if (!target.empty() && target != path) at.push_back(PlaceAt(target));
  return at;
}

// Files no look for leftovers removes, whatever their names.
struct KeptFiles {
  std::vector<db::FileId> ids;
  void Add(const std::string& path, bool followLinks) {
    struct stat st {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0) ids.push_back({st.st_dev, st.st_ino});
  }
  bool Has(const struct stat& st) const {
    const db::FileId id{st.st_dev, st.st_ino};
    return std::any_of(ids.begin(), ids.end(), [&](const db::FileId& kept) { return kept.SameInode(id); });
  }
};

// The file the data path leads to and its journal (the engine names that after the file the path
// resolves to; an engine that follows no link, after the path): the user's data, even when a link
// gives it a name a rewrite's copy or a super-journal has.
KeptFiles DataFileOf(const std::string& path) {
  KeptFiles kept;
  kept.Add(path, true);
  kept.Add(path + "-journal", true);
  const std::string target = WriteTarget(path);
  if (!target.empty()) kept.Add(target + "-journal", true);
  return kept;
}

// A kind of leftover, never one of the `kept` files.
LeftoverKind Sparing(const LeftoverKind& kind, const KeptFiles& kept) {
  return {kind.named, [&kept, abandoned = kind.abandoned](const std::string& name, const struct stat& st) {
            return !kept.Has(st) && abandoned(name, st);
          }};
}

// Removes the super-journals no journal names at the places `at`; with `alsoBeside`, the caller's
// kind beside the last place. None of the `kept` files goes.
void RemoveLeftAt(const std::vector<RewritePlace>& at, const LeftoverKind& alsoBeside, const KeptFiles& kept) {
  std::vector<std::string> places;
  for (const RewritePlace& p : at) places.push_back(p.path);
  // Each folder is read once, keeping only what may be a leftover in it: the super-journals of a
  // place there, the caller's kind beside the last place, and every journal (one may name a
  // super-journal).
  std::vector<FolderNames> read;
  auto readOf = [&](const std::string& folder) {
    return std::find_if(read.begin(), read.end(), [&](const FolderNames& f) { return f.folder == folder; });
  };
  for (const RewritePlace& place : at) {
    if (readOf(place.folder) != read.end()) continue;
    read.push_back(ReadNames(place.folder, [&](std::string_view name) {
      if (db::IsJournalName(name)) return true;
      for (const RewritePlace& p : at)
        if (p.folder == place.folder && db::IsSuperJournalName(name, p.base)) return true;
      return alsoBeside.named && at.back().folder == place.folder && alsoBeside.named(name);
    }));
  }
  if (alsoBeside.named) RemoveOwnLeftovers(*readOf(at.back().folder), Sparing(alsoBeside, kept));
  // The copy's journal named the super-journal of the rewrite's commit: with the copy gone, that
  // goes too, unless another journal still names it. The engine puts it beside the file it opened:
  // the link's target, or the link itself on engines that do not follow one.
  db::RemoveOrphanSuperJournals(places, read, [&kept](const struct stat& st) { return kept.Has(st); });
}

// Whether the file at `path` is a regular file of this user that no process has open and `wanted`
// takes (given what the kernel tells of it, and its identity).
bool Ours(const std::string& path, const std::function<bool(const struct stat&, const db::FileId&)>& wanted) {
  struct stat st {};
  db::FileId id;
  return db::Identify(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, &st, &id) && S_ISREG(st.st_mode) &&
         st.st_uid == ::geteuid() && wanted(st, id) && !OpenInAProcess(st);
}

// Removes the file at `path` when Ours; True when it went.
bool RemoveIfOurs(const std::string& path, const std::function<bool(const struct stat&, const db::FileId&)>& wanted) {
  return Ours(path, wanted) && ::unlink(path.c_str()) == 0;
}

// Removes, at each of the places `at`, the copy an ended rewrite left and its journal: only a file
// that rewrite noted as its own (its copy, or the file the copy replaced), never one at a noted
// place's own name, nor one of the `kept` files. A file another program or the user put at the
// copy's name since stays, and so does the journal beside it. The journal goes before the copy:
// a start killed between the two leaves the copy, which the next start finds noted still (the note
// goes last), and removes with its journal; the other way round, the journal would stay beside no
// copy of the rewrite's, for good.
void RemoveNotedCopies(const std::vector<RewritePlace>& at, const std::vector<db::FileId>& noted, KeptFiles kept) {
  for (const RewritePlace& p : at) kept.Add(p.path, false);
  auto made = [&](const struct stat& st, const db::FileId& id) {
    return !kept.Has(st) &&
           std::any_of(noted.begin(), noted.end(), [&](const db::FileId& file) { return file.Is(id); });
  };
  auto notKept = [&](const struct stat& st, const db::FileId&) { return !kept.Has(st); };
  for (const RewritePlace& p : at) {
    const std::string copy = p.folder + "/" + p.copy;
    if (!Ours(copy, made)) continue;
    RemoveIfOurs(copy + "-journal", notKept);
    RemoveIfOurs(copy, made);
  }
}

// What rewrites that ended midway left where they worked, whatever the path leads to now. Only
// folders of this user are looked in: a note can be older than the folder it names.
void RemoveWhatEndedRewritesLeft(const KeptFiles& kept) {
  db::RewriteNote::TakeEnded([&kept](const db::RewriteNote::Noted& noted) {
    std::vector<RewritePlace> at;
    for (const std::string& line : noted.places) {
      const std::string place = db::PlaceNoted(line);
      struct stat st {};
      if (::stat(FolderOf(place).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
        at.push_back(PlaceAt(place));
    }
    if (at.empty()) return;
    RemoveNotedCopies(at, noted.files, kept);
    RemoveLeftAt(at, {}, kept);
  });
}

void RemoveWhatEndedRewritesLeftBeside(const std::string& path) { RemoveWhatEndedRewritesLeft(DataFileOf(path)); }

}  // namespace

void SQLDatabase::RemoveRewriteCopies() {
  if (!file_) return;
  RemoveWhatEndedRewritesLeft(DataFileOf(file_->AbsolutePath()));
}

void SQLDatabase::RemoveScratchFiles(const LeftoverKind& alsoBeside) {
  if (!file_) return;
  const KeptFiles kept = DataFileOf(file_->AbsolutePath());
  // An ended rewrite's copy goes first: its journal may name a super-journal beside the data file.
  RemoveWhatEndedRewritesLeft(kept);
  RemoveLeftAt(RewritePlaces(file_->AbsolutePath()), alsoBeside, kept);
}

SQLDatabase::NoLockWait::NoLockWait(SQLDatabase& database) : conn_(database.conn_) { ++conn_->noLockWait; }
SQLDatabase::NoLockWait::~NoLockWait() { --conn_->noLockWait; }

bool SQLDatabase::Error() const { return conn_->error; }

int SQLDatabase::ErrorCode() const { return conn_->code; }

uint64_t SQLDatabase::FailureCount() const { return conn_->failures; }

uint64_t SQLDatabase::CommandFailureCount() const { return conn_->commandFailures; }

std::string SQLDatabase::ErrorMessage() const { return conn_->message; }

}  // namespace fw
