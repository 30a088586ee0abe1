#pragma once
// Chooses the kind of export (HTML, delimited with or without a line of column names), the
// delimiter and the target: a file chosen in a save dialog, or the clipboard.
#include <memory>
#include <string>

#include "framework/FolderItem.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/TextField.h"
#include "framework/Window.h"

class CanvasLine;

class wExport : public fw::Window {
 public:
  enum Result { Cancelled = 0, ToClipboard = 1, ToFile = 3 };

  // The table's name is the stem of the suggested file name.
  explicit wExport(const std::string& tableName);

  int32_t result = Cancelled;
  fw::FolderItemPtr ExportFile;
  std::string DefaultName;

  std::shared_ptr<fw::StaticText> StaticText1;
  std::shared_ptr<fw::PopupMenu> popExport;
  std::shared_ptr<fw::StaticText> StaticText2;
  std::shared_ptr<fw::TextField> txtDelimiter;
  std::shared_ptr<CanvasLine> CanvasLine1;
  std::shared_ptr<fw::PushButton> btnCancel;
  std::shared_ptr<fw::PushButton> btnExportFile;
  std::shared_ptr<fw::PushButton> btnExport;

  void popExport_Change();
  bool txtDelimiter_KeyDown(const std::string& key);
  void btnExport_Action();
  void btnCancel_Action();
  void btnExportFile_Action();
  void Event_Open() override;
  bool Event_KeyDown(const std::string& key) override;
  void chkbuttons();
};
