#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/sourcelist/AppleListbox.h"
#include "controls/sourcelist/Artwork.h"
#include "framework/Testing.h"
#include "framework/Window.h"

using fw::RGB;

namespace {

AppleListboxRowPtr Folder(const std::string& t) { return AppleListboxRow::Create(t, true, false, nullptr); }
AppleListboxRowPtr Plain(const std::string& t) { return AppleListboxRow::Create(t, false, false, nullptr); }

struct SourceList : ::testing::Test {
  fw::WindowPtr w = std::make_shared<fw::Window>();
  std::shared_ptr<AppleListbox> lb;
  void SetUp() override {
    w->SetBounds(40, 40, 200, 200);
    lb = w->Add<AppleListbox>("lbSource", 0, 0, 200, 200);
    lb->Border(false);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < lb->ListCount(); ++i) out.push_back(std::string(lb->RowDepth(i), ' ') + lb->Cell(i, 0));
    return out;
  }
  // Lines and mapping agree, both ways.
  void ExpectMirror(const std::vector<std::string>& expected) {
    ASSERT_EQ(Lines(), expected);
    for (int i = 0; i < lb->ListCount(); ++i) {
      auto r = lb->GetChildAtRowNumber(i);
      ASSERT_TRUE(r) << i;
      EXPECT_EQ(r->Text, lb->Cell(i, 0));
      EXPECT_EQ(lb->GetChildRowNumber(r), i);
      EXPECT_EQ(lb->Expanded(i), r->Expanded());
    }
    EXPECT_FALSE(lb->GetChildAtRowNumber(lb->ListCount()));
    EXPECT_FALSE(lb->GetChildAtRowNumber(-1));
  }
};

TEST_F(SourceList, NewListIsEmpty) {
  EXPECT_EQ(lb->Root->Text, "root");
  EXPECT_TRUE(lb->Root->IsFolder());
  EXPECT_TRUE(lb->Hierarchical());
  EXPECT_FALSE(lb->UseFocusRing());
  EXPECT_EQ(lb->ListCount(), 0);
  EXPECT_FALSE(lb->GetSelectedRow());
  EXPECT_FALSE(lb->GetChildAtRowNumber(0));
  EXPECT_EQ(lb->GetChildRowNumber(Plain("x")), -1);
  EXPECT_EQ(lb->GetChildRowNumber(lb->Root), -1);
  EXPECT_EQ(lb->Version(), "1.05");
}

TEST_F(SourceList, MappingWalksExpandedAndCollapsedFolders) {
  // F (expanded: A, B, E (expanded: E1), C (collapsed: C1)), G, H (collapsed: H1)
  auto f = Folder("F"), a = Plain("A"), b = Plain("B"), e = Folder("E"), e1 = Plain("E1"), c = Folder("C"),
       c1 = Plain("C1"), g = Plain("G"), h = Folder("H"), h1 = Plain("H1");
  f->AppendChild(a);
  f->AppendChild(b);
  f->AppendChild(e);
  e->AppendChild(e1);
  f->AppendChild(c);
  c->AppendChild(c1);
  h->AppendChild(h1);
  f->Expanded(true);
  e->Expanded(true);
  lb->Append(f);
  lb->Append(g);
  lb->Append(h);
  ExpectMirror({"F", " A", " B", " E", "  E1", " C", "G", "H"});
  EXPECT_EQ(lb->GetChildRowNumber(c1), -1);
  EXPECT_EQ(lb->GetChildRowNumber(h1), -1);
  EXPECT_EQ(lb->LastAddedRow(), h);

  lb->Collapse(0);
  ExpectMirror({"F", "G", "H"});
  EXPECT_EQ(lb->GetChildRowNumber(a), -1);
  lb->Expand(2);
  ExpectMirror({"F", "G", "H", " H1"});
  lb->Expand(0);  // E comes back expanded: its state lives in the tree
  ExpectMirror({"F", " A", " B", " E", "  E1", " C", "G", "H", " H1"});
  lb->Expand(-1);
  lb->Collapse(lb->ListCount());
  lb->Rebuild();
  ExpectMirror({"F", " A", " B", " E", "  E1", " C", "G", "H", " H1"});

  lb->Append(e1);  // already in the tree: nothing
  EXPECT_EQ(lb->LastAddedRow(), h);
  EXPECT_EQ(lb->ListCount(), 9);
}

