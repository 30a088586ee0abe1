#include "framework/db/StatementTrace.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <vector>

namespace fw::db::testing {

namespace {

// The counters alive, each counting what it was made for.
std::vector<StatementCounter*> active;

// Runs at every statement start on a traced connection (a cached statement counts again each run).
int OnTrace(unsigned type, void*, void* p, void*) {
  if (type != SQLITE_TRACE_STMT || active.empty()) return 0;
  auto* stmt = static_cast<sqlite3_stmt*>(p);
  char* sql = sqlite3_expanded_sql(stmt);
  // This is called before the run's first step, and the engine adds a run's steps to the count of
  // its statement when the run stops: a statement with none counted has never run before.
  const bool firstRun = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0) == 0;
  for (StatementCounter* counter : active) counter->Record(sql ? sql : sqlite3_sql(stmt), firstRun);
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
  active.push_back(this);
  sqlite3_auto_extension(reinterpret_cast<EntryPoint>(OnOpen));
}

StatementCounter::~StatementCounter() {
  std::erase(active, this);
  if (active.empty()) sqlite3_cancel_auto_extension(reinterpret_cast<EntryPoint>(OnOpen));
}

void StatementCounter::Record(const char* sql, bool firstRun) {
  if (!sql) return;
  std::string text(sql);
  if (text.find(fragment_) == std::string::npos) return;
  seen_.push_back(text);
  compiled_ += firstRun;
  if (act_) act_(text);
}

}  // namespace fw::db::testing
