// The table and column commands of the main window.
#include "controls/sourcelist/AppleListbox.h"
#include "controls/sourcelist/AppleListboxRow.h"
#include "controls/sourcelist/Artwork.h"
#include "framework/App.h"
#include "mainwindow/InputBox.h"
#include "mainwindow/NewColumn.h"
#include "mainwindow/Window1.h"
#include "mainwindow/wFieldList.h"
#include "store/DBModule.h"

void Window1::NewList() {
  auto dialog = std::make_shared<InputBox>();
  dialog->StaticText1->Text("New Table Name");
  dialog->ShowModalWithin(this);
  if (dialog->Result) {
    std::string name = dialog->efFieldName->Text();
    if (DBModule::NewList(name)) {
      auto row = std::make_shared<AppleListboxRow>(name, false, false, table_16());
      lbSource->Append(row);
      lbSource->SelectRow(row);
      SortDir.clear();
      WhereClause.clear();
      SortClause.clear();
      stTable->Text(row->Text);
      DBModule::LoadTable(stTable->Text(), *lbItems, "", "");
      SetUpSearchMenu();
      DBModule::CurrentTable = stTable->Text();
    }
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
    if (DBModule::DeleteList(name)) DBModule::DisplayLists(*lbSource);
  }
  chkbuttons();
}

void Window1::AddColumn() {
  auto row = lbSource->GetSelectedRow();
  auto dialog = std::make_shared<NewColumn>();
  dialog->ShowModalWithin(this);
  if (dialog->result && row) {
    std::string column = dialog->txtColumnName->Text();
    if (DBModule::CreateField(row->Text, column, dialog->mnuFormat->Text())) {
      // The grid grows in place: rows, tags, selection, search and sort all stay.
      lbItems->HasHeading(true);
      if (lbItems->Heading(0) == " ") {
        lbItems->Heading(0, column);
      } else {
        lbItems->ColumnCount(lbItems->ColumnCount() + 1);
        lbItems->Heading(lbItems->ColumnCount() - 1, column);
      }
      int last = lbItems->ColumnCount() - 1;
      for (int i = 0; i < lbItems->ListCount(); ++i) {
        lbItems->Cell(i, last, " ");
        fw::Yield();
      }
    }
  }
  SetUpSearchMenu();
  chkbuttons();
  dialog->Close();
}

void Window1::DeleteColumn() {
  auto dialog = std::make_shared<wFieldList>(DBModule::CurrentTable);
  dialog->ShowModalWithin(this);
  if (dialog->result) {
    SortDir.clear();
    WhereClause.clear();
    SortClause.clear();
    DBModule::LoadTable(DBModule::CurrentTable, *lbItems, "", "");
  }
  dialog->Close();
  SetUpSearchMenu();
  chkbuttons();
}
