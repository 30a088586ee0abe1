// Sorting by a heading and searching one column or all of them change the grid.
#include "carbon/CarbonTesting.h"
#include "mainwindow/MainWindowFixture.h"

using mwtest::MainWindowTest;

namespace {
const mwtest::TableSpec kPeople{"People",
                                {{"Name", ""}, {"City", ""}},
                                {{"Ann", "Oslo"},
                                 {"O'Brien", "Cork"},
                                 {"Bob", "Rome"},
                                 {"Cleo", "Bonn"},
                                 {"50% off", "Ayr"},
                                 {"A_B", "Graz"}}};
}

TEST_F(MainWindowTest, HeadingPressesCycleTheSort) {
  MakeDatabase({kPeople});
  Open();
  Choose("People");
  EXPECT_TRUE(w->lbItems_HeaderPressed(0));
  EXPECT_EQ(w->SortDir, "asc");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"50% off", "A_B", "Ann", "Bob", "Cleo", "O'Brien"}));
  w->lbItems->Event_HeaderPressed(0);
  EXPECT_EQ(w->SortDir, "desc");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"O'Brien", "Cleo", "Bob", "Ann", "A_B", "50% off"}));
  w->lbItems->Event_HeaderPressed(0);
  EXPECT_EQ(w->SortDir, "asc");
  EXPECT_EQ(Column(0).front(), "50% off");
  // The direction carries over to the next column: asc becomes desc.
  w->lbItems->Event_HeaderPressed(1);
  EXPECT_EQ(w->SortDir, "desc");
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Rome", "Oslo", "Graz", "Cork", "Bonn", "Ayr"}));
}

TEST_F(MainWindowTest, AnyHeadingSortsAsAName) {
  MakeDatabase({{"Odd", {{"Last Name", ""}, {"x\" desc, \"y", ""}}, {{"b", "1"}, {"a", "2"}, {"c", "3"}}}});
  Open();
  Choose("Odd");
  w->lbItems_HeaderPressed(0);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "c"}));
  w->lbItems_HeaderPressed(1);  // a heading that would be SQL if pasted raw
  EXPECT_EQ(Column(1), (std::vector<std::string>{"3", "2", "1"}));
}

TEST_F(MainWindowTest, SearchOneColumnOrAllWithAwkwardText) {
  MakeDatabase({kPeople});
  Open();
  Choose("People");
  w->lbItems_HeaderPressed(0);  // ascending by Name; searches keep it

  struct Case {
    const char* column;  // menu item chosen, "All" for every column
    const char* text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"All", "o", {"50% off", "Ann", "Bob", "Cleo", "O'Brien"}},  // Name or City holds o (any case)
      {"City", "o", {"Ann", "Bob", "Cleo", "O'Brien"}},
      {"Name", "O'Brien", {"O'Brien"}},                    // an apostrophe is just a character
      {"All", "'", {"O'Brien"}},
      {"Name", "%", {"50% off", "A_B", "Ann", "Bob", "Cleo", "O'Brien"}},  // % stays a wildcard
      {"Name", "A_", {"A_B", "Ann"}},                                       // _ too
      {"Name", "zzz", {}},
      {"Name", "", {"50% off", "A_B", "Ann", "Bob", "Cleo", "O'Brien"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " / " + c.text);
    auto menu = w->SearchField->Menu();
    ASSERT_TRUE(menu);
    int item = 0;
    for (int i = 1; i <= menu->Count(); ++i)
      if (menu->Text(i) == c.column) item = i;
    ASSERT_GT(item, 0);
    w->SearchField_MenuChanged(menu, item);
    EXPECT_EQ(w->SearchField->Placeholder(), c.column);
    w->PerformSearch(c.text);
    EXPECT_EQ(Column(0), c.names);
    EXPECT_EQ(w->stCount->Text(), std::to_string(c.names.size()) + " Records");
    EXPECT_EQ(w->SortDir, "asc");
  }
  // Only the chosen item carries the check mark.
  EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"Name*", "City", "-", "All"}));
  // Clearing shows every row and keeps the chosen column.
  w->SearchField_SearchCleared();
  EXPECT_EQ(w->lbItems->ListCount(), 6);
  EXPECT_EQ(w->WhereClause, "");
  EXPECT_EQ(w->SearchField->Placeholder(), "Name");
}

TEST_F(MainWindowTest, ChoosingAColumnRerunsTheTypedSearch) {
  MakeDatabase({kPeople});
  Open();
  Choose("People");
  w->SearchField->Text("r");
  w->SearchField_Search("r");
  EXPECT_EQ(w->lbItems->ListCount(), 4);  // O'Brien/Cork, Bob/Rome, 50% off/Ayr, A_B/Graz
  auto menu = w->SearchField->Menu();
  w->SearchField_MenuChanged(menu, 1);  // Name
  EXPECT_EQ(Column(0), (std::vector<std::string>{"O'Brien"}));
}

TEST_F(MainWindowTest, TheRealSearchFieldDrivesTheGrid) {
  MakeDatabase({kPeople});
  Open();
  Choose("People");
  int32_t view = w->SearchField->Handle();
  ASSERT_NE(view, 0);
  EXPECT_TRUE(carbon::testing::WidgetVisible(view));
  EXPECT_TRUE(carbon::testing::WidgetEnabled(view));
  EXPECT_EQ(carbon::testing::ShownPlaceholder(view), "All");

  // Live search: every keystroke reloads the grid.
  carbon::testing::TypeText(view, "O'");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"O'Brien"}));

  // Choosing "City" from the field's menu re-runs the typed text on that column.
  carbon::testing::OnNextPopUp([](carbon::MenuRef) { return carbon::testing::PopUpChoice{0, 2}; });
  carbon::testing::ClickSearchIcon(view);
  EXPECT_EQ(w->SearchField->Placeholder(), "City");
  EXPECT_EQ(w->lbItems->ListCount(), 0);

  // The cancel button shows every row again and keeps the chosen column.
  carbon::testing::ClickCancelButton(view);
  EXPECT_EQ(w->lbItems->ListCount(), 6);
  EXPECT_EQ(w->SearchField->Placeholder(), "City");

  // Without a chosen table the field is hidden.
  ChooseNone();
  EXPECT_FALSE(carbon::testing::WidgetVisible(view));
}
