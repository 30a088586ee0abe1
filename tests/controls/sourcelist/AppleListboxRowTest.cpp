/*
 * Tests the row tree behind the source list. It covers the flag rules that keep the folder,
 * expansion and button flags consistent, and the child insertions and removals that keep each
 * child's Index equal to its position and its parent link pointing at the holder. It also covers
 * recursive counting and search, the refusal of any move that would make a cycle, and Clone's
 * sharing of the child list. Every mutation is expected to keep the invariants that
 * ExpectIndexesMatchPositions checks.
 */
#include <gtest/gtest.h>

#include "controls/sourcelist/AppleListboxRow.h"

namespace {

// Create takes the text, then the folder flag, then the category flag, then the icon, so these
// helpers make icon-less rows that differ only in being folders.
AppleListboxRowPtr Folder(const std::string& t) { return AppleListboxRow::Create(t, true, false, nullptr); }
AppleListboxRowPtr Plain(const std::string& t) { return AppleListboxRow::Create(t, false, false, nullptr); }

// Both invariants are checked for every child: Index equals the position in Children, and
// ParentRow is the row holding the list.
void ExpectIndexesMatchPositions(const AppleListboxRowPtr& p) {
  for (int i = 0; i < static_cast<int>(p->Children->size()); ++i) {
    EXPECT_EQ((*p->Children)[i]->Index, i);
    EXPECT_EQ((*p->Children)[i]->ParentRow(), p);
  }
}

// A category counts as a folder even though it was created with the folder flag false.
TEST(AppleListboxRow, FlagRules) {
  auto cat = AppleListboxRow::Create("c", false, true, nullptr);
  EXPECT_TRUE(cat->IsCategory());
  EXPECT_TRUE(cat->IsFolder());

  auto f = Folder("f");
  f->AppendChild(Plain("a"));
  f->AppendChild(Plain("b"));
  f->AppendChild(Plain("c"));
  f->Expanded(true);
  auto a = (*f->Children)[0];
  // Clearing the folder flag empties the child list and drops the expansion.
  f->IsFolder(false);
  EXPECT_TRUE(f->Children->empty());
  EXPECT_FALSE(f->Expanded());
  EXPECT_EQ(a->ParentRow(), f);  // removed children keep their parent link

  auto p = Plain("p");
  // Only folders can be expanded, so a plain row ignores Expanded(true).
  p->Expanded(true);
  EXPECT_FALSE(p->Expanded());

  auto r = Plain("r");
  // The eject, link and update flags exclude one another: setting any one clears the other two, as
  // each following pair of checks shows.
  r->Ejectable(true);
  r->HasLinkButton(true);
  EXPECT_TRUE(r->HasLinkButton());
  EXPECT_FALSE(r->Ejectable());
  r->HasUpdateButton(true);
  EXPECT_TRUE(r->HasUpdateButton());
  EXPECT_FALSE(r->HasLinkButton());
  r->Ejectable(true);
  EXPECT_TRUE(r->Ejectable());
  EXPECT_FALSE(r->HasUpdateButton());
  EXPECT_FALSE(r->HasLinkButton());
  r->Ejectable(false);
  EXPECT_FALSE(r->Ejectable());
  EXPECT_EQ(r->Version(), "1.02");
}

TEST(AppleListboxRow, InsertionsKeepIndexesAndParents) {
  auto plain = Plain("p");
  plain->AppendChild(Plain("x"));
  EXPECT_TRUE(plain->Children->empty());  // AppendChild needs a folder ...
  plain->InsertChildAtIndex(Plain("x"), 0);
  EXPECT_EQ(plain->Children->size(), 1u);  // ... InsertChildAtIndex does not

  auto f = Folder("f");
  auto a = Plain("a"), b = Plain("b"), c = Plain("c");
  f->AppendChild(a);
  f->AppendChild(b);
  auto first = Plain("first");
  // Out-of-range indexes clamp: -5 inserts at the front, and 3, which equals the size after that
  // insert, appends at the end.
  f->InsertChildAtIndex(first, -5);
  EXPECT_EQ((*f->Children)[0], first);
  auto last = Plain("last");
  f->InsertChildAtIndex(last, 3);
  EXPECT_EQ(f->Children->back(), last);
  ExpectIndexesMatchPositions(f);
  // A child sits one indent level deeper than its parent.
  EXPECT_EQ(a->IndentLevel, f->IndentLevel + 1);

  f->InsertChildAfter(last, c);
  EXPECT_EQ(f->Children->back(), c);
  auto front = Plain("front");
  f->InsertChildBefore(first, front);
  EXPECT_EQ((*f->Children)[0], front);
  // Insertion relative to a row that is not a child is ignored, so the list stays at six: front,
  // first, a, b, last, c.
  f->InsertChildAfter(Plain("stranger"), Plain("nope"));
  EXPECT_EQ(f->Children->size(), 6u);
  ExpectIndexesMatchPositions(f);

  // Index 6 is one past the end and removes nothing; index 0 removes front, which still names f as
  // its parent.
  f->RemoveChildAtIndex(6);
  EXPECT_EQ(f->Children->size(), 6u);
  f->RemoveChildAtIndex(0);
  EXPECT_EQ((*f->Children)[0], first);
  EXPECT_EQ(front->ParentRow(), f);
  ExpectIndexesMatchPositions(f);
}

// CountAllChildren counts every descendant, giving 2 under top plus 3 under x = 5; TotalNewItems
// sums the row's own count with all descendants', giving 2 + 3 = 5.
TEST(AppleListboxRow, RecursiveQueries) {
  auto top = Folder("top");
  auto x = Folder("x"), y = Plain("y");
  top->AppendChild(x);
  top->AppendChild(y);
  auto g1 = Plain("g1"), g2 = Plain("g2"), g3 = Plain("g3");
  x->AppendChild(g1);
  x->AppendChild(g2);
  x->AppendChild(g3);
  EXPECT_EQ(top->CountAllChildren(), 5);
  EXPECT_TRUE(top->HasChild(g2));
  // HasChild excludes the row itself and a null pointer.
  EXPECT_FALSE(top->HasChild(top));
  EXPECT_FALSE(top->HasChild(AppleListboxRowPtr()));
  // GetNextChild(nullptr) starts at the first child, and the last child's successor is nullptr.
  EXPECT_EQ(top->GetNextChild(nullptr), x);
  EXPECT_EQ(top->GetNextChild(x), y);
  EXPECT_EQ(top->GetNextChild(y), nullptr);
  EXPECT_EQ(Plain("e")->GetNextChild(nullptr), nullptr);

  top->NumberOfNewItems = 2;
  g1->NumberOfNewItems = 3;
  EXPECT_EQ(top->TotalNewItems(), 5);

  top->RemoveChild(g1);  // a grandchild: its own parent is renumbered
  EXPECT_EQ(x->Children->size(), 2u);
  EXPECT_EQ(g2->Index, 0);
  EXPECT_EQ(g3->Index, 1);
  // Removing a grandchild leaves top's own list untouched.
  EXPECT_EQ(top->Children->size(), 2u);
}

// Each call that would put a row under itself or under its descendant is refused, so only a→b→c
// survives and a stays parentless.
TEST(AppleListboxRow, NoRowGoesUnderItselfOrItsDescendant) {
  auto a = Folder("a"), b = Folder("b"), c = Folder("c");
  a->AppendChild(b);
  b->AppendChild(c);
  c->AppendChild(a);
  c->InsertChildAtIndex(a, 0);
  b->InsertChildAfter(c, a);
  b->InsertChildBefore(c, a);
  a->AppendChild(a);
  EXPECT_TRUE(c->Children->empty());
  EXPECT_EQ(b->Children->size(), 1u);
  EXPECT_EQ(a->Children->size(), 1u);
  EXPECT_FALSE(a->ParentRow());
}

// Clone makes a new row that shares the same child list object, so appending through the clone
// grows f's list to 2 while the child still names f as parent; flags, text and count are copied,
// but Top, Left and Height start at 0.
TEST(AppleListboxRow, CloneSharesChildrenAndCopiesFlags) {
  auto f = AppleListboxRow::Create("f", true, true, nullptr);
  f->Expanded(true);
  f->HasUpdateButton(true);
  f->Editable = true;
  f->NumberOfNewItems = 4;
  f->Top = 10;
  f->Left = 11;
  f->Height = 12;
  auto child = Plain("child");
  f->AppendChild(child);
  auto m = f->Clone();
  EXPECT_NE(m, f);
  EXPECT_EQ(m->Children, f->Children);
  m->AppendChild(Plain("more"));
  EXPECT_EQ(f->Children->size(), 2u);
  EXPECT_EQ(child->ParentRow(), f);
  EXPECT_TRUE(m->IsCategory() && m->IsFolder() && m->Expanded() && m->HasUpdateButton() && m->Editable);
  EXPECT_EQ(m->Text, "f");
  EXPECT_EQ(m->NumberOfNewItems, 4);
  EXPECT_EQ(m->Top, 0);
  EXPECT_EQ(m->Left, 0);
  EXPECT_EQ(m->Height, 0);
}

}  // namespace
