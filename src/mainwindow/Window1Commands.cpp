// The table and column commands of the main window.
#include "controls/searchfield/MacOSXSearchField.h"
#include "controls/sourcelist/AppleListbox.h"
#include "controls/sourcelist/AppleListboxRow.h"
#include "controls/sourcelist/Artwork.h"
#include "framework/App.h"
#include "mainwindow/InputBox.h"
#include "mainwindow/NewColumn.h"
#include "mainwindow/Window1.h"
#include "mainwindow/wFieldList.h"
#include "store/DBModule.h"

namespace {
using DraggedWidths = std::vector<std::pair<std::string, std::string>>;

// The width each column was dragged to ("" for none), by its heading.
DraggedWidths WidthsByHeading(fw::Listbox& grid) {
  DraggedWidths widths;
  for (int c = 0; c < grid.ColumnCount(); ++c) widths.emplace_back(grid.Heading(c), grid.Column(c).WidthExpression());
  return widths;
}

// A width dragged stays with its column when the columns change: the one after a deleted column
// does not take the deleted one's width, nor is pushed out of sight by it.
void KeepWidthsByHeading(fw::Listbox& grid, const DraggedWidths& widths) {
  std::string kept;
  for (int c = 0; c < grid.ColumnCount(); ++c) {
    std::string width = "*";
    for (const auto& [heading, dragged] : widths)
      if (heading == grid.Heading(c) && !dragged.empty()) width = dragged;
    kept += (c == 0 ? "" : ",") + width;
  }
  grid.ColumnWidths(kept);
}
}  // namespace

void Window1::NewList() {
  auto dialog = std::make_shared<InputBox>();
  dialog->StaticText1->Text("New Table Name");
  InputBox* box = dialog.get();
  dialog->Write = [box] { return DBModule::NewList(box->efFieldName->Text()); };
  dialog->ShowModalWithin(this);
  if (dialog->Result) {
    auto row = std::make_shared<AppleListboxRow>(dialog->efFieldName->Text(), false, false, table_16());
    lbSource->Append(row);
    lbSource->SelectRow(row);
    ChooseTable(row->Text);
  }
  dialog->Close();
  chkbuttons();
}

void Window1::DeleteList() {
  auto row = lbSource->GetSelectedRow();
  if (!row) {
    chkbuttons();
    return;
  }
  std::string name = row->Text;
  if (DBModule::AreYouSure("Are you sure you want to delete " + name + "?", "All data in this table will be lost.",
                           "Delete", "Don't Delete", this)) {
    if (DBModule::DeleteList(name)) {
      DBModule::DisplayLists(*lbSource);
      ClearGrid();
    }
  }
  chkbuttons();
}

// The grid as it is before any list is chosen: no rows, one blank heading. Nothing is left on
// screen of a list that is gone, and no row of it is offered for editing.
void Window1::ClearGrid() {
  ResetSearchAndSort();
  lbItems->ColumnWidths("");
  lbItems->DeleteAllRows();
  lbItems->HasHeading(true);
  lbItems->ColumnCount(1);
  lbItems->Heading(0, " ");
}

// The search and the sort belong to the list they were made on. The field's text goes with the
// condition, so that it never shows a filter that no longer applies; set in code, it runs no search.
void Window1::ResetSearchAndSort() {
  SortDir.clear();
  WhereClause.clear();
  SortClause.clear();
  sortHeading_.clear();
  if (!SearchField->Text().empty()) SearchField->Text("");
}

void Window1::AddColumn() {
  auto row = lbSource->GetSelectedRow();
  auto dialog = std::make_shared<NewColumn>();
  NewColumn* box = dialog.get();
  if (row) {
    dialog->Write = [box, table = row->Text] {
      return DBModule::CreateField(table, box->txtColumnName->Text(), box->mnuFormat->Text());
    };
    dialog->Place = {row->Text, {}};
  }
  dialog->ShowModalWithin(this);
  if (dialog->result && row && lbItems->Heading(0) == " ") {
    // A list without columns shows none of its rows: it may hold some (its last column was
    // deleted), and the first column added shows them all. It has no search or sort to keep.
    DBModule::LoadTable(row->Text, *lbItems, WhereClause, SortClause);
  } else if (dialog->result && row) {
    std::string column = dialog->txtColumnName->Text();
    // The grid grows in place: rows, tags, selection, search and sort all stay.
    lbItems->HasHeading(true);
    lbItems->ColumnCount(lbItems->ColumnCount() + 1);
    lbItems->Heading(lbItems->ColumnCount() - 1, column);
    int last = lbItems->ColumnCount() - 1;
    // The file holds NULL in the new column: each blank cell stands for that.
    for (int i = 0; i < lbItems->ListCount(); ++i) {
      lbItems->Cell(i, last, " ");
      lbItems->CellTag(i, last, DBModule::kNullCellTag);
      fw::Yield();
    }
  }
  // Added, refused or cancelled, no column went: the search goes on looking where it did.
  KeepSearchMenu();
  chkbuttons();
  dialog->Close();
}

void Window1::DeleteColumn() {
  auto dialog = std::make_shared<wFieldList>(DBModule::CurrentTable);
  // A list of columns that could not be read (another program holding the file) is not offered
  // as a list without columns.
  if (!dialog->ReadError.empty()) {
    DBModule::ShowError("Error reading list: " + dialog->ReadError, "");
    dialog->Close();
    chkbuttons();
    return;
  }
  dialog->ShowModalWithin(this);
  if (dialog->result) {
    ResetSearchAndSort();
    const DraggedWidths widths = WidthsByHeading(*lbItems);
    DBModule::LoadTable(DBModule::CurrentTable, *lbItems, "", "");
    KeepWidthsByHeading(*lbItems, widths);
    SetUpSearchMenu();
  } else {
    // Refused or cancelled, the columns are as they were, and so is the search.
    KeepSearchMenu();
  }
  dialog->Close();
  chkbuttons();
}
