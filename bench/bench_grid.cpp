// The records grid: DBModule::LoadTable into a real fw::Listbox against a plain select read into
// strings (whole list, then one live-search keystroke over all columns), and the memory of a grid
// of a million rows. (The column-property look-ups of a scrolled grid are counted by a test.)
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "framework/App.h"
#include "BenchClock.h"
#include "framework/FolderItem.h"
#include "framework/Listbox.h"
#include "framework/Testing.h"
#include "framework/Window.h"
#include "framework/db/Database.h"
#include "store/DBModule.h"

namespace {

using namespace bench;

void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// Cell text of a 10-column list: ~20 bytes, varying, so a search term hits some rows and not others.
void Value(std::string& out, long row, int col) {
  static const char* const kWords[] = {"apple", "birch", "cedar", "delta", "ember", "fjord", "gamma"};
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%s %ld-%d", kWords[(row * 3 + col) % 7], row * 7 + col, col);
  out.assign(buf, static_cast<size_t>(n));
}

// Short cell text for the million-row grid (under the small-string size: no heap block per cell).
void ShortValue(std::string& out, long row, int col) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "r%ld c%d", row, col);
  out.assign(buf, static_cast<size_t>(n));
}

// Makes a list through the store and fills it through the database layer in one transaction.
void FillList(const std::string& table, const std::vector<std::string>& columns, long rows,
              void (*value)(std::string&, long, int)) {
  if (!DBModule::NewList(table)) Fail("NewList failed");
  for (const auto& c : columns)
    if (!DBModule::CreateField(table, c, "Text")) Fail("CreateField failed");
  std::string v;
  for (long r = 0; r < rows; ++r) {
    fw::DatabaseRecord rec;
    for (size_t c = 0; c < columns.size(); ++c) {
      value(v, r, static_cast<int>(c));
      rec.Column(columns[c], v);
    }
    DBModule::db->InsertRecord(table, rec);
    if (DBModule::db->Error()) Fail("insert: " + DBModule::db->ErrorMessage());
  }
  DBModule::db->Commit();
  if (DBModule::db->Error()) Fail("commit: " + DBModule::db->ErrorMessage());
}

// The condition the main window builds for a search in "All" columns: every heading as a quoted
// identifier, the typed text as a quoted literal between wildcards, joined by "or".
std::string AllColumnsCondition(const std::vector<std::string>& headings, const std::string& text) {
  std::string where;
  for (size_t i = 0; i < headings.size(); ++i) {
    where += fw::SQLDatabase::QuoteIdentifier(headings[i]) + " like " +
             fw::SQLDatabase::QuoteLiteral("%" + text + "%");
    if (i + 1 < headings.size()) where += " or ";
  }
  return where;
}

struct RawResult {
  Time time;
  long rows = 0;
};

// The plain engine: the same select, every cell (and the row id) read into a kept std::string.
RawResult RawSelect(sqlite3* db, const std::string& sql, std::vector<std::vector<std::string>>& out) {
  out.clear();
  out.shrink_to_fit();
  RawResult r;
  Clock clock;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db));
  const int n = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      if (text) row[static_cast<size_t>(c)].assign(text, static_cast<size_t>(sqlite3_column_bytes(st, c)));
    }
    out.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  r.time = clock.Stop();
  r.rows = static_cast<long>(out.size());
  return r;
}

// The same select with each cell read into one reused string (no result kept): the floor.
Time RawWalk(sqlite3* db, const std::string& sql) {
  Clock clock;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db));
  const int n = sqlite3_column_count(st);
  std::string cell;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < n; ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      cell.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, c)));
    }
  }
  sqlite3_finalize(st);
  return clock.Stop();
}

std::string SelectSql(const std::string& table, const std::vector<std::string>& columns, const std::string& where) {
  std::string sql = "select ";
  for (const auto& c : columns) sql += fw::db::QuoteIdentifier(c) + ",";
  sql += "_rowid from " + fw::db::QuoteIdentifier(table);
  if (!where.empty()) sql += " where " + where;
  return sql;
}

