/*
 * Tests the Listbox control in a 300 by 240 window: storage at a million rows and at out-of-range
 * indexes, selection across inserts and removals, star and percent column widths, headings,
 * clicks, check box cells, paint events, folders that fill themselves through ExpandRow, keys and
 * drag reordering. Each test gets a fresh window and list from ListFixture. Rows are 20 pixels
 * high unless a test changes that, so a point at y lies in row y / 20. Tests that click, scroll,
 * snapshot or measure widths first call ShowIt, so the list is shown and laid out before they act
 * on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/Listbox.h"
#include "framework/Testing.h"
#include "framework/Window.h"

using namespace fw;

namespace {

// The window's bounds match the list's, and the list has no border and 20-pixel rows. So row r
// covers y from 20r to 20r + 19 in list coordinates, which the click and pixel positions in the
// tests below rely on.
struct ListFixture : ::testing::Test {
  WindowPtr w = std::make_shared<Window>();
  std::shared_ptr<Listbox> lb;
  void SetUp() override {
    w->SetBounds(50, 50, 300, 240);
    lb = w->Add<Listbox>("lb", 0, 0, 300, 240);
    lb->Border(false);
    lb->DefaultRowHeight(20);
  }
  // Shows the window and lets the event loop run, so the list has its size and has painted before
  // a test clicks, measures or snapshots it.
  void ShowIt() {
    w->Show();
    fw::testing::ProcessEvents(20);
  }
  // Renders each row as its depth in spaces followed by its column 0 text, so a nesting shows in
  // one comparison: a child "A1" at depth 1 reads " A1".
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < lb->ListCount(); ++i) out.push_back(std::string(lb->RowDepth(i), ' ') + lb->Cell(i, 0));
    return out;
  }
};

TEST_F(ListFixture, AMillionRowsKeepTheirCellsAndTags) {
  // Filled the way the records grid is: shown, with a heading and the font's own row height.
  lb->ColumnCount(2);
  lb->HasHeading(true);
  lb->DefaultRowHeight(-1);
  ShowIt();
  const int n = 1000000;
  for (int i = 0; i < n; ++i) {
    lb->AddRow(std::to_string(i));
    // The tag is set from a 64-bit integer and read back as its decimal text: row 123456 gets
    // 246912.
    lb->RowTag(lb->LastIndex(), i * 2LL);
  }
  ASSERT_EQ(lb->ListCount(), n);
  EXPECT_EQ(lb->LastIndex(), n - 1);
  EXPECT_EQ(lb->Cell(n - 1, 0), "999999");
  EXPECT_EQ(lb->RowTag(123456), "246912");
  lb->Cell(500000, 1, "x");
  EXPECT_EQ(lb->Cell(500000, 1), "x");
  EXPECT_EQ(lb->Cell(500001, 1), "");
  lb->ListIndex(n - 1);
  EXPECT_EQ(lb->SelCount(), 1);
  // Removing row 0 shifts the selected last row down one, from 999999 to 999998, that is n - 2.
  lb->RemoveRow(0);
  EXPECT_EQ(lb->ListIndex(), n - 2);
  fw::testing::ProcessEvents(5);  // painting a huge model touches only the visible lines
  // Asking to scroll past the end is expected to stop near the last page. The check only requires
  // a position above n - 20 = 999980.
  lb->ScrollPosition(n);
  EXPECT_GT(lb->ScrollPosition(), n - 20);
  lb->DeleteAllRows();
  EXPECT_EQ(lb->ListCount(), 0);
  EXPECT_EQ(lb->ListIndex(), -1);
}

// Every read at a bad index gives an empty or false default instead of failing, and every write at
// one is ignored.
TEST_F(ListFixture, OutOfRangeAccessGivesTheDefaults) {
  lb->ColumnCount(2);
  lb->AddRow("a");
  EXPECT_EQ(lb->Cell(-1, 0), "");
  EXPECT_EQ(lb->Cell(0, 2), "");
  EXPECT_EQ(lb->Cell(1, 0), "");
  EXPECT_EQ(lb->RowTag(7), "");
  EXPECT_EQ(lb->CellTag(0, 9), "");
  EXPECT_FALSE(lb->CellCheck(3, 0));
  EXPECT_FALSE(lb->Selected(-4));
  EXPECT_FALSE(lb->Expanded(12));
  EXPECT_FALSE(lb->RowIsFolder(-1));
  EXPECT_EQ(lb->Heading(5), "");
  // Column() accepts any index. For column 2 of a two-column list, or for -1, it gives a column
  // whose actual width is -1.
  EXPECT_EQ(lb->Column(2).WidthActual(), -1);
  EXPECT_EQ(lb->Column(-1).WidthActual(), -1);
  EXPECT_EQ(lb->RowDepth(3), -1);
  // Writes out of range change nothing and do not crash.
  lb->Cell(4, 0, "x");
  lb->RowTag(-2, "t");
  lb->CellCheck(9, 9, true);
  lb->RemoveRow(5);
  lb->Expanded(0, true);
  lb->Selected(3, true);
  EXPECT_EQ(lb->ListCount(), 1);
  lb->ListIndex(0);
  lb->ListIndex(40);  // out of range clears the selection
  EXPECT_EQ(lb->ListIndex(), -1);
  // The point y 500 lies below the 240-pixel list, and x -5 lies left of it, so neither maps to a
  // row or column.
  EXPECT_EQ(lb->RowFromXY(10, 500), -1);
  EXPECT_EQ(lb->ColumnFromXY(-5, 5), -1);
}

// Change fires only when the selected row itself changes: not on a repeated ListIndex, and not
// when an insert or removal merely shifts its index.
TEST_F(ListFixture, SelectionFollowsInsertsAndRemovalsAndRaisesChange) {
  int changes = 0;
  lb->Change = [&] { ++changes; };
  for (auto t : {"a", "b", "c", "d"}) lb->AddRow(t);
  lb->ListIndex(2);
  EXPECT_EQ(changes, 1);
  lb->ListIndex(2);
  EXPECT_EQ(changes, 1);  // no change, no event
  // Inserting at 0 shifts the selected row from 2 to 3. LastIndex names the row just inserted, 0,
  // not the end of the list.
  lb->InsertRow(0, "z");
  EXPECT_EQ(lb->ListIndex(), 3);
  EXPECT_EQ(lb->LastIndex(), 0);
  // Removing row 1 ("a") moves the selection back to 2, which still holds "c". Removing row 2 then
  // takes the selected row away and raises the second Change.
  lb->RemoveRow(1);
  EXPECT_EQ(lb->ListIndex(), 2);
  EXPECT_EQ(lb->Cell(2, 0), "c");
  lb->RemoveRow(2);
  EXPECT_EQ(lb->ListIndex(), -1);
  EXPECT_EQ(lb->SelCount(), 0);
  EXPECT_EQ(changes, 2);

  // With multiple selection, ListIndex reports the first selected row: rows 0 and 2 are selected,
  // so it gives 0.
  lb->SelectionType(Listbox::SelectionMultiple);
  lb->Selected(0, true);
  lb->Selected(2, true);
  EXPECT_EQ(lb->SelCount(), 2);
  EXPECT_EQ(lb->ListIndex(), 0);
  EXPECT_TRUE(lb->Selected(2));
  EXPECT_FALSE(lb->Selected(1));
}

TEST_F(ListFixture, ColumnWidthsShareTheRestAmongStars) {
  lb->ColumnCount(3);
  // The 40 pixels are fixed, and the remaining width is split between the star columns in the
  // ratio 1 to 2, within 2 pixels for rounding.
  lb->ColumnWidths("40,*,2*");
  ShowIt();
  int avail = lb->Column(0).WidthActual() + lb->Column(1).WidthActual() + lb->Column(2).WidthActual();
  EXPECT_EQ(lb->Column(0).WidthActual(), 40);
  EXPECT_NEAR(lb->Column(2).WidthActual(), 2 * lb->Column(1).WidthActual(), 2);
  EXPECT_GT(avail, 250);
  // Only two widths are given: column 0 takes a quarter of the same available width, avail / 4,
  // and column 1 a fixed 60.
  lb->ColumnWidths("25%,60");
  EXPECT_EQ(lb->Column(1).WidthActual(), 60);
  EXPECT_EQ(lb->Column(0).WidthActual(), avail / 4);
  lb->Column(2).WidthActual(70);
  EXPECT_EQ(lb->Column(2).WidthActual(), 70);
}

TEST_F(ListFixture, HeadingsAndHeaderPress) {
  lb->ColumnCount(2);
  lb->HasHeading(true);
  // Column -1 sets every heading at once from tab-separated text.
  lb->Heading(-1, "Name\tAge");
  EXPECT_EQ(lb->Heading(0), "Name");
  EXPECT_EQ(lb->Heading(1), "Age");
  for (auto t : {"pear", "Apple", "fig"}) lb->AddRow(t);
  ShowIt();
  std::vector<int> pressed;
  lb->HeaderPressed = [&](int c) {
    pressed.push_back(c);
    return true;
  };
  // Five pixels into column 1 on the header row, so the two clicks report columns 1 and then 0.
  int x1 = lb->Column(0).WidthActual() + 5;
  fw::testing::Click(*lb, x1, 5);
  fw::testing::Click(*lb, 5, 5);
  EXPECT_EQ(pressed, (std::vector<int>{1, 0}));
  EXPECT_EQ(lb->Cell(0, 0), "pear");  // handled: the list does not sort itself

  lb->HeaderPressed = nullptr;
  // With no handler, a header click sorts ascending by that column: "pear", "Apple", "fig" become
  // "Apple", "fig", "pear".
  fw::testing::Click(*lb, 5, 5);
  EXPECT_EQ(lb->SortedColumn(), 0);
  EXPECT_EQ(lb->Cell(0, 0), "Apple");
  EXPECT_EQ(lb->Cell(2, 0), "pear");
  // A header click is not a row: the row under the header is -1.
  EXPECT_EQ(lb->RowFromXY(5, 5), -1);
  // The first row starts just below the header, so row 0 begins at HeaderHeight.
  EXPECT_EQ(lb->RowFromXY(5, lb->HeaderHeight() + 1), 0);
}

TEST_F(ListFixture, CellClickComesBeforeTheSelectionChangesAndCanKeepIt) {
  lb->ColumnCount(2);
  // Column 0 is 100 pixels wide, so the click at x 110 lands 10 pixels into column 1. The click at
  // y 45 lands 5 pixels into row 2, which covers 40 to 59.
  lb->ColumnWidths("100,*");
  for (auto t : {"a", "b", "c"}) lb->AddRow(t);
  ShowIt();
  std::vector<std::string> order;
  bool consume = false;
  lb->CellClick = [&](int r, int c, int x, int y) {
    order.push_back("click " + std::to_string(r) + "," + std::to_string(c) + " at " + std::to_string(x) + "," +
                    std::to_string(y) + " sel " + std::to_string(lb->ListIndex()));
    return consume;
  };
  lb->Change = [&] { order.push_back("change " + std::to_string(lb->ListIndex())); };
  fw::testing::Click(*lb, 110, 45);
  // CellClick gets cell-relative coordinates and the old selection -1. The Change for row 2 comes
  // after it.
  EXPECT_EQ(order, (std::vector<std::string>{"click 2,1 at 10,5 sel -1", "change 2"}));
  order.clear();
  // A handler that returns true consumes the click: row 0 is not selected, and no Change follows.
  consume = true;
  fw::testing::Click(*lb, 10, 5);
  EXPECT_EQ(order, (std::vector<std::string>{"click 0,0 at 10,5 sel 2"}));
  EXPECT_EQ(lb->ListIndex(), 2);
  // A click below the last line is no cell click and clears the selection.
  order.clear();
  fw::testing::Click(*lb, 10, 200);
  EXPECT_EQ(order, (std::vector<std::string>{"change -1"}));
  // With RequiresSelection set, a click below the last line keeps row 1 selected instead of
  // clearing it.
  lb->RequiresSelection(true);
  lb->ListIndex(1);
  fw::testing::Click(*lb, 10, 200);
  EXPECT_EQ(lb->ListIndex(), 1);
}

TEST_F(ListFixture, CheckBoxCellsToggleOnClick) {
  lb->ColumnType(0, Listbox::TypeCheckBox);
  lb->AddRow("one");
  lb->AddRow("two");
  ShowIt();
  int actions = 0;
  lb->CellAction = [&](int r, int c) { ++actions; };
  EXPECT_EQ(lb->CellType(1, 0), Listbox::TypeCheckBox);
  // The click at y 30 is in row 1, and x 6 is at the start of the row, where the click toggles the
  // check box and raises CellAction once.
  fw::testing::Click(*lb, 6, 30);
  EXPECT_TRUE(lb->CellCheck(1, 0));
  EXPECT_FALSE(lb->CellCheck(0, 0));
  EXPECT_EQ(actions, 1);
  fw::testing::Click(*lb, 100, 30);  // on the text: selects without toggling
  EXPECT_TRUE(lb->CellCheck(1, 0));
  // The indeterminate state is not a check, so CellCheck reads false.
  lb->CellState(0, 0, Listbox::Indeterminate);
  EXPECT_EQ(lb->CellState(0, 0), Listbox::Indeterminate);
  EXPECT_FALSE(lb->CellCheck(0, 0));
}

TEST_F(ListFixture, PaintEventsDrawCellsAndTheEmptyAreaAndTrueSuppressesTheHighlight) {
  for (auto t : {"a", "b", "c"}) lb->AddRow(t);
  lb->ListIndex(1);
  std::vector<int> backgroundRows;
  // This runs for each row in view and also for row indexes past the list, which cover the empty
  // area. Returning true for row 1 keeps the selection highlight off it.
  lb->CellBackgroundPaint = [&](Graphics& g, int row, int col) {
    backgroundRows.push_back(row);
    if (row == 1) {
      g.ForeColor(RGB(200, 0, 0));
      g.FillRect(0, 0, g.Width(), g.Height());
      return true;  // the selection highlight must not cover this
    }
    if (row >= lb->ListCount()) {
      g.ForeColor(RGB(0, 160, 0));
      g.FillRect(0, 0, g.Width(), g.Height());
    }
    return false;
  };
  lb->CellTextPaint = [&](Graphics& g, int row, int col, int x, int y) {
    // Returning true tells the list that the text is handled, so row 2 gets none.
    return row == 2;  // row 2 draws no text at all
  };
  ShowIt();
  auto pic = fw::testing::Snapshot(*lb);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Pixel(150, 30), RGB(200, 0, 0));   // selected row painted by the handler only
  EXPECT_EQ(pic->Pixel(150, 230), RGB(0, 160, 0));  // rows past the last one
  // Only rows 0 to 2 exist, yet the handler saw an index above 3, which is the empty area below
  // them.
  EXPECT_GT(*std::max_element(backgroundRows.begin(), backgroundRows.end()), 3);
  // Row 2 has no text: every pixel of it stays white.
  for (int x = 0; x < 60; ++x)
    for (int y = 41; y < 59; ++y) ASSERT_EQ(pic->Pixel(x, y), Colors::White) << x << "," << y;
  // Row 0 keeps its default text (some dark pixel).
  bool dark = false;
  // Scans row 0's top-left 30 by 20 pixels for any pixel whose red channel is below 128, as a sign
  // that its default text was drawn.
  for (int x = 0; x < 30 && !dark; ++x)
    for (int y = 0; y < 20 && !dark; ++y) dark = pic->Pixel(x, y).Red < 128;
  EXPECT_TRUE(dark);

  // With the handler declining, the selected row gets the highlight over the handler's fill.
  lb->CellBackgroundPaint = nullptr;
  lb->CellTextPaint = nullptr;
  // Once both handlers are gone, the selected row 1 (y 30) shows a non-white highlight at x 250,
  // and row 0 (y 10) stays white.
  pic = fw::testing::Snapshot(*lb);
  EXPECT_NE(pic->Pixel(250, 30), Colors::White);
  EXPECT_EQ(pic->Pixel(250, 10), Colors::White);
}

TEST_F(ListFixture, HierarchicalExpandAddsLinesUnderTheExpandingLineReentrantly) {
  lb->Hierarchical(true);
  std::vector<std::string> events;
  // AddRow inside ExpandRow inserts under the expanding line, one level deeper. Expanding A2 from
  // within the handler calls this again, so A2's children land under A2 before A3 is added.
  lb->ExpandRow = [&](int row) {
    events.push_back("expand " + lb->Cell(row, 0));
    if (lb->Cell(row, 0) == "A") {
      lb->AddRow("A1");
      lb->AddFolder("A2");
      lb->Expanded(lb->LastIndex(), true);  // nested: its lines go under A2
      lb->AddRow("A3");
    } else if (lb->Cell(row, 0) == "A2") {
      lb->AddRow("A2x");
      lb->AddRow("A2y");
    }
  };
  lb->CollapseRow = [&](int row) {
    events.push_back("collapse " + lb->Cell(row, 0) + " lines " + std::to_string(lb->ListCount()));
  };
  lb->AddFolder("A");
  lb->AddRow("B");
  EXPECT_TRUE(lb->RowIsFolder(0));
  EXPECT_FALSE(lb->RowIsFolder(1));
  lb->Expanded(0, true);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"A", " A1", " A2", "  A2x", "  A2y", " A3", "B"}));
  EXPECT_TRUE(lb->Expanded(0));
  EXPECT_TRUE(lb->Expanded(2));
  lb->ListIndex(3);
  int changes = 0;
  lb->Change = [&] { ++changes; };
  lb->Expanded(2, false);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"A", " A1", " A2", " A3", "B"}));
  EXPECT_EQ(lb->ListIndex(), -1);  // the selected line went with its folder
  EXPECT_EQ(changes, 1);
  lb->Expanded(0, false);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"A", "B"}));
  // CollapseRow runs after the children are gone: 7 lines minus A2's 2 leaves 5. Then A's collapse
  // leaves 2.
  EXPECT_EQ(events, (std::vector<std::string>{"expand A", "expand A2", "collapse A2 lines 5", "collapse A lines 2"}));
  lb->Expanded(1, true);  // a plain line cannot expand
  EXPECT_FALSE(lb->Expanded(1));
  // After the expansion is over, lines go to the end again.
  lb->AddRow("C");
  EXPECT_EQ(lb->RowDepth(2), 0);
}

TEST_F(ListFixture, ClickOnTheDisclosureTriangleTogglesTheFolder) {
  lb->Hierarchical(true);
  lb->ExpandRow = [&](int) { lb->AddRow("child"); };
  lb->AddFolder("F");
  ShowIt();
  int clicks = 0;
  lb->CellClick = [&](int, int, int, int) {
    ++clicks;
    return false;
  };
  // Half the indent width into row 0 hits the disclosure triangle. The click expands the folder
  // without a CellClick and without selecting it. The second click collapses it back to one line.
  fw::testing::Click(*lb, lb->IndentWidth() / 2, 10);
  EXPECT_EQ(lb->ListCount(), 2);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(lb->ListIndex(), -1);
  fw::testing::Click(*lb, lb->IndentWidth() / 2, 10);
  EXPECT_EQ(lb->ListCount(), 1);
}

TEST_F(ListFixture, KeyDownReachesTheProgram) {
  for (auto t : {"a", "b", "c"}) lb->AddRow(t);
  ShowIt();
  std::vector<std::string> keys;
  lb->KeyDown = [&](const std::string& k) {
    keys.push_back(k);
    return false;
  };
  lb->SetFocus();
  fw::testing::ProcessEvents(10);
  // PressKey goes to the window, and the focused list passes the raw code 31 (kDown) to KeyDown.
  fw::testing::PressKey(*w, std::string(1, char(31)));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0][0], 31);
}

// Builds the one-character key string that SendKey and KeyDown use for the codes below.
std::string Key(int code) { return std::string(1, char(code)); }
const int kHome = 1, kEnd = 4, kPageUp = 11, kPageDown = 12, kLeft = 28, kRight = 29, kUp = 30, kDown = 31;

TEST_F(ListFixture, ArrowHomeAndEndMoveTheSelectionWithinTheList) {
  for (int i = 0; i < 30; ++i) lb->AddRow("r" + std::to_string(i));
  ShowIt();
  int changes = 0;
  lb->Change = [&] { ++changes; };
  struct Step {
    int key, expect;
  };
  // From no selection Down takes the first line; Up stops at the first, Down at the last.
  const std::vector<Step> steps = {{kDown, 0}, {kDown, 1}, {kUp, 0},  {kUp, 0},   {kEnd, 29},
                                   {kDown, 29}, {kUp, 28}, {kHome, 0}, {kDown, 1}};
  // Each step sends one key and checks the selection. SCOPED_TRACE names the key code in any
  // failure.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.key);
    fw::testing::SendKey(*lb, Key(st.key));
    EXPECT_EQ(lb->ListIndex(), st.expect);
  }
  EXPECT_GE(changes, 6);
  // Page keys scroll by a page without moving the selection.
  const int page = 240 / 20;  // the list's height in rows
  fw::testing::SendKey(*lb, Key(kPageDown));
  // The list is 12 rows high, so PageDown scrolls to 12 while the selection stays at row 1.
  EXPECT_EQ(lb->ScrollPosition(), page);
  EXPECT_EQ(lb->ListIndex(), 1);
  fw::testing::SendKey(*lb, Key(kPageUp));
  EXPECT_EQ(lb->ScrollPosition(), 0);
}

TEST_F(ListFixture, KeysOnAnEmptyListSelectNothing) {
  ShowIt();
  for (int k : {kDown, kUp, kHome, kEnd}) {
    fw::testing::SendKey(*lb, Key(k));
    EXPECT_EQ(lb->ListIndex(), -1);
  }
}

TEST_F(ListFixture, RightExpandsAndLeftCollapsesTheSelectedFolder) {
  lb->Hierarchical(true);
  lb->ExpandRow = [&](int) {
    lb->AddRow("child 1");
    lb->AddRow("child 2");
  };
  lb->AddFolder("F");
  lb->AddRow("plain");
  ShowIt();
  fw::testing::SendKey(*lb, Key(kDown));
  ASSERT_EQ(lb->ListIndex(), 0);
  // Right on a selected closed folder expands it through ExpandRow, putting its two children under
  // it.
  fw::testing::SendKey(*lb, Key(kRight));
  EXPECT_TRUE(lb->Expanded(0));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"F", " child 1", " child 2", "plain"}));
  // Right again on an open folder adds nothing.
  fw::testing::SendKey(*lb, Key(kRight));
  EXPECT_EQ(lb->ListCount(), 4);
  // The arrows walk into the children; Left on a line that is no open folder changes nothing.
  fw::testing::SendKey(*lb, Key(kDown));
  EXPECT_EQ(lb->ListIndex(), 1);
  // Row 1 is a child line, not an open folder, so Left leaves all 4 lines.
  fw::testing::SendKey(*lb, Key(kLeft));
  EXPECT_EQ(lb->ListCount(), 4);
  fw::testing::SendKey(*lb, Key(kHome));
  fw::testing::SendKey(*lb, Key(kLeft));
  EXPECT_FALSE(lb->Expanded(0));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"F", "plain"}));
  // Right on a plain line expands nothing.
  fw::testing::SendKey(*lb, Key(kEnd));
  fw::testing::SendKey(*lb, Key(kRight));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"F", "plain"}));
}

// A KeyDown handler that returns true takes the key: Down leaves row 1 selected, while Up, which
// it declines, moves to 0.
TEST_F(ListFixture, AKeyTheProgramTakesDoesNotMoveTheSelection) {
  for (auto t : {"a", "b", "c"}) lb->AddRow(t);
  ShowIt();
  lb->ListIndex(1);
  std::vector<std::string> keys;
  lb->KeyDown = [&](const std::string& k) {
    keys.push_back(k);
    return k == Key(kDown);
  };
  fw::testing::SendKey(*lb, Key(kDown));
  EXPECT_EQ(lb->ListIndex(), 1);
  fw::testing::SendKey(*lb, Key(kUp));
  EXPECT_EQ(lb->ListIndex(), 0);
  EXPECT_EQ(keys, (std::vector<std::string>{Key(kDown), Key(kUp)}));
  // A key press through the focus reaches the list the same way.
  lb->SetFocus();
  fw::testing::ProcessEvents(10);
  // End sent to the window reaches the focused list and selects the last row, 2.
  fw::testing::SendKey(*w, Key(kEnd));
  EXPECT_EQ(lb->ListIndex(), 2);
}

}  // namespace

namespace {

TEST_F(ListFixture, DraggingReordersAFlatListUnlessTheProgramTakesTheDrop) {
  for (auto t : {"a", "b", "c", "d"}) lb->AddRow(t);
  lb->EnableDragReorder(true);
  ShowIt();
  std::vector<std::string> seen;
  bool takeDrop = false;
  lb->DragRow = [&](int row) {
    seen.push_back("drag " + std::to_string(row));
    return true;
  };
  // The list reports the drop position and the parent, -1 for a flat list. A handler that returns
  // true takes the drop, and the list then moves nothing.
  lb->DragReorderRows = [&](int pos, int parent) {
    seen.push_back("drop " + std::to_string(pos) + " " + std::to_string(parent));
    return takeDrop;
  };
  auto drag = [&](int fromY, int toY) {
    fw::testing::MouseDown(*lb, 20, fromY);
    fw::testing::MouseMoveTo(*lb, 20, toY, true);
    fw::testing::MouseUp(*lb, 20, toY);
  };
  // From y 5 (row 0) to y 65 (row 3). Once row 0 is taken out, position 3 becomes index 2, so "a"
  // ends at 2 and "b" moves to the front.
  drag(5, 65);  // row 0 dropped before row 3
  EXPECT_EQ(seen, (std::vector<std::string>{"drag 0", "drop 3 -1"}));
  EXPECT_EQ(lb->Cell(0, 0), "b");
  EXPECT_EQ(lb->Cell(2, 0), "a");
  EXPECT_EQ(lb->ListIndex(), 2);  // the selection moved with the row
  takeDrop = true;
  drag(5, 65);
  // The list now reads b, c, a, d. The program took this drop, so "b" stays first.
  EXPECT_EQ(lb->Cell(0, 0), "b");
}

}  // namespace
