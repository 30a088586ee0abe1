#include "framework/db/StatementTrace.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

namespace fw::db::testing {

namespace {

StatementCounter* active = nullptr;

// Runs at every statement start on a traced connection (a cached statement counts again each run).
int OnTrace(unsigned type, void*, void* p, void*) {
  if (type != SQLITE_TRACE_STMT || !active) return 0;
  auto* stmt = static_cast<sqlite3_stmt*>(p);
  char* sql = sqlite3_expanded_sql(stmt);
  // This is called before the run's first step, and the engine adds a run's steps to the count of
  // its statement when the run stops: a statement with none counted has never run before.
  active->Record(sql ? sql : sqlite3_sql(stmt), sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0) == 0);
  sqlite3_free(sql);
  return 0;
}

// The engine calls this for each connection it opens once registered; the trace stays on that
// connection and is silent while no counter lives.
int OnOpen(sqlite3* db, const char**, const void*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, OnTrace, nullptr);
  return SQLITE_OK;
}

using EntryPoint = void (*)();

}  // namespace

StatementCounter::StatementCounter(std::string fragment) : fragment_(std::move(fragment)) {
  active = this;
  sqlite3_auto_extension(reinterpret_cast<EntryPoint>(OnOpen));
}

StatementCounter::~StatementCounter() {
  sqlite3_cancel_auto_extension(reinterpret_cast<EntryPoint>(OnOpen));
  if (active == this) active = nullptr;
}

void StatementCounter::Record(const char* sql, bool firstRun) {
  if (!sql) return;
  std::string text(sql);
  if (text.find(fragment_) == std::string::npos) return;
  seen_.push_back(std::move(text));
  compiled_ += firstRun;
}

}  // namespace fw::db::testing
