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
  active->Record(sql ? sql : sqlite3_sql(stmt));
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

void StatementCounter::Record(const char* sql) {
  if (!sql) return;
  std::string text(sql);
  if (text.find(fragment_) != std::string::npos) seen_.push_back(std::move(text));
}

}  // namespace fw::db::testing
