#pragma once
// The main window: the source list of tables, the records grid of the chosen table, the splitter
// between them, the header strip with the table's name and the search field, the bottom bar with
// the record count, and the toolbar. Implemented across several files by concern:
//   Window1.cpp          layout, controls, menu-item accessors, shared instance
//   Window1Open.cpp      opening, geometry, closing, preferences
//   Window1Enabling.cpp  chkbuttons, ToolbarVisible
//   Window1Menus.cpp     menu handlers and enabling, page setup, passwords, help
//   Window1Events.cpp    source-list, grid, splitter and toolbar events
//   Window1Search.cpp    search menu and search
//   Window1Commands.cpp  table and column commands
//   Window1Rows.cpp      row commands (record editor, row deletion)
//   Window1Transfer.cpp  import, export and printing
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/Listbox.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/ToolButton.h"
#include "framework/Window.h"

namespace fw {
class Graphics;
class MenuItem;
class PrinterSetup;
class RecordSet;
}  // namespace fw

class AppleListbox;
class SmartSplitter;
class MacOSXSearchField;
class MacOSXMenu;
class GradientCanvas;
class Toolbar1;
class plist;

class Window1 : public fw::Window {
 public:
  Window1();
  ~Window1() override;

  // The framework's shared instance of this class: the existing main window, or a new one.
  static std::shared_ptr<Window1> SharedInstance();
  // Forgets the shared instance (the program's finalisation, and tests that open a fresh one).
  static void ReleaseSharedInstance();

  // Fields.
  int cMouseX = 0;
  int cMouseY = 0;
  std::string SortDir;
  std::string WhereClause;
  std::string SortClause;
  // The column the search looks in, chosen from the search menu; none for every column (the
  // menu's last entry, whatever a column is named).
  std::optional<std::string> SearchColumn;
  std::string PrintSettings;
  std::shared_ptr<fw::PrinterSetup> printSetup;
  std::shared_ptr<plist> prefs;

  // Whether the window's toolbar is shown (the native window's own state).
  bool ToolbarVisible() const;
  void ToolbarVisible(bool value);

  // Construction.
  void Layout();
  void CreateControls();

  // Control event handlers.
  void lbSource_Change();
  bool lbSource_CellClick(int row);
  bool lbSource_KeyDown(const std::string& key);
  bool lbItems_CellBackgroundPaint(fw::Graphics& g, int row, int column);
  bool lbItems_CellTextPaint(fw::Graphics& g, int row, int column, int x, int y);
  void lbItems_MouseMove(int x, int y);
  bool lbItems_CellClick(int row, int column, int x, int y);
  void lbItems_DoubleClick();
  void lbItems_Change();
  bool lbItems_HeaderPressed(int column);
  bool lbItems_KeyDown(const std::string& key);
  void SmartSplitter1_Moved(int distance);
  void SearchField_MenuChanged(const std::shared_ptr<MacOSXMenu>& menu, int item);
  void SearchField_SearchCleared();
  void SearchField_Search(const std::string& text);
  void Toolbar11_Action(fw::ToolItem* item);
  void PushButton1_Action();

  // Menu items of the window's menu bar, found by name.
  fw::MenuItem* HelpMenu() const;
  fw::MenuItem* HelpHomePage() const;
  fw::MenuItem* HelpManual() const;
  fw::MenuItem* MenuAbout() const;
  fw::MenuItem* DataBaseMenu() const;
  fw::MenuItem* DatabaseDeleteColumn() const;
  fw::MenuItem* DatabaseAddColumn() const;
  fw::MenuItem* UntitledSeparator0() const;
  fw::MenuItem* DatabaseDeleteRow() const;
  fw::MenuItem* DatabaseEditRow() const;
  fw::MenuItem* DatabaseNewRow() const;
  fw::MenuItem* EditMenu() const;
  fw::MenuItem* EditSelectAll() const;
  fw::MenuItem* UntitledMenu0() const;
  fw::MenuItem* EditClear() const;
  fw::MenuItem* EditPaste() const;
  fw::MenuItem* EditCopy() const;
  fw::MenuItem* EditCut() const;
  fw::MenuItem* UntitledMenu1() const;
  fw::MenuItem* EditUndo() const;
  fw::MenuItem* FileMenu() const;
  fw::MenuItem* FilePrint() const;
  fw::MenuItem* FilePageSetup() const;
  fw::MenuItem* UntitledSeparator1() const;
  fw::MenuItem* FileRemovePassword() const;
  fw::MenuItem* FileAddPassword() const;
  fw::MenuItem* UntitledSeparator2() const;
  fw::MenuItem* FileImport() const;
  fw::MenuItem* FileExport() const;
  fw::MenuItem* UntitledSeparator() const;
  fw::MenuItem* FileDelete() const;
  fw::MenuItem* FIleNew() const;
  fw::MenuItem* FileQuit() const;

  // Commands.
  void chkbuttons();
  void SetUpSearchMenu();
  void PerformSearch(const std::string& text);
  void NewList();
  void DeleteList();
  void AddColumn();
  void DeleteColumn();
  void DoPageSetup();
  // Sets the protected state from the file at the data file's path after Add Password (`key`, the
  // password added) or Remove Password (`key` empty), and reports a failure.
  void AfterPasswordRewrite(bool done, const std::string& key);

