#include <gtest/gtest.h>

#include "StoreFixture.h"

using storetest::StoreTest;

namespace {
std::vector<std::string> Visible(const std::string& table) {
  std::vector<std::string> names;
  DBModule::FieldList(table, names, false);
  return names;
}
}  // namespace

TEST_F(StoreTest, ListsWithAwkwardNamesAreCreatedKeptAndDeleted) {
  OpenFresh();
  const std::vector<std::string> names = {"Books", "My Books", "Bob's \"best\" list", "select", "a;b--c"};
  for (auto& n : names) MakeList(n, {"Title", "It's \"quoted\"", "two words"}, {{"x", "y", "z"}});
  for (auto& n : names) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(DBModule::TableExists(n));
    EXPECT_EQ(Visible(n), (std::vector<std::string>{"Title", "It's \"quoted\"", "two words"}));
    EXPECT_EQ(DBModule::FieldCount(n), 3);
    EXPECT_EQ(DBModule::GetColProp(n, "It's \"quoted\"", "format", "?"), "Text");
  }
  // New lists are committed as soon as they are made: a rollback does not take one away.
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::NewList("Fresh")); }).empty());
  DBModule::db->Rollback();
  EXPECT_TRUE(DBModule::TableExists("Fresh"));

  for (auto& n : names) {
    SCOPED_TRACE(n);
    bool ok = false;
    EXPECT_TRUE(Run([&] { ok = DBModule::DeleteList(n); }).empty());
    EXPECT_TRUE(ok);
    EXPECT_FALSE(DBModule::TableExists(n));
  }
  EXPECT_EQ(Rows("select count(*) from _col_props"), std::vector<std::string>{"0"});
}

// A name already taken, and a name starting with "_" (the store's own, which the window would hide
// from then on), are refused with the plain alert and nothing is made. A reserved name that is also
// taken keeps the taken-name message.
TEST_F(StoreTest, TakenAndReservedListNamesAreRefusedWithThePlainAlert) {
  OpenFresh();
  MakeList("Books", {});
  const std::vector<std::string> tables = Tables();
  const std::string taken = "A list with that name already exists";
  const std::string reserved = "A list name cannot start with \"_\": such names belong to Orvanta.";
  const std::pair<const char*, std::string> cases[] = {
      {"Books", taken},      {"BOOKS", taken}, {"_prefs", taken}, {"_col_props", taken},
      {"_secret", reserved}, {"_", reserved},  {"__x", reserved}, {"_Books", reserved},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    bool ok = true;
    auto msgs = Run([&] { ok = DBModule::NewList(name); });
    EXPECT_FALSE(ok);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_TRUE(msgs[0].plain);
    EXPECT_EQ(msgs[0].message, message);
    EXPECT_EQ(Tables(), tables);
  }
  // An underscore further on is an ordinary character.
  MakeList("my_list", {});
  EXPECT_TRUE(DBModule::TableExists("my_list"));
}

// A column name starting with "_" is refused as a taken one is, and neither the column nor its
// format is stored.
TEST_F(StoreTest, ReservedColumnNamesAreRefusedAndNothingIsMade) {
  OpenFresh();
  MakeList("Books", {"Title"});
  for (const char* name : {"_secret", "_", "__x", "_Books"}) {
    SCOPED_TRACE(name);
    bool ok = true;
    auto msgs = Run([&] { ok = DBModule::CreateField("Books", name, "URL"); });
    EXPECT_FALSE(ok);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_FALSE(msgs[0].plain);
    EXPECT_EQ(msgs[0].message, "A column name cannot start with \"_\".");
    EXPECT_EQ(msgs[0].explanation, "Such names belong to Orvanta. Please choose another name.");
  }
  EXPECT_EQ(Columns("Books"), (std::vector<std::string>{"_rowid", "Title"}));
  EXPECT_EQ(Rows("select count(*) from _col_props where col_id like '\\_%' escape '\\'"),
            std::vector<std::string>{"0"});
  MakeList("T", {"a_b", " _c"});
  EXPECT_EQ(Columns("T"), (std::vector<std::string>{"_rowid", "a_b", " _c"}));
}

