#pragma once
// Engine state shared by a database object and the record sets it hands out (private to this folder).
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/UserAction.h"
#include "framework/db/Database.h"

namespace fw::db {

// Overwrites a secret before its memory is released.
void Wipe(std::string& secret);

// What a call on a data file that is no longer at its path says.
inline constexpr const char* kFileReplaced = "The data file was replaced by another program";

// Sets the engine up for this process, before the first connection is opened: its settings, and
// the program's own SQL functions (kNumberKeyFunction, kPackedValueFunction) on every connection.
void PrepareEngine();

// Every handle is used on the event loop's thread alone, so it takes no lock of its own at each
// call: a wide row's values are read one call each.
inline constexpr int kOneThread = SQLITE_OPEN_NOMUTEX;

// Idle prepared statements by SQL text. When full, the one left unused longest makes room: a command
// that runs the same statements again finds them all here, however many others ran in between. A
// statement taken out keeps its entry, so a statement of a long text (a wide row's write) does not
// copy that text each time it is handed back.
class StatementCache {
 public:
  explicit StatementCache(size_t limit) : limit_(limit) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { Clear(); }

  // The statement kept for `sql`, taken out of the cache; nullptr when none is.
  sqlite3_stmt* Take(const std::string& sql);
  // Keeps `stmt` (reset) as the one used last; one already kept for the same text is kept instead.
  void Keep(const std::string& sql, sqlite3_stmt* stmt);
  // Finalizes every statement kept.
  void Clear();

 private:
  struct Entry {
    std::string sql;
    sqlite3_stmt* stmt;  // nullptr while taken out
  };
  size_t limit_;
  std::list<Entry> used_;  // the one used last first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;  // keys point into used_
};

struct Connection {
  sqlite3* handle = nullptr;
  std::string path;  // the file the handle has open
  // A statement met another file in place of the one the handle has open (the engine's first lock
  // on the file is refused then, see PlaceVfs.h); the handle is let go before the next call.
  mutable bool replacedMet = false;
  // The handle was closed because another file was put in place of the one it had open.
  bool replaced = false;
  std::string key;

  bool error = false;
  int code = 0;
  std::string message;
  uint64_t failures = 0;         // every Fail so far
  uint64_t commandFailures = 0;  // those outside NoLockWait

  // Idle prepared statements; a record set takes its statement out while it uses it.
  StatementCache cache{64};
  // The statements of the last checked row delete and what they were made from: a list's rows,
  // deleted one after another, take the same texts, the read long for a wide list.
  struct RowDelete {
    std::string table, key;
    std::vector<std::string> columns;
    std::string read, remove;
  } lastRowDelete;
  // Column counts by table, each with the schema version it was read under.
  std::unordered_map<std::string, std::pair<int64_t, int>> fieldCounts;
  // Record sets currently holding a statement of this connection.
  std::vector<RecordSet::Impl*> live;

  // The statement of the last InsertRecord, reused while the table and columns stay the same.
  std::string insertTable;
  std::vector<std::string> insertColumns;
  sqlite3_stmt* insertStmt = nullptr;

  // Another program's lock: how long a statement waits for it, and the user action in which a wait
  // last ran out (from then on that action's statements fail at once as busy).
  int busyTimeoutMs = 0;
  std::optional<fw::UserAction> lockMetIn;
  // Statements that must not wait at all (SQLDatabase::NoLockWait) are running.
  int noLockWait = 0;
  std::chrono::steady_clock::time_point waitStart;

  ~Connection();

  // Makes `h` wait for another program's lock as this connection does: up to busyTimeoutMs, and
  // once per user action.
  void WaitForLocks(sqlite3* h, int timeoutMs);
  // The engine's busy handler: True to try again after a pause, False to give up.
  bool OnBusy(int attempt);

  void Ok() { error = false, code = 0, message.clear(); }
  void Fail(int errorCode, std::string text);
  // Takes the code and text of the engine's last failure on this handle.
  void FailEngine(int rc, const std::string& context = "");
  // The code and text FailEngine would take, without recording them; a failure met on a file no
  // longer at its path says that instead.
  std::pair<int, std::string> EngineFailure(int rc) const;
  // Names the data file's folder, and why it cannot be written, when it cannot; "" when it can.
  std::string UnwritableFolder(int systemError) const;

