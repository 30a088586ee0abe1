// What File > Export writes after the list's columns changed: by Add Column, Delete Column, the
// list made again under its name, or another program. Every value stands under its own column's
// heading, as HTML and as delimited text alike.
#include <regex>

#include "app/FileTypes1.h"
#include "editing/RecordEditor.h"
#include "framework/PopupMenu.h"
#include "mainwindow/InputBox.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/SecondProcess.h"
#include "transfer/CSVRecordSet.h"
#include "transfer/wExport.h"

using mwtest::MainWindowTest;

namespace {

// An export read back: the heading row first, then one row of values a record.
using Table = std::vector<std::vector<std::string>>;

enum class Kind { HTML, Delimited };

Table ReadHTML(const std::string& path) {
  Table table;
  const std::string text = orvtest::ReadFile(path);
  const std::regex row("<tr>(.*)</tr>"), cell("<t[hd]>([^<]*)</t[hd]>");
  for (auto r = std::sregex_iterator(text.begin(), text.end(), row); r != std::sregex_iterator(); ++r) {
    const std::string cells = (*r)[1].str();
    table.emplace_back();
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c)
      table.back().push_back((*c)[1].str());
  }
  return table;
}

Table ReadDelimited(const std::string& path) {
  Table table;
  for (CSVRecordSet reader(fw::FolderItem::FromPath(path), ","); !reader.Eof(); reader.MoveNext())
    table.push_back(reader.currentRow);
  return table;
}

class ExportColumnsTest : public MainWindowTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    FileTypes1::_Initialize();
  }

  // File > Export of the chosen list to a file, in the kind under test (delimited with its heading
  // line), read back.
  Table Export() {
    const bool html = GetParam() == Kind::HTML;
    const std::string path = dir.File(html ? "export.html" : "export.csv");
    fw::testing::OnNextFileDialog(path);
    fw::testing::OnNextModal([html](fw::Window& win) {
      auto* d = dynamic_cast<wExport*>(&win);
      ASSERT_NE(d, nullptr) << "expected the export dialog";
      d->popExport->ListIndex(html ? 0 : 1);
      d->txtDelimiter->Text(",");
      EXPECT_TRUE(fw::testing::Push(win, "Save To File"));
    });
    EXPECT_TRUE(ChooseMenu(w->FileExport()));
    return html ? ReadHTML(path) : ReadDelimited(path);
  }

  // A list of columns A, B and C with one row, chosen and exported: the connection then keeps the
  // export's statement compiled under those columns.
  void ChooseLettersExportedOnce() {
    MakeDatabase({{"Letters", {{"A", "Text"}, {"B", "Text"}, {"C", "Text"}}, {{"a1", "b1", "c1"}}}});
    Open();
    Choose("Letters");
    EXPECT_EQ(Export(), (Table{{"A", "B", "C"}, {"a1", "b1", "c1"}}));
  }

  // Database > New Row... with one value typed into each field, saved.
  void AddRow(const std::vector<std::string>& values) {
    fw::testing::OnNextModal([values](fw::Window& win) {
      auto* e = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(e, nullptr) << "expected the record editor";
      ASSERT_EQ(e->Containers.size(), values.size());
      for (size_t i = 0; i < values.size(); ++i) e->Containers[i]->efValue->Type(values[i]);
      EXPECT_TRUE(fw::testing::Push(win, "Save"));
    });
    EXPECT_TRUE(ChooseMenu(w->DatabaseNewRow()));
  }
};

TEST_P(ExportColumnsTest, TheFirstExportAfterAddColumnWritesTheNewColumnsValues) {
  ChooseLettersExportedOnce();
  mwtest::AnswerNewColumn("D");
  EXPECT_TRUE(ChooseMenu(w->DatabaseAddColumn()));
  AddRow({"a3", "b3", "c3", "d3"});
  EXPECT_EQ(Export(), (Table{{"A", "B", "C", "D"}, {"a1", "b1", "c1", ""}, {"a3", "b3", "c3", "d3"}}));
}

TEST_P(ExportColumnsTest, TheFirstExportAfterDeleteColumnWritesOnlyTheColumnsLeft) {
  ChooseLettersExportedOnce();
  AnswerColumnListDelete("B");
  EXPECT_TRUE(ChooseMenu(w->DatabaseDeleteColumn()));
  ASSERT_EQ(Headings(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(Export(), (Table{{"A", "C"}, {"a1", "c1"}}));
}

TEST_P(ExportColumnsTest, AListMadeAgainUnderItsNameExportsItsOwnColumns) {
  ChooseLettersExportedOnce();
  AnswerMessage("Delete");
  EXPECT_TRUE(ChooseMenu(w->FileDelete()));
  fw::testing::OnNextModal([](fw::Window& win) {
    auto* box = dynamic_cast<InputBox*>(&win);
    ASSERT_NE(box, nullptr) << "expected the new-table dialog";
    box->efFieldName->Text("Letters");
    box->btnCreate->Push();
  });
  EXPECT_TRUE(ChooseMenu(w->FIleNew()));
  mwtest::AnswerNewColumn("X");
  EXPECT_TRUE(ChooseMenu(w->DatabaseAddColumn()));
  AddRow({"x1"});
  EXPECT_EQ(Export(), (Table{{"X"}, {"x1"}}));
}

// The grid still shows A, C, D and E when another program has rebuilt the list without C: the
// export writes what the file holds, each value under its own column's name.
TEST_P(ExportColumnsTest, AListAnotherProgramRebuiltWithoutAColumnExportsWhatTheFileHolds) {
  MakeDatabase({{"Letters", {{"A", ""}, {"C", ""}, {"D", ""}, {"E", ""}}, {{"a1", "c1", "d1", "e1"}}}});
  Open();
  Choose("Letters");
  ASSERT_EQ(Export(), (Table{{"A", "C", "D", "E"}, {"a1", "c1", "d1", "e1"}}));
  ASSERT_EQ(orvtest::RunInSecondProgram(DataFile(), {"create table s (_rowid integer primary key, A, D, E)",
                                                     "insert into s select _rowid, A, D, E from Letters",
                                                     "drop table Letters", "alter table s rename to Letters"}),
            "");
  ASSERT_EQ(Headings(), (std::vector<std::string>{"A", "C", "D", "E"}));
  EXPECT_EQ(Export(), (Table{{"A", "D", "E"}, {"a1", "d1", "e1"}}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExportColumnsTest, ::testing::Values(Kind::HTML, Kind::Delimited),
                         [](const auto& info) { return info.param == Kind::HTML ? "HTML" : "Delimited"; });

}  // namespace
