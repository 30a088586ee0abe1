#pragma once
// The main window's toolbar: eight command buttons in three groups, separated by two spaces.
#include "framework/ToolButton.h"
#include "framework/Toolbar.h"

class Toolbar1 : public fw::Toolbar {
 public:
  Toolbar1();

  fw::ToolButtonPtr tiNewList;
  fw::ToolButtonPtr tiDeleteList;
  fw::ToolButtonPtr ToolItem1;
  fw::ToolButtonPtr tiNewRow;
  fw::ToolButtonPtr tiDeleteRow;
  fw::ToolButtonPtr tiEditRow;
  fw::ToolButtonPtr ToolItem2;
  fw::ToolButtonPtr tiAddColumn;
  fw::ToolButtonPtr tiDeleteColumn;
  fw::ToolButtonPtr tiPrint;
};
