/*
 * DisplayLists fills a source list with one row per user list in schema order and first removes
 * what the list held before. System tables and the underscore-named table are left out. Each row
 * is a plain item, neither folder nor category, with the table icon, and nothing is selected.
 */
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "controls/sourcelist/AppleListbox.h"
#include "controls/sourcelist/Artwork.h"

using storetest::StoreTest;

TEST_F(StoreTest, DisplayListsShowsTheVisibleListsInSchemaOrderWithTheTableIcon) {
  OpenFresh();
  auto w = std::make_shared<fw::Window>();
  auto lb = w->Add<AppleListbox>("lbSource", 0, 0, 200, 300);

  DBModule::DisplayLists(*lb);
  EXPECT_EQ(lb->ListCount(), 0);  // only system tables

  MakeList("Books", {"Title"});
  // A hidden list, as a file made before such names were refused may hold one.
  DBModule::db->SQLExecute("create table _private (_rowid integer primary key)");
  DBModule::db->Commit();
  MakeList("My Films", {});
  // A leftover row that the next call must remove.
  lb->Append(AppleListboxRow::Create("stale"));
  DBModule::DisplayLists(*lb);

  std::vector<std::string> shown;
  for (int i = 0; i < lb->ListCount(); ++i) {
    AppleListboxRowPtr row = lb->GetChildAtRowNumber(i);
    ASSERT_TRUE(row);
    shown.push_back(row->Text);
    EXPECT_FALSE(row->IsFolder());
    EXPECT_FALSE(row->IsCategory());
    EXPECT_EQ(row->Icon, table_16());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Books", "My Films"}));
  EXPECT_EQ(lb->GetSelectedRow(), nullptr);
}
