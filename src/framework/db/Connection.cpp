#include "framework/db/Connection.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

#include "framework/AtomicFile.h"
#include "framework/db/PlaceVfs.h"

namespace fw::db {

namespace {

// The engine's own pauses between tries, in milliseconds: short at first, for the usual lock held
// for a moment.
constexpr int kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

testing::LockWaitCounts g_lockWaits;
std::function<void()> g_onLockWait;

int BusyHandler(void* connection, int attempt) { return static_cast<Connection*>(connection)->OnBusy(attempt); }
}  // namespace

testing::LockWaitCounts testing::LockWaits() { return g_lockWaits; }
void testing::ResetLockWaits() { g_lockWaits = {}; }
void testing::OnLockWait(std::function<void()> hook) { g_onLockWait = std::move(hook); }

void Connection::WaitForLocks(sqlite3* h, int timeoutMs) {
  busyTimeoutMs = std::max(0, timeoutMs);
  sqlite3_busy_handler(h, &BusyHandler, this);
}

bool Connection::OnBusy(int attempt) {
  using namespace std::chrono;
  if (noLockWait > 0) return false;
  // One wait per user action: a lock that outlasted it is not waited for again until the user
  // does something else, so one command freezes the window once, not once per statement.
  if (lockMetIn && lockMetIn->UnderWay()) {
    ++g_lockWaits.skipped;
    return false;
  }
  const auto now = steady_clock::now();
  if (attempt == 0) {
    waitStart = now;
    ++g_lockWaits.begun;
  }
  const auto waited = duration_cast<milliseconds>(now - waitStart).count();
  if (waited >= busyTimeoutMs) {
    lockMetIn = fw::UserAction::Current();
    ++g_lockWaits.ranOut;
    return false;
  }
  if (g_onLockWait) g_onLockWait();
  const int pause = attempt < static_cast<int>(std::size(kPauses)) ? kPauses[attempt] : kPauses[std::size(kPauses) - 1];
  sqlite3_sleep(static_cast<int>(std::min<long long>(pause, busyTimeoutMs - waited)));
  return true;
}

void Wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

Connection::~Connection() {
  CloseHandle();
  Wipe(key);
}

void Connection::Fail(int errorCode, std::string text) {
  ++failures;
  if (noLockWait == 0) ++commandFailures;
  error = true;
  code = errorCode;
  message = std::move(text);
}

std::pair<int, std::string> Connection::EngineFailure(int rc) const {
  // On a file no longer at its path, that is the failure, whatever the engine made of it.
  if (handle && FileReplaced()) {
    replacedMet = true;
    return {SQLITE_CANTOPEN, kFileReplaced};
  }
  std::string text = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
  int ext = handle ? sqlite3_errcode(handle) : rc;
  // The handle's code can be stale when the failure came from our own checks.
  if (ext == SQLITE_OK || ext == SQLITE_ROW || ext == SQLITE_DONE) ext = rc, text = sqlite3_errstr(rc);
  if (handle && (ext & 0xff) == SQLITE_CANTOPEN) {
    const std::string folder = UnwritableFolder(sqlite3_system_errno(handle));
    if (!folder.empty()) text = folder;
  }
  return {ext & 0xff, text};
}

// The file that open data file was to get beside it (its journal) could not be made: the engine
// says only "unable to open database file", of a file that is open. What is refused is the folder,
// which is named, with the system's reason. "" while the folder may be written (the engine's text
// then stands).
std::string Connection::UnwritableFolder(int systemError) const {
  if (path.empty()) return "";
  const std::string target = WriteTarget(path);
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(FolderOf(target.empty() ? path : target), ec);
  if (ec || ::access(folder.c_str(), W_OK) == 0) return "";
  const int refusal = systemError == EACCES || systemError == EROFS || systemError == EPERM ? systemError : errno;
  return "the data file's folder " + folder.string() + " cannot be written: " + SystemErrorText(refusal);
}

void Connection::FailEngine(int rc, const std::string& context) {
  auto [code, text] = EngineFailure(rc);
  Fail(code, context + text);
}

sqlite3_stmt* Connection::Prepare(const std::string& sql) {
  if (!handle) {
    if (replaced)
      Fail(SQLITE_CANTOPEN, kFileReplaced);
    else
      Fail(SQLITE_MISUSE, "The database is not connected");
    return nullptr;
  }
  if (sqlite3_stmt* kept = cache.Take(sql)) return kept;
  if (sql.find('\0') != std::string::npos) {
    Fail(SQLITE_MISUSE, "The SQL text contains a NUL character");
    return nullptr;
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()) + 1, &stmt, &tail);
  if (rc != SQLITE_OK) {
    FailEngine(rc);
    sqlite3_finalize(stmt);
    return nullptr;
  }
  if (!stmt) {
    Fail(SQLITE_MISUSE, "The SQL text holds no statement");
    return nullptr;
  }
  // What follows the first statement may only be blanks, semicolons and comments.
  if (tail && *tail) {
    sqlite3_stmt* next = nullptr;
    int rc2 = sqlite3_prepare_v2(handle, tail, -1, &next, nullptr);
    bool more = rc2 != SQLITE_OK || next != nullptr;
    sqlite3_finalize(next);
    if (more) {
      sqlite3_finalize(stmt);
      Fail(SQLITE_MISUSE, "Only one SQL statement is allowed per call");
      return nullptr;
    }
  }
  return stmt;
}

