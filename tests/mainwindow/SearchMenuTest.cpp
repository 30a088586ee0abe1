// The search field's column menu, chosen from as a person does: the entries are the columns
// whatever their names, and the every-column entry is told apart by its place, not its text.
#include <QAction>
#include <QApplication>
#include <QMenu>

#include "carbon/CarbonTesting.h"
#include "mainwindow/MainWindowFixture.h"

using mwtest::MainWindowTest;

namespace {

namespace ct = carbon::testing;

// A column named as the every-column entry, one named as the separator, and an ordinary one.
const mwtest::TableSpec kOdd{"Odd",
                             {{"All", ""}, {"-", ""}, {"City", ""}},
                             {{"xa", "-", "Oslo"}, {"b", "x-", "Rome"}, {"c", "d", "Bonn x"}, {"d", "e", "Ayr"}}};

// One entry of the menu as it shows: its text, or "|" for a separator line.
std::vector<std::string> ShownEntries() {
  std::vector<std::string> out;
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return {"<no menu shown>"};
  for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "|" : a->text().trimmed().toStdString());
  return out;
}

}  // namespace

TEST_F(MainWindowTest, TheSearchMenuOffersEveryColumnWhateverItsNameAndAllByItsPlace) {
  MakeDatabase({kOdd});
  Open();
  Choose("Odd");
  const int32_t view = w->SearchField->Handle();
  ASSERT_NE(view, 0);
  EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"All", "-", "City", "-", "All*"}));
  ct::TypeText(view, "x");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"xa", "b", "c"}));  // every column holds x somewhere

  struct Case {
    const char* name;
    int item;
    std::vector<std::string> rows;  // the first column of the rows left
    std::vector<std::string> menu;  // after the choice, checked item starred
  };
  const Case cases[] = {
      {"the column named All", 1, {"xa"}, {"All*", "-", "City", "-", "All"}},
      {"the column named -", 2, {"b"}, {"All", "-*", "City", "-", "All"}},
      {"City", 3, {"c"}, {"All", "-", "City*", "-", "All"}},
      {"every column, by its place", 5, {"xa", "b", "c"}, {"All", "-", "City", "-", "All*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> shown;
    ct::OnNextPopUp([&shown, item = c.item](carbon::MenuRef) {
      shown = ShownEntries();
      return ct::PopUpChoice{0, item};
    });
    ct::ClickSearchIcon(view);
    // The column named "-" is an entry like any other; only the line before the last is a separator.
    EXPECT_EQ(shown, (std::vector<std::string>{"All", "-", "City", "|", "All"}));
    EXPECT_EQ(SearchMenu(), c.menu);
    EXPECT_EQ(Column(0), c.rows);
    EXPECT_EQ(ct::ShownText(view), "x");
  }

  // The separator line cannot be chosen: nothing changes.
  ct::OnNextPopUp([](carbon::MenuRef) { return ct::PopUpChoice{0, 4}; });
  ct::ClickSearchIcon(view);
  EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"All", "-", "City", "-", "All*"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"xa", "b", "c"}));

  // Choosing the column "All", then another list: the menu starts again at every column.
  ct::OnNextPopUp([](carbon::MenuRef) { return ct::PopUpChoice{0, 1}; });
  ct::ClickSearchIcon(view);
  ASSERT_EQ(Column(0), (std::vector<std::string>{"xa"}));
  ChooseNone();
  Choose("Odd");
  ct::TypeText(view, "x");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"xa", "b", "c"}));
}