  // A prepared statement for exactly one SQL statement, from the cache when it was prepared before.
  sqlite3_stmt* Prepare(const std::string& sql);
  // Hands a statement back for reuse.
  void Release(const std::string& sql, sqlite3_stmt* stmt);
  bool Bind(sqlite3_stmt* stmt, const SQLParams& params);
  // True while a transaction is open on the handle.
  bool InTransaction() const { return handle && !sqlite3_get_autocommit(handle); }
  // Opens a transaction before the first statement that changes anything, so every change stays
  // pending until Commit or Rollback. `began` tells whether this call opened it.
  bool BeginIfNeeded(sqlite3_stmt* stmt, bool& began);
  // After a statement failed (its statement reset): the transaction it opened itself is rolled
  // back, and one the engine gave up on its own has its file put back, so a failed write leaves
  // nothing pending and no lock held. A transaction the caller had open and the engine kept stays
  // the caller's. The statement's own failure stays the one reported.
  void AfterFailedStatement(bool wasOpen, bool began);
  // The engine ended a transaction itself (a write the disk refused): what it had written stays
  // in the file, its journal beside it, until the file is next read. It is read now.
  void FinishEngineRollback();
  // Runs one statement to its end; the Ok/Fail state describes it.
  bool Execute(const std::string& sql, const SQLParams& params);
  // How many values one statement can bind on this handle.
  size_t MaxParams() const;
  // Runs `steps` (statements through Execute; False once one failed) as one write: all of it
  // stays, or none of it does. A transaction this call opened is rolled back on failure, one the
  // caller had open keeps what it held before. For a row whose values take several statements.
  bool ExecuteAsOne(const std::function<bool()>& steps);
  // The name a statement uses for the row id of `table` (in `schema`, or the first that has it when
  // empty): "rowid", "_rowid_" or "oid", whichever no column of the table hides; "" when none.
  std::string RowIdTerm(const std::string& schema, const std::string& table);
  // Runs an internal statement without parameters, keeping it out of the caller-visible cache.
  bool ExecuteInternal(const char* sql);
  // True when another file now stands at `path` than the one the handle has open (or none does):
  // another program may put a new file in its place (adding a password rewrites it), and the
  // handle would still write to the old one.
  bool FileReplaced() const;

  bool Commit();
  bool Rollback();
  void CloseHandle();
};

}  // namespace fw::db

namespace fw {

struct RecordSet::Impl {
  std::shared_ptr<db::Connection> conn;
  std::string sql;
  db::SQLParams params;  // kept: the statement reads its text bindings from here
  sqlite3_stmt* stmt = nullptr;
  std::vector<DatabaseFieldPtr> fields;
  // Each field's place by its name folded to lower case (the first field of a name), made on the
  // first look-up by name in a record set of many fields: the editor and the row checks look up
  // every column of a row, which a scan would make cost the square of the columns.
  std::unordered_map<std::string, size_t> byName;
  bool onRow = false;
  bool pending = false;  // the statement holds the next row, not yet fetched
  int64_t count = -1;
  bool readOnly = true;
  // A step that failed while reading ahead: kept until the walk reaches it, then the record set's
  // error (`failed`), so the rows before it are still read and the end is never taken for the last row.
  bool stepFailed = false;
  bool failed = false;
  int failCode = 0;
  std::string failMessage;

  // A result built in memory (schemas); otherwise rows stream from `stmt`.
  bool inMemory = false;
  std::vector<std::vector<std::string>> rows;
  size_t rowIndex = 0;

  // Where an edited row is written: one table of one schema, keyed by the row id column.
  std::string schema, table, rowidName;
  int rowidColumn = -1;
  bool keyResolved = false;
  std::vector<std::string> origins;  // each column's name in that table ("" when not a plain column)

  ~Impl();
  void Describe();
  int KeyColumn();
  void Fetch();
  void Advance();
  void Step();
  void ClearFailure();
  void DropStatement();
};

}  // namespace fw