// Names match as the engine matches them: ASCII letters without regard to case, every other
// letter exactly. A name the engine takes as new is not refused as taken, and the other way round.
TEST_F(StoreTest, ListAndColumnNamesMatchAsTheEngineMatchesThem) {
  OpenFresh();
  MakeList("\xC3\xA9t\xC3\xA9 Books", {"\xC3\xA9t\xC3\xA9"});  // "été Books", column "été"
  struct Case {
    const char* name;
    bool taken;
  };
  const Case lists[] = {
      {"\xC3\x89T\xC3\x89 BOOKS", false},  // "ÉTÉ BOOKS": only its ASCII letters fold
      {"\xC3\xA9T\xC3\xA9 bOOKS", true},
      {"\xC3\xA9t\xC3\xA9 Books ", false},
  };
  for (const Case& c : lists) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DBModule::TableExists(c.name), c.taken);
  }
  const Case columns[] = {
      {"\xC3\x89T\xC3\x89", false},  // "ÉTÉ"
      {"\xC3\xA9T\xC3\xA9", true},
      {"\xC3\xA9t\xC3\xA9\xC3\xA9", false},
      {"_ROWID", true},
  };
  for (const Case& c : columns) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DBModule::FieldExists("\xC3\xA9t\xC3\xA9 Books", c.name), c.taken);
  }
  // What the engine takes is made; what it would refuse is refused before it is asked.
  bool ok = false;
  auto msgs = Run([&] { ok = DBModule::NewList("\xC3\x89T\xC3\x89 BOOKS"); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(msgs.empty()) << msgs[0].message;
  msgs = Run([&] { ok = DBModule::CreateField("\xC3\xA9t\xC3\xA9 Books", "\xC3\x89T\xC3\x89", "Text"); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(msgs.empty()) << msgs[0].message;
  EXPECT_EQ(Visible("\xC3\xA9t\xC3\xA9 Books"), (std::vector<std::string>{"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"}));
  msgs = Run([&] { ok = DBModule::NewList("\xC3\xA9T\xC3\xA9 bOOKS"); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, "A list with that name already exists");
}

TEST_F(StoreTest, EngineFailuresOfTablesAndColumnsAreReported) {
  OpenFresh();
  MakeList("Books", {"Title"});
  struct Case {
    const char* what;
    std::function<bool()> call;
    const char* prefix;
    const char* explanation;
  };
  std::vector<Case> cases = {
      {"drop a missing list", [] { return DBModule::DeleteList("Nope"); }, "Error deleting list: ", ""},
      {"column of a missing list", [] { return DBModule::CreateField("Nope", "C", "Text"); },
       "Error altering table: ", ""},
      {"duplicate column", [] { return DBModule::CreateField("Books", "TITLE", "Text"); },
       "A column with that name already exists.", "Please choose another name."},
      {"the row id column", [] { return DBModule::CreateField("Books", "_rowid", "Text"); },
       "A column with that name already exists.", "Please choose another name."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = true;
    auto msgs = Run([&] { ok = c.call(); });
    EXPECT_FALSE(ok);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_FALSE(msgs[0].plain);
    EXPECT_EQ(msgs[0].message.rfind(c.prefix, 0), 0u) << msgs[0].message;
    EXPECT_EQ(msgs[0].explanation, c.explanation);
  }
  EXPECT_EQ(Visible("Books"), std::vector<std::string>{"Title"});
}

// The engine takes an empty quoted name, so a list or column without a caption must be refused here.
TEST_F(StoreTest, BlankListAndColumnNamesAreRefusedAndNothingIsMade) {
  OpenFresh();
  MakeList("Books", {"Title"});
  const auto tablesBefore = Tables();
  for (const char* name : {"", " ", "   ", "\t", " \n "}) {
    SCOPED_TRACE("[" + std::string(name) + "]");
    bool ok = true;
    auto msgs = Run([&] { ok = DBModule::NewList(name); });
    EXPECT_FALSE(ok);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_FALSE(msgs[0].plain);
    EXPECT_EQ(msgs[0].message, "Error creating list: A list needs a name.");
    EXPECT_EQ(msgs[0].explanation, "");

    ok = true;
    msgs = Run([&] { ok = DBModule::CreateField("Books", name, "Text"); });
    EXPECT_FALSE(ok);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_FALSE(msgs[0].plain);
    EXPECT_EQ(msgs[0].message, "Error altering table: A column needs a name.");
    EXPECT_EQ(msgs[0].explanation, "");
  }
  EXPECT_EQ(Tables(), tablesBefore);
  EXPECT_EQ(Columns("Books"), (std::vector<std::string>{"_rowid", "Title"}));
  EXPECT_EQ(Rows("select count(*) from _col_props where col_id=''"), std::vector<std::string>{"0"});
  // A name with blanks around real text is still a name.
  MakeList(" Padded ", {" x "});
  EXPECT_TRUE(DBModule::TableExists(" Padded "));
}

TEST_F(StoreTest, DeletingAListTakesItsPropertiesAndAttachmentsButNoOthers) {
  OpenFresh();
  MakeList("A", {"x"});
  MakeList("B", {"x"});
  DBModule::db->SQLExecute("insert into _attachments (list_id,name) values ('A','a1')");
  DBModule::db->SQLExecute("insert into _attachments (list_id,name) values ('B','b1')");
  DBModule::db->Commit();
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::DeleteList("A")); }).empty());
  EXPECT_EQ(Rows("select list_id,name from _attachments"), std::vector<std::string>{"B|b1"});
  EXPECT_EQ(Rows("select list_id,col_id from _col_props"), std::vector<std::string>{"B|x"});
  // Committed.
  DBModule::db->Rollback();
  EXPECT_FALSE(DBModule::TableExists("A"));
}

TEST_F(StoreTest, ColumnListsAndCounts) {
  OpenFresh();
  MakeList("T", {"b"});
  // A hidden column, as a file made before such names were refused may hold one.
  DBModule::db->SQLExecute("alter table T add _hidden");
  DBModule::db->Commit();
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::CreateField("T", "a", "Text")); }).empty());
  EXPECT_EQ(Columns("T"), (std::vector<std::string>{"_rowid", "b", "_hidden", "a"}));
  std::vector<std::string> names = {"kept"};
  DBModule::FieldList("T", names, false);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "b", "a"}));  // appended, not replaced
  EXPECT_EQ(DBModule::FieldCount("T"), 3);
  EXPECT_EQ(DBModule::FieldCount("Missing"), -1);
  MakeList("Empty", {});
  EXPECT_EQ(DBModule::FieldCount("Empty"), 0);
  EXPECT_TRUE(Visible("Empty").empty());
  EXPECT_TRUE(DBModule::FieldExists("T", "B"));
  EXPECT_TRUE(DBModule::FieldExists("T", "_rowid"));
  EXPECT_FALSE(DBModule::FieldExists("T", "c"));
  EXPECT_FALSE(DBModule::FieldExists("Missing", "a"));
}

TEST_F(StoreTest, ColumnIsCreatedWithItsFormatAndRolledBackWhenTheFormatCannotBeStored) {
  OpenFresh();
  MakeList("T", {});
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::CreateField("T", "When", "Date")); }).empty());
  EXPECT_EQ(DBModule::GetColProp("T", "When", "format", "Text"), "Date");

  // A _col_props that cannot take the row: the new column must not stay behind.
  DBModule::db->SQLExecute("drop table _col_props");
  DBModule::db->SQLExecute("create table _col_props (list_id,col_id,property,value,check (value<>'Bad'))");
  DBModule::db->Commit();
  bool ok = true;
  auto msgs = Run([&] { ok = DBModule::CreateField("T", "Other", "Bad"); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(msgs[0].plain);
  EXPECT_EQ(msgs[0].message.rfind("Error creating column property: ", 0), 0u) << msgs[0].message;
  EXPECT_FALSE(DBModule::FieldExists("T", "Other"));
}
