// A "Number" column's sort against the text sort it replaces: the whole grid load of a heading
// press (DBModule::LoadTable with the sort text the window builds), and the ordered select alone on
// a plain engine connection, with two other ways of ordering by value for comparison.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "BenchClock.h"
#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/Listbox.h"
#include "framework/Testing.h"
#include "framework/Text.h"
#include "framework/Window.h"
#include "framework/db/Database.h"
#include "store/DBModule.h"

namespace {

using namespace bench;

void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// A price as a person or an import leaves it: mostly numbers with none to two decimals, negative
// ones, some surrounded by blanks, some that are no number at all. Deterministic, in no order.
void Price(std::string& out, long row) {
  const unsigned long h = static_cast<unsigned long>(row) * 2654435761UL % 4294967291UL;
  char buf[48];
  int n = 0;
  switch (h % 50) {
    case 0:
      n = std::snprintf(buf, sizeof buf, "n/a");
      break;
    case 1:
      n = 0;
      break;
    case 2:
      n = std::snprintf(buf, sizeof buf, " %lu ", h % 100000);
      break;
    default: {
      const long whole = static_cast<long>(h % 2000000) - 200000;
      if (h % 3 == 0)
        n = std::snprintf(buf, sizeof buf, "%ld", whole);
      else if (h % 3 == 1)
        n = std::snprintf(buf, sizeof buf, "%ld.%lu", whole, h / 7 % 10);
      else
        n = std::snprintf(buf, sizeof buf, "%ld.%02lu", whole, h / 7 % 100);
    }
  }
  out.assign(buf, static_cast<size_t>(n));
}

void Item(std::string& out, long row) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "item %ld", row);
  out.assign(buf, static_cast<size_t>(n));
}

void FillList(long rows) {
  if (!DBModule::NewList("Prices")) Fail("NewList failed");
  if (!DBModule::CreateField("Prices", "Item", "Text")) Fail("CreateField failed");
  if (!DBModule::CreateField("Prices", "Price", "Number")) Fail("CreateField failed");
  std::string price, item;
  for (long r = 0; r < rows; ++r) {
    fw::DatabaseRecord rec;
    Item(item, r);
    Price(price, r);
    rec.Column("Item", item);
    rec.Column("Price", price);
    DBModule::db->InsertRecord("Prices", rec);
    if (DBModule::db->Error()) Fail("insert: " + DBModule::db->ErrorMessage());
  }
  DBModule::db->Commit();
  if (DBModule::db->Error()) Fail("commit: " + DBModule::db->ErrorMessage());
}

// The number rule of the program's sort key, for the two ways of ordering measured against it.
bool WholeNumber(std::string_view t, double& v) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!t.empty() && blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && blank(t.back())) t.remove_suffix(1);
  const size_t sign = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (t.size() <= sign || !((t[sign] >= '0' && t[sign] <= '9') || t[sign] == '.')) return false;
  return fw::ScanNumber(t, v) == t.size();
}

// A collation that reads both texts on every comparison; equal values tie (the row id orders them).
int CompareByValue(void*, int n1, const void* p1, int n2, const void* p2) {
  std::string_view a(static_cast<const char*>(p1), static_cast<size_t>(n1));
  std::string_view b(static_cast<const char*>(p2), static_cast<size_t>(n2));
  double x = 0, y = 0;
  const bool na = WholeNumber(a, x), nb = WholeNumber(b, y);
  if (na != nb) return na ? -1 : 1;
  if (na) return x < y ? -1 : x > y ? 1 : 0;
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A key that is the number or NULL, ordered along with "is null" and the text.
void NumberOrNull(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  double v = 0;
  if (t && WholeNumber(std::string_view(t, static_cast<size_t>(sqlite3_value_bytes(argv[0]))), v))
    sqlite3_result_double(ctx, v);
  else
    sqlite3_result_null(ctx);
}

// The ordered select on the plain connection, each cell read into one reused string; returns the
// rows walked.
long Walk(sqlite3* db, const std::string& sql, Time& best, std::vector<std::string>* firstColumn = nullptr) {
  Clock clock;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db));
  const int n = sqlite3_column_count(st);
  std::string cell;
  long rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < n; ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      cell.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, c)));
      if (firstColumn && c == 0) firstColumn->push_back(cell);
    }
    ++rows;
  }
  sqlite3_finalize(st);
  best.Keep(clock.Stop());
  return rows;
}

