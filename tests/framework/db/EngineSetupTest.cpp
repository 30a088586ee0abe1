// The engine as the program sets it up. In the sanitized build, the engine's memory is the system
// allocator's: a use of a block after the engine released it is reported there, as a use of any
// other memory of the program is.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

#include "framework/db/Database.h"
#include "support/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

#ifdef ORV_ADDRESS_SANITIZER

// A row far wider than a page, of short texts: the engine reads most of its values off overflow
// pages, each into a small block of its own, and releases them all when its statement ends.
constexpr int kColumns = 300;

std::string Text(int c) { return std::string(100, 'v') + std::to_string(c); }

// The last value of the row as a statement handed it over, and how that statement then ends.
enum class End { Reset, Finalize };
const unsigned char* LastValueAfter(sqlite3* h, End end) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(h, "select * from w", -1, &stmt, nullptr) != SQLITE_OK || sqlite3_step(stmt) != SQLITE_ROW)
    return nullptr;
  const unsigned char* text = sqlite3_column_text(stmt, kColumns - 1);
  if (!text || reinterpret_cast<const char*>(text) != Text(kColumns)) return nullptr;
  if (end == End::Reset)
    sqlite3_reset(stmt);
  else
    sqlite3_finalize(stmt);
  return text;
}

TEST(EngineSetup, TheSanitizerReportsAUseOfTheEnginesMemoryAfterTheEngineReleasedIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  orvtest::TempDir dir;
  const std::string path = dir.File("OvData.db");
  fw::SQLDatabase db;  // the engine set up as the program sets it up
  db.DatabaseFile(fw::GetFolderItem(path));
  ASSERT_TRUE(db.CreateDatabaseFile()) << db.ErrorMessage();
  std::string create = "create table w (c1", insert = "insert into w values ('" + Text(1) + "'";
  for (int c = 2; c <= kColumns; ++c) create += ",c" + std::to_string(c), insert += ",'" + Text(c) + "'";
  db.SQLExecute(create + ")");
  db.SQLExecute(insert + ")");
  db.Commit();
  ASSERT_FALSE(db.Error()) << db.ErrorMessage();
  db.Close();

  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The reads themselves are sound while the statement holds its row.
  ASSERT_NE(LastValueAfter(h, End::Finalize), nullptr);

  struct Case {
    const char* what;
    void (*use)(sqlite3*);
    const char* report;
  };
  const Case cases[] = {
      {"a column's text read after its statement was reset",
       [](sqlite3* h) {
         const volatile unsigned char* text = LastValueAfter(h, End::Reset);
         if (text) static_cast<void>(text[0]);
       },
       "heap-use-after-free"},
      {"a column's text read after its statement was finalized",
       [](sqlite3* h) {
         const volatile unsigned char* text = LastValueAfter(h, End::Finalize);
         if (text) static_cast<void>(text[0]);
       },
       "heap-use-after-free"},
      {"a small block of the engine released twice",
       [](sqlite3*) {
         void* block = sqlite3_malloc(40);
         sqlite3_free(block);
         sqlite3_free(block);
       },
       "double-free"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          orvtest::RemoveOwnTempDirs();  // the open file is still read
          c.use(h);
        },
        c.report);
  }
  sqlite3_close(h);
}

#else

TEST(EngineSetup, TheSanitizerReportsAUseOfTheEnginesMemoryAfterTheEngineReleasedIt) {
  GTEST_SKIP() << "only the sanitized build watches every use of memory";
}

#endif

}  // namespace