TEST_F(SourceList, ExpansionIsReentrantAndRaisesEventsInOrder) {
  auto f = Folder("F"), inner = Folder("I"), deep = Folder("D");
  deep->AppendChild(Plain("d"));
  deep->Expanded(true);
  inner->AppendChild(deep);
  inner->Expanded(true);
  f->AppendChild(inner);
  f->AppendChild(Plain("x"));
  lb->Append(f);
  std::vector<std::string> events;
  lb->ExpandRow = [&](int line) { events.push_back("expand " + std::to_string(line)); };
  lb->CollapseRow = [&](int line) { events.push_back("collapse " + std::to_string(line)); };
  lb->Expand(0);
  ExpectMirror({"F", " I", "  D", "   d", " x"});
  // The deepest line finishes first: each handler adds its lines before it raises its event.
  EXPECT_EQ(events, (std::vector<std::string>{"expand 2", "expand 1", "expand 0"}));
  events.clear();
  lb->Collapse(1);
  EXPECT_EQ(events, (std::vector<std::string>{"collapse 1"}));
  ExpectMirror({"F", " I", " x"});
  EXPECT_FALSE(inner->Expanded());
  EXPECT_TRUE(deep->Expanded());
}

TEST_F(SourceList, SelectionByRow) {
  auto a = Plain("a"), b = Folder("b"), b1 = Plain("b1");
  b->AppendChild(b1);
  lb->Append(a);
  lb->Append(b);
  int changes = 0;
  lb->Change = [&] { ++changes; };
  lb->SelectRow(b);
  EXPECT_EQ(lb->ListIndex(), 1);
  EXPECT_EQ(lb->GetSelectedRow(), b);
  EXPECT_EQ(changes, 1);
  lb->SelectRow(b1);  // inside a collapsed folder: no line
  EXPECT_EQ(lb->ListIndex(), -1);
  EXPECT_FALSE(lb->GetSelectedRow());
  lb->SelectRow(a);
  lb->SelectRow(nullptr);
  EXPECT_EQ(lb->ListIndex(), -1);
}

TEST_F(SourceList, AddingUnderAFolderKeepsTheSelectedRow) {
  auto f = Folder("F"), a = Plain("A"), g = Plain("G");
  f->AppendChild(a);
  f->Expanded(true);
  lb->Append(f);
  lb->Append(g);
  lb->SelectRow(g);
  auto n = Plain("N");
  lb->AppendRowToChild(n, f);
  ExpectMirror({"F", " A", " N", "G"});
  EXPECT_EQ(lb->GetSelectedRow(), g);
  EXPECT_EQ(lb->ListIndex(), 3);
  auto z = Plain("Z");
  lb->AddChildAtIndex(z, f, 0);
  ExpectMirror({"F", " Z", " A", " N", "G"});
  EXPECT_EQ(lb->LastAddedRow(), z);
  // A plain parent with a line takes no child, yet becomes the last-added row's owner attempt.
  auto q = Plain("Q");
  lb->AppendRowToChild(q, g);
  EXPECT_TRUE(g->Children->empty());
  EXPECT_EQ(lb->LastAddedRow(), q);

  lb->RemoveChild(a);
  ExpectMirror({"F", " Z", " N", "G"});
  EXPECT_EQ(lb->ListIndex(), -1);
  lb->AddRowAsSibling(Plain("S"), z);  // lines follow only after a rebuild
  EXPECT_EQ(lb->ListCount(), 4);
  lb->Rebuild();
  ExpectMirror({"F", " Z", " N", " S", "G"});
  lb->RemoveAllRows();
  EXPECT_EQ(lb->ListCount(), 0);
  EXPECT_TRUE(lb->Root->Children->empty());
  EXPECT_EQ(lb->LastAddedRow(), q);
}

