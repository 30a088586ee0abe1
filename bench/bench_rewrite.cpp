// Adding and removing the password of a large data file through SQLDatabase (Encrypt, Decrypt: the
// held file, the copy made beside it and proven, put in place) against the same copy made with raw
// engine calls (ATTACH with a key, sqlcipher_export, DETACH, rename).
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchClock.h"
#include "framework/FolderItem.h"
#include "framework/db/Database.h"

namespace {

using namespace bench;

constexpr int kRounds = 3;

// Accepts OK, DONE and ROW as success; any other code prints the connection's message and ends the
// process with status 1.
void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// A plain file with `rows` rows of 5 short text columns, made with the engine's own calls.
void Make(const std::string& path, long rows) {
  // Removing first lets the create table below work when a file of that name is left from an
  // earlier run.
  std::remove(path.c_str());
  sqlite3* h = nullptr;
  Check(sqlite3_open(path.c_str(), &h), h, "open");
  // The trailing begin puts every insert into one transaction, ended by the commit after the loop.
  Check(sqlite3_exec(h, "create table t (_rowid integer primary key, c1, c2, c3, c4, c5); begin", nullptr, nullptr,
                     nullptr),
        h, "create");
  sqlite3_stmt* st = nullptr;
  // Each column is the row number joined to a letter: row 7 gives '7 a' through '7 e'.
  Check(sqlite3_prepare_v2(h, "insert into t (c1,c2,c3,c4,c5) values (?1||' a',?1||' b',?1||' c',?1||' d',?1||' e')",
                           -1, &st, nullptr),
        h, "prepare");
  for (long r = 0; r < rows; ++r) {
    sqlite3_bind_int64(st, 1, r);
    Check(sqlite3_step(st), h, "insert");
    // Resetting keeps the prepared statement for the next row; the next bind replaces the row
    // number.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(sqlite3_exec(h, "commit", nullptr, nullptr, nullptr), h, "commit");
  sqlite3_close(h);
}

// An empty key means the file holds "bench-pw" from the step before, so the connection is keyed
// with it and Decrypt removes it; otherwise Encrypt adds `key`. Only the rewrite is timed, not the
// connect.
Time Ours(const std::string& path, const std::string& key) {
  fw::SQLDatabase db;
  db.DatabaseFile(fw::GetFolderItem(path));
  if (key.empty()) db.EncryptionKey("bench-pw");
  if (!db.Connect()) {
    std::fprintf(stderr, "connect: %s\n", db.ErrorMessage().c_str());
    std::exit(1);
  }
  Clock clock;
  const bool done = key.empty() ? db.Decrypt() : db.Encrypt(key);
  Time t = clock.Stop();
  if (!done) {
    std::fprintf(stderr, "rewrite: %s\n", db.ErrorMessage().c_str());
    std::exit(1);
  }
  return t;
}

// With an empty key the file is opened with "bench-pw" and copied into a copy attached with an
// empty key, which removes the password; otherwise the plain file is copied into a copy keyed with
// `key`.
Time Raw(const std::string& path, const std::string& key) {
  const std::string copy = path + ".raw";
  std::remove(copy.c_str());
  sqlite3* h = nullptr;
  Check(sqlite3_open(path.c_str(), &h), h, "open");
  if (key.empty()) sqlite3_key(h, "bench-pw", 8);
  Clock clock;
  sqlite3_stmt* attach = nullptr;
  Check(sqlite3_prepare_v2(h, "ATTACH ? AS copy KEY ?", -1, &attach, nullptr), h, "prepare");
  // SQLITE_STATIC holds because `copy` and `key` outlive the statement, which is finalized before
  // return.
  sqlite3_bind_text(attach, 1, copy.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(attach, 2, key.c_str(), -1, SQLITE_STATIC);
  Check(sqlite3_step(attach), h, "attach");
  sqlite3_finalize(attach);
  Check(sqlite3_exec(h, "SELECT sqlcipher_export('copy'); DETACH copy", nullptr, nullptr, nullptr), h, "export");
  // The timed span ends after the copy has replaced the original; closing the handle is left
  // outside it.
  if (std::rename(copy.c_str(), path.c_str()) != 0) std::exit(1);
  Time t = clock.Stop();
  sqlite3_close(h);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 300000;
  const std::string folder = argc > 2 ? argv[2] : "/tmp";
  const std::string path = folder + "/bench_rewrite_" + std::to_string(::getpid()) + ".db";
  Make(path, rows);
  Time oursAdd, oursRemove, rawAdd, rawRemove;
  // Order matters: each call expects the file in the state the call before left it, plain then
  // keyed then plain again.
  for (int round = 0; round < kRounds; ++round) {
    oursAdd.Keep(Ours(path, "bench-pw"));
    oursRemove.Keep(Ours(path, ""));
    rawAdd.Keep(Raw(path, "bench-pw"));
    rawRemove.Keep(Raw(path, ""));
  }
  std::remove(path.c_str());
  std::printf("rows %ld\n", rows);
  // A ratio above 1 means SQLDatabase took longer than the raw calls.
  std::printf("add password     ours %.3f s (cpu %.3f)  raw %.3f s (cpu %.3f)  ratio %.2f\n", oursAdd.wall, oursAdd.cpu,
              rawAdd.wall, rawAdd.cpu, oursAdd.wall / rawAdd.wall);
  std::printf("remove password  ours %.3f s (cpu %.3f)  raw %.3f s (cpu %.3f)  ratio %.2f\n", oursRemove.wall,
              oursRemove.cpu, rawRemove.wall, rawRemove.cpu, oursRemove.wall / rawRemove.wall);
  return 0;
}
