// Sorting by a heading and searching one column or all of them change the grid.
#include "carbon/CarbonTesting.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/SecondProcess.h"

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

// A press on a heading, as the mouse makes it.
void PressHeading(Window1& w, int column) {
  int x = 0, y = 0, width = 0, height = 0;
  w.lbItems->CellBounds(0, column, x, y, width, height);
  fw::testing::Click(*w.lbItems, x + width / 2, w.lbItems->HeaderHeight() / 2);
}

// The rows of a "Number" column go by value, then whatever is not a number by its text; the next
// press reverses the whole order.
TEST_F(MainWindowTest, ANumberColumnSortsByValueOnAPressOfItsHeading) {
  struct Case {
    const char* list;
    std::vector<std::vector<std::string>> rows;  // item, price
    std::vector<std::string> prices, items;      // ascending
  };
  const Case cases[] = {
      {"Prices",
       {{"a", "123.45"}, {"b", "12.5"}, {"c", "1000"}, {"d", "0"}, {"e", "-3"}, {"f", "9"}},
       {"-3", "0", "9", "12.5", "123.45", "1000"},
       {"e", "d", "f", "b", "a", "c"}},
      // Text an import stored, blanks around a number, equal values written differently, an empty
      // value and a row stored before the column had a value (NULL): equal ones as they were stored.
      {"Mixed",
       {{"a", "123.45"}, {"b", "n/a"}, {"c", "1000"}, {"d", ""}, {"e", "-3"}, {"f", " 7"}, {"g", "1.0"},
        {"h", "1"}, {"i", "12,5"}, {"j"}, {"k", "0"}},
       {"-3", "0", "1.0", "1", " 7", "123.45", "1000", "", "", "12,5", "n/a"},
       {"e", "k", "g", "h", "f", "a", "c", "d", "j", "i", "b"}},
  };
  std::vector<mwtest::TableSpec> lists;
  for (const Case& c : cases) lists.push_back({c.list, {{"Item", "Text"}, {"Price", "Number"}}, c.rows});
  MakeDatabase(lists);
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ClickSource(c.list);
    PressHeading(*w, 1);
    EXPECT_EQ(w->SortDir, "asc");
    EXPECT_EQ(Column(1), c.prices);
    EXPECT_EQ(Column(0), c.items);
    PressHeading(*w, 1);
    EXPECT_EQ(w->SortDir, "desc");
    EXPECT_EQ(Column(1), std::vector<std::string>(c.prices.rbegin(), c.prices.rend()));
    EXPECT_EQ(Column(0), std::vector<std::string>(c.items.rbegin(), c.items.rend()));
  }
}

// Every other format orders by text, as does a "Number" column another program made a "Text" one;
// one made a "Number" column orders by value from the next press.
TEST_F(MainWindowTest, AColumnOrdersAsItsFormatIsWhenItsHeadingIsPressed) {
  const std::vector<std::string> values = {"123.45", "12.5", "1000", "0", "-3", "9"};
  const std::vector<std::string> byText = {"-3", "0", "1000", "12.5", "123.45", "9"};
  const std::vector<std::string> byValue = {"-3", "0", "9", "12.5", "123.45", "1000"};
  mwtest::TableSpec t{"Codes", {{"Text", "Text"}, {"Plain", ""}, {"Day", "Date"}, {"Number", "Number"}}, {}};
  for (const auto& v : values) t.rows.push_back({v, v, v, v});
  MakeDatabase({t});
  Open();
  ClickSource("Codes");
  struct Case {
    int column;
    const char* changedTo;  // the format another program gives the column first ("" none)
    std::vector<std::string> ascending;
  };
  const Case cases[] = {{0, "", byText},       {1, "", byText},           {2, "", byText}, {3, "", byValue},
                        {3, "Text", byText}, {0, "Number", byValue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " " + c.changedTo);
    if (*c.changedTo) {
      fw::SQLDatabase other;
      other.DatabaseFile(fw::FolderItem::FromPath(DataFile()));
      ASSERT_TRUE(other.Connect());
      other.SQLExecute("update _col_props set value=? where list_id='Codes' and col_id=? and property='format'",
                       {c.changedTo, w->lbItems->Heading(c.column)});
      other.Commit();
      ASSERT_FALSE(other.Error()) << other.ErrorMessage();
      other.Close();
    }
    // Ascending from wherever the direction stands.
    PressHeading(*w, c.column);
    if (w->SortDir != "asc") PressHeading(*w, c.column);
    EXPECT_EQ(Column(c.column), c.ascending);
  }
}

// While another program holds the data file, a press cannot read the column's format: it says so,
// once, and the grid keeps its order rather than taking the "Number" column for a text one.
TEST_F(MainWindowTest, APressWhoseColumnFormatCannotBeReadSaysSoAndKeepsTheOrder) {
  const mwtest::BusyTimeoutFor timeout(300);
  MakeDatabase({{"Prices", {{"Item", "Text"}, {"Price", "Number"}}, {{"a", "10"}, {"b", "9"}, {"c", "100"}}}});
  Open();
  ClickSource("Prices");
  PressHeading(*w, 1);
  ASSERT_EQ(Column(1), (std::vector<std::string>{"9", "10", "100"}));
  {
    orvtest::LockHolder other(DataFile(), "", -1);
    ASSERT_TRUE(other.Holding());
    std::string seen;
    AnswerMessage("OK", &seen);
    PressHeading(*w, 1);
    EXPECT_EQ(seen, "Error reading list: database is locked|The formats of its columns could not be read.");
    EXPECT_EQ(w->SortDir, "asc");
    EXPECT_EQ(Column(1), (std::vector<std::string>{"9", "10", "100"}));
  }
  PressHeading(*w, 1);
  EXPECT_EQ(w->SortDir, "desc");
  EXPECT_EQ(Column(1), (std::vector<std::string>{"100", "10", "9"}));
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

// What the manual promises of capitals in a search: those of A to Z do not count, others do.
TEST_F(MainWindowTest, TypedSearchIgnoresCapitalsOfTheLettersAToZOnly) {
  MakeDatabase({{"Fruit", {{"Name", ""}}, {{"Dune"}, {"Äpfel"}, {"äpfel"}}}});
  Open();
  ClickSource("Fruit");
  const int32_t view = w->SearchField->Handle();
  ASSERT_NE(view, 0);
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"dUNE", {"Dune"}},
      {"ä", {"äpfel"}},
      {"Ä", {"Äpfel"}},
      {"PFEL", {"Äpfel", "äpfel"}},
  };
  for (const auto& [text, names] : cases) {
    SCOPED_TRACE(text);
    carbon::testing::ClickCancelButton(view);
    carbon::testing::TypeText(view, text);
    EXPECT_EQ(Column(0), names);
  }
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
