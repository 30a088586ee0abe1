#include <gtest/gtest.h>

#include "StoreFixture.h"

using storetest::StoreTest;

namespace {

struct RemoveCase {
  const char* column;
  std::vector<std::string> columnsAfter;
  std::vector<std::string> rowsAfter;  // _rowid first
};

class DeleteFieldTest : public StoreTest, public ::testing::WithParamInterface<RemoveCase> {};

}  // namespace

TEST_P(DeleteFieldTest, RemovesOneColumnKeepingRowsIdsAndOtherLists) {
  const RemoveCase& k = GetParam();
  OpenFresh();
  MakeList("Books", {"Title", "Author", "Year"},
           {{"Dune", "Herbert", "1965"}, {"Emma", "Austen", "1815"}, {"Persuasion", "Austen", "1817"}});
  // Row ids with gaps, so a renumbering would show.
  DBModule::db->SQLExecute("delete from \"Books\" where _rowid=2");
  DBModule::db->SQLExecute("insert into \"Books\" (_rowid,\"Title\") values (7,'Ulysses')");
  DBModule::db->Commit();
  // A list of the user's named like a scratch copy of Books: it must survive untouched.
  MakeList("Books_backup", {"Note"}, {{"mine"}});
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::SetColProp("Books", "Author", "List", "a||b")); }).empty());

  bool ok = false;
  auto msgs = Run([&] { ok = DBModule::DeleteField("Books", k.column); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(msgs.empty()) << msgs[0].message;
  EXPECT_EQ(Columns("Books"), k.columnsAfter);
  std::string sel = "select ";
  for (size_t i = 0; i < k.columnsAfter.size(); ++i) sel += (i ? ",\"" : "\"") + k.columnsAfter[i] + "\"";
  EXPECT_EQ(Rows(sel + " from \"Books\" order by _rowid"), k.rowsAfter);
  EXPECT_EQ(Rows("select * from \"Books_backup\""), std::vector<std::string>{"1|mine"});
  EXPECT_EQ(DBModule::GetColProp("Books", k.column, "format", "gone"), "gone");
  EXPECT_EQ(DBModule::GetColProp("Books", k.column, "List", "gone"), "gone");
  for (auto& c : k.columnsAfter)
    if (c != "_rowid") {
      EXPECT_EQ(DBModule::GetColProp("Books", c, "format", "gone"), "Text");
    }
  // No scratch table is left, and all of it is committed.
  DBModule::db->Rollback();
  EXPECT_EQ(Tables().size(), 5u);
  EXPECT_EQ(Columns("Books"), k.columnsAfter);
  // _rowid is still the row id: a new row gets the next one.
  fw::DatabaseRecord rec;
  ASSERT_TRUE(Run([&] { ASSERT_TRUE(DBModule::InsertRecord("Books", rec)); }).empty());
  EXPECT_EQ(DBModule::db->LastRowID(), 8);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, DeleteFieldTest,
    ::testing::Values(
        RemoveCase{"Title", {"_rowid", "Author", "Year"}, {"1|Herbert|1965", "3|Austen|1817", "7||"}},
        RemoveCase{"Author", {"_rowid", "Title", "Year"}, {"1|Dune|1965", "3|Persuasion|1817", "7|Ulysses|"}},
        RemoveCase{"Year", {"_rowid", "Title", "Author"}, {"1|Dune|Herbert", "3|Persuasion|Austen", "7|Ulysses|"}}),
    [](const ::testing::TestParamInfo<RemoveCase>& i) { return std::string(i.param.column); });

TEST_F(StoreTest, RemovingTheOnlyColumnOfAnAwkwardlyNamedListLeavesTheRowIds) {
  OpenFresh();
  MakeList("Bob's \"list\"", {"it's"}, {{"a"}, {"b"}});
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::DeleteField("Bob's \"list\"", "it's")); }).empty());
  EXPECT_EQ(Columns("Bob's \"list\""), std::vector<std::string>{"_rowid"});
  EXPECT_EQ(Rows("select _rowid from \"Bob's \"\"list\"\"\""), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(DBModule::FieldCount("Bob's \"list\""), 0);
}

TEST_F(StoreTest, AFailedColumnRemovalRollsEverythingBack) {
  OpenFresh();
  MakeList("Books", {"Title", "Author"}, {{"Dune", "Herbert"}});
  // The last step cannot run against a _col_props of another shape: everything before it must
  // be undone, the dropped and recreated list included.
  DBModule::db->SQLExecute("drop table _col_props");
  DBModule::db->SQLExecute("create table _col_props (other)");
  DBModule::db->Commit();
  bool ok = true;
  auto msgs = Run([&] { ok = DBModule::DeleteField("Books", "Author"); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(msgs[0].plain);
  EXPECT_EQ(msgs[0].message.rfind("Error delete column props: ", 0), 0u) << msgs[0].message;
  EXPECT_EQ(Columns("Books"), (std::vector<std::string>{"_rowid", "Title", "Author"}));
  EXPECT_EQ(Rows("select * from \"Books\""), std::vector<std::string>{"1|Dune|Herbert"});
  EXPECT_EQ(Tables().size(), 4u);
}

// The column is found as the engine finds names (ASCII letters without regard to case); a name
// that finds none is a failure, never a rebuild of the list reported as a removal.
TEST_F(StoreTest, ColumnRemovalFindsTheColumnAsTheEngineDoesOrFails) {
  OpenFresh();
  MakeList("Books", {"Title", "Author", "\xC3\xA9t\xC3\xA9"}, {{"Dune", "Herbert", "1965"}});
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::SetColProp("Books", "Author", "List", "a||b")); }).empty());

  bool ok = false;
  auto msgs = Run([&] { ok = DBModule::DeleteField("Books", "aUTHOR"); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(msgs.empty()) << msgs[0].message;
  EXPECT_EQ(Columns("Books"), (std::vector<std::string>{"_rowid", "Title", "\xC3\xA9t\xC3\xA9"}));
  EXPECT_EQ(DBModule::GetColProp("Books", "Author", "List", "gone"), "gone");
  EXPECT_EQ(DBModule::GetColProp("Books", "Author", "format", "gone"), "gone");

  struct Case {
    const char* table;
    const char* column;
  };
  const Case missing[] = {
      {"Books", "NotAColumn"},
      {"Books", "Title "},
      {"Books", "\xC3\x89T\xC3\x89"},  // "ÉTÉ" is another name than "été" to the engine
      {"Books", "Author"},                // already removed
      {"Missing", "x"},
  };
  for (const Case& c : missing) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column);
    ok = true;
    msgs = Run([&] { ok = DBModule::DeleteField(c.table, c.column); });
    EXPECT_FALSE(ok);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_TRUE(msgs[0].plain);
    EXPECT_EQ(msgs[0].message, std::string("Error deleting column: no such column: ") + c.column);
    EXPECT_EQ(Columns("Books"), (std::vector<std::string>{"_rowid", "Title", "\xC3\xA9t\xC3\xA9"}));
    EXPECT_EQ(Rows("select * from \"Books\""), std::vector<std::string>{"1|Dune|1965"});
    EXPECT_EQ(DBModule::GetColProp("Books", "Title", "format", "gone"), "Text");
  }
}
