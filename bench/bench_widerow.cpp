// Delete Row and the record editor's Save on lists of 5 to 1,200 columns, through the main window:
// Edit Row from its toolbar button, the editor answered through the framework's hooks and its Save
// button pushed; Delete Row as the window runs it once the question is answered. Against a delete
// by row id alone done with raw engine calls on a list of the same shape.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(label)
#define RUNNING_ON_VALGRIND 0
#endif

#include "BenchClock.h"
#include "controls/sourcelist/AppleListbox.h"
#include "editing/RecordEditor.h"
#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/Listbox.h"
#include "framework/Testing.h"
#include "framework/db/Database.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/Window1.h"
#include "store/DBModule.h"

namespace {

using namespace bench;

void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

std::string Cell(int row, int column) { return "r" + std::to_string(row) + "c" + std::to_string(column); }

// A list as the program makes it (a row id key, untyped columns c1..cN) with `rows` rows of text.
void MakeList(fw::SQLDatabase& db, const std::string& name, int columns, int rows) {
  std::string sql = "create table " + fw::db::QuoteIdentifier(name) + " (_rowid integer primary key";
  for (int c = 1; c <= columns; ++c) sql += ",c" + std::to_string(c);
  db.SQLExecute(sql + ")");
  if (db.Error()) Fail("create: " + db.ErrorMessage());
  for (int r = 1; r <= rows; ++r) {
    fw::DatabaseRecord rec;
    for (int c = 1; c <= columns; ++c) rec.Column("c" + std::to_string(c), Cell(r, c));
    db.InsertRecord(name, rec);
    if (db.Error()) Fail("insert: " + db.ErrorMessage());
  }
}

// The processor time of `work`. Run under callgrind with --collect-atstart=no, only these parts
// are counted: their instructions are immune to other work on the machine.
template <typename Work>
double Measured(Work&& work) {
  CALLGRIND_TOGGLE_COLLECT;
  Clock c;
  work();
  const double cpu = c.Stop().cpu;
  CALLGRIND_TOGGLE_COLLECT;
  return cpu;
}

// Each kind of command at each width in a callgrind file of its own, named by `label`.
void Counted(const std::string& label) { CALLGRIND_DUMP_STATS_AT(label.c_str()); }

struct Figures {
  Time deleteRow, save, raw, open;
};

// The median of the processor times: steadier than the best under other work on the machine.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string folder = argc > 2 ? argv[2] : "/tmp";
  std::vector<int> widths = {5, 120, 600, 1000, 1200};
  if (argc > 3) {  // other widths, for a closer look at some: "120,1200"
    widths.clear();
    for (const char* at = argv[3]; *at; ++at) {
      widths.push_back(std::atoi(at));
      while (at[1] && *at != ',') ++at;
    }
  }

  int qtArgc = 1;
  char name[] = "bench_widerow";
  char* qtArgv[] = {name, nullptr};
  fw::App app(qtArgc, qtArgv);

  // A home folder of its own, its data file made before the window opens, as the tests make it.
  const std::string home = folder + "/orv-bench-widerow-" + std::to_string(getpid());
  fw::FolderItem(home).CreateAsFolder();
  fw::FolderItem(home + "/Documents").CreateAsFolder();
  fw::testing::SetHomeForSpecialFolders(home);
  DBModule::SeedFolder(fw::FolderItem::FromPath(home + "/no-seed"));
  const std::string path = home + "/Documents/OvData.db";
  {
    fw::SQLDatabase db;
    db.DatabaseFile(fw::FolderItem::FromPath(path));
    if (!db.CreateDatabaseFile()) Fail("create: " + db.ErrorMessage());
    db.SQLExecute("create table _prefs (section,id,value)");
    db.SQLExecute("create table _col_props (list_id,col_id,property,value)");
    db.SQLExecute("create table _attachments (list_id,row_id,name,type,path)");
    for (int n : widths) {
      MakeList(db, "w" + std::to_string(n), n, 2 * rounds + 4);
      MakeList(db, "raw" + std::to_string(n), n, rounds + 2);
    }
    db.Commit();
    if (db.Error()) Fail("commit: " + db.ErrorMessage());
    db.Close();
  }