void Connection::Release(const std::string& sql, sqlite3_stmt* stmt) {
  if (!stmt) return;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (!handle) {
    sqlite3_finalize(stmt);
    return;
  }
  cache.Keep(sql, stmt);
}

sqlite3_stmt* StatementCache::Take(const std::string& sql) {
  auto it = index_.find(sql);
  if (it == index_.end()) return nullptr;
  return std::exchange(it->second->stmt, nullptr);
}

void StatementCache::Keep(const std::string& sql, sqlite3_stmt* stmt) {
  if (auto kept = index_.find(sql); kept != index_.end()) {
    Entry& entry = *kept->second;
    if (entry.stmt)
      sqlite3_finalize(stmt);
    else
      entry.stmt = stmt;
    used_.splice(used_.begin(), used_, kept->second);
    return;
  }
  if (used_.size() >= limit_) {
    index_.erase(used_.back().sql);
    sqlite3_finalize(used_.back().stmt);
    used_.pop_back();
  }
  used_.push_front({sql, stmt});
  index_.emplace(used_.front().sql, used_.begin());
}

void StatementCache::Clear() {
  for (Entry& entry : used_) sqlite3_finalize(entry.stmt);
  index_.clear();
  used_.clear();
}

bool Connection::Bind(sqlite3_stmt* stmt, const SQLParams& params) {
  int expected = sqlite3_bind_parameter_count(stmt);
  if (expected != static_cast<int>(params.size())) {
    Fail(SQLITE_RANGE, "The statement takes " + std::to_string(expected) + " parameters, " +
                           std::to_string(params.size()) + " were given");
    return false;
  }
  for (int i = 0; i < expected; ++i) {
    const SQLParam& p = params[static_cast<size_t>(i)];
    int rc = SQLITE_OK;
    switch (p.kind()) {
      case SQLParam::Kind::Null: rc = sqlite3_bind_null(stmt, i + 1); break;
      case SQLParam::Kind::Integer: rc = sqlite3_bind_int64(stmt, i + 1, p.integer()); break;
      case SQLParam::Kind::Real: rc = sqlite3_bind_double(stmt, i + 1, p.real()); break;
      case SQLParam::Kind::Text:
        rc = sqlite3_bind_text(stmt, i + 1, p.text().data(), static_cast<int>(p.text().size()), SQLITE_STATIC);
        break;
      case SQLParam::Kind::Blob:
        rc = sqlite3_bind_blob(stmt, i + 1, p.text().data(), static_cast<int>(p.text().size()), SQLITE_STATIC);
        break;
    }
    if (rc != SQLITE_OK) {
      FailEngine(rc);
      return false;
    }
  }
  return true;
}

bool Connection::BeginIfNeeded(sqlite3_stmt* stmt, bool& began) {
  began = false;
  if (sqlite3_stmt_readonly(stmt) || InTransaction()) return true;
  began = ExecuteInternal("BEGIN");
  return began;
}

void Connection::AfterFailedStatement(bool wasOpen, bool began) {
  if (!handle) return;
  if (InTransaction()) {
    if (began) sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
  } else if (wasOpen || began) {
    FinishEngineRollback();
  }
}

void Connection::FinishEngineRollback() {
  sqlite3_exec(handle, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
}

bool Connection::ExecuteInternal(const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(handle, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK && FileReplaced()) {
    replacedMet = true;
    Fail(SQLITE_CANTOPEN, kFileReplaced);
    sqlite3_free(err);
    return false;
  }
  if (rc != SQLITE_OK) {
    Fail(sqlite3_errcode(handle) & 0xff, err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    return false;
  }
  return true;
}

bool Connection::Execute(const std::string& sql, const SQLParams& params) {
  Ok();
  sqlite3_stmt* stmt = Prepare(sql);
  if (!stmt) return false;
  const bool wasOpen = InTransaction();
  bool began = false;
  bool ok = Bind(stmt, params) && BeginIfNeeded(stmt, began);
  if (ok) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
      FailEngine(rc);
      ok = false;
    }
  }
  Release(sql, stmt);
  if (!ok) AfterFailedStatement(wasOpen, began);
  return ok;
}

