// The events of the source list, the records grid, the splitter, the toolbar and the hidden
// import button.
#include <algorithm>

#include "controls/searchfield/MacOSXSearchField.h"
#include "controls/sourcelist/AppleListbox.h"
#include "controls/sourcelist/AppleListboxRow.h"
#include "controls/sourcelist/GradientCanvas.h"
#include "framework/FolderItem.h"
#include "framework/Graphics.h"
#include "framework/Text.h"
#include "mainwindow/DesktopOpen.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/Window1.h"
#include "store/DBModule.h"

namespace {
const fw::Color kZebra = fw::RGB(0xF1, 0xF4, 0xF9);
const fw::Color kLinkText = fw::RGB(0x00, 0x00, 0xFF);
const fw::Color kLinkTextSelected = fw::RGB(0xFF, 0xFF, 0xFF);

bool IsLinkFormat(const std::string& format) { return format == "URL" || format == "Link"; }
}  // namespace

// The format of a grid column; a position on no column counts as plain text. False when it could
// not be read (another program holding the file): nothing is kept then, so the next paint or click
// reads it again instead of taking plain text for what the column holds.
bool Window1::ColumnFormat(int column, std::string& format, std::string* why) const {
  format = "Text";
  if (column < 0 || column >= lbItems->ColumnCount()) return true;
  if (formatCacheTable_ != DBModule::CurrentTable) {
    formatCache_.clear();
    formatCacheTable_ = DBModule::CurrentTable;
  }
  std::string heading = lbItems->Heading(column);
  auto found = formatCache_.find(heading);
  if (found != formatCache_.end()) {
    format = found->second;
    return true;
  }
  if (!DBModule::ReadColProp(DBModule::CurrentTable, heading, "format", "Text", format, why)) return false;
  formatCache_.emplace(heading, format);
  return true;
}

// Whether a grid column's cells are links, for drawing them and the pointer over them. The look-up
// never waits for another program's lock: a repaint must not freeze the window. A column whose
// format could not be read shows as plain text until a later repaint reads it.
bool Window1::LinkColumn(int column) const {
  if (!DBModule::db) return false;
  const fw::SQLDatabase::NoLockWait noWait(*DBModule::db);
  std::string format;
  return ColumnFormat(column, format) && IsLinkFormat(format);
}

// The widths a user drags belong to the list they were dragged in: a list chosen shows at the
// grid's own division of its width, never with another list's columns squeezing its own to nothing.
void Window1::ChooseTable(const std::string& name) {
  ResetSearchAndSort();
  lbItems->ColumnWidths("");
  stTable->Text(name);
  DBModule::LoadTable(stTable->Text(), *lbItems, "", "");
  SetUpSearchMenu();
  DBModule::CurrentTable = stTable->Text();
}

void Window1::lbSource_Change() {
  if (rechoosing_) return;
  if (auto row = lbSource->GetSelectedRow()) ChooseTable(row->Text);
  chkbuttons();
}

// A click on the chosen list reads it again when something failed since it was read (another
// program's lock kept it from being read, or refused a command on it): the selection does not
// change, so nothing else would, and with one list there is no other to choose in between.
bool Window1::lbSource_CellClick(int row) {
  if (lbSource->Selected(row) && !DBModule::ListCurrent(*lbItems)) ReadChosenListAgain();
  return false;
}

// Return on the source list is the keyboard's way to the same.
bool Window1::lbSource_KeyDown(const std::string& key) {
  if (!key.empty() && key[0] == 13 && lbSource->ListIndex() >= 0 && !DBModule::ListCurrent(*lbItems))
    ReadChosenListAgain();
  return false;
}

// The user chose no other list, so the list is read as the user left it: with the search typed
// (in the column chosen for it) and the sort. Only what refers to a column the list no longer has
// is dropped; a condition or sort on it would be refused and show the list as empty.
void Window1::ReadChosenListAgain() {
  auto row = lbSource->GetSelectedRow();
  if (!row || row->Text != DBModule::CurrentTable || row->Text != stTable->Text()) {
    lbSource_Change();
    return;
  }
  std::vector<std::string> names;
  // Columns that cannot be read leave the search and sort as they are: the load below says why the
  // list could not be read, and the next reading keeps them.
  if (DBModule::FieldList(stTable->Text(), names, false)) {
    std::string format;
    if (std::find(names.begin(), names.end(), sortHeading_) == names.end()) {
      SortDir.clear();
      SortClause.clear();
      sortHeading_.clear();
    } else if (DBModule::ReadColProp(DBModule::CurrentTable, sortHeading_, "format", "Text", format)) {
      // The column may have come back with another format meanwhile.
      SortClause = DBModule::SortText(sortHeading_, format, SortDir == "desc");
    }
    FillSearchMenu(names, SearchColumn);
    WhereClause = SearchCondition(SearchField->Text(), names);
  }
  DBModule::LoadTable(stTable->Text(), *lbItems, WhereClause, SortClause);
  chkbuttons();
}

