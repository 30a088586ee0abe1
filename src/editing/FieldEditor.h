#pragma once
// One column's value in the record editor: the column's name on the left and, on the right, the
// control its format asks for (a value box, a picker behind a pop-up arrow, or a pop-up of the
// column's value list). `Value` always holds the field's current text.
#include <memory>
#include <string>

#include "framework/ContainerControl.h"
#include "framework/PopupArrow.h"
#include "framework/PopupMenu.h"
#include "framework/StaticText.h"
#include "framework/TextField.h"

class RecordEditor;

class FieldEditor : public fw::ContainerControl {
 public:
  // The separator of the stored value-list text.
  static constexpr const char* kListSeparator = "||";
  static constexpr const char* kEditListRow = "Edit List...";

  FieldEditor();
  FieldEditor(const std::string& name, const std::string& value, const std::string& dataType,
              const std::string& table);

  std::string Value;
  std::string DataType;
  std::string Table;
  // The hosting record editor (not owned: it owns this field editor).
  RecordEditor* ParentWindow = nullptr;
  // Why the column's value list could not be read the last time it was asked for ("" when it
  // was read): a record editor built while it could not be read is not shown.
  std::string ReadError;

  std::shared_ptr<fw::StaticText> stField;
  std::shared_ptr<fw::TextField> efValue;
  std::shared_ptr<fw::PopupArrow> PopupArrow1;
  // Among its controls only once it shows a value list; until then it holds its rows unshown.
  std::shared_ptr<fw::PopupMenu> popList;

  void Constructor(const std::string& name, const std::string& value, const std::string& dataType,
                   const std::string& table);
  void SetField(const std::string& name, const std::string& value);
  // Shows `value` as the field's value (its row chosen in a value list that has it), as if read.
  void ShowValue(const std::string& value);
  void EditList();

  bool PopupArrow1_MouseDown(int x, int y);
  void popList_Change();
  bool efValue_KeyDown(const std::string& key);
  void efValue_TextChange();

 private:
  void BuildList(const std::string& choose);
  void ChooseRow(const std::string& choose);
  void ShowList(const std::string& choose);
};