  void EditRow(int row);
  void NewRow();
  void DeleteRow();
  // Delete Row once confirmed: deletes grid row `row` from the list while the file's row still
  // holds what the grid shows. False when it did not and the list was read again.
  bool DeleteShownRow(int row);
  void PrintTable();

  // Export writers and the printer's look-ups by heading (Window1Transfer.cpp).
  void ExportHTML(const fw::FolderItemPtr& file);
  void ExportToCSV(const fw::FolderItemPtr& file, bool header, const std::string& delimiter);
  int PrintHeader(fw::Graphics& g, const std::vector<std::string>& headings, int& y);
  int GetColumnWidth(const std::string& heading);
  // The left edge of each printed column on the page `g`, and the right edge of the last; empty
  // when the page has no readable room for them all. A column's text keeps kPrintGap clear of
  // the next column.
  std::vector<int> PrintedEdges(const fw::Graphics& g, const std::vector<std::string>& headings);
  static constexpr int kPrintGap = 4;
  static int PrintMinimumWidth(const fw::Graphics& g);
  // How many columns the page `g` holds at the readable minimum.
  static int PrintableColumns(const fw::Graphics& g);
  // Says that `chosen` columns do not fit where `fitting` do; `turned` names the way of turning the
  // page that gives it more width ("landscape" or "portrait"), "" when turning gives none.
  static void ShowColumnsDoNotFit(int fitting, int chosen, const std::string& turned);
  bool ImportRecords(const fw::FolderItemPtr& file, const std::string& delimiter, const std::string& table,
                     int64_t& imported, int64_t& unclosedQuoteLine);
  std::string GetColumnValue(int row, const std::string& heading);

  // Menu handlers (each returns True: the command was handled).
  void AddMenuHandlers();
  bool _FIleNew_Action();
  bool _FileDelete_Action();
  bool _FilePrint_Action();
  bool _DatabaseNewRow_Action();
  bool _DatabaseDeleteRow_Action();
  bool _DatabaseAddColumn_Action();
  bool _DatabaseDeleteColumn_Action();
  bool _FilePageSetup_Action();
  bool _FileAddPassword_Action();
  bool _FileRemovePassword_Action();
  bool _HelpManual_Action();
  bool _HelpHomePage_Action();
  bool _FileExport_Action();
  bool _MenuAbout_Action();
  bool _FileImport_Action();
  bool _DatabaseEditRow_Action();

  // Framework window events.
  void Event_Open() override;
  void Event_Resizing() override;
  void Event_Resized() override;
  void Event_Moved() override;
  void Event_Close() override;
  void Event_EnableMenuItems() override;

  // Controls.
  std::shared_ptr<AppleListbox> lbSource;
  std::shared_ptr<fw::Listbox> lbItems;
  std::shared_ptr<SmartSplitter> SmartSplitter1;
  std::shared_ptr<MacOSXSearchField> SearchField;
  std::shared_ptr<GradientCanvas> GradientCanvas1;
  std::shared_ptr<fw::StaticText> stCount;
  std::shared_ptr<Toolbar1> Toolbar11;
  std::shared_ptr<GradientCanvas> canvTop;
  std::shared_ptr<fw::StaticText> stTable;
  std::shared_ptr<fw::PushButton> PushButton1;

 private:
  void CreateControlsStep();
  fw::MenuItem* MenuNamed(const std::string& name) const;
  void PlaceSearchField();
  void SayPreferencesUnread(const fw::FolderItemPtr& file);
  void StoreBounds();  // the window's bounds into the preferences, not saved yet
  void WriteBounds();
  bool TableChosen() const;
  bool ShownListHasColumns() const;
  bool ColumnFormat(int column, std::string& format, std::string* why = nullptr) const;
  bool LinkColumn(int column) const;
  void ChooseTable(const std::string& name);
  void ReadChosenListAgain();
  // A row command found its row no longer the one the grid shows: the user is told (`explanation`
  // says what became of the command) and the list is read again.
  void RowChangedElsewhere(const std::string& explanation);
  // True while the record set's current row holds exactly what grid row `row` shows.
  bool RowAsShown(int row, const fw::RecordSet& rs) const;
  void FillSearchMenu(const std::vector<std::string>& names, const std::optional<std::string>& chosen);
  // The search menu offers the list's columns as they are now, with the column the search looks in
  // kept while the list has it; columns that cannot be read leave the menu as it is.
  void KeepSearchMenu();
  // The where-text of a search for `text` in the chosen column or, with none chosen, in `columns`.
  std::string SearchCondition(const std::string& text, const std::vector<std::string>& columns) const;
  void ClearGrid();
  void ResetSearchAndSort();
  // After a command met a data file another program put in place of the open one: the store opens
  // the file now there, and the window reads its lists and the chosen list again.
  void FollowDataFile();
  void ReadDataFileAgain();
  bool rechoosing_ = false;  // the chosen list is chosen again in the source list, not by the user

  // Column formats read since the last state change (every change ends in chkbuttons, which
  // empties it), so scrolling and repainting ask the store once per column, not once per cell.
  mutable std::map<std::string, std::string> formatCache_;
  mutable std::string formatCacheTable_;
  // The heading the grid is sorted by ("" for none), for reading the list again with its sort.
  std::string sortHeading_;
};
