// The records grid asks the store for a column's format at most once per column while it is scrolled
// and repainted, and the window its list's columns only when they changed, counted on the engine's own
// statement trace.
#include <map>

#include "framework/db/StatementTrace.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/SecondProcess.h"

namespace mwtest {
namespace {

const char* const kLookupFragment = "from _col_props";

TableSpec FullTable() {
  TableSpec t{"Sites", {{"Title", "Text"}, {"Address", "URL"}, {"Note", ""}, {"File", "Link"}}, {}};
  for (int i = 0; i < 400; ++i)
    t.rows.push_back({"title " + std::to_string(i), "http://site" + std::to_string(i) + ".example/",
                      "note " + std::to_string(i), "/tmp/file" + std::to_string(i)});
  return t;
}

// Look-ups per column name, from the statements the counter saw.
std::map<std::string, int> PerColumn(const fw::db::testing::StatementCounter& counter,
                                     const std::vector<std::string>& headings) {
  std::map<std::string, int> out;
  for (const auto& sql : counter.Seen())
    for (const auto& h : headings)
      if (sql.find("'" + h + "'") != std::string::npos) ++out[h];
  return out;
}

class GridQueryCountTest : public MainWindowTest {
 protected:
  // Scrolls the whole grid page by page and back, repainting each position for real, with the mouse
  // passing over every column.
  void ScrollAndRepaint() {
    auto& grid = *w->lbItems;
    ASSERT_GT(grid.ListCount(), 3 * grid.Height() / grid.RowHeight()) << "the grid must be full";
    for (int pos = 0; pos < grid.ListCount(); pos += 7) {
      grid.ScrollPosition(pos);
      fw::testing::ProcessEvents(0);
      ASSERT_TRUE(fw::testing::Snapshot(grid));
    }
    for (int pos = grid.ListCount(); pos >= 0; pos -= 50) {
      grid.ScrollPosition(pos);
      ASSERT_TRUE(fw::testing::Snapshot(*w));
    }
    for (int c = 0; c < grid.ColumnCount(); ++c) {
      int x, y, cw, ch;
      grid.CellBounds(grid.ScrollPosition() + 1, c, x, y, cw, ch);
      fw::testing::MouseMoveTo(grid, x + cw / 2, y + ch / 2, false);
    }
    fw::testing::ProcessEvents(0);
  }
};

TEST_F(GridQueryCountTest, ScrollingAndRepaintingAskOncePerVisibleColumn) {
  MakeDatabase({FullTable()});
  // Counts on the window's own connection, which opens after this.
  fw::db::testing::StatementCounter counter(kLookupFragment);
  Open();

  // The counter sees a look-up when one runs (otherwise a count of zero would prove nothing).
  counter.Reset();
  EXPECT_EQ(DBModule::GetColProp("Sites", "Address", "format", "Text"), "URL");
  ASSERT_EQ(counter.Count(), 1);

  Choose("Sites");
  ASSERT_EQ(w->lbItems->ListCount(), 400);
  const std::vector<std::string> headings = Headings();
  ASSERT_EQ(headings.size(), 4u);
  for (int c = 0; c < 4; ++c) {
    int x, y, cw, ch;
    w->lbItems->CellBounds(0, c, x, y, cw, ch);
    ASSERT_GT(cw, 0) << "every column is visible";
  }

  // From the choice of the list on: its paints, then page after page of scrolling and repainting.
  counter.Reset();
  fw::testing::ProcessEvents(0);
  ScrollAndRepaint();
  ScrollAndRepaint();
  EXPECT_LE(counter.Count(), static_cast<int>(headings.size()));
  for (const auto& [column, n] : PerColumn(counter, headings)) EXPECT_LE(n, 1) << column;

  // The link columns were really painted as links: their formats were read, by query or before.
  fw::PicturePtr shot = fw::testing::Snapshot(*w->lbItems);
  ASSERT_TRUE(shot);
  int ux, uy, uw, uh;
  w->lbItems->CellBounds(w->lbItems->ScrollPosition() + 1, 1, ux, uy, uw, uh);
  int blue = 0;
  for (int x = ux; x < ux + uw; ++x)
    for (int y = uy; y < uy + uh; ++y)
      if (shot->Pixel(x, y) == fw::RGB(0, 0, 255)) ++blue;
  EXPECT_GT(blue, 10);

  // A change of state (a row chosen) may read the formats afresh, once per column again.
  w->lbItems->ListIndex(5);
  counter.Reset();
  ScrollAndRepaint();
  EXPECT_LE(counter.Count(), static_cast<int>(headings.size()));
  for (const auto& [column, n] : PerColumn(counter, headings)) EXPECT_LE(n, 1) << column;

  // A search reloads the grid; the scrolled grid still asks once per column at most.
  w->PerformSearch("site1");
  ASSERT_GT(w->lbItems->ListCount(), 100);
  counter.Reset();
  ScrollAndRepaint();
  EXPECT_LE(counter.Count(), static_cast<int>(headings.size()));
  for (const auto& [column, n] : PerColumn(counter, headings)) EXPECT_LE(n, 1) << column;
}

}  // namespace
}  // namespace mwtest

namespace mwtest {
namespace {

// After each command the window enables what the shown list allows, which takes its column count:
// read from the file's schema while another program may change it, but only when it did.
TEST_F(GridQueryCountTest, RowCommandsReadTheListsColumnsAgainOnlyOnceAProgramChangedThem) {
  MakeDatabase({FullTable()});
  fw::db::testing::StatementCounter columnReads("table_info");
  Open();
  Choose("Sites");
  ASSERT_EQ(w->lbItems->ListCount(), 400);
  ASSERT_GT(columnReads.Count(), 0) << "the counter sees the reads";

  columnReads.Reset();
  for (int i = 0; i < 5; ++i) {
    w->lbItems->ListIndex(0);
    AnswerMessage("Delete");
    w->Toolbar11->tiDeleteRow->Push();
  }
  EXPECT_EQ(w->lbItems->ListCount(), 395);
  EXPECT_EQ(columnReads.Count(), 0);
  EXPECT_TRUE(w->Toolbar11->tiNewRow->Enabled());

  // Another program leaves the list no column of its own: the next choice of a row says so.
  ASSERT_EQ(orvtest::RunInSecondProgram(DataFile(), {"drop table Sites", "create table Sites (_rowid integer primary key)"}),
            "");
  w->lbItems->ListIndex(3);
  fw::testing::ProcessEvents(0);
  EXPECT_FALSE(w->Toolbar11->tiNewRow->Enabled());
  EXPECT_FALSE(w->Toolbar11->tiDeleteColumn->Enabled());
  EXPECT_GT(columnReads.Count(), 0);
}

}  // namespace
}  // namespace mwtest
