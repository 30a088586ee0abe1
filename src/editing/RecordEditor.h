#pragma once
// The sheet in which a row of the current table is filled in or changed: one field editor per grid
// column, in the grid's order, above a separator and the "Cancel" and "Save" buttons. "Save" writes
// the row itself (an update through the given record set, or an insert through the store) and
// commits; `result` tells the caller whether that succeeded.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editing/FieldEditor.h"
#include "framework/Canvas.h"
#include "framework/PushButton.h"
#include "framework/ScrollingContainer.h"
#include "framework/Window.h"
#include "framework/db/Database.h"

namespace fw {
class Listbox;
}

class RecordEditor : public fw::Window {
 public:
  RecordEditor(std::shared_ptr<fw::Listbox> sourceList, const std::string& table, bool newRec, fw::RecordSetPtr rs);
  ~RecordEditor() override;

  std::vector<std::shared_ptr<FieldEditor>> Containers;
  bool result = false;
  std::shared_ptr<fw::Listbox> SourceList;
  std::string Table;
  std::shared_ptr<fw::DatabaseRecord> DBRec;
  fw::RecordSetPtr RS;
  bool NewRec = false;
  // Why a column's format or value list could not be read ("" when every one was): an editor
  // without them would take any text for a number and offer no calendar or values, so it is not
  // shown.
  std::string ReadError;
  // A "Save" found the row no longer holding what was read for the editor (another program changed
  // or deleted it): nothing was written then, the user was told, and the editor read the row again
  // (RS is the row as it then was). Its caller reads the list again once it has closed.
  bool RowChanged = false;
  // The row was gone when it was read again: "Save" says so and writes nothing.
  bool RowDeleted = false;

  std::shared_ptr<fw::Canvas> lineCanvas;
  std::shared_ptr<fw::PushButton> btnCancel;
  std::shared_ptr<fw::PushButton> btnCreate;
  // Holds the field editors, down to the separator line; they scroll in it when the editor would
  // otherwise be taller than the screen.
  std::shared_ptr<fw::ScrollingContainer> fieldPane;

  void lineCanvas_Paint(fw::Graphics& g);
  void btnCancel_Action();
  void btnCreate_Action();
  bool Event_KeyDown(const std::string& key) override;
  void DrawContainers(bool newRec);
  void SaveAttachments(int64_t rowId);

 private:
  static constexpr int kDesignedHeight = 121;
  void FitOnScreen();
  bool SaveExisting();
  void ReadRowAgain();
  bool SaveNew();
};