TEST_F(SourceList, RowCategory) {
  auto cat = AppleListboxRow::Create("C", false, true, nullptr);
  auto f = Folder("F"), leaf = Plain("L"), top = Plain("T");
  cat->AppendChild(f);
  f->AppendChild(leaf);
  lb->Append(cat);
  lb->Append(top);
  EXPECT_EQ(lb->GetRowCategory(leaf), cat);
  EXPECT_EQ(lb->GetRowCategory(f), cat);
  EXPECT_FALSE(lb->GetRowCategory(cat));
  EXPECT_FALSE(lb->GetRowCategory(top));
  EXPECT_FALSE(lb->GetRowCategory(lb->Root));
}

TEST_F(SourceList, DoubleClickTogglesTheClickedLine) {
  auto f = Folder("F");
  f->AppendChild(Plain("a"));
  lb->Append(f);
  w->Show();
  fw::testing::ProcessEvents(10);
  std::vector<std::string> seen;
  lb->ExpandRow = [&](int) { seen.push_back("expand"); };
  lb->DoubleClick = [&](AppleListboxRowPtr r) { seen.push_back("double " + (r ? r->Text : std::string("nil"))); };
  fw::testing::Click(*lb, 100, 5, true);
  EXPECT_EQ(seen, (std::vector<std::string>{"expand", "double F"}));
  EXPECT_FALSE(lb->WasJustExpanded());
  EXPECT_EQ(lb->ListCount(), 2);
  fw::testing::Click(*lb, 100, 5, true);
  EXPECT_TRUE(lb->WasJustExpanded());
  EXPECT_EQ(lb->ListCount(), 1);
}

TEST_F(SourceList, PointerLineAndButtonAreas) {
  auto r = Plain("r");
  r->Ejectable(true);
  lb->Append(r);
  lb->Append(Plain("s"));
  w->Show();
  fw::testing::ProcessEvents(10);
  fw::testing::MouseMoveTo(*lb, 10, 17, false);
  EXPECT_EQ(lb->MouseOverRow, 0);
  fw::testing::MouseMoveTo(*lb, 10, 18, false);
  EXPECT_EQ(lb->MouseOverRow, 1);
  fw::testing::MouseMoveTo(*lb, 10, 150, false);
  EXPECT_EQ(lb->MouseOverRow, -1);

  auto pic = button_eject_rounded_unselected();
  ASSERT_TRUE(pic);
  ASSERT_EQ(lb->Column(0).WidthActual(), 200);
  int p = pic->Width();
  int ejects = 0, clicks = 0;
  lb->ClickedEjectButton = [&](AppleListboxRowPtr row) { ++ejects; };
  lb->CellClick = [&](int, int, int, int) {
    ++clicks;
    return true;  // ignored: the source list's click result is always False
  };
  struct Case {
    int x;
    int ejects;
  };
  // Strictly inside W - p - 5 .. W - 5 (the list is 200 wide, row at indent 1).
  for (Case c : {Case{200 - p - 5, 0}, Case{200 - p - 4, 1}, Case{200 - 6, 1}, Case{200 - 5, 0}, Case{20, 0}}) {
    ejects = 0;
    fw::testing::MouseMoveTo(*lb, c.x, 5, false);
    fw::testing::Click(*lb, c.x, 5);
    EXPECT_EQ(ejects, c.ejects) << c.x;
  }
  EXPECT_EQ(clicks, 5);
  EXPECT_EQ(lb->ListIndex(), 0);  // the click still selected the line
}

