// Lists with many columns, up to the most the database engine allows in a table: the grid, the
// exports and the print hold every column, and Add Column stops at the engine's limit.
// Before the engine's header: the second program sets a password through it.
#include "support/SecondProcess.h"

#include <sqlite3.h>

#include <cstdlib>
#include <regex>

#include "app/FileTypes1.h"
#include "editing/RecordEditor.h"
#include "framework/FileDialogs.h"
#include "framework/Listbox.h"
#include "framework/MessageDialog.h"
#include "framework/PrinterSetup.h"
#include "framework/db/StatementTrace.h"
#include "mainwindow/MainWindowFixture.h"
#include "transfer/CSVRecordSet.h"
#include "transfer/wExport.h"
#include "transfer/wPrintFIelds.h"

using mwtest::AnswerNewColumn;
using mwtest::MainWindowTest;

namespace {

// The most columns the engine allows in one table, the row id included.
int EngineColumnLimit() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 0;
  const int limit = sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1);
  sqlite3_close(db);
  return limit;
}

// A list named `name` of `columns` columns c1, c2, ... and `rows` rows whose cells say where they lie.
mwtest::TableSpec WideList(const std::string& name, int columns, int rows) {
  mwtest::TableSpec t{name, {}, {}};
  for (int c = 1; c <= columns; ++c) t.columns.push_back({"c" + std::to_string(c), ""});
  for (int r = 1; r <= rows; ++r) {
    std::vector<std::string> row;
    for (int c = 1; c <= columns; ++c) row.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
    t.rows.push_back(row);
  }
  return t;
}

std::vector<std::string> Names(const mwtest::TableSpec& t) {
  std::vector<std::string> out;
  for (const auto& [name, format] : t.columns) out.push_back(name);
  return out;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class WideListTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    FileTypes1::_Initialize();
  }
  // The stored values of every row of `table` (its columns in order, the row id left out), read
  // through a second connection.
  std::vector<std::vector<std::string>> Stored(const std::string& table) {
    fw::SQLDatabase other;
    other.DatabaseFile(fw::FolderItem::FromPath(DataFile()));
    EXPECT_TRUE(other.Connect()) << other.ErrorMessage();
    std::vector<std::vector<std::string>> out;
    auto rs = other.SQLSelect("select * from " + fw::db::QuoteIdentifier(table) + " order by _rowid");
    for (; rs && !rs->Eof(); rs->MoveNext()) {
      out.emplace_back();
      for (int i = 2; i <= rs->FieldCount(); ++i) out.back().push_back(rs->IdxField(i)->StringValue());
    }
    return out;
  }
};

// Runs `act`, closing (and reporting) up to two windows it opens beyond those the test queued
// answers for, so a failing step ends the test instead of waiting on a message for ever. The titles
// of those windows, or their messages.
std::vector<std::string> Unexpected(const std::function<void()>& act) {
  std::vector<std::string> opened;
  mwtest::FailIfAnythingOpens(&opened);
  mwtest::FailIfAnythingOpens(&opened);
  act();
  fw::testing::ClearModalHooks();
  return opened;
}

// Answers the next record editor: types `typed(i)` into the value box of field i, then presses Save.
void AnswerEditor(std::function<std::string(size_t)> typed) {
  fw::testing::OnNextModal([typed](fw::Window& win) {
    auto* e = dynamic_cast<RecordEditor*>(&win);
    ASSERT_NE(e, nullptr) << "expected the record editor";
    for (size_t i = 0; i < e->Containers.size(); ++i) e->Containers[i]->efValue->Type(typed(i));
    EXPECT_TRUE(fw::testing::Push(win, "Save"));
  });
}

}  // namespace

