#include "editing/FieldEditor.h"

#include "editing/RecordEditor.h"
#include "editing/frmCalendar.h"
#include "editing/wEditList.h"
#include "editing/wTextEdit.h"
#include "framework/App.h"
#include "framework/FileDialogs.h"
#include "framework/FolderItem.h"
#include "framework/Text.h"
#include "store/DBModule.h"

FieldEditor::FieldEditor() {
  SetBounds(0, 0, 432, 24);
  stField = Add<fw::StaticText>("stField", 8, 1, 144, 20);
  stField->Text("Untitled");
  stField->TabIndex(0);
  efValue = Add<fw::TextField>("efValue", 164, 1, 236, 22);
  efValue->TabIndex(3);
  PopupArrow1 = Add<fw::PopupArrow>("PopupArrow1", 412, 7, 10, 10);
  PopupArrow1->TabIndex(1);
  // The value list's pop-up is placed only for a column that shows it (see Constructor): a wide
  // list's editor would otherwise make a hidden native pop-up for every column.
  popList = std::make_shared<fw::PopupMenu>();
  popList->SetBounds(164, 46, 236, 20);
  popList->Visible(false);
  popList->TabIndex(2);
  for (auto& c : Controls()) c->LockLeft(false), c->LockTop(false), c->LockRight(false), c->LockBottom(false);
  popList->LockLeft(false), popList->LockTop(false), popList->LockRight(false), popList->LockBottom(false);

  PopupArrow1->MouseDown = [this](int x, int y) { return PopupArrow1_MouseDown(x, y); };
  popList->Change = [this] { popList_Change(); };
  efValue->KeyDown = [this](const std::string& k) { return efValue_KeyDown(k); };
  efValue->TextChange = [this] { efValue_TextChange(); };
}

FieldEditor::FieldEditor(const std::string& name, const std::string& value, const std::string& dataType,
                         const std::string& table)
    : FieldEditor() {
  Constructor(name, value, dataType, table);
}

void FieldEditor::Constructor(const std::string& name, const std::string& value, const std::string& dataType,
                              const std::string& table) {
  SetField(name, value);
  DataType = dataType;
  Table = table;
  efValue->Visible(true);
  PopupArrow1->Visible(DataType == "Link" || DataType == "Date" || DataType == "Text");
  // A date changes only through the calendar.
  if (DataType == "Date") efValue->ReadOnly(true);
  if (DataType != "List") {
    popList->Visible(false);
    return;
  }
  if (!popList->Container())
    Add(popList, "popList", popList->Left(), popList->Top(), popList->Width(), popList->Height());
  ShowList(value);
}

void FieldEditor::SetField(const std::string& name, const std::string& value) {
  stField->Text(name);
  efValue->Text(value);
  Value = value;
}

void FieldEditor::ShowValue(const std::string& value) {
  efValue->Text(value);
  if (DataType == "List") ChooseRow(value);
  Value = value;
}

void FieldEditor::ShowList(const std::string& choose) {
  popList->Visible(true);
  popList->Top(1);
  BuildList(choose);
  efValue->Visible(false);
}

void FieldEditor::BuildList(const std::string& choose) {
  std::string stored;
  // A list that could not be read is never shown as an empty one: the rows keep the list read
  // last, which is what the file holds.
  if (!DBModule::ReadColProp(Table, stField->Text(), "List", "", stored, &ReadError)) {
    ChooseRow(choose);
    return;
  }
  ReadError.clear();
  auto values = fw::Split(stored, kListSeparator);
  popList->DeleteAllRows();
  popList->AddRow(kEditListRow);
  popList->AddRow(fw::PopupMenu::kSeparator);
  popList->ListIndex(-1);
  for (const auto& v : values) {
    fw::Yield();
    if (v.empty()) continue;
    popList->AddRow(v);
    // Values compare exactly: choosing a row must never rewrite the stored text.
    if (!choose.empty() && choose == v) popList->ListIndex(popList->ListCount() - 1);
  }
}

// Chooses the last value row that reads as `choose`, or none.
void FieldEditor::ChooseRow(const std::string& choose) {
  popList->ListIndex(-1);
  if (choose.empty()) return;
  for (int i = popList->ListCount() - 1; i >= 2; --i)
    if (popList->List(i) == choose) {
      popList->ListIndex(i);
      return;
    }
}

void FieldEditor::popList_Change() {
  if (popList->ListIndex() < 0) return;
  std::string text = popList->Text();
  if (text == kEditListRow) {
    EditList();
    return;
  }
  Value = text;
}

void FieldEditor::EditList() {
  std::string stored, why;
  // A list that could not be read is not offered for editing as an empty one: its OK would store
  // what was typed there over the values the file holds.
  if (!DBModule::ReadColProp(Table, stField->Text(), "List", "", stored, &why)) {
    DBModule::ShowAlert("Error reading column property: " + why);
  } else {
    auto dlg = std::make_shared<wEditList>(fw::Join(fw::Split(stored, kListSeparator), fw::EndOfLine));
    // The list is stored by the dialog's OK: a list the store could not keep has been said by the
    // store, and the dialog stays up with what was typed. The rows below show what the file holds.
    dlg->Accept = [this](const std::string& text) {
      return DBModule::WriteFromDialog(
                 [&] {
                   return DBModule::SetColProp(Table, stField->Text(), "List",
                                               fw::Join(fw::Split(text, fw::EndOfLine), kListSeparator));
                 },
                 {Table, {stField->Text()}}) == DBModule::DialogWrite::Done;
    };
    dlg->ShowModalWithin(TrueWindow());
  }
  popList->ListIndex(-1);
  ShowList(Value);
}

bool FieldEditor::efValue_KeyDown(const std::string& key) {
  if (key.empty()) return false;
  const int code = static_cast<unsigned char>(key[0]);
  if (code == 27) {
    if (ParentWindow) {
      ParentWindow->result = false;
      ParentWindow->Hide();
    }
    return true;
  }
  if (DataType != "Number") return false;
  if (key == ".") return efValue->Text().find('.') != std::string::npos;
  if (code >= 32 && code <= 126) return !(code >= '0' && code <= '9');
  return false;
}

void FieldEditor::efValue_TextChange() { Value = efValue->Text(); }

bool FieldEditor::PopupArrow1_MouseDown(int, int) {
  if (DataType == "Link") {
    if (auto f = fw::GetOpenFolderItem("")) {
      efValue->Text(f->ShellPath());
      Value = efValue->Text();
    }
  } else if (DataType == "Date") {
    auto cal = std::make_shared<frmCalendar>();
    cal->ShowModal();
    if (cal->result) {
      efValue->Text(cal->now.SQLDate());
      Value = efValue->Text();
    }
    cal->Close();
  } else if (DataType == "Text") {
    auto dlg = std::make_shared<wTextEdit>();
    dlg->TextArea1->Text(efValue->Text());
    dlg->ShowModalWithin(TrueWindow());
    if (dlg->result) {
      Value = dlg->TextArea1->Text();
      efValue->Text(Value);
    }
  }
  return true;
}