TEST_F(SourceList, LinkAndUpdateButtonsReactOnlyOnTheSelectedLineAtTheirPlace) {
  auto link = button_link();
  auto update = button_update_selected();
  ASSERT_TRUE(link && update);
  const int W = 200;
  struct Case {
    bool linkRow;
    bool select;
    bool showNew;
    int newItems;
    int x;  // pointer x in the list
    bool hits;
  };
  const int b = 20, lp = link->Width(), up = update->Width();
  const Case cases[] = {
      {true, true, false, 3, W - lp - 4, true},        // badge hidden: unshifted place
      {true, true, true, 3, W - lp - 4, false},        // badge shown: the unshifted place is dead
      {true, true, true, 3, W - lp - 4 - b - 3, true},  // ... and the shifted one reacts
      {true, false, false, 0, W - lp - 4, false},      // not selected: no area
      {true, true, true, -1, W - lp - 4, false},       // negative count with badges: no area
      {false, true, false, 0, W - up - 4, true},
      {false, true, false, 0, W - 5, false},           // the right end itself is outside
      {false, false, false, 0, W - up - 4, false},
  };
  for (const Case& c : cases) {
    lb->RemoveAllRows();
    auto r = Plain("r");
    if (c.linkRow)
      r->HasLinkButton(true);
    else
      r->HasUpdateButton(true);
    r->NumberOfNewItems = c.newItems;
    r->NewItemsBubbleWidth = b;
    lb->ShowNewItems = c.showNew;
    lb->Append(r);
    lb->ListIndex(c.select ? 0 : -1);
    int links = 0, updates = 0;
    lb->ClickedLinkButton = [&](AppleListboxRowPtr) { ++links; };
    lb->ClickedUpdateButton = [&](AppleListboxRowPtr) { ++updates; };
    lb->Event_MouseMove(c.x, 5);
    lb->Event_CellClick(0, 0, 0, 5);
    EXPECT_EQ(links + updates, c.hits ? 1 : 0) << c.linkRow << c.select << c.showNew << c.newItems << " x " << c.x;
  }
}

TEST_F(SourceList, PointerOutsideTheLinesKeepsTheLastX) {
  lb->Append(Plain("a"));
  lb->Event_MouseMove(50, 5);
  EXPECT_EQ(lb->MouseXValue(), 50 - 35);
  lb->Event_MouseMove(90, -3);
  EXPECT_EQ(lb->MouseOverRow, -1);
  EXPECT_EQ(lb->MouseXValue(), 15);
  lb->Event_MouseMove(90, 40);
  EXPECT_EQ(lb->MouseOverRow, -1);
  EXPECT_EQ(lb->MouseXValue(), 15);
}

TEST_F(SourceList, DropsMoveClonesAndRefuseBadPlaces) {
  auto cat1 = AppleListboxRow::Create("C1", false, true, nullptr);
  auto cat2 = AppleListboxRow::Create("C2", false, true, nullptr);
  auto a = Folder("a"), a1 = Plain("a1"), b = Plain("b");
  a->AppendChild(a1);
  cat1->AppendChild(a);
  cat2->AppendChild(b);
  cat1->Expanded(true);
  cat2->Expanded(true);
  lb->Append(cat1);
  lb->Append(cat2);
  ExpectMirror({"C1", " a", "C2", " b"});

  // A plain row may not go to the top level; a category may not go inside a row.
  lb->Event_DragRow(1);
  EXPECT_TRUE(lb->Event_DragReorderRows(0, -1));
  lb->Event_DragRow(0);
  EXPECT_TRUE(lb->Event_DragReorderRows(2, 2));
  ExpectMirror({"C1", " a", "C2", " b"});

  // Move folder `a` (with its child) under C2.
  std::vector<std::string> moved;
  lb->DragReorderRows = [&](AppleListboxRowPtr m, AppleListboxRowPtr np, AppleListboxRowPtr op) {
    moved = {m->Text, np->Text, op->Text};
  };
  lb->Event_DragRow(1);
  EXPECT_FALSE(lb->Event_DragReorderRows(3, 1));  // C2 is line 1 once `a` has left
  ExpectMirror({"C1", "C2", " b", " a"});
  EXPECT_EQ(moved, (std::vector<std::string>{"a", "C2", "C1"}));
  EXPECT_EQ(lb->ListIndex(), -1);
  auto m = lb->GetChildAtRowNumber(3);
  EXPECT_NE(m, a);  // the tree holds the clone
  // Its children now name the row that holds them.
  EXPECT_EQ(a1->ParentRow(), m);

  // A category dropped at position 0 becomes the first top-level row.
  lb->Event_DragRow(1);
  EXPECT_FALSE(lb->Event_DragReorderRows(0, -1));
  EXPECT_EQ((*lb->Root->Children)[0]->Text, "C2");
  EXPECT_EQ(b->ParentRow(), (*lb->Root->Children)[0]);
}

