/*
 * Tests the column-property store reached through DBModule: GetColProp returns a stored value or
 * the given default, SetColProp writes one row per table, column and property, and ReadColProp
 * says whether a read failed and why. Each test starts from a fresh store made by OpenFresh. Run
 * captures the messages shown while its call runs, so an empty result means nothing was reported.
 * Names holding quotes or SQL text are keys like any other and are matched with case.
 */
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "support/SecondProcess.h"

using storetest::StoreTest;

TEST_F(StoreTest, ColumnPropertiesReadTheirDefaultAndKeepOneRowPerProperty) {
  OpenFresh();
  // Nothing is stored yet, so the default comes back.
  EXPECT_EQ(DBModule::GetColProp("T", "c", "format", "Text"), "Text");
  for (const char* v : {"List", "Date", ""}) {
    bool ok = false;
    EXPECT_TRUE(Run([&] { ok = DBModule::SetColProp("T", "c", "format", v); }).empty());
    EXPECT_TRUE(ok);
    EXPECT_EQ(DBModule::GetColProp("T", "c", "format", "Text"), v);  // "" stays "", not the default
  }
  // Three writes to one property leave a single row in _col_props.
  EXPECT_EQ(Rows("select count(*) from _col_props"), std::vector<std::string>{"1"});
  // Committed.
  DBModule::db->Rollback();
  EXPECT_EQ(DBModule::GetColProp("T", "c", "format", "Text"), "");
}

TEST_F(StoreTest, ColumnPropertiesAreKeyedExactlyWhateverTheNamesHold) {
  OpenFresh();
  struct Key {
    const char* table;
    const char* column;
    const char* value;
  };
  const Key keys[] = {{"Bob's list", "it's", "a"},
                      {"Bob's list", "its", "b"},
                      {"x' or '1'='1", "c", "c"},
                      {"T", "c\" --", "d"},
                      {"T", "C", "e"}};
  // Quotes, a quoted SQL condition, a comment marker and a changed letter case each make a key of
  // their own.
  for (auto& k : keys) ASSERT_TRUE(Run([&] { ASSERT_TRUE(DBModule::SetColProp(k.table, k.column, "List", k.value)); }).empty());
  for (auto& k : keys) EXPECT_EQ(DBModule::GetColProp(k.table, k.column, "List", "?"), k.value) << k.table << "." << k.column;
  // Only T.C was set, never T.c, so the lookup matches case exactly and falls back to the default.
  EXPECT_EQ(DBModule::GetColProp("T", "c", "List", "none"), "none");
  EXPECT_EQ(DBModule::GetColProp("Bob's list", "it's", "format", "Text"), "Text");
}

// A read that fails gives the default quietly; a write that fails says why.
TEST_F(StoreTest, FailingColumnPropertyReadsGiveTheDefaultQuietlyAndFailingWritesAreReported) {
  OpenFresh();
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::SetColProp("T", "c", "format", "URL")); }).empty());
  // With the table gone, every later read and write of a property fails.
  DBModule::db->SQLExecute("drop table _col_props");
  DBModule::db->Commit();
  std::string got;
  bool set = true;
  auto msgs = Run([&] { got = DBModule::GetColProp("T", "c", "format", "Text"); });
  EXPECT_EQ(got, "Text");
  // The failed read falls back to the default without showing any message.
  EXPECT_TRUE(msgs.empty());
  msgs = Run([&] { set = DBModule::SetColProp("T", "c", "format", "Date"); });
  EXPECT_FALSE(set);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(msgs[0].plain);
  // The message joins a fixed prefix with the engine's own error text.
  EXPECT_EQ(msgs[0].message, "Error updating column property: no such table: _col_props");
}

// Another program holds the data file: a property that could not be read is told apart from one
// never stored (whose default stands for it), and a write that cannot be made is reported once.
TEST_F(StoreTest, AColumnPropertyALockKeepsFromBeingReadOrWrittenIsToldApart) {
  // Puts the default busy timeout back however the test ends; 200 ms keeps each wait on the lock
  // short.
  struct RestoreTimeout {
    ~RestoreTimeout() { fw::db::testing::BusyTimeout(-1); }
  } restore;
  fw::db::testing::BusyTimeout(200);
  OpenFresh();
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::SetColProp("T", "c", "format", "URL")); }).empty());
  std::string value = "untouched", why;
  {
    // The lock lives only inside this block, so the reads after it run unlocked.
    orvtest::LockHolder other(DataPath(), "", -1);
    ASSERT_TRUE(other.Holding());
    // ReadColProp returns false, leaves value as it was and fills why, while GetColProp only gives
    // the default.
    EXPECT_FALSE(DBModule::ReadColProp("T", "c", "format", "Text", value, &why));
    EXPECT_EQ(value, "untouched");
    EXPECT_EQ(why, "database is locked");
    EXPECT_EQ(DBModule::GetColProp("T", "c", "format", "Text"), "Text");
    // A write fails the same way for a column that has a row and for one that has none.
    for (const char* column : {"c", "new"}) {
      bool set = true;
      auto msgs = Run([&] { set = DBModule::SetColProp("T", column, "format", "Date"); });
      EXPECT_FALSE(set) << column;
      ASSERT_EQ(msgs.size(), 1u) << column;
      EXPECT_EQ(msgs[0].message, "Error updating column property: database is locked");
    }
  }
  EXPECT_TRUE(DBModule::ReadColProp("T", "c", "format", "Text", value, &why));
  EXPECT_EQ(value, "URL");
  // Once unlocked, a property never stored reads as a success that returns the default.
  EXPECT_TRUE(DBModule::ReadColProp("T", "never", "format", "Text", value, &why));
  EXPECT_EQ(value, "Text");
}
