#include <gtest/gtest.h>

#include "StoreFixture.h"

using storetest::StoreTest;

TEST_F(StoreTest, ColumnPropertiesReadTheirDefaultAndKeepOneRowPerProperty) {
  OpenFresh();
  EXPECT_EQ(DBModule::GetColProp("T", "c", "format", "Text"), "Text");
  for (const char* v : {"List", "Date", ""}) {
    bool ok = false;
    EXPECT_TRUE(Run([&] { ok = DBModule::SetColProp("T", "c", "format", v); }).empty());
    EXPECT_TRUE(ok);
    EXPECT_EQ(DBModule::GetColProp("T", "c", "format", "Text"), v);  // "" stays "", not the default
  }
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
  for (auto& k : keys) ASSERT_TRUE(Run([&] { ASSERT_TRUE(DBModule::SetColProp(k.table, k.column, "List", k.value)); }).empty());
  for (auto& k : keys) EXPECT_EQ(DBModule::GetColProp(k.table, k.column, "List", "?"), k.value) << k.table << "." << k.column;
  EXPECT_EQ(DBModule::GetColProp("T", "c", "List", "none"), "none");
  EXPECT_EQ(DBModule::GetColProp("Bob's list", "it's", "format", "Text"), "Text");
}

TEST_F(StoreTest, FailingColumnPropertyReadsGiveTheDefaultQuietly) {
  OpenFresh();
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::SetColProp("T", "c", "format", "URL")); }).empty());
  DBModule::db->SQLExecute("drop table _col_props");
  DBModule::db->Commit();
  std::string got;
  bool set = true;
  auto msgs = Run([&] {
    got = DBModule::GetColProp("T", "c", "format", "Text");
    set = DBModule::SetColProp("T", "c", "format", "Date");
  });
  EXPECT_EQ(got, "Text");
  EXPECT_FALSE(set);
  EXPECT_TRUE(msgs.empty());
}