// ---- Drawing ------------------------------------------------------------------------------------

struct SourceListDrawing : SourceList {
  void SetUp() override {
    SourceList::SetUp();
    lb->Append(AppleListboxRow::Create("alpha", false, false, table_16()));
    lb->Append(Plain("beta"));
    w->Show();
    fw::testing::ProcessEvents(20);
  }
  fw::PicturePtr Shot() {
    fw::testing::ProcessEvents(5);
    return fw::testing::Snapshot(*lb);
  }
};

TEST_F(SourceListDrawing, BackgroundAndSelectionGradient) {
  auto pic = Shot();
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Pixel(150, 10), RGB(209, 215, 226));
  EXPECT_EQ(pic->Pixel(150, 190), RGB(209, 215, 226));  // the empty area below the lines

  lb->ListIndex(1);
  struct Case {
    bool focus;
    int style;
    fw::Color line, second, last;
  };
  // Line 1 spans y 18..35: y 18 is the top line, y 19 the first gradient line, y 35 the last.
  for (Case c : {Case{true, 0, RGB(69, 128, 200), RGB(87, 142, 210), RGB(31, 91, 176)},
                 Case{false, 0, RGB(165, 180, 212), RGB(178, 193, 224), RGB(135, 154, 192)},
                 Case{true, 2, RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)}}) {
    lb->HasFocus = c.focus;
    lb->Style = c.style;
    lb->Refresh();
    // The window under the offscreen platform may not be the active one; Active decides the grey.
    pic = Shot();
    if (!lb->Active()) {
      EXPECT_EQ(pic->Pixel(150, 18), RGB(145, 145, 145));
      continue;
    }
    EXPECT_EQ(pic->Pixel(150, 18), c.line) << c.focus << c.style;
    EXPECT_NEAR(pic->Pixel(150, 19).Blue, c.second.Blue, 1);
    EXPECT_NEAR(pic->Pixel(150, 35).Red, c.last.Red, 1);
    EXPECT_NEAR(pic->Pixel(150, 35).Blue, c.last.Blue, 1);
  }
  // A disabled list shows the grey selection whatever its focus and style.
  lb->HasFocus = true;
  lb->Style = 0;
  lb->Enabled(false);
  pic = Shot();
  EXPECT_EQ(pic->Pixel(150, 18), RGB(145, 145, 145));
  EXPECT_NEAR(pic->Pixel(150, 35).Red, 122, 1);
}

