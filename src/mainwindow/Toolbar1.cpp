/*
 * Builds the main window's toolbar by appending ten tool items through MakeItem, so the call order
 * is the order on the bar. Each item gets a name, a style, a caption and, where an artwork
 * function is passed, that function's picture as its icon. The two space items get no artwork.
 */
#include "mainwindow/Toolbar1.h"

#include <string>

#include "controls/sourcelist/Artwork.h"

namespace {

// Appends to `bar` before returning, so each call adds one item at the end. The returned pointer
// lets the constructor keep the item in its own field.
fw::ToolButtonPtr MakeItem(fw::Toolbar& bar, const std::string& name, int style, const std::string& caption,
                           fw::PicturePtr (*icon)()) {
  auto item = std::make_shared<fw::ToolButton>();
  item->Name(name);
  item->Style(style);
  item->Enabled(true);
  item->Caption(caption);
  item->HelpTag("");
  // A missing artwork file leaves the button without an icon; it still works.
  if (icon) item->Icon(icon());
  bar.Append(item);
  return item;
}

}  // namespace

Toolbar1::Toolbar1() {
  using fw::ToolButton;
  tiNewList = MakeItem(*this, "tiNewList", ToolButton::PushButtonStyle, "Add Table", &table_add_32);
  tiDeleteList = MakeItem(*this, "tiDeleteList", ToolButton::PushButtonStyle, "Delete Table", &table_delete_32);
  ToolItem1 = MakeItem(*this, "ToolItem1", ToolButton::SpaceStyle, "Untitled", nullptr);
  tiNewRow = MakeItem(*this, "tiNewRow", ToolButton::PushButtonStyle, "Add Row", &row_add_32);
  tiDeleteRow = MakeItem(*this, "tiDeleteRow", ToolButton::PushButtonStyle, "Delete Row", &row_delete_32);
  tiEditRow = MakeItem(*this, "tiEditRow", ToolButton::PushButtonStyle, "Edit Row", &EditRow);
  ToolItem2 = MakeItem(*this, "ToolItem2", ToolButton::SpaceStyle, "Untitled", nullptr);
  tiAddColumn = MakeItem(*this, "tiAddColumn", ToolButton::PushButtonStyle, "Add Column", &column_add_32);
  tiDeleteColumn =
      MakeItem(*this, "tiDeleteColumn", ToolButton::PushButtonStyle, "Delete Column", &column_delete_32);
  tiPrint = MakeItem(*this, "tiPrint", ToolButton::PushButtonStyle, "Print", &print1);
}
