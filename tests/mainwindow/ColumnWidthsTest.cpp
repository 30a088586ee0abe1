// The widths a user drags in the grid belong to the list they were dragged in.
#include <numeric>

#include "framework/FileDialogs.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/wFieldList.h"

using mwtest::MainWindowTest;

namespace {
const mwtest::TableSpec kBeta{"Beta", {{"B1", ""}, {"B2", ""}, {"B3", ""}}, {{"b", "bb", "bbb"}, {"c", "cc", "ccc"}}};
const mwtest::TableSpec kAlpha{"Alpha",
                               {{"A1", ""}, {"A2", ""}, {"A3", ""}, {"A4", ""}, {"A5", ""}, {"A6", ""}},
                               {{"1", "2", "3", "4", "5", "6"}}};

std::vector<int> Widths(fw::Listbox& grid) {
  std::vector<int> widths;
  for (int c = 0; c < grid.ColumnCount(); ++c) widths.push_back(grid.Column(c).WidthActual());
  return widths;
}

// Drags the right edge of a column's heading with the mouse (press, two steps, release) until the
// column is `width` pixels wide.
void DragHeadingEdge(fw::Listbox& grid, int column, int width) {
  int x = 0, y = 0, w = 0, h = 0;
  grid.CellBounds(grid.ScrollPosition(), column, x, y, w, h);
  const int edge = x + w, mid = y - grid.HeaderHeight() / 2;
  fw::testing::MouseDown(grid, edge, mid);
  fw::testing::MouseMoveTo(grid, edge + (width - w) / 2, mid, true);
  fw::testing::MouseMoveTo(grid, edge + width - w, mid, true);
  fw::testing::MouseUp(grid, edge + width - w, mid);
}

// The grid's own division of its width among the shown columns: equal shares, the last taking
// what the division leaves.
void ExpectOwnDivision(fw::Listbox& grid, size_t columns) {
  const std::vector<int> widths = Widths(grid);
  ASSERT_EQ(widths.size(), columns);
  const int share = grid.AvailableWidth() / static_cast<int>(columns);
  ASSERT_GT(share, 0);
  for (size_t c = 0; c + 1 < columns; ++c) EXPECT_EQ(widths[c], share) << "column " << c;
  EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), grid.AvailableWidth());
}
}  // namespace

// Widths dragged in one list hide no column of the next list chosen, nor come back when the first
// is chosen again; while a list stays chosen, its reloads (a sort, a search) keep what was dragged.
TEST_F(MainWindowTest, AWidthDraggedInOneListStaysWithIt) {
  MakeDatabase({kBeta, kAlpha});
  Open();
  ClickSource("Beta");
  auto& grid = *w->lbItems;
  ExpectOwnDivision(grid, 3);
  DragHeadingEdge(grid, 2, 200);
  DragHeadingEdge(grid, 0, 1000);
  ASSERT_EQ(Widths(grid), (std::vector<int>{1000, 0, 200})) << "the drags did not take";

  ClickSource("Alpha");
  ASSERT_EQ(Headings(), (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "A6"}));
  ExpectOwnDivision(grid, 6);

  // Dragged here, kept through the list's own reloads.
  DragHeadingEdge(grid, 1, 30);
  const std::vector<int> dragged = Widths(grid);
  ASSERT_EQ(dragged[1], 30);
  int x = 0, y = 0, cw = 0, ch = 0;
  grid.CellBounds(grid.ScrollPosition(), 3, x, y, cw, ch);
  fw::testing::Click(grid, x + cw / 2, y - grid.HeaderHeight() / 2);
  EXPECT_FALSE(w->SortClause.empty()) << "the heading press did not sort";
  EXPECT_EQ(Widths(grid), dragged) << "after a sort";
  w->PerformSearch("1");
  EXPECT_EQ(grid.ListCount(), 1);
  EXPECT_EQ(Widths(grid), dragged) << "after a search";

  ClickSource("Beta");
  ExpectOwnDivision(grid, 3);
}

// A deleted column takes its dragged width along: the columns after it keep their own.
TEST_F(MainWindowTest, ADeletedColumnTakesItsDraggedWidthAlong) {
  MakeDatabase({kBeta});
  Open();
  ClickSource("Beta");
  auto& grid = *w->lbItems;
  DragHeadingEdge(grid, 2, 200);
  DragHeadingEdge(grid, 0, 100);
  ASSERT_EQ(Widths(grid)[0], 100);
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto* list = dynamic_cast<wFieldList*>(&win);
    ASSERT_NE(list, nullptr) << "expected the column list";
    list->lbFields->ListIndex(0);
    AnswerMessage("Delete");
    list->btnDelete->Push();
  });
  EXPECT_TRUE(ChooseMenu(w->DatabaseDeleteColumn()));
  fw::testing::ClearModalHooks();
  ASSERT_EQ(Headings(), (std::vector<std::string>{"B2", "B3"}));
  EXPECT_EQ(Widths(grid), (std::vector<int>{grid.AvailableWidth() - 200, 200}));
}

// An import into the list shown reloads it with the new rows: the widths dragged in it stay.
TEST_F(MainWindowTest, AnImportIntoTheListShownKeepsItsDraggedWidths) {
  MakeDatabase({kBeta});
  Open();
  ClickSource("Beta");
  auto& grid = *w->lbItems;
  DragHeadingEdge(grid, 0, 60);
  DragHeadingEdge(grid, 2, 200);
  const std::vector<int> dragged = Widths(grid);
  ASSERT_EQ(dragged[0], 60) << "the drags did not take";
  ASSERT_EQ(dragged[2], 200) << "the drags did not take";

  const std::string file = dir.File("more.csv");
  orvtest::WriteFile(file, "d,dd,ddd\n");
  fw::testing::OnNextFileDialog(file);
  AnswerImport(",");
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  EXPECT_EQ(grid.ListCount(), 3) << "the import reloaded the list";
  EXPECT_EQ(Widths(grid), dragged);
}