void Line(const char* what, const Time& t) { std::printf("%-52s %9.3f %9.3f\n", what, t.wall, t.cpu); }
void Ratio(const char* what, const Time& a, const Time& b) {
  std::printf("%-52s %9.2f %9.2f\n", what, a.wall / b.wall, a.cpu / b.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
  const long bigRows = argc > 2 ? std::atol(argv[2]) : 1000000;
  const std::string folder = argc > 3 ? argv[3] : "/tmp";
  const std::string path = folder + "/orv-bench-grid-" + std::to_string(getpid()) + ".db";
  const int rounds = 5;
  const std::string search = "mber 7";  // one keystroke of a live search, as the text stands then

  int qtArgc = 1;
  char name[] = "bench_grid";
  char* qtArgv[] = {name, nullptr};
  fw::App app(qtArgc, qtArgv);

  // The store's connection to a fresh file with its system tables, as start-up leaves it.
  std::remove(path.c_str());
  DBModule::db = std::make_shared<fw::SQLDatabase>();
  DBModule::db->DatabaseFile(fw::GetFolderItem(path));
  if (!DBModule::db->CreateDatabaseFile()) Fail("create: " + DBModule::db->ErrorMessage());
  if (!DBModule::EnsureSystemTables()) Fail("system tables");
  DBModule::db->Commit();

  std::vector<std::string> columns;
  for (int c = 1; c <= 10; ++c) columns.push_back("Column " + std::to_string(c));
  Clock fillClock;
  FillList("Items", columns, rows, Value);
  Time fill = fillClock.Stop();
  DBModule::CurrentTable = "Items";

  // The grid lives in a shown window, as the records grid does.
  auto win = std::make_shared<fw::Window>();
  win->Width(900);
  win->Height(600);
  auto grid = win->Add<fw::Listbox>("lbItems", 0, 0, 900, 600);
  win->Show();
  fw::testing::ProcessEvents(0);

  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Fail("raw open");
  const std::string where = AllColumnsCondition(columns, search);
  const std::string fullSql = SelectSql("Items", columns, "");
  const std::string searchSql = SelectSql("Items", columns, where);

  // Best of several rounds, the two sides alternating which goes first.
  Time loadOurs, loadRaw, loadWalk, findOurs, findRaw, findWalk;
  long loadedRows = 0, foundRows = 0, rawRows = 0, rawFound = 0;
  std::vector<std::vector<std::string>> kept;
  for (int i = 0; i < rounds; ++i) {
    auto ours = [&] {
      grid->DeleteAllRows();
      Clock c;
      DBModule::LoadTable("Items", *grid, "", "");
      loadOurs.Keep(c.Stop());
      loadedRows = grid->ListCount();
      fw::testing::ProcessEvents(0);
      // The keystroke starts from the whole list on screen, as the window has it then.
      Clock k;
      DBModule::LoadTable("Items", *grid, where, "");
      findOurs.Keep(k.Stop());
      foundRows = grid->ListCount();
      fw::testing::ProcessEvents(0);
    };
    auto theirs = [&] {
      RawResult r = RawSelect(raw, fullSql, kept);
      loadRaw.Keep(r.time);
      rawRows = r.rows;
      RawResult f = RawSelect(raw, searchSql, kept);
      findRaw.Keep(f.time);
      rawFound = f.rows;
      loadWalk.Keep(RawWalk(raw, fullSql));
      findWalk.Keep(RawWalk(raw, searchSql));
    };
    if (i % 2) {
      theirs();
      ours();
    } else {
      ours();
      theirs();
    }
  }
  if (loadedRows != rows || rawRows != rows || foundRows != rawFound)
    Fail("mismatch: loaded " + std::to_string(loadedRows) + "/" + std::to_string(rawRows) + ", found " +
         std::to_string(foundRows) + "/" + std::to_string(rawFound));
  // Both sides hold the same texts: the grid has the search result, `kept` the raw one.
  if (foundRows == 0) Fail("the search finds nothing");
  for (long r = 0; r < foundRows; ++r) {
    const auto& row = kept[static_cast<size_t>(r)];
    for (size_t c = 0; c < columns.size(); ++c)
      if (grid->Cell(static_cast<int>(r), static_cast<int>(c)) != row[c]) Fail("cell mismatch");
    if (grid->RowTag(static_cast<int>(r)) != row[columns.size()]) Fail("row id mismatch");
  }
  kept.clear();
  kept.shrink_to_fit();

  std::printf("SQLCipher %s, list of %ld rows x %zu text columns in %s; fill (store + db layer, one "
              "transaction) %.2f s; best of %d rounds\n",
              sqlite3_libversion(), rows, columns.size(), folder.c_str(), fill.wall, rounds);
  std::printf("%-52s %9s %9s\n", "", "wall s", "cpu s");
  Line("LoadTable into fw::Listbox (whole list)", loadOurs);
  Line("raw select, cells kept in std::strings", loadRaw);
  Line("raw select, cells read into one std::string", loadWalk);
  Ratio("load ratio LoadTable/raw kept (target <= 2)", loadOurs, loadRaw);
  Ratio("load ratio LoadTable/raw walk", loadOurs, loadWalk);
  std::printf("keystroke \"%s\" in All columns: %ld of %ld rows match\n", search.c_str(), foundRows, rows);
  Line("LoadTable with the All-columns condition", findOurs);
  Line("raw select with the same condition, kept", findRaw);
  Line("raw select with the same condition, walk", findWalk);
  Ratio("search ratio LoadTable/raw kept (target <= 2)", findOurs, findRaw);
  Ratio("search ratio LoadTable/raw walk", findOurs, findWalk);
  sqlite3_close(raw);

  // A million rows of five short columns in the grid.
  grid->DeleteAllRows();
  fw::testing::ProcessEvents(0);
  std::vector<std::string> shortColumns = {"A", "B", "C", "D", "E"};
  FillList("Big", shortColumns, bigRows, ShortValue);
  long before = RssKb();
  Clock bigClock;
  DBModule::LoadTable("Big", *grid, "", "");
  Time big = bigClock.Stop();
  fw::testing::ProcessEvents(0);
  long after = RssKb();
  if (grid->ListCount() != bigRows) Fail("big grid short");
  std::printf("grid of %ld rows x 5 short columns: LoadTable %.2f s, RSS %ld -> %ld KB (+%ld KB, %.0f bytes/row)\n",
              bigRows, big.wall, before, after, after - before,
              bigRows ? 1024.0 * static_cast<double>(after - before) / static_cast<double>(bigRows) : 0.0);
  std::printf("peak RSS of the whole run: %ld KB = %.1f MB (target < 400 MB)\n", PeakRssKb(), PeakRssKb() / 1024.0);

  grid->DeleteAllRows();
  win->Close();
  fw::testing::ProcessEvents(0);
  DBModule::db.reset();
  std::remove(path.c_str());
  return 0;
}