void Line(const char* what, const Time& t) { std::printf("%-56s %9.3f %9.3f\n", what, t.wall, t.cpu); }
void Ratio(const char* what, const Time& a, const Time& b) {
  std::printf("%-56s %9.2f %9.2f\n", what, a.wall / b.wall, a.cpu / b.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string folder = argc > 2 ? argv[2] : "/tmp";
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::string path = folder + "/orv-bench-sort-" + std::to_string(getpid()) + ".db";

  int qtArgc = 1;
  char name[] = "bench_sort";
  char* qtArgv[] = {name, nullptr};
  fw::App app(qtArgc, qtArgv);

  std::remove(path.c_str());
  DBModule::db = std::make_shared<fw::SQLDatabase>();
  DBModule::db->DatabaseFile(fw::GetFolderItem(path));
  if (!DBModule::db->CreateDatabaseFile()) Fail("create: " + DBModule::db->ErrorMessage());
  if (!DBModule::EnsureSystemTables()) Fail("system tables");
  DBModule::db->Commit();
  Clock fillClock;
  FillList(rows);
  const Time fill = fillClock.Stop();
  DBModule::CurrentTable = "Prices";

  auto win = std::make_shared<fw::Window>();
  win->Width(900);
  win->Height(600);
  auto grid = win->Add<fw::Listbox>("lbItems", 0, 0, 900, 600);
  win->Show();
  fw::testing::ProcessEvents(0);

  // The program's own functions come with every connection the process opens, this one too.
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Fail("raw open");
  sqlite3_create_collation(raw, "by_value", SQLITE_UTF8, nullptr, CompareByValue);
  sqlite3_create_function(raw, "number_or_null", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, NumberOrNull,
                          nullptr, nullptr);

  const std::string textSort = DBModule::SortText("Price", "Text", false);
  const std::string numberSort = DBModule::SortText("Price", "Number", false);
  const std::string numberSortDesc = DBModule::SortText("Price", "Number", true);
  const std::string select = "select \"Price\",\"Item\",_rowid from \"Prices\" order by ";
  const std::string nullKeySort =
      "number_or_null(\"Price\") is null,number_or_null(\"Price\"),\"Price\",_rowid";
  const std::string textTieSort = std::string(fw::db::kNumberKeyFunction) + "(\"Price\"),\"Price\",_rowid";
  const std::string collationSort = "\"Price\" collate by_value,_rowid";

  Time loadText, loadNumber, loadNumberDesc, walkText, walkNumber, walkTextTie, walkNullKey, walkCollation;
  std::vector<std::string> byKey, byCollation;
  for (int i = 0; i < rounds; ++i) {
    auto load = [&](const std::string& sort, Time& best) {
      grid->DeleteAllRows();
      fw::testing::ProcessEvents(0);
      Clock c;
      DBModule::LoadTable("Prices", *grid, "", sort);
      best.Keep(c.Stop());
      if (grid->ListCount() != rows) Fail("grid short");
    };
    // Alternating which goes first.
    if (i % 2) {
      load(numberSort, loadNumber);
      load(textSort, loadText);
    } else {
      load(textSort, loadText);
      load(numberSort, loadNumber);
    }
    load(numberSortDesc, loadNumberDesc);
    const bool keep = i == 0;
    if (i % 2) {
      Walk(raw, select + numberSort, walkNumber, keep ? &byKey : nullptr);
      Walk(raw, select + textSort, walkText);
    } else {
      Walk(raw, select + textSort, walkText);
      Walk(raw, select + numberSort, walkNumber, keep ? &byKey : nullptr);
    }
    Walk(raw, select + textTieSort, walkTextTie);
    Walk(raw, select + nullKeySort, walkNullKey);
    // Parsing on every comparison is far slower; once is enough to show it.
    if (keep) Walk(raw, select + collationSort, walkCollation, &byCollation);
  }
  if (byKey != byCollation) Fail("the sort key and the collation order differently");
  // The grid holds the last load, descending: the reverse of the key's ascending order.
  for (long r = 0; r < rows; ++r)
    if (grid->Cell(static_cast<int>(r), 1) != byKey[static_cast<size_t>(rows - 1 - r)]) Fail("grid order differs");

  std::printf("SQLCipher %s, list of %ld rows (Item text, Price number or not) in %s; fill %.2f s; best of %d\n",
              sqlite3_libversion(), rows, folder.c_str(), fill.wall, rounds);
  std::printf("%-56s %9s %9s\n", "", "wall s", "cpu s");
  Line("LoadTable, text sort (\"Price\" asc)", loadText);
  Line("LoadTable, number sort (key asc, row id asc)", loadNumber);
  Line("LoadTable, number sort descending", loadNumberDesc);
  Ratio("load ratio number/text (target <= 1.5)", loadNumber, loadText);
  Ratio("load ratio number descending/text", loadNumberDesc, loadText);
  Line("ordered select alone, text sort", walkText);
  Line("ordered select alone, number sort", walkNumber);
  Line("ordered select alone, key, ties by text, then row id", walkTextTie);
  Line("ordered select alone, number-or-NULL key + is null", walkNullKey);
  Line("ordered select alone, collation parsing per comparison", walkCollation);
  Ratio("select ratio number/text (target <= 1.5)", walkNumber, walkText);
  Ratio("select ratio key, text, row id/text", walkTextTie, walkText);
  Ratio("select ratio number-or-NULL key/text", walkNullKey, walkText);
  Ratio("select ratio collation/text", walkCollation, walkText);

  sqlite3_close(raw);
  grid->DeleteAllRows();
  win->Close();
  fw::testing::ProcessEvents(0);
  DBModule::db.reset();
  std::remove(path.c_str());
  return 0;
}
