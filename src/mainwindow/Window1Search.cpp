// The search field: its column menu and the search condition it builds for the grid.
#include <algorithm>
#include <vector>

#include "controls/searchfield/MacOSXMenu.h"
#include "controls/searchfield/MacOSXSearchField.h"
#include "mainwindow/Window1.h"
#include "store/DBModule.h"

void Window1::SetUpSearchMenu() {
  std::vector<std::string> names;
  DBModule::FieldList(stTable->Text(), names, false);
  FillSearchMenu(names, std::nullopt);
}

void Window1::KeepSearchMenu() {
  std::vector<std::string> names;
  if (DBModule::FieldList(stTable->Text(), names, false)) FillSearchMenu(names, SearchColumn);
}

// The search menu offers the list's columns, then "All"; the column chosen is checked and named in
// the field. A column the list no longer has is not kept: the search then looks in every column.
void Window1::FillSearchMenu(const std::vector<std::string>& names, const std::optional<std::string>& chosen) {
  const bool kept = chosen && std::find(names.begin(), names.end(), *chosen) != names.end();
  if (auto menu = SearchField->Menu()) {
    while (menu->Count() > 0) menu->Remove(1);
    int checked = 0;
    for (const auto& name : names) {
      menu->Append(name);
      if (kept && name == *chosen) checked = menu->Count();
    }
    menu->AppendSeparator();
    menu->Append("All");
    menu->Checked(checked > 0 ? checked : menu->Count(), true);
  }
  if (kept)
    SearchColumn = chosen;
  else
    SearchColumn.reset();
  SearchField->Placeholder(SearchColumn.value_or("All"));
}

namespace {
// One term of the condition: the column as a quoted identifier, the typed text as a literal quoted
// by the engine. "%" and "_" typed by the user stay wildcards; an apostrophe is just a character.
std::string LikeTerm(const std::string& column, const std::string& text) {
  return fw::SQLDatabase::QuoteIdentifier(column) + " like " + fw::SQLDatabase::QuoteLiteral("%" + text + "%");
}
}  // namespace

std::string Window1::SearchCondition(const std::string& text, const std::vector<std::string>& columns) const {
  if (text.empty()) return "";
  if (SearchColumn) return LikeTerm(*SearchColumn, text);
  std::string condition;
  for (size_t i = 0; i < columns.size(); ++i) condition += (i ? " or " : "") + LikeTerm(columns[i], text);
  return condition;
}

void Window1::PerformSearch(const std::string& text) {
  std::vector<std::string> headings;
  for (int i = 0; i < lbItems->ColumnCount(); ++i) headings.push_back(lbItems->Heading(i));
  WhereClause = SearchCondition(text, headings);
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
