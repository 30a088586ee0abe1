#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "StoreFixture.h"
#include "framework/Listbox.h"
#include "framework/Text.h"
#include "support/SecondProcess.h"

using storetest::StoreTest;

namespace {

std::vector<std::string> Headings(const fw::Listbox& lb) {
  std::vector<std::string> out;
  for (int c = 0; c < lb.ColumnCount(); ++c) out.push_back(lb.Heading(c));
  return out;
}

// Each grid row as its cells joined by "|", followed by "#" and the row tag.
std::vector<std::string> GridRows(const fw::Listbox& lb) {
  std::vector<std::string> out;
  for (int r = 0; r < lb.ListCount(); ++r) {
    std::string line;
    for (int c = 0; c < lb.ColumnCount(); ++c) line += (c ? "|" : "") + lb.Cell(r, c);
    out.push_back(line + "#" + lb.RowTag(r));
  }
  return out;
}

class GridTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    OpenFresh();
    grid = window->Add<fw::Listbox>("lbItems", 0, 0, 400, 300);
    // Something from an earlier load that must go.
    grid->ColumnCount(3);
    grid->AddRow(std::vector<std::string>{"old", "old", "old"});
  }
  std::shared_ptr<fw::Window> window = std::make_shared<fw::Window>();
  std::shared_ptr<fw::Listbox> grid;
};

}  // namespace

TEST_F(GridTest, ListWithoutColumnsShowsOneBlankHeading) {
  MakeList("Empty", {});
  DBModule::LoadTable("Empty", *grid, "", "");
  EXPECT_TRUE(grid->HasHeading());
  EXPECT_EQ(Headings(*grid), std::vector<std::string>{" "});
  EXPECT_EQ(grid->ListCount(), 0);
}

TEST_F(GridTest, ColumnsWithoutRowsShowTheirHeadings) {
  MakeList("T", {"Title"});
  // A hidden column, as a file made before such names were refused may hold one.
  DBModule::db->SQLExecute("alter table T add _secret");
  DBModule::db->Commit();
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::CreateField("T", "Author", "Text")); }).empty());
  DBModule::LoadTable("T", *grid, "", "");
  EXPECT_EQ(Headings(*grid), (std::vector<std::string>{"Title", "Author"}));
  EXPECT_EQ(grid->ListCount(), 0);
}

TEST_F(GridTest, RowsLoadWithTheirIdsNullsConditionAndSort) {
  MakeList("My Books", {"Title", "Author"},
           {{"Dune", "Herbert"}, {"Emma", "Austen"}, {"Ulysses", "Joyce"}, {"Persuasion", "Austen"}});
  // A column added after the rows were written holds NULL.
  ASSERT_TRUE(Run([] { ASSERT_TRUE(DBModule::CreateField("My Books", "Year's", "Number")); }).empty());

  DBModule::LoadTable("My Books", *grid, "", "");
  EXPECT_EQ(Headings(*grid), (std::vector<std::string>{"Title", "Author", "Year's"}));
  EXPECT_EQ(GridRows(*grid), (std::vector<std::string>{"Dune|Herbert|#1", "Emma|Austen|#2", "Ulysses|Joyce|#3",
                                                       "Persuasion|Austen|#4"}));

  DBModule::LoadTable("My Books", *grid, "\"Author\" like 'aus%'", "\"Title\" desc");
  EXPECT_EQ(GridRows(*grid), (std::vector<std::string>{"Persuasion|Austen|#4", "Emma|Austen|#2"}));

  // A condition the engine refuses (or a second statement) leaves the headed, empty grid quietly.
  for (const char* bad : {"Title like 'it's'", "1=1; drop table \"My Books\""}) {
    auto msgs = Run([&] { DBModule::LoadTable("My Books", *grid, bad, ""); });
    EXPECT_TRUE(msgs.empty());
    EXPECT_EQ(Headings(*grid), (std::vector<std::string>{"Title", "Author", "Year's"}));
    EXPECT_EQ(grid->ListCount(), 0);
  }
  EXPECT_TRUE(DBModule::TableExists("My Books"));
}

