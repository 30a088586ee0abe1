// The enabled and visible states of the main window, derived afresh from what it shows.
#include <optional>

#include "carbon/Carbon.h"
#include "controls/searchfield/MacOSXSearchField.h"
#include "controls/sourcelist/AppleListbox.h"
#include "framework/App.h"
#include "framework/Text.h"
#include "framework/Toolbar.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/Window1.h"
#include "store/DBModule.h"

bool Window1::TableChosen() const { return lbSource && lbSource->GetSelectedRow() != nullptr; }

// Whether the list shown has columns, as the store counts them. When the store cannot count them
// (another program holding the file past the wait), the grid's headings answer: the list shown is
// still there, and the commands on it stay offered as long as it is shown.
bool Window1::ShownListHasColumns() const {
  const int count = DBModule::FieldCount(stTable->Text());
  if (count >= 0) return count > 0;
  return !fw::Trim(lbItems->Heading(0)).empty();
}

void Window1::chkbuttons() {
  formatCache_.clear();
  const bool chosen = TableChosen();
  // A chosen list that could not be read (another program holding the file) shows none of its
  // columns and rows, so nothing that works on them is offered until it is read.
  const bool read = DBModule::ListRead(*lbItems);
  // The column count is asked only while a table is chosen and read, and once for all the rules.
  std::optional<bool> counted;
  auto hasColumns = [&] {
    if (!counted) counted = chosen && read && ShownListHasColumns();
    return *counted;
  };
  Toolbar11->tiDeleteList->Enabled(chosen);
  Toolbar11->tiDeleteRow->Enabled(lbItems->SelCount() > 0);
  Toolbar11->tiPrint->Enabled(chosen && lbItems->ListCount() > 0);
  Toolbar11->tiEditRow->Enabled(lbItems->SelCount() > 0);
  Toolbar11->tiDeleteColumn->Enabled(hasColumns());
  stTable->Visible(chosen);
  SearchField->Enabled(hasColumns());
  SearchField->Visible(chosen);
  stCount->Visible(chosen);
  stCount->Text(read ? fw::Str(lbItems->ListCount()) + " Records" : std::string("List not read"));
  stCount->Left(lbSource->Width() + 5);
  auto* app = fw::App::Current();
  Title("Orvanta " + (app ? app->ShortVersion() : std::string()));
  Toolbar11->tiNewRow->Enabled(hasColumns());
  Toolbar11->tiAddColumn->Enabled(chosen && read);
}

bool Window1::ToolbarVisible() const {
  return carbon::IsWindowToolbarVisible(carbon::GetWindowRefOf(const_cast<Window1*>(this)));
}

void Window1::ToolbarVisible(bool value) {
  carbon::ShowHideWindowToolbar(carbon::GetWindowRefOf(this), value, true);
}