TEST_F(SourceListDrawing, CaptionsTurnWhiteWhenSelectedAndIconsShow) {
  auto isWhite = [](fw::Color c) { return c.Red > 240 && c.Green > 240 && c.Blue > 240; };
  auto isDark = [](fw::Color c) { return c.Red < 80 && c.Green < 80 && c.Blue < 80; };
  auto count = [&](const fw::PicturePtr& pic, int y0, int y1, auto pred) {
    int n = 0;
    for (int x = 16; x < 120; ++x)
      for (int y = y0; y < y1; ++y) n += pred(pic->Pixel(x, y));
    return n;
  };
  auto pic = Shot();
  EXPECT_GT(count(pic, 18, 36, isDark), 10);   // "beta" in black
  EXPECT_EQ(count(pic, 18, 36, isWhite), 0);
  lb->ListIndex(1);
  pic = Shot();
  EXPECT_GT(count(pic, 18, 36, isWhite), 10);  // white on the selection
  EXPECT_EQ(count(pic, 18, 36, isDark), 0);
  // The table icon sits at the start of line 0's cell: its blue heading band shows there.
  bool blue = false;
  for (int x = 35; x < 55 && !blue; ++x)
    for (int y = 0; y < 18 && !blue; ++y) {
      fw::Color c = pic->Pixel(x, y);
      blue = c.Blue > 150 && c.Red < 90;
    }
  EXPECT_TRUE(blue);
  auto row = lb->GetChildAtRowNumber(1);
  EXPECT_EQ(row->Height, 18);
  EXPECT_EQ(row->Top, lb->Top() + 18);
  EXPECT_EQ(row->Left, lb->Left() + 35);
}

TEST_F(SourceListDrawing, CountBadgeAndEjectHover) {
  auto r = lb->GetChildAtRowNumber(1);
  r->NumberOfNewItems = 7;
  r->Ejectable(true);
  lb->ShowNewItems = true;
  std::vector<std::string> hovers;
  lb->HoveringOverEjectButton = [&](AppleListboxRowPtr row) { hovers.push_back(row->Text); };
  auto pic = Shot();
  const int w = r->NewItemsBubbleWidth;
  ASSERT_GT(w, 9);
  // The badge's right end is 5 pixels inside the line's cell, which ends at the list's right edge.
  const int left = 200 - 5 - w;
  EXPECT_EQ(pic->Pixel(left + 3, 27), RGB(136, 153, 188));
  EXPECT_EQ(pic->Pixel(left - 2, 27), RGB(209, 215, 226));
  bool white = false;
  for (int x = left; x < left + w && !white; ++x)
    for (int y = 18; y < 36 && !white; ++y) white = pic->Pixel(x, y) == RGB(255, 255, 255);
  EXPECT_TRUE(white);  // the digits
  EXPECT_TRUE(hovers.empty());
  // The pointer over the eject area: the rounded picture, and the hover event from the paint.
  fw::testing::MouseMoveTo(*lb, 200 - 10, 20, false);
  Shot();
  ASSERT_FALSE(hovers.empty());
  EXPECT_EQ(hovers.back(), "beta");
  // A zero count draws no badge and keeps the last width.
  r->NumberOfNewItems = 0;
  lb->Refresh();
  Shot();
  EXPECT_EQ(r->NewItemsBubbleWidth, w);
}

TEST_F(SourceListDrawing, PaintEventsReachTheWindowOnlyForRealLines) {
  std::vector<int> back, text;
  lb->CellBackgroundPaint = [&](fw::Graphics&, int line, int) {
    back.push_back(line);
    return false;
  };
  lb->CellTextPaint = [&](fw::Graphics&, int line, int, int, int) {
    text.push_back(line);
    return false;
  };
  Shot();
  for (int l : back) EXPECT_LT(l, 2);
  for (int l : text) EXPECT_LT(l, 2);
  EXPECT_FALSE(back.empty());
  EXPECT_FALSE(text.empty());
}

TEST(SourceListGradient, NothingForEmptyCells) {
  auto pic = std::make_shared<fw::Picture>(10, 1);
  fw::Graphics g(static_cast<QPaintDevice*>(nullptr), 10, 0);
  PaintSourceListGradient(g, RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9));  // height 0: no division by zero
  fw::Graphics& pg = pic->Graphics();
  PaintSourceListGradient(pg, RGB(10, 20, 30), RGB(200, 200, 200), RGB(1, 1, 1));
  EXPECT_EQ(pic->Pixel(5, 0), RGB(1, 1, 1));
}

}  // namespace