TEST_F(GridTest, InsertCommitsTheRowOrReportsTheEngineError) {
  MakeList("T", {"a"});
  fw::DatabaseRecord rec;
  rec.Column("a", "one");
  ASSERT_TRUE(Run([&] { ASSERT_TRUE(DBModule::InsertRecord("T", rec)); }).empty());
  EXPECT_EQ(DBModule::db->LastRowID(), 1);
  DBModule::db->Rollback();
  EXPECT_EQ(Rows("select _rowid,a from T"), std::vector<std::string>{"1|one"});

  fw::DatabaseRecord bad;
  bad.Column("nope", "x");
  bool ok = true;
  auto msgs = Run([&] { ok = DBModule::InsertRecord("T", bad); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_FALSE(msgs[0].plain);
  EXPECT_EQ(msgs[0].message.rfind("Error saving record: ", 0), 0u);
  EXPECT_NE(msgs[0].message.find("nope"), std::string::npos) << msgs[0].message;
  EXPECT_EQ(msgs[0].explanation, "");
}

TEST_F(GridTest, ADamagedListShowsTheRowsReadAndSaysOnceThatItIsNotWhole) {
  MakeList("Big", {"Text"});
  for (int i = 1; i <= 3000; ++i)
    DBModule::db->SQLExecute("insert into \"Big\" (\"Text\") values (?)",
                             {"row " + std::to_string(i) + std::string(40, '.')});
  DBModule::db->Commit();
  ASSERT_FALSE(DBModule::db->Error()) << DBModule::db->ErrorMessage();
  DBModule::db->Close();
  ASSERT_GT(orvtest::DamageMiddlePage(DataPath()), 2);
  ASSERT_TRUE(DBModule::db->Connect()) << DBModule::db->ErrorMessage();

  auto msgs = Run([&] { DBModule::LoadTable("Big", *grid, "", ""); });
  const int rows = grid->ListCount();
  EXPECT_GT(rows, 1);
  EXPECT_LT(rows, 3000);
  ASSERT_EQ(msgs.size(), 1u) << "the list shows " << rows << " of 3000 rows as if it were whole";
  EXPECT_FALSE(msgs[0].plain);
  EXPECT_EQ(msgs[0].message, "Error reading list: database disk image is malformed");
  EXPECT_EQ(msgs[0].explanation, "Only the first " + std::to_string(rows) + " records could be read.");
  // The rows that were read stay, in order, with their ids.
  EXPECT_EQ(Headings(*grid), std::vector<std::string>{"Text"});
  EXPECT_EQ(grid->Cell(0, 0), "row 1" + std::string(40, '.'));
  EXPECT_EQ(grid->Cell(rows - 1, 0), "row " + std::to_string(rows) + std::string(40, '.'));
  EXPECT_EQ(grid->RowTag(rows - 1), std::to_string(rows));

  // A sort must read every row before the first: nothing can be shown, and that is said too.
  msgs = Run([&] { DBModule::LoadTable("Big", *grid, "", "\"Text\" desc"); });
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, "Error reading list: database disk image is malformed");
  EXPECT_EQ(msgs[0].explanation, "No record could be read.");
  EXPECT_EQ(grid->ListCount(), 0);

  // A search that reads no damaged page loads quietly.
  msgs = Run([&] { DBModule::LoadTable("Big", *grid, "_rowid <= 2", ""); });
  EXPECT_TRUE(msgs.empty()) << msgs[0].message;
  EXPECT_EQ(grid->ListCount(), 2);
}

// The list's columns read (the schema is whole) but its first page of rows is damaged: no row can be
// read, so the list is shown as not read, with nothing of the list shown before, and said once.
TEST_F(GridTest, AListWhoseColumnsReadButWhoseRowsDoNotIsShownAsNotRead) {
  MakeList("Books", {"Title", "Author"}, {{"Dune", "Herbert"}, {"Emma", "Austen"}});
  const std::vector<std::string> root = Rows("select rootpage from sqlite_master where name = 'Books'");
  ASSERT_EQ(root.size(), 1u);
  const int page = std::stoi(root[0]);
  ASSERT_GT(page, 1);
  DBModule::db->Close();
  std::string bytes = orvtest::ReadFile(DataPath());
  const size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  ASSERT_GE(bytes.size(), page * pageSize);
  for (size_t i = 0; i < pageSize; ++i) bytes[(page - 1) * pageSize + i] = static_cast<char>(0xA5 ^ (i * 7));
  orvtest::WriteFile(DataPath(), bytes);
  ASSERT_TRUE(DBModule::db->Connect()) << DBModule::db->ErrorMessage();

  std::vector<std::string> names;
  ASSERT_TRUE(DBModule::FieldList("Books", names, false));
  ASSERT_EQ(names, (std::vector<std::string>{"Title", "Author"}));
  auto msgs = Run([&] { DBModule::LoadTable("Books", *grid, "", ""); });
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, "Error reading list: database disk image is malformed");
  EXPECT_EQ(msgs[0].explanation, "No record could be read.");
  EXPECT_FALSE(DBModule::ListRead(*grid));
  EXPECT_EQ(Headings(*grid), std::vector<std::string>{""});
  EXPECT_EQ(grid->ListCount(), 0);
}

