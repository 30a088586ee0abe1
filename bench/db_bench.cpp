// Inserting and reading a million rows through SQLDatabase/RecordSet against raw engine calls.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchClock.h"
#include "framework/FolderItem.h"
#include "framework/db/Database.h"

namespace {

using namespace bench;

// The five data columns both sides fill and read; _rowid is never given, so each insert takes the
// next row id.
constexpr int kColumns = 5;
const char* const kNames[kColumns] = {"c1", "c2", "c3", "c4", "c5"};
const char* const kCreate = "create table t (_rowid integer primary key, c1, c2, c3, c4, c5)";

// The same text for a row and column on both sides: ~20 bytes, varying.
void Value(std::string& out, long row, int col) {
  char buf[64];
  // Every seventh row (0, 7, 14, ...) gets the longer tail, so lengths vary: row 14 col 2 gives
  // "row 14 col 2 longer text value", row 15 col 2 gives "row 15 col 2 text".
  int n = std::snprintf(buf, sizeof buf, "row %ld col %d %s", row, col, (row % 7) ? "text" : "longer text value");
  out.assign(buf, static_cast<size_t>(n));
}

void Check(int rc, sqlite3* db, const char* what) {
  // SQLITE_DONE and SQLITE_ROW count as success because step results pass through here too; any
  // other code prints the connection's message and ends the run.
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

Time InsertOurs(const std::string& path, long rows) {
  // The file is removed first so each round inserts into a fresh database; making the table and
  // its commit happen before the clock starts.
  std::remove(path.c_str());
  fw::SQLDatabase db;
  db.DatabaseFile(fw::GetFolderItem(path));
  db.CreateDatabaseFile();
  db.SQLExecute(kCreate);
  db.Commit();
  std::string v;
  Clock clock;
  for (long r = 0; r < rows; ++r) {
    // A new record per row, filled from the same values InsertRaw binds.
    fw::DatabaseRecord rec;
    for (int c = 0; c < kColumns; ++c) {
      Value(v, r, c);
      rec.Column(kNames[c], v);
    }
    db.InsertRecord("t", rec);
    if (db.Error()) {
      std::fprintf(stderr, "insert: %s\n", db.ErrorMessage().c_str());
      std::exit(1);
    }
  }
  // The final commit falls inside the timed span, as the raw side's COMMIT does.
  db.Commit();
  return clock.Stop();
}

Time InsertRaw(const std::string& path, long rows) {
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db, "open");
  Check(sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr), db, "create");
  // One string per column: values are bound with SQLITE_STATIC, so each must stay unchanged until
  // the step that reads it.
  std::string v[kColumns];
  Clock clock;
  // The clock runs from BEGIN, so preparing the statement and the single transaction around every
  // insert are counted.
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, "insert into t (c1,c2,c3,c4,c5) values (?,?,?,?,?)", -1, &st, nullptr), db, "prepare");
  for (long r = 0; r < rows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      Value(v[c], r, c);
      sqlite3_bind_text(st, c + 1, v[c].data(), static_cast<int>(v[c].size()), SQLITE_STATIC);
    }
    Check(sqlite3_step(st), db, "insert");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  Time t = clock.Stop();
  sqlite3_close(db);
  return t;
}

// rows and bytes let main check that both readers saw the same data; rssGrowthKb is the highest
// sample during the walk minus the one taken before it.
struct ReadResult {
  Time time;
  long rows = 0;
  size_t bytes = 0;
  long rssGrowthKb = 0;
};

ReadResult ReadOurs(const std::string& path) {
  fw::SQLDatabase db;
  db.DatabaseFile(fw::GetFolderItem(path));
  db.Connect();
  ReadResult out;
  long base = RssKb(), top = base;
  Clock clock;
  fw::RecordSetPtr rs = db.SQLSelect("select c1,c2,c3,c4,c5 from t");
  for (; !rs->Eof(); rs->MoveNext()) {
    // IdxField counts from 1, where sqlite3_column_text counts from 0.
    for (int c = 1; c <= kColumns; ++c) out.bytes += rs->IdxField(c)->StringValue().size();
    // RSS is sampled every 100,000 rows; top starts at base, so the growth reported is never
    // negative.
    if (++out.rows % 100000 == 0) top = std::max(top, RssKb());
  }
  out.time = clock.Stop();
  out.rssGrowthKb = top - base;
  return out;
}

