// The engine's memory: small blocks come back for its next requests, and a resized block keeps
// what it held. Each test runs in a process of its own, so the engine starts here.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/db/Connection.h"

namespace {

TEST(EngineMemory, SmallBlocksAreKeptForTheEnginesNextRequestsAndResizedBlocksKeepTheirBytes) {
  fw::db::PrepareEngine();
  ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);

  // A block freed comes back for the next request of its size.
  void* first = sqlite3_malloc(10);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(sqlite3_msize(first), 16u);
  std::memset(first, 'x', 16);
  sqlite3_free(first);
  EXPECT_EQ(sqlite3_malloc(12), first);
  sqlite3_free(first);

  // Grown from a kept size to a larger one, to a large one, and shrunk again: the bytes stay.
  const std::string text = "0123456789abcdefghi";
  auto* block = static_cast<char*>(sqlite3_malloc(static_cast<int>(text.size())));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, text.data(), text.size());
  for (int size : {300, 5000, 70000, 40}) {
    SCOPED_TRACE(size);
    block = static_cast<char*>(sqlite3_realloc(block, size));
    ASSERT_NE(block, nullptr);
    EXPECT_GE(sqlite3_msize(block), static_cast<sqlite3_uint64>(size));
    EXPECT_EQ(std::string(block, text.size()), text);
  }
  sqlite3_free(block);

  // Far more small blocks than are kept: every one is still whole and distinct while held.
  std::vector<char*> held;
  for (int i = 0; i < 20000; ++i) {
    held.push_back(static_cast<char*>(sqlite3_malloc(200)));
    ASSERT_NE(held.back(), nullptr);
    std::memset(held.back(), i % 251, 200);
  }
  for (char* b : held) sqlite3_free(b);
  held.clear();
  for (int i = 0; i < 20000; ++i) {
    held.push_back(static_cast<char*>(sqlite3_malloc(200)));
    std::memset(held.back(), i % 251, 200);
  }
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(held[i][199], static_cast<char>(i % 251)) << i;
  for (char* b : held) sqlite3_free(b);
}

}  // namespace