// Another process holding the data file's lock (a second copy of the program importing): a brief
// lock is waited out and the list loads whole; one held past the busy timeout is reported once as
// a read error instead of the list being shown empty.
TEST_F(GridTest, AListAnotherProgramKeepsLockedIsWaitedForOrReportedOnce) {
  MakeList("Books", {"Title"}, {{"Dune"}, {"Emma"}});
  struct Case {
    const char* what;
    int timeoutMs;
    bool brief;  // the lock goes within the wait; else it is held until the read is over
    std::vector<std::string> rows;
    std::vector<std::string> messages;
    bool read;
  };
  const std::vector<Case> cases = {
      {"a brief lock is waited out", 3000, true, {"Dune#1", "Emma#2"}, {}, true},
      {"a lock held past the timeout", 150, false, {},
       {"Error reading list: database is locked|No record could be read."}, false},
  };
  struct RestoreTimeout {
    ~RestoreTimeout() { fw::db::testing::BusyTimeout(-1); }
  } restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw::db::testing::BusyTimeout(c.timeoutMs);
    DBModule::db->Close();
    OpenFresh();  // a connection made with this timeout
    std::optional<orvtest::BriefLock> brief;
    std::optional<orvtest::LockHolder> held;
    if (c.brief)
      brief.emplace(DataPath());
    else
      held.emplace(DataPath(), "", -1);
    ASSERT_TRUE(c.brief ? brief->Holding() : held->Holding());
    auto msgs = Run([&] { DBModule::LoadTable("Books", *grid, "", ""); });
    std::vector<std::string> seen;
    for (const auto& m : msgs) seen.push_back(m.message + "|" + m.explanation);
    EXPECT_EQ(seen, c.messages);
    EXPECT_EQ(GridRows(*grid), c.rows);
    // A list not read keeps no heading of the list shown before.
    EXPECT_EQ(DBModule::ListRead(*grid), c.read);
    EXPECT_EQ(grid->Heading(0), c.read ? "Title" : "");
  }
}

// A "Number" column's sort puts numbers first by value, then every other value as text, equal
// values in the order they were stored; descending is the exact reverse. The store's connection
// orders so whichever way it was opened: on a plain file, after its password rewrite, and opened
// with its key.
TEST_F(GridTest, ANumberSortOrdersByValueThenTextOnEveryConnectionTheStoreOpens) {
  // In the order stored (row ids 1 to 30); row 31 is a NULL price.
  const std::vector<std::vector<std::string>> rows = {
      {"nan"}, {"1.0"}, {"12,5"},  {"-3"},  {"1e3"},    {""},   {"0"},      {"+7"},     {"1 2"},  {"1e400"},
      {"01"},  {"."},   {"-0"},    {" 42\t"}, {"inf"}, {"123.45"}, {"1"},  {"-1e400"}, {"0x10"}, {".5"},
      {"1000"}, {"-"},  {"5."},    {"n/a"}, {"9"},      {"+-3"}, {"12.5"},   {"1,000"},  {"1e"},   {"1.2.3"}};
  const std::vector<std::string> ascending = {
      "-1e400", "-3", "0", "-0", ".5", "1.0", "01", "1", "5.", "+7", "9", "12.5", " 42\t", "123.45", "1e3",
      "1000", "1e400",
      // Not numbers: "" (row 6) and the NULL (row 31, shown as ""), then the rest as texts order.
      "", "", "+-3", "-", ".", "0x10", "1 2", "1,000", "1.2.3", "12,5", "1e", "inf", "n/a", "nan"};
  MakeList("Prices", {"Price"}, rows);
  DBModule::db->SQLExecute("insert into Prices default values");
  DBModule::db->Commit();
  ASSERT_EQ(rows.size() + 1, ascending.size());
  std::vector<std::string> descending(ascending.rbegin(), ascending.rend());

  const auto cells = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < grid->ListCount(); ++r) out.push_back(grid->Cell(r, 0));
    return out;
  };
  const auto expectOrders = [&](const std::string& connection) {
    SCOPED_TRACE(connection);
    auto msgs = Run([&] { DBModule::LoadTable("Prices", *grid, "", DBModule::SortText("Price", "Number", false)); });
    EXPECT_TRUE(msgs.empty());
    EXPECT_EQ(cells(), ascending);
    // The NULL after the stored "" ascending, before it descending.
    ASSERT_EQ(grid->ListCount(), static_cast<int>(ascending.size()));
    EXPECT_EQ(grid->RowTag(18), "31");
    DBModule::LoadTable("Prices", *grid, "", DBModule::SortText("Price", "Number", true));
    EXPECT_EQ(cells(), descending);
    EXPECT_EQ(grid->RowTag(12), "31");
  };
  expectOrders("as opened");
  ASSERT_TRUE(DBModule::db->Encrypt("secret")) << DBModule::db->ErrorMessage();
  expectOrders("after the password rewrite");
  DBModule::db->Close();
  DBModule::db = std::make_shared<fw::SQLDatabase>();
  DBModule::db->DatabaseFile(fw::FolderItem::FromPath(DataPath()));
  DBModule::db->EncryptionKey("secret");
  ASSERT_TRUE(DBModule::db->Connect()) << DBModule::db->ErrorMessage();
  expectOrders("opened with its key");

  // Any other format orders by text.
  for (const char* format : {"Text", "Date", ""}) {
    SCOPED_TRACE(format);
    DBModule::LoadTable("Prices", *grid, "", DBModule::SortText("Price", format, false));
    std::vector<std::string> byText = cells();
    ASSERT_EQ(byText.size(), ascending.size());
    EXPECT_EQ(std::vector<std::string>(byText.begin(), byText.begin() + 3),
              (std::vector<std::string>{"", "", " 42\t"}));
    EXPECT_TRUE(std::is_sorted(byText.begin(), byText.end()));
  }
}