TEST_F(WideListTest, EveryColumnOfAWideListIsInTheGridTheExportsAndThePrint) {
  const mwtest::TableSpec wide = WideList("Wide", 258, 2);
  MakeDatabase({wide});
  Open();
  Choose("Wide");
  ASSERT_EQ(w->lbItems->ColumnCount(), 258);
  EXPECT_EQ(Headings(), Names(wide));
  EXPECT_EQ(Column(257), (std::vector<std::string>{"r1c258", "r2c258"}));

  // Delimited, with the heading line: as many names as values on every line, read back whole.
  const std::string csv = dir.File("wide.csv");
  fw::testing::OnNextFileDialog(csv);
  fw::testing::OnNextModal([](fw::Window& win) {
    auto& d = dynamic_cast<wExport&>(win);
    d.popExport->ListIndex(1);
    d.txtDelimiter->Text(",");
    EXPECT_TRUE(fw::testing::Push(win, "Save To File"));
  });
  EXPECT_TRUE(ChooseMenu(w->FileExport()));
  CSVRecordSet reader(fw::FolderItem::FromPath(csv), ",");
  ASSERT_FALSE(reader.Eof());
  EXPECT_EQ(reader.currentRow.size(), 258u);
  EXPECT_EQ(reader.currentRow, Names(wide));
  std::vector<std::vector<std::string>> values;
  for (reader.MoveNext(); !reader.Eof(); reader.MoveNext()) values.push_back(reader.currentRow);
  EXPECT_EQ(values, wide.rows);

  // HTML: a heading cell for every column, as many as the value cells of each row.
  const std::string html = dir.File("wide.html");
  fw::testing::OnNextFileDialog(html);
  fw::testing::OnNextModal([](fw::Window& win) {
    dynamic_cast<wExport&>(win).popExport->ListIndex(0);
    EXPECT_TRUE(fw::testing::Push(win, "Save To File"));
  });
  EXPECT_TRUE(ChooseMenu(w->FileExport()));
  const std::string page = orvtest::ReadFile(html);
  EXPECT_EQ(Count(page, "<th>"), 258);
  EXPECT_EQ(Count(page, "<td>"), 2 * 258);
  EXPECT_NE(page.find("<th>c258</th></tr>"), std::string::npos);

  // The print chooser offers the last columns too, and they print (widened first, as a drag of the
  // heading's edge would, for the grid shares its width among all 258).
  w->lbItems->Column(256).WidthActual(120);
  w->lbItems->Column(257).WidthActual(120);
  int offered = 0;
  fw::testing::OnNextModal([&offered](fw::Window& win) {
    auto& d = dynamic_cast<wPrintFIelds&>(win);
    offered = d.lbFields->ListCount();
    for (int row : {256, 257}) orvtest::ClickCheckBox(*d.lbFields, row);
    EXPECT_TRUE(fw::testing::Push(win, "Print Selected"));
  });
  const std::string pdf = dir.File("wide.pdf");
  fw::testing::OnNextPrintDialog(pdf);
  EXPECT_TRUE(ChooseMenu(w->FilePrint()));
  EXPECT_EQ(offered, 258);
  ASSERT_EQ(orvtest::ReadFile(pdf).rfind("%PDF", 0), 0u);
  const std::string txt = pdf + ".txt";
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0)
      << "pdftotext (poppler-utils) reads the printed page";
  const std::string printed = orvtest::ReadFile(txt);
  for (const char* text : {"c257", "c258", "r1c257", "r2c258"}) EXPECT_NE(printed.find(text), std::string::npos) << text;
}

TEST_F(WideListTest, AddColumnToAWideListAppendsItAndAReloadShowsIt) {
  MakeDatabase({WideList("Wide", 256, 2), {"Other", {{"A", ""}}, {}}});
  Open();
  Choose("Wide");
  AnswerNewColumn("Extra");
  w->Toolbar11->tiAddColumn->Push();
  ASSERT_EQ(w->lbItems->ColumnCount(), 257);
  EXPECT_EQ(w->lbItems->Heading(255), "c256");
  EXPECT_EQ(w->lbItems->Heading(256), "Extra");
  EXPECT_EQ(Column(255), (std::vector<std::string>{"r1c256", "r2c256"}));
  EXPECT_EQ(Column(256), (std::vector<std::string>{" ", " "}));
  const std::vector<std::string> menu = SearchMenu();
  ASSERT_EQ(menu.size(), 259u);
  EXPECT_EQ(menu[256], "Extra");

  Choose("Other");
  Choose("Wide");
  ASSERT_EQ(w->lbItems->ColumnCount(), 257);
  EXPECT_EQ(w->lbItems->Heading(256), "Extra");
  EXPECT_EQ(Column(255), (std::vector<std::string>{"r1c256", "r2c256"}));
}

TEST_F(WideListTest, AddColumnPastTheEnginesLimitIsRefusedWithItsMessageAndChangesNothing) {
  const int limit = EngineColumnLimit();
  ASSERT_GT(limit, 256);
  // The row id is one of the table's columns: the list is full with one column fewer. (Its row
  // names one column: an insert binds a value for each column it names, and the engine takes fewer
  // values in one statement than it allows columns.)
  mwtest::TableSpec full = WideList("Full", limit - 1, 0);
  full.rows = {{"r1c1"}};
  MakeDatabase({full});
  Open();
  Choose("Full");
  ASSERT_EQ(w->lbItems->ColumnCount(), limit - 1);
  EXPECT_EQ(Headings(), Names(full));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"r1c1"}));

  std::string seen;
  AnswerNewColumn("Extra");
  AnswerMessage("OK", &seen);
  w->Toolbar11->tiAddColumn->Push();
  // The engine's own words (it names the copy of the table it was adding the column to).
  EXPECT_TRUE(std::regex_match(seen, std::regex("Error altering table: too many columns on .*Full\\|"))) << seen;
  EXPECT_EQ(Headings(), Names(full));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"r1c1"}));
  EXPECT_EQ(Column(limit - 2), (std::vector<std::string>{""}));
  EXPECT_FALSE(DBModule::FieldExists("Full", "Extra"));
  EXPECT_EQ(DBModule::GetColProp("Full", "Extra", "format", "none"), "none");
  EXPECT_EQ(SearchMenu().size(), static_cast<size_t>(limit - 1 + 2));
  Choose("Full");
  EXPECT_EQ(Headings(), Names(full));
}

