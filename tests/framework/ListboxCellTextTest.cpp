// Cell texts and tags of any length and content survive being added, set out of order, overwritten
// and sorted; a row's tag, its cell tags and its cells never bleed into one another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Listbox.h"
#include "framework/Window.h"

using namespace fw;

namespace {

struct CellTextFixture : ::testing::Test {
  WindowPtr w = std::make_shared<Window>();
  std::shared_ptr<Listbox> lb;
  void SetUp() override { lb = w->Add<Listbox>("lb", 0, 0, 300, 240); }
};

// Lengths around the points where a stored length needs another byte, plus odd bytes.
const std::vector<std::string> kTexts = {
    "",
    "a",
    std::string(127, 'x'),
    std::string(128, 'y'),
    std::string(16384, 'z'),
    std::string("nul\0inside", 10),
    "\x80\xff\x01 bytes that look like lengths",
    "Ünïcödé ✓",
};

TEST_F(CellTextFixture, TextsOfAnyLengthRoundTripThroughCellsAndTags) {
  lb->ColumnCount(static_cast<int>(kTexts.size()));
  lb->AddRow(kTexts);
  lb->AddRow("only the first");
  for (size_t c = 0; c < kTexts.size(); ++c) {
    EXPECT_EQ(lb->Cell(0, static_cast<int>(c)), kTexts[c]) << c;
    EXPECT_EQ(lb->Cell(1, static_cast<int>(c)), c == 0 ? "only the first" : "") << c;
  }
  // Set from the last column backwards on the short row, then overwrite in the middle of the full one.
  for (int c = static_cast<int>(kTexts.size()) - 1; c >= 0; --c) {
    lb->Cell(1, c, kTexts[kTexts.size() - 1 - c]);
    lb->CellTag(1, c, kTexts[c]);
  }
  lb->Cell(0, 3, "short now");
  lb->Cell(0, 0, std::string(300, 'q'));
  lb->RowTag(1, kTexts[4]);
  lb->RowTag(0, "42");
  for (size_t c = 0; c < kTexts.size(); ++c) {
    int col = static_cast<int>(c);
    EXPECT_EQ(lb->Cell(1, col), kTexts[kTexts.size() - 1 - c]) << c;
    EXPECT_EQ(lb->CellTag(1, col), kTexts[c]) << c;
    EXPECT_EQ(lb->CellTag(0, col), "") << c;
    std::string expected = c == 0 ? std::string(300, 'q') : c == 3 ? "short now" : kTexts[c];
    EXPECT_EQ(lb->Cell(0, col), expected) << c;
  }
  EXPECT_EQ(lb->RowTag(0), "42");
  EXPECT_EQ(lb->RowTag(1), kTexts[4]);
  // Cells beyond the column count are not kept.
  lb->ColumnCount(2);
  lb->AddRow(std::vector<std::string>{"p", "q", "dropped"});
  EXPECT_EQ(lb->Cell(2, 1), "q");
  EXPECT_EQ(lb->Cell(2, 2), "");
}

TEST_F(CellTextFixture, SortingMovesCellsAndTagsTogether) {
  lb->ColumnCount(2);
  const std::vector<std::string> keys = {"b" + std::string(200, 'x'), "a", "", "B"};
  for (size_t i = 0; i < keys.size(); ++i) {
    lb->AddRow(std::vector<std::string>{keys[i], "v" + std::to_string(i)});
    lb->RowTag(lb->LastIndex(), "t" + std::to_string(i));
    lb->CellTag(lb->LastIndex(), 1, "c" + std::to_string(i));
  }
  lb->SortedColumn(0);
  lb->ColumnSortDirection(0, Listbox::SortAscending);
  lb->Sort();
  std::vector<std::string> order;
  for (int r = 0; r < lb->ListCount(); ++r) {
    std::string i = lb->Cell(r, 1).substr(1);
    EXPECT_EQ(lb->RowTag(r), "t" + i);
    EXPECT_EQ(lb->CellTag(r, 1), "c" + i);
    order.push_back(lb->Cell(r, 0).substr(0, 1));
  }
  // Case is folded: "B" sorts before the longer "bxx...".
  EXPECT_EQ(order, (std::vector<std::string>{"", "a", "B", "b"}));
}

}  // namespace
