// Importing a delimited file: our reader and InsertRecord (as the import command runs them, one
// transaction, a yield per byte, field and record) against a plain loop of split and raw engine
// calls, on the same generated file, in one run.
//   bench_import [rows] [folder]     (default 100,000 rows of 5 fields, in /tmp)
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/db/Database.h"
#include "transfer/CSVRecordSet.h"

namespace {

using namespace bench;

constexpr int kColumns = 5;
const char* const kNames[kColumns] = {"c1", "c2", "c3", "c4", "c5"};
const char* const kCreate = "create table t (_rowid integer primary key, c1, c2, c3, c4, c5)";

// Plain fields (no quotes), so that the raw side's simple split reads them exactly as the reader does.
void WriteFile(const std::string& path, long rows) {
  std::ofstream out(path, std::ios::binary);
  for (long r = 0; r < rows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (c) out << ',';
      out << "row " << r << " col " << c << ((r % 7) ? " text" : " longer text value");
    }
    out << "\r\n";
  }
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

long ImportOurs(const std::string& csv, const std::string& dbPath) {
  std::remove(dbPath.c_str());
  fw::SQLDatabase db;
  db.DatabaseFile(fw::GetFolderItem(dbPath));
  db.CreateDatabaseFile();
  db.SQLExecute(kCreate);
  db.Commit();
  long n = 0;
  CSVRecordSet reader(fw::GetFolderItem(csv), ",");
  fw::DatabaseRecord record;
  while (!reader.Eof()) {
    record.Clear();
    for (int i = 0; i < reader.FieldCount() && i < kColumns; ++i) {
      record.Column(kNames[i], reader.currentRow[static_cast<size_t>(i)]);
      fw::Yield();
    }
    db.InsertRecord("t", record);
    if (db.Error()) {
      std::fprintf(stderr, "insert: %s\n", db.ErrorMessage().c_str());
      std::exit(1);
    }
    ++n;
    reader.MoveNext();
    fw::Yield();
  }
  db.Commit();
  return n;
}

// The reader alone, with its yields: how much of the import is parsing.
long ReadOnly(const std::string& csv) {
  long n = 0;
  CSVRecordSet reader(fw::GetFolderItem(csv), ",");
  while (!reader.Eof()) {
    n += reader.FieldCount() > 0;
    reader.MoveNext();
  }
  return n;
}

long ImportRaw(const std::string& csv, const std::string& dbPath) {
  std::remove(dbPath.c_str());
  sqlite3* db = nullptr;
  Check(sqlite3_open(dbPath.c_str(), &db), db, "open");
  Check(sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr), db, "create");
  Check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, "insert into t (c1,c2,c3,c4,c5) values (?,?,?,?,?)", -1, &st, nullptr), db, "prepare");
  std::ifstream in(csv, std::ios::binary);
  std::string line;
  std::vector<std::string> fields;
  long n = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    fields.clear();
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    for (int i = 0; i < kColumns; ++i) {
      if (i < static_cast<int>(fields.size()))
        sqlite3_bind_text(st, i + 1, fields[i].data(), static_cast<int>(fields[i].size()), SQLITE_STATIC);
      else
        sqlite3_bind_null(st, i + 1);
    }
    Check(sqlite3_step(st), db, "step");
    sqlite3_reset(st);
    ++n;
  }
  sqlite3_finalize(st);
  Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
  const std::string folder = argc > 2 ? argv[2] : "/tmp";
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fw::App app(argc, argv);  // the yields run real (empty) event passes, as in the program

  const std::string csv = folder + "/bench_import.csv";
  WriteFile(csv, rows);
  const std::string oursDb = folder + "/bench_import_ours.db", rawDb = folder + "/bench_import_raw.db";

  // Best of three alternating rounds: the machine may be busy with other work.
  double tOurs = 1e30, tRead = 1e30, tRaw = 1e30;
  long ours = 0, read = 0, raw = 0;
  for (int round = 0; round < 3; ++round) {
    double t0 = Now();
    ours = ImportOurs(csv, oursDb);
    tOurs = std::min(tOurs, Now() - t0);
    t0 = Now();
    read = ReadOnly(csv);
    tRead = std::min(tRead, Now() - t0);
    t0 = Now();
    raw = ImportRaw(csv, rawDb);
    tRaw = std::min(tRaw, Now() - t0);
  }

  std::printf("import of %ld rows x %d fields (%.1f MB)\n", rows, kColumns,
              static_cast<double>(fw::FolderItem(csv).Length()) / 1e6);
  std::printf("  reader + InsertRecord : %8.3f s  (%ld rows)\n", tOurs, ours);
  std::printf("    of which the reader  : %8.3f s  (%ld records)\n", tRead, read);
  std::printf("  raw split + bind/step : %8.3f s  (%ld rows)\n", tRaw, raw);
  std::printf("  ratio ours / raw      : %8.2f\n", tRaw > 0 ? tOurs / tRaw : 0.0);
  std::remove(csv.c_str());
  std::remove(oursDb.c_str());
  std::remove(rawDb.c_str());
  return ours == raw && ours == rows && read == rows ? 0 : 1;
}