// Each cell stands for exactly the value read into it, also where its text cannot tell: a NULL
// from an empty text, a number from its digits, a real from another real shown with the same 15
// digits, a blob from the text of its bytes.
TEST_F(GridTest, EachCellStandsForExactlyTheValueRead) {
  MakeList("T", {"V"});
  const struct {
    const char* stored;
    std::string shown;
    fw::db::SQLParam value;
  } cases[] = {
      {"null", "", fw::db::SQLParam()},
      {"''", "", fw::db::SQLParam("")},
      {"'5'", "5", fw::db::SQLParam("5")},
      {"5", "5", fw::db::SQLParam(5)},
      {"-9223372036854775808", "-9223372036854775808", fw::db::SQLParam(static_cast<long long>(INT64_MIN))},
      {"0.1+0.2", "0.3", fw::db::SQLParam(0.1 + 0.2)},
      {"0.3", "0.3", fw::db::SQLParam(0.3)},
      {"x'00ff41'", std::string("\0\xff" "A", 3), fw::db::SQLParam::Blob(std::string("\0\xff" "A", 3))},
      {"'plain'", "plain", fw::db::SQLParam("plain")},
  };
  for (const auto& c : cases) {
    DBModule::db->SQLExecute(std::string("insert into T (V) values (") + c.stored + ")");
    ASSERT_FALSE(DBModule::db->Error()) << c.stored << ": " << DBModule::db->ErrorMessage();
  }
  DBModule::db->Commit();
  DBModule::LoadTable("T", *grid, "", "");
  ASSERT_EQ(grid->ListCount(), static_cast<int>(std::size(cases)));
  for (int r = 0; r < grid->ListCount(); ++r) {
    SCOPED_TRACE(cases[r].stored);
    EXPECT_EQ(grid->Cell(r, 0), cases[r].shown);
    EXPECT_TRUE(DBModule::CellValue(*grid, r, 0) == cases[r].value);
    for (int other = 0; other < grid->ListCount(); ++other)
      if (other != r && !(cases[other].value == cases[r].value))
        EXPECT_FALSE(DBModule::CellValue(*grid, other, 0) == cases[r].value) << cases[other].stored;
  }
  // A text cell has no tag: a grid of text costs nothing more.
  EXPECT_EQ(grid->CellTag(9, 0), "");

  // A whole row read at once: each cell stands for the same value as read alone, the columns the
  // grid has beyond the row's cells for an empty text.
  std::vector<std::string> columns, values;
  for (size_t i = 0; i < std::size(cases); ++i) {
    columns.push_back("C" + std::to_string(i));
    values.emplace_back(cases[i].stored);
  }
  MakeList("W", columns);
  DBModule::db->SQLExecute("insert into W values (null," + fw::Join(values, ",") + ")");
  DBModule::db->Commit();
  ASSERT_FALSE(DBModule::db->Error()) << DBModule::db->ErrorMessage();
  DBModule::LoadTable("W", *grid, "", "");
  ASSERT_EQ(grid->ListCount(), 1);
  grid->ColumnCount(grid->ColumnCount() + 1);
  const std::vector<fw::db::SQLParam> row = DBModule::RowValues(*grid, 0);
  ASSERT_EQ(row.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(row[i] == cases[i].value) << cases[i].stored;
    EXPECT_TRUE(row[i] == DBModule::CellValue(*grid, 0, static_cast<int>(i))) << cases[i].stored;
  }
  EXPECT_TRUE(row.back() == fw::db::SQLParam(""));
}