bool Window1::lbItems_CellBackgroundPaint(fw::Graphics& g, int row, int column) {
  if (row % 2 == 0) {
    g.ForeColor(kZebra);
    g.FillRect(0, 0, g.Width(), g.Height());
  }
  return false;
}

bool Window1::lbItems_CellTextPaint(fw::Graphics& g, int row, int column, int x, int y) {
  std::string text = lbItems->Cell(row, column);
  if (LinkColumn(column) && row < lbItems->ListCount()) {
    // White reads on the strong highlight only; on the pale one of an inactive selection the
    // link keeps its blue.
    g.ForeColor(lbItems->Selected(row) && lbItems->SelectionHighlighted() ? kLinkTextSelected : kLinkText);
    g.Underline(true);
    g.DrawString(text, 0, g.TextAscent(), g.Width(), true);
    return true;
  }
  return false;
}

void Window1::lbItems_MouseMove(int x, int y) {
  cMouseX = x;
  cMouseY = y;
  int column = lbItems->ColumnFromXY(x, y);
  int row = lbItems->RowFromXY(x, y);
  bool live = LinkColumn(column) && row >= 0 && !fw::Trim(lbItems->Cell(row, column)).empty();
  lbItems->MouseCursor(live ? fw::MouseCursor::PointingHand : fw::MouseCursor::Standard);
}

bool Window1::lbItems_CellClick(int row, int column, int x, int y) {
  if (column == 0 && x < 17) {
    EditRow(row);
    return true;
  }
  return false;
}

void Window1::lbItems_DoubleClick() {
  int column = lbItems->ColumnFromXY(cMouseX, cMouseY);
  int row = lbItems->RowFromXY(cMouseX, cMouseY);
  std::string format, why;
  std::string text = row >= 0 && column >= 0 ? lbItems->Cell(row, column) : "";
  bool blank = fw::Trim(text).empty();
  // Without the format the click could open the editor on a link or the browser on plain text.
  if (row >= 0 && !ColumnFormat(column, format, &why)) {
    DBModule::ShowFormatsUnread(why);
  } else if (format == "URL" && !blank) {
    desktop::OpenAddress(text, "The web address could not be opened.");
  } else if (format == "Link" && !blank) {
    // The stored shell-form path is decoded and handed to the desktop, never to a shell.
    fw::FolderItemPtr file = fw::GetFolderItem(text, true);
    desktop::OpenFile(file, file ? file->AbsolutePath() : text, "The linked file could not be opened.", "open it");
  } else if (row >= 0) {
    EditRow(row);
  }
  chkbuttons();
}

void Window1::lbItems_Change() { chkbuttons(); }

bool Window1::lbItems_HeaderPressed(int column) {
  const std::string heading = lbItems->Heading(column);
  std::string format, why;
  // The order follows the column's format as the file holds it now. Without it the press could
  // order numbers as text: it is said, and the grid stays as it is.
  if (!DBModule::ReadColProp(DBModule::CurrentTable, heading, "format", "Text", format, &why)) {
    DBModule::ShowFormatsUnread(why);
  } else {
    SortDir = SortDir == "asc" ? "desc" : "asc";
    sortHeading_ = heading;
    SortClause = DBModule::SortText(sortHeading_, format, SortDir == "desc");
    DBModule::LoadTable(stTable->Text(), *lbItems, WhereClause, SortClause);
  }
  chkbuttons();
  return true;
}

bool Window1::lbItems_KeyDown(const std::string& key) {
  if (!key.empty() && key[0] == 13 && lbItems->ListIndex() >= 0) EditRow(lbItems->ListIndex());
  return false;
}

void Window1::SmartSplitter1_Moved(int distance) {
  canvTop->DrawBackground();
  chkbuttons();
}

void Window1::Toolbar11_Action(fw::ToolItem* item) {
  if (item == Toolbar11->tiNewRow.get()) NewRow();
  if (item == Toolbar11->tiNewList.get()) NewList();
  if (item == Toolbar11->tiDeleteList.get()) DeleteList();
  if (item == Toolbar11->tiAddColumn.get()) AddColumn();
  if (item == Toolbar11->tiEditRow.get() && lbItems->ListIndex() != -1) EditRow(lbItems->ListIndex());
  if (item == Toolbar11->tiDeleteColumn.get()) DeleteColumn();
  if (item == Toolbar11->tiDeleteRow.get()) DeleteRow();
  if (item == Toolbar11->tiPrint.get()) PrintTable();
  chkbuttons();
}

// The hidden button reaches the transfer subsystem's test import only; the button is never shown.
void Window1::PushButton1_Action() {}