ReadResult ReadRaw(const std::string& path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
  ReadResult out;
  long base = RssKb(), top = base;
  Clock clock;
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, "select c1,c2,c3,c4,c5 from t", -1, &st, nullptr), db, "prepare");
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < kColumns; ++c) {
      // The text is fetched first so that sqlite3_column_bytes reports the length of the text
      // form, matching the string lengths the RecordSet side adds up.
      sqlite3_column_text(st, c);
      out.bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
    }
    if (++out.rows % 100000 == 0) top = std::max(top, RssKb());
  }
  sqlite3_finalize(st);
  out.time = clock.Stop();
  out.rssGrowthKb = top - base;
  sqlite3_close(db);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string folder = argc > 2 ? argv[2] : "/tmp";
  // The process id in each file name keeps runs sharing one folder apart.
  const std::string ours = folder + "/orv-bench-ours-" + std::to_string(getpid()) + ".db";
  const std::string raw = folder + "/orv-bench-raw-" + std::to_string(getpid()) + ".db";
  const int rounds = 4, readRounds = 9;

  // Best of several rounds, the two sides alternating which goes first.
  Time insOurs, insRaw, rdOurs, rdRaw;
  for (int i = 0; i < rounds; ++i) {
    if (i % 2) {
      insRaw.Keep(InsertRaw(raw, rows));
      insOurs.Keep(InsertOurs(ours, rows));
    } else {
      insOurs.Keep(InsertOurs(ours, rows));
      insRaw.Keep(InsertRaw(raw, rows));
    }
  }
  ReadResult lastOurs, lastRaw;
  // Reads always take ours first; only the last round's counts are checked and its RSS growth
  // reported.
  for (int i = 0; i < readRounds; ++i) {
    lastOurs = ReadOurs(ours);
    lastRaw = ReadRaw(raw);
    rdOurs.Keep(lastOurs.time);
    rdRaw.Keep(lastRaw.time);
  }
  // The run exits with 1 before printing anything if either reader saw a row count other than the
  // one inserted, or the byte totals differ.
  if (lastOurs.rows != rows || lastRaw.rows != rows || lastOurs.bytes != lastRaw.bytes) {
    std::fprintf(stderr, "mismatch: rows %ld/%ld bytes %zu/%zu\n", lastOurs.rows, lastRaw.rows, lastOurs.bytes,
                 lastRaw.bytes);
    return 1;
  }
  std::printf("SQLCipher %s, %ld rows x %d text columns in %s; best of %d insert and %d read rounds\n",
              sqlite3_libversion(), rows, kColumns, folder.c_str(), rounds, readRounds);
  std::printf("%-44s %10s %10s\n", "", "wall s", "cpu s");
  auto line = [](const char* what, const Time& t) { std::printf("%-44s %10.3f %10.3f\n", what, t.wall, t.cpu); };
  line("insert: DatabaseRecord + InsertRecord", insOurs);
  line("insert: raw sqlite3_bind/sqlite3_step", insRaw);
  // Above 1 means the framework is slower: 2.0 s ours against 1.0 s raw prints 2.000.
  std::printf("%-44s %10.3f %10.3f\n", "insert ratio ours/raw", insOurs.wall / insRaw.wall, insOurs.cpu / insRaw.cpu);
  line("read:   RecordSet (IdxField.StringValue)", rdOurs);
  line("read:   raw sqlite3_step/sqlite3_column_text", rdRaw);
  std::printf("%-44s %10.3f %10.3f\n", "read ratio ours/raw", rdOurs.wall / rdRaw.wall, rdOurs.cpu / rdRaw.cpu);
  std::printf("RSS growth while walking all rows: RecordSet %ld KB, raw %ld KB (%zu bytes of text read)\n",
              lastOurs.rssGrowthKb, lastRaw.rssGrowthKb, lastOurs.bytes);
  std::printf("peak RSS of the whole run: %ld KB\n", PeakRssKb());
  std::remove(ours.c_str());
  std::remove(raw.c_str());
  return 0;
}