size_t Connection::MaxParams() const {
  return handle ? static_cast<size_t>(std::max(1, sqlite3_limit(handle, SQLITE_LIMIT_VARIABLE_NUMBER, -1))) : 1;
}

bool Connection::ExecuteAsOne(const std::function<bool()>& steps) {
  Ok();
  const bool wasOpen = InTransaction();
  // The savepoint sits inside a transaction, so its release leaves every change pending as usual.
  bool began = false;
  if (!wasOpen) {
    if (!ExecuteInternal("BEGIN")) return false;
    began = true;
  }
  if (!ExecuteInternal("SAVEPOINT orv_write")) {
    AfterFailedStatement(wasOpen, began);
    return false;
  }
  if (steps() && ExecuteInternal("RELEASE orv_write")) return true;
  // The statements that did run are taken back; the failure reported stays the first one's.
  if (InTransaction()) sqlite3_exec(handle, "ROLLBACK TO orv_write; RELEASE orv_write", nullptr, nullptr, nullptr);
  AfterFailedStatement(wasOpen, began);
  return false;
}

std::string Connection::RowIdTerm(const std::string& schema, const std::string& table) {
  if (!handle) return "";
  const std::string prefix = schema.empty() ? "" : QuoteIdentifier(schema) + ".";
  // The table's declared column names (this engine has no table-valued pragmas).
  std::vector<std::string> declared;
  sqlite3_stmt* probe = nullptr;
  if (sqlite3_prepare_v2(handle, ("PRAGMA " + prefix + "table_info(" + QuoteIdentifier(table) + ")").c_str(), -1,
                         &probe, nullptr) == SQLITE_OK)
    while (sqlite3_step(probe) == SQLITE_ROW)
      declared.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(probe, 1)));
  sqlite3_finalize(probe);
  for (const char* alias : {"rowid", "_rowid_", "oid"}) {
    // An alias reads the row id when the table has one (it is no WITHOUT ROWID table) and declares
    // no column of that name.
    if (std::any_of(declared.begin(), declared.end(), [alias](const std::string& n) { return SameName(n, alias); }))
      continue;
    probe = nullptr;
    const bool reads = sqlite3_prepare_v2(handle, (std::string("select ") + alias + " from " + prefix +
                                                   QuoteIdentifier(table)).c_str(), -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (reads) return alias;
  }
  return "";
}

bool Connection::FileReplaced() const { return handle && !InPlace(handle); }

bool Connection::Commit() {
  Ok();
  if (!handle || sqlite3_get_autocommit(handle)) return true;
  // Committed into a file that is no longer in its place, the change would be lost unseen.
  if (FileReplaced()) {
    replacedMet = true;
    Fail(SQLITE_CANTOPEN, kFileReplaced);
    return false;
  }
  if (ExecuteInternal("COMMIT")) return true;
  // A commit another program's lock refused keeps its transaction for the caller to roll back; one
  // the engine gave up on (the disk refused it) is undone, and its file put back, at once.
  AfterFailedStatement(true, false);
  return false;
}

bool Connection::Rollback() {
  Ok();
  if (!handle || sqlite3_get_autocommit(handle)) return true;
  return ExecuteInternal("ROLLBACK");
}

void Connection::CloseHandle() {
  // Record sets keep their current row but stop streaming.
  auto sets = live;
  for (RecordSet::Impl* set : sets) set->DropStatement();
  live.clear();
  cache.Clear();
  fieldCounts.clear();
  sqlite3_finalize(insertStmt);
  insertStmt = nullptr;
  insertTable.clear();
  insertColumns.clear();
  if (handle) sqlite3_close_v2(handle);
  handle = nullptr;
  replacedMet = false;
}

std::string QuoteIdentifier(const std::string& name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string QuoteLiteral(const std::string& text) {
  // The engine's own literal quoting (%Q); it stops at a NUL, so a NUL never reaches the SQL text.
  char* quoted = sqlite3_mprintf("%Q", text.c_str());
  std::string out = quoted ? quoted : "''";
  sqlite3_free(quoted);
  return out;
}

bool IsUnreadableFile(int errorCode) {
  switch (errorCode & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return true;
    default:
      return false;
  }
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + ('a' - 'A'));
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + ('a' - 'A'));
    if (x != y) return false;
  }
  return true;
}

}  // namespace fw::db
