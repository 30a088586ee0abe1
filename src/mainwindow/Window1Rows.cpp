// The row commands: a new row and an edited row go through the record editor, which writes the row
// itself; deleting a row is one statement here. The grid is brought in line in place, not reloaded.
#include "editing/RecordEditor.h"
#include "framework/App.h"
#include "framework/Text.h"
#include "framework/db/Database.h"
#include "mainwindow/Window1.h"
#include "store/DBModule.h"

namespace {

// A row id goes into a statement as a bound value: as a number when the tag is one (the usual case),
// so the comparison with the integer key is exact; as text otherwise, which matches no row.
fw::db::SQLParam RowIdParam(const std::string& tag) {
  long long id = 0;
  size_t used = 0;
  try {
    id = std::stoll(tag, &used);
  } catch (...) {
    return fw::db::SQLParam(tag);
  }
  if (used != tag.size()) return fw::db::SQLParam(tag);
  return fw::db::SQLParam(id);
}

const std::string kListReadAgain = " The list is read again to show what it holds now.";

}  // namespace

void Window1::RowChangedElsewhere(const std::string& explanation) {
  DBModule::ShowError("The row was changed or deleted by another program.", explanation + kListReadAgain);
  ReadChosenListAgain();
}

bool Window1::RowAsShown(int row, const fw::RecordSet& rs) const {
  const std::vector<fw::db::SQLParam> shown = DBModule::RowValues(*lbItems, row);
  for (int i = 0; i < lbItems->ColumnCount(); ++i) {
    const auto& f = rs.Field(lbItems->Heading(i));
    if (!f || !(f->Stored() == shown[static_cast<size_t>(i)])) return false;
  }
  return true;
}

void Window1::NewRow() {
  if (fw::Trim(lbItems->Heading(0)).empty()) {
    DBModule::ShowError("No columns in table.",
                        "You need to add at least one column before you can enter any data.");
  } else {
    auto editor = std::make_shared<RecordEditor>(lbItems, DBModule::CurrentTable, true, nullptr);
    if (!editor->ReadError.empty()) {
      DBModule::ShowFormatsUnread(editor->ReadError);
      editor->Close();
    } else {
      editor->ShowModalWithin(this);
    }
    if (editor->result) {
      lbItems->AddRow(" ");
      const int row = lbItems->LastIndex();
      for (int i = 0; i < lbItems->ColumnCount(); ++i) {
        fw::Yield();
        if (i < static_cast<int>(editor->Containers.size()))
          lbItems->Cell(row, i, editor->Containers[static_cast<size_t>(i)]->Value);
      }
      lbItems->RowTag(row, static_cast<long long>(DBModule::db->LastRowID()));
    }
  }
  chkbuttons();
}

void Window1::EditRow(int row) {
  if (row < 0 || row >= lbItems->ListCount()) return;
  std::vector<std::string> headings;
  for (int i = 0; i < lbItems->ColumnCount(); ++i) headings.push_back(lbItems->Heading(i));
  std::string sql;
  fw::RecordSetPtr rs = DBModule::SelectRow(DBModule::CurrentTable, headings, RowIdParam(lbItems->RowTag(row)), sql);
  if (!rs) {
    DBModule::ShowError("Error: " + sql, DBModule::db ? DBModule::db->ErrorMessage() : std::string());
    return;
  }
  // The row id may have gone to another row since the grid was read: the editor opens only on the
  // row the user saw.
  if (rs->Eof() || !RowAsShown(row, *rs)) {
    rs->Close();
    RowChangedElsewhere("It was not opened for editing.");
    return;
  }
  auto editor = std::make_shared<RecordEditor>(lbItems, DBModule::CurrentTable, false, rs);
  if (!editor->ReadError.empty()) {
    DBModule::ShowFormatsUnread(editor->ReadError);
    editor->Close();
    rs->Close();
    return;
  }
  editor->ShowModalWithin(this);
  // The editor read the row again when another program had changed it: the list is read again
  // too, for the rows the file holds now, where the row may stand elsewhere or be gone.
  if (editor->RowChanged) {
    editor->RS->Close();
    editor.reset();
    rs->Close();
    ReadChosenListAgain();
    return;
  }
  // The cells stand for what the row now holds, for the next command on it.
  for (int i = 0; i < lbItems->ColumnCount(); ++i) {
    fw::Yield();
    if (const auto& f = rs->Field(lbItems->Heading(i))) {
      lbItems->Cell(row, i, f->StringValue());
      lbItems->CellTag(row, i, DBModule::CellTagOf(*f));
    }
  }
  editor.reset();
  rs->Close();
  chkbuttons();
}

void Window1::DeleteRow() {
  if (DBModule::AreYouSure("Ok to delete this row?", "All data in the row will be lost.", "Delete", "Do not delete",
                           this)) {
    const int row = lbItems->ListIndex();
    if (row >= 0 && !DeleteShownRow(row)) return;
  }
  chkbuttons();
}

bool Window1::DeleteShownRow(int row) {
  auto& db = *DBModule::db;
  // Only while the row holds what the grid shows: its id may have gone to another row since.
  db.DeleteRowIf(DBModule::CurrentTable, "_rowid", RowIdParam(lbItems->RowTag(row)), lbItems->Headings(),
                 DBModule::RowViews(*lbItems, row));
  // A deletion that is never committed would be lost at the next rollback: commit it here.
  if (!db.Error()) db.Commit();
  if (db.Error() && fw::db::IsRowChanged(db.ErrorCode())) {
    db.Rollback();
    RowChangedElsewhere("It was not deleted.");
    return false;
  }
  if (db.Error()) {
    const std::string message = db.ErrorMessage();
    db.Rollback();
    DBModule::ShowError("Unable to delete selected row", message);
  } else {
    lbItems->RemoveRow(row);
  }
  return true;
}
