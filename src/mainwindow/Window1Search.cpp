// The search field: its column menu and the search condition it builds for the grid.
#include <vector>

#include "controls/searchfield/MacOSXMenu.h"
#include "controls/searchfield/MacOSXSearchField.h"
#include "mainwindow/Window1.h"
#include "store/DBModule.h"

void Window1::SetUpSearchMenu() {
  auto menu = SearchField->Menu();
  if (menu) {
    while (menu->Count() > 0) menu->Remove(1);
    std::vector<std::string> names;
    DBModule::FieldList(stTable->Text(), names, false);
    for (const auto& name : names) menu->Append(name);
    menu->AppendSeparator();
    menu->Append("All");
    menu->Checked(menu->Count(), true);
  }
  SearchColumn.reset();
  SearchField->Placeholder("All");
}

namespace {
// One term of the condition: the column as a quoted identifier, the typed text as a literal quoted
// by the engine. "%" and "_" typed by the user stay wildcards; an apostrophe is just a character.
std::string LikeTerm(const std::string& column, const std::string& text) {
  return fw::SQLDatabase::QuoteIdentifier(column) + " like " + fw::SQLDatabase::QuoteLiteral("%" + text + "%");
}
}  // namespace

void Window1::PerformSearch(const std::string& text) {
  WhereClause.clear();
  if (!text.empty()) {
    if (SearchColumn) {
      WhereClause = LikeTerm(*SearchColumn, text);
    } else {
      for (int i = 0; i < lbItems->ColumnCount(); ++i) {
        WhereClause += LikeTerm(lbItems->Heading(i), text);
        if (i < lbItems->ColumnCount() - 1) WhereClause += " or ";
      }
    }
  }
  lbItems->DeleteAllRows();
  DBModule::LoadTable(stTable->Text(), *lbItems, WhereClause, SortClause);
  chkbuttons();
}

void Window1::SearchField_MenuChanged(const std::shared_ptr<MacOSXMenu>& menu, int item) {
  if (!menu) return;
  // The last entry searches every column; any other is the column of that name, even "All".
  const std::string text = menu->Text(item);
  if (item == menu->Count())
    SearchColumn.reset();
  else
    SearchColumn = text;
  SearchField->Placeholder(text);
  SearchField->SetFocus();
  for (int i = 1; i <= menu->Count(); ++i) menu->Checked(i, i == item);
  PerformSearch(SearchField->Text());
}

void Window1::SearchField_SearchCleared() { PerformSearch(""); }

void Window1::SearchField_Search(const std::string& text) { PerformSearch(text); }
