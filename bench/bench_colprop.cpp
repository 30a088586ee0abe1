// Looking up one column property many times, as the records grid does for every column it draws.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "BenchClock.h"
#include "framework/FolderItem.h"
#include "framework/db/Database.h"
#include "store/DBModule.h"

using namespace bench;

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 10000;
  const std::string folder = argc > 2 ? argv[2] : "/tmp";
  // The process id in the file name keeps separate runs apart, and the remove discards any
  // leftover file so the database is created fresh.
  const std::string path = folder + "/bench_colprop_" + std::to_string(::getpid()) + ".db";
  std::remove(path.c_str());

  DBModule::db = std::make_shared<fw::SQLDatabase>();
  DBModule::db->DatabaseFile(fw::GetFolderItem(path));
  if (!DBModule::db->CreateDatabaseFile() || !DBModule::EnsureSystemTables()) {
    std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), DBModule::db->ErrorMessage().c_str());
    return 1;
  }
  DBModule::db->Commit();
  // A realistic table of properties: a few lists, each with a handful of columns and properties.
  for (int l = 0; l < 5; ++l) {
    for (int c = 0; c < 10; ++c) {
      for (const char* p : {"width", "format", "hidden"}) {
        // Five lists, ten columns and three properties make 150 stored properties, each with the
        // value "42".
        DBModule::SetColProp("list" + std::to_string(l), "col" + std::to_string(c), p, "42");
      }
    }
  }

  double bestWall = 1e30, bestCpu = 1e30;
  long found = 0;
  for (int round = 0; round < 5; ++round) {
    double w0 = Now(), c0 = Cpu();
    for (long i = 0; i < calls; ++i) {
      // The column name cycles through col0 to col9, so every call asks for a stored "width" and
      // counts 1 when it reads "42".
      found += DBModule::GetColProp("list2", "col" + std::to_string(i % 10), "width", "") == "42";
    }
    bestWall = std::min(bestWall, Now() - w0);
    bestCpu = std::min(bestCpu, Cpu() - c0);
  }
  // The per-call figures divide the best round by the call count: 0.05 s over 10000 calls gives 5
  // us/call.
  std::printf("GetColProp: %ld calls, best of 5 rounds: %.3f ms wall, %.3f ms cpu; %.2f us/call wall, %.2f us/call cpu\n",
              calls, bestWall * 1e3, bestCpu * 1e3, bestWall * 1e6 / static_cast<double>(calls),
              bestCpu * 1e6 / static_cast<double>(calls));
  // The count runs across all five rounds, so 10000 calls a round should find 50000 values.
  if (found != 5 * calls) {
    std::fprintf(stderr, "lookups found %ld of %ld values\n", found, 5 * calls);
    return 1;
  }
  // The connection is closed and released before the file is removed.
  DBModule::db->Close();
  DBModule::db.reset();
  std::remove(path.c_str());
  return 0;
}
