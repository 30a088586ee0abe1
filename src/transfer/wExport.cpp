/*
 * Builds the export sheet and leaves the user's choice in its members, for the caller to read once
 * the sheet hides: the format row in popExport (0 HTML, 1 and 2 delimited), the delimiter text,
 * result and ExportFile. chkbuttons keeps both export buttons and the delimiter box in step with
 * the format and the delimiter, on open, on a format change and on each edit of the delimiter.
 * Every button and Escape sets result before Hide, so a hidden sheet always holds a decided
 * result.
 */
#include "transfer/wExport.h"

#include "app/FileTypes1.h"
#include "controls/sourcelist/CanvasLine.h"
#include "framework/FileDialogs.h"

wExport::wExport(const std::string& tableName) {
  Title("Untitled");
  Frame(FrameType::Sheet);
  Resizeable(true);
  SetBounds(200, 200, 372, 142);
  MinWidth(64);
  MinHeight(64);
  MaximizeButton(false);

  StaticText1 = Add<fw::StaticText>("StaticText1", 20, 14, 67, 20);
  StaticText1->Text("Export To");

  popExport = Add<fw::PopupMenu>("popExport", 99, 13, 253, 20);
  popExport->AddRow("HTML");
  popExport->AddRow("Delimited With Column Names");
  popExport->AddRow("Delimited Without Column Names");
  popExport->ListIndex(0);

  StaticText2 = Add<fw::StaticText>("StaticText2", 20, 55, 61, 20);
  StaticText2->Text("Delimiter");

  txtDelimiter = Add<fw::TextField>("txtDelimiter", 99, 54, 29, 22);
  txtDelimiter->Text(",");

  CanvasLine1 = Add<CanvasLine>("CanvasLine1", 0, 88, 372, 6);

  btnCancel = Add<fw::PushButton>("btnCancel", 20, 106, 80, 20);
  btnCancel->Caption("Cancel");
  btnCancel->Cancel(true);

  btnExportFile = Add<fw::PushButton>("btnExportFile", 112, 106, 137, 20);
  btnExportFile->Caption("Save To Clipboard");

  btnExport = Add<fw::PushButton>("btnExport", 261, 106, 91, 20);
  btnExport->Caption("Save To File");
  btnExport->Default(true);

  // The handlers are connected only after ListIndex(0) is set, so that setting raises no Change;
  // Event_Open runs chkbuttons instead.
  popExport->Change = [this] { popExport_Change(); };
  txtDelimiter->TextChange = [this] { chkbuttons(); };
  txtDelimiter->KeyDown = [this](const std::string& k) { return txtDelimiter_KeyDown(k); };
  btnCancel->Action = [this] { btnCancel_Action(); };
  btnExportFile->Action = [this] { btnExportFile_Action(); };
  btnExport->Action = [this] { btnExport_Action(); };

  DefaultName = tableName;
}

void wExport::chkbuttons() {
  const int k = popExport->ListIndex();
  // Delimited values joined by nothing would read back as one, wherever they go; so would values
  // joined by a quote mark, which every value is quoted with.
  const std::string delimiter = txtDelimiter->Text();
  // An index below 0 (no row chosen) fails both tests and disables everything. For a delimited
  // format, "," or ";" enables export, while "" or a delimiter holding a quote does not.
  const bool ready = k == 0 || (k > 0 && !delimiter.empty() && delimiter.find('"') == std::string::npos);
  btnExport->Enabled(ready);
  btnExportFile->Enabled(ready);
  txtDelimiter->Enabled(k > 0);
  StaticText2->Enabled(k > 0);
}

void wExport::popExport_Change() {
  chkbuttons();
  // Only the delimited rows (1 and 2) move the focus to the delimiter box.
  if (popExport->ListIndex() >= 1) txtDelimiter->SetFocus();
}

// Escape cancels; every other key goes to the box, which takes no tab ("/t" stands for one).
bool wExport::txtDelimiter_KeyDown(const std::string& key) {
  if (key.empty()) return false;
  // Character 27 is Escape; any other key returns false, so the box handles it.
  if (key[0] == 27) {
    result = Cancelled;
    Hide();
    return true;
  }
  return false;
}

bool wExport::Event_KeyDown(const std::string& key) {
  if (key.empty() || key[0] != 27) return false;
  result = Cancelled;
  Hide();
  return true;
}

void wExport::btnExport_Action() {
  const bool html = popExport->ListIndex() == 0;
  fw::FileTypePtr type = html ? FileTypes1::HTML() : FileTypes1::Csv();
  // Both delimited formats suggest .csv: a table named People in a delimited format gives
  // People.csv. A cancelled save dialog leaves ExportFile null, and result becomes Cancelled.
  ExportFile = fw::GetSaveFolderItem(type ? type->Filter() : std::string(), DefaultName + (html ? ".html" : ".csv"));
  result = ExportFile ? ToFile : Cancelled;
  Hide();
}

void wExport::btnCancel_Action() {
  result = Cancelled;
  Hide();
}

void wExport::btnExportFile_Action() {
  result = ToClipboard;
  // A null ExportFile is the case in which Deliver puts the text on the clipboard.
  ExportFile = nullptr;
  Hide();
}

void wExport::Event_Open() {
  chkbuttons();
  fw::Window::Event_Open();
}