  std::shared_ptr<Window1> w = Window1::SharedInstance();
  fw::testing::ProcessEvents(10);
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) Fail("raw open");

  std::map<int, Figures> figures;
  for (int n : widths) {
    const std::string list = "w" + std::to_string(n);
    int source = -1;
    for (int i = 0; i < w->lbSource->ListCount(); ++i)
      if (w->lbSource->Cell(i, 0) == list) source = i;
    if (source < 0) Fail(list + " is not in the source list");
    w->lbSource->ListIndex(source);
    fw::testing::ProcessEvents(0);
    if (w->lbItems->ColumnCount() != n) Fail(list + ": the grid has " + std::to_string(w->lbItems->ColumnCount()));
    std::vector<double> deletes, saves, raws, opens;

    // Edit Row open: from its toolbar button to the editor shown, each opening answered with Cancel.
    // The window has painted the chosen row first, as it has by the time a user presses the button.
    // The first opening on a list compiles the row's select and is left out, as for the commands
    // below. Under callgrind only the opening itself is counted.
    for (int k = -1; k < rounds; ++k) {
      w->lbItems->ListIndex(0);
      fw::testing::ProcessEvents(0);
      double open = -1;
      Clock opening;
      fw::testing::OnNextModal([&](fw::Window& win) {
        if (k >= 0) CALLGRIND_TOGGLE_COLLECT;
        open = opening.Stop().cpu;
        if (!dynamic_cast<RecordEditor*>(&win)) Fail("expected the record editor");
        if (!fw::testing::Push(win, "Cancel")) Fail("no Cancel");
      });
      if (k >= 0) CALLGRIND_TOGGLE_COLLECT;
      opening = Clock();
      w->Toolbar11->tiEditRow->Push();
      fw::testing::ClearModalHooks();
      if (open < 0) Fail(list + ": the editor did not open");
      if (k >= 0) opens.push_back(open);
    }
    Counted("open " + std::to_string(n));

    // Save: text typed at the end of the last field, the rest as read, on the first row. The first
    // command of each kind on a list compiles its statement and is left out: the cost per command
    // is that of the commands after it.
    for (int k = -1; k < rounds; ++k) {
      const std::string typed = "s" + std::to_string(k);
      w->lbItems->ListIndex(0);
      double save = -1;
      fw::testing::OnNextModal([&](fw::Window& win) {
        auto* editor = dynamic_cast<RecordEditor*>(&win);
        if (!editor) Fail("expected the record editor");
        editor->Containers.back()->efValue->Type(typed);
        // Shown and painted, as it is by the time a user presses Save.
        fw::testing::ProcessEvents(0);
        if (k < 0) {
          if (!fw::testing::Push(win, "Save")) Fail("no Save");
          save = 0;
          return;
        }
        save = Measured([&] {
          if (!fw::testing::Push(win, "Save")) Fail("no Save");
        });
      });
      w->Toolbar11->tiEditRow->Push();
      fw::testing::ClearModalHooks();
      if (save < 0 || !w->lbItems->Cell(0, n - 1).ends_with(typed)) Fail(list + ": the save did not land");
      if (k >= 0) saves.push_back(save);
    }

    Counted("save " + std::to_string(n));

    // Delete Row on the first row, once confirmed (what the window runs after its question), and
    // the plain engine's delete: one prepared delete by row id, each in its own transaction.
    sqlite3_stmt* st = nullptr;
    const std::string sql = "delete from raw" + std::to_string(n) + " where _rowid=?";
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(raw));
    auto deleteRow = [&](int k) {
      const int before = w->lbItems->ListCount();
      w->lbItems->ListIndex(0);
      bool deleted = false;
      if (k < 0)
        deleted = w->DeleteShownRow(0);
      else
        deletes.push_back(Measured([&] { deleted = w->DeleteShownRow(0); }));
      if (!deleted || w->lbItems->ListCount() != before - 1) Fail(list + ": the row was not deleted");
    };
    auto rawDelete = [&](int k) {
      raws.push_back(Measured([&] {
        sqlite3_bind_int64(st, 1, k + 1);
        if (sqlite3_step(st) != SQLITE_DONE) Fail(sqlite3_errmsg(raw));
        sqlite3_reset(st);
      }));
      if (sqlite3_changes(raw) != 1) Fail("raw delete found no row");
    };
    deleteRow(-1);
    if (RUNNING_ON_VALGRIND) {
      // Each kind in a file of its own.
      for (int k = 0; k < rounds; ++k) deleteRow(k);
      Counted("delete " + std::to_string(n));
      for (int k = 0; k < rounds; ++k) rawDelete(k);
      Counted("raw " + std::to_string(n));
    } else {
      // Each Delete Row followed by a raw delete, so that the two meet the machine in the same state:
      // on a shared machine the speed of a processor drifts from one second to the next.
      for (int k = 0; k < rounds; ++k) deleteRow(k), rawDelete(k);
    }
    sqlite3_finalize(st);
    Figures& f = figures[n];
    f.deleteRow.cpu = Median(deletes), f.save.cpu = Median(saves), f.raw.cpu = Median(raws),
    f.open.cpu = Median(opens);
  }

  std::printf("SQLCipher %s, lists of 5 to 1,200 text columns in %s; median processor time of %d commands\n",
              sqlite3_libversion(), folder.c_str(), rounds);
  std::printf("%8s %14s %14s %16s %16s\n", "columns", "Delete Row ms", "Save ms", "raw delete ms",
              "Edit Row open ms");
  for (int n : widths) {
    const Figures& f = figures[n];
    std::printf("%8d %14.3f %14.3f %16.3f %16.3f\n", n, 1e3 * f.deleteRow.cpu, 1e3 * f.save.cpu, 1e3 * f.raw.cpu,
                1e3 * f.open.cpu);
  }
  if (figures.count(120) && figures.count(1200)) {
    const Figures &narrow = figures[120], &wide = figures[1200];
    std::printf("Delete Row 1,200 / 120 columns (target <= 15): %.2f\n", wide.deleteRow.cpu / narrow.deleteRow.cpu);
    std::printf("Save 1,200 / 120 columns (target <= 15):       %.2f\n", wide.save.cpu / narrow.save.cpu);
    std::printf("Edit Row open 1,200 / 120 columns (target <= 15): %.2f\n", wide.open.cpu / narrow.open.cpu);
  }
  if (figures.count(1200))
    std::printf("Delete Row / raw delete at 1,200 (target <= 4): %.2f\n",
                figures[1200].deleteRow.cpu / figures[1200].raw.cpu);

  sqlite3_close(raw);
  if (w->Visible()) fw::testing::CloseBox(*w);
  fw::testing::ProcessEvents(0);
  w.reset();
  Window1::ReleaseSharedInstance();
  DBModule::db.reset();
  std::filesystem::remove_all(home);
  return 0;
}