// More columns than the engine binds values in one statement (999 here): a new row, an edited row
// and an imported record still store every value in its own column.
TEST_F(WideListTest, AddRowEditRowAndImportStoreEveryValueOfAListWiderThanOneStatement) {
  constexpr int kColumns = 1200;
  const mwtest::TableSpec wide = WideList("Wide", kColumns, 0);
  MakeDatabase({wide});
  Open();
  Choose("Wide");
  ASSERT_EQ(w->lbItems->ColumnCount(), kColumns);

  const auto cell = [](const std::string& row, size_t i) { return row + "c" + std::to_string(i + 1); };
  AnswerEditor([&](size_t i) { return cell("n", i); });
  EXPECT_EQ(Unexpected([&] { w->Toolbar11->tiNewRow->Push(); }), std::vector<std::string>{});
  std::vector<std::string> added;
  for (size_t i = 0; i < kColumns; ++i) added.push_back(cell("n", i));
  ASSERT_EQ(Stored("Wide"), (std::vector<std::vector<std::string>>{added}));
  EXPECT_EQ(w->lbItems->ListCount(), 1);
  EXPECT_EQ(w->lbItems->Cell(0, kColumns - 1), cell("n", kColumns - 1));

  // Edited: every field gets one more letter, and each is stored.
  w->lbItems->ListIndex(0);
  AnswerEditor([](size_t) { return "e"; });
  EXPECT_EQ(Unexpected([&] { w->Toolbar11->tiEditRow->Push(); }), std::vector<std::string>{});
  for (auto& value : added) value += "e";
  ASSERT_EQ(Stored("Wide"), (std::vector<std::vector<std::string>>{added}));

  // Imported: a record of as many fields as the list has columns.
  std::string line;
  std::vector<std::string> imported;
  for (size_t i = 0; i < kColumns; ++i) {
    imported.push_back(cell("i", i));
    line += (i ? "," : "") + imported.back();
  }
  const std::string file = dir.File("wide.csv");
  orvtest::WriteFile(file, line + "\n");
  fw::testing::OnNextFileDialog(file);
  AnswerImport(",");
  EXPECT_EQ(Unexpected([&] { EXPECT_TRUE(ChooseMenu(w->FileImport())); }), std::vector<std::string>{});
  EXPECT_EQ(Stored("Wide"), (std::vector<std::vector<std::string>>{added, imported}));
  EXPECT_EQ(w->lbItems->ListCount(), 2);
}

// A deletion in a list wider than one statement binds still compares every value: a row another
// program changed in its last column is left alone, the row as shown goes.
TEST_F(WideListTest, DeleteRowInAWideListDeletesOnlyARowThatHoldsWhatTheGridShows) {
  constexpr int kColumns = 1200;
  MakeDatabase({WideList("Wide", kColumns, 2)});
  const std::string last = "c" + std::to_string(kColumns);
  fw::db::testing::StatementCounter deletions("delete from \"Wide\""), reads("select \"" + last + "\"");
  Open();
  Choose("Wide");
  ASSERT_EQ(w->lbItems->ListCount(), 2);
  ASSERT_EQ(orvtest::RunInSecondProgram(DataFile(), {"update Wide set " + last + "='other' where _rowid=2"}), "");
  std::vector<std::string> seen;
  // Each Delete Row reads its row once, and deletes it only while it holds what the grid shows.
  auto deleteRow = [&](int row, int deleted) {
    w->lbItems->ListIndex(row);
    fw::testing::OnNextModal([&](fw::Window& win) {
      if (auto* d = fw::MessageDialog::FromWindow(win)) seen.push_back(d->Message());
      EXPECT_TRUE(fw::testing::Push(win, "Delete"));
    });
    fw::testing::OnNextModal([&](fw::Window& win) {
      if (auto* d = fw::MessageDialog::FromWindow(win)) seen.push_back(d->Message());
      EXPECT_TRUE(fw::testing::Push(win, "OK"));
    });
    deletions.Reset(), reads.Reset();
    w->DeleteRow();
    fw::testing::ClearModalHooks();
    EXPECT_EQ(reads.Count(), 1);
    EXPECT_EQ(deletions.Count(), deleted);
  };
  deleteRow(1, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"Ok to delete this row?",
                                            "The row was changed or deleted by another program."}));
  ASSERT_EQ(Stored("Wide").size(), 2u);
  EXPECT_EQ(Stored("Wide")[1][kColumns - 1], "other");
  ASSERT_EQ(w->lbItems->ListCount(), 2);
  EXPECT_EQ(w->lbItems->Cell(1, kColumns - 1), "other");
  seen.clear();
  deleteRow(1, 1);
  EXPECT_EQ(seen, std::vector<std::string>{"Ok to delete this row?"});
  ASSERT_EQ(Stored("Wide").size(), 1u);
  EXPECT_EQ(Stored("Wide")[0][kColumns - 1], "r1c" + std::to_string(kColumns));
  EXPECT_EQ(w->lbItems->ListCount(), 1);
}
