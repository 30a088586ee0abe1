#pragma once
// The list box: a flat grid or a hierarchical list of lines, backed by its own model (no widget per
// cell), drawn cell by cell with paint events the program can take over.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Control.h"
#include "framework/Graphics.h"

class QAbstractScrollArea;

namespace fw {

class Listbox;

// A column of a list box, as Column(i) hands it out.
class ListColumn {
 public:
  ListColumn(Listbox* list, int index) : list_(list), index_(index) {}
  // The width in pixels as laid out now; -1 for a column that does not exist.
  int WidthActual() const;
  void WidthActual(int pixels);
  // The width as written in ColumnWidths ("40", "25%", "*", "2*").
  std::string WidthExpression() const;
  void WidthExpression(const std::string& e);

 private:
  Listbox* list_;
  int index_;
};

class Listbox : public Control {
 public:
  enum CellTypes { TypeDefault = 0, TypeNormal = 1, TypeCheckBox = 2, TypeEditable = 3 };
  enum CheckStates { Unchecked = 0, Checked = 1, Indeterminate = 2 };
  enum SelectionTypes { SelectionSingle = 0, SelectionMultiple = 1 };
  enum SortDirections { SortDescending = -1, SortNone = 0, SortAscending = 1 };

  Listbox();
  ~Listbox() override;

  // Rows. In hierarchical mode a row is a visible line.
  void AddRow(const std::string& text = "");
  // Several cells at once, one per column from column 0.
  void AddRow(const std::vector<std::string>& cells);
  void AddFolder(const std::string& text);
  void InsertRow(int row, const std::string& text, int indent = 0);
  void InsertFolder(int row, const std::string& text, int indent = 0);
  void RemoveRow(int row);
  void DeleteAllRows();
  int ListCount() const { return static_cast<int>(rows_.size()); }
  // The row added or inserted last (-1 before any).
  int LastIndex() const { return lastIndex_; }

  // Selection.
  int ListIndex() const;
  void ListIndex(int row);
  bool Selected(int row) const;
  void Selected(int row, bool v);
  int SelCount() const { return selCount_; }
  int SelectionType() const { return selectionType_; }
  void SelectionType(int t);
  bool RequiresSelection() const { return requiresSelection_; }
  void RequiresSelection(bool v) { requiresSelection_ = v; }
  // The text of the selected row's first cell ("" without a selection).
  std::string Text() const;

  // Columns and headings.
  int ColumnCount() const { return columnCount_; }
  void ColumnCount(int n);
  std::string ColumnWidths() const { return columnWidths_; }
  void ColumnWidths(const std::string& widths);
  ListColumn Column(int i) { return ListColumn(this, i); }
  bool ColumnsResizable() const { return columnsResizable_; }
  void ColumnsResizable(bool v) { columnsResizable_ = v; }
  bool HasHeading() const { return hasHeading_; }
  void HasHeading(bool v);
  std::string Heading(int column) const;
  // Every column's heading, one per column.
  const std::vector<std::string>& Headings() const { return headings_; }
  // Heading(-1, text) sets all headings from tab-separated text.
  void Heading(int column, const std::string& text);
  int ColumnType(int column) const;
  void ColumnType(int column, int type);
  int SortedColumn() const { return sortedColumn_; }
  void SortedColumn(int column);
  int ColumnSortDirection(int column) const;
  void ColumnSortDirection(int column, int direction);
  // Sorts the rows by the sorted column in its direction (flat lists only).
  void Sort();

  // Cells.
  std::string Cell(int row, int column) const;
  void Cell(int row, int column, const std::string& text);
  std::string RowTag(int row) const;
  void RowTag(int row, const std::string& tag);
  void RowTag(int row, long long tag) { RowTag(row, std::to_string(tag)); }
  std::string CellTag(int row, int column) const;
  void CellTag(int row, int column, const std::string& tag);
  // Every cell of a row with its tag, column by column, read in one pass over the row (Cell and
  // CellTag walk it from its start each time). The texts hold only until the row changes.
  void EachCell(int row, const std::function<void(int column, std::string_view text, std::string_view tag)>& each) const;
  // The cell's own type (TypeDefault follows its column).
  int CellType(int row, int column) const;
  void CellType(int row, int column, int type);
  bool CellCheck(int row, int column) const;
  void CellCheck(int row, int column, bool v);
  int CellState(int row, int column) const;
  void CellState(int row, int column, int state);

  // Hierarchy.
  bool Hierarchical() const { return hierarchical_; }
  void Hierarchical(bool v);
  // Setting a folder line expanded runs the expand handling before it returns; lines added then go
  // under it. Collapsing removes its descendant lines and runs the collapse handling.
  bool Expanded(int row) const;
  void Expanded(int row, bool v);
  bool RowIsFolder(int row) const;
  void RowIsFolder(int row, bool v);
  // Depth of a line below the top level (0 for top-level lines).
  int RowDepth(int row) const;
  // Pixels per level of indentation (and the width of the disclosure area) in hierarchical mode.
  int IndentWidth() const { return indentWidth_; }
  void IndentWidth(int v);

  // Geometry and appearance.
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void DefaultRowHeight(int h);
  // The height every line has (DefaultRowHeight, or one worked out from the font when that is -1).
  int RowHeight() const;
  int HeaderHeight() const;
  int ScrollPosition() const { return scrollPosition_; }
  void ScrollPosition(int row);
  std::string TextFont() const { return textFont_; }
  void TextFont(const std::string& f);
  double TextSize() const { return textSize_; }
  void TextSize(double s);
  bool Border() const { return border_; }
  void Border(bool v);
  bool UseFocusRing() const { return useFocusRing_; }
  void UseFocusRing(bool v) { useFocusRing_ = v; }
  bool EnableDragReorder() const { return enableDragReorder_; }
  void EnableDragReorder(bool v) { enableDragReorder_ = v; }
  // True while the window that holds the list is the active one.
  bool Active() const;
  // True while a selection is drawn in the strong highlight (the list has the keyboard focus in the
  // active window), on which text reads in white; otherwise it is drawn in a pale grey, on which
  // text reads in dark colours.
  bool SelectionHighlighted() const { return HasFocus() && Active(); }
  // The row and column under a point in the control's coordinates (-1 for none).
  int RowFromXY(int x, int y) const;
  int ColumnFromXY(int x, int y) const;
  // Repaints one cell (-1 for a whole row or column).
  void InvalidateCell(int row, int column);
  // The cell area in the control's coordinates (column 0 of a hierarchical line includes its indent).
  void CellBounds(int row, int column, int& x, int& y, int& w, int& h) const;

  // Events.
  virtual void Event_Change();
  virtual bool Event_CellBackgroundPaint(Graphics& g, int row, int column);
  virtual bool Event_CellTextPaint(Graphics& g, int row, int column, int x, int y);
  virtual bool Event_CellClick(int row, int column, int x, int y);
  virtual void Event_CellAction(int row, int column);
  virtual void Event_CellTextChange(int row, int column);
  virtual void Event_DoubleClick();
  virtual bool Event_HeaderPressed(int column);
  virtual void Event_ExpandRow(int row);
  virtual void Event_CollapseRow(int row);
  virtual bool Event_DragRow(int row);
  virtual bool Event_DragReorderRows(int newPosition, int parentRow);
  std::function<void()> Change;
  std::function<bool(Graphics&, int, int)> CellBackgroundPaint;
  std::function<bool(Graphics&, int, int, int, int)> CellTextPaint;
  std::function<bool(int, int, int, int)> CellClick;
  std::function<void(int, int)> CellAction;
  std::function<void(int, int)> CellTextChange;
  std::function<void()> DoubleClick;
  std::function<bool(int)> HeaderPressed;
  std::function<void(int)> ExpandRow;
  std::function<void(int)> CollapseRow;
  std::function<bool(int)> DragRow;
  std::function<bool(int, int)> DragReorderRows;

  // Framework use.
  QWidget* EventWidget() const override;
  void PaintViewport(QPainter& p, int width, int height);
  void MousePressed(int vx, int vy, bool shift, bool toggle);
  void MouseDoubleClicked(int vx, int vy);
  void MouseReleased(int vx, int vy);
  void MouseDragged(int vx, int vy);
  bool KeyPressed(int qtKey);
  std::vector<int> ColumnLefts(int availableWidth) const;
  int AvailableWidth() const;
  void SyncScrollBar();

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void Attached() override;

 private:
  struct Extra;
  // A grid may hold a million rows: a row keeps its texts packed (see PackedAt in Listbox.cpp), so
  // short cells and tags cost no heap block of their own.
  struct Row {
    std::string cells;  // the cell texts from column 0
    std::string tags;   // the row tag, then the cell tags from column 0
    std::unique_ptr<Extra> extra;
    int depth = 0;
    bool folder = false;
    bool expanded = false;
    bool selected = false;
  };
  struct Expansion {
    int parent;
    int next;
  };

  bool ValidRow(int row) const { return row >= 0 && row < ListCount(); }
  bool ValidCell(int row, int column) const { return ValidRow(row) && column >= 0 && column < columnCount_; }
  void Insert(int at, std::string packedCells, int depth, bool folder);
  void Add(std::string packedCells, bool folder);
  Extra& ExtraOf(Row& r);
  void SetSelection(int row, bool v, bool raise);
  void ClearSelection(bool raise);
  void SelectOnly(int row);
  int RowAtViewportY(int vy) const;
  int ColumnAtViewportX(int vx) const;
  int VisibleRows() const;
  void ScrollToShow(int row);
  void Repaint();
  std::vector<std::string> ParsedWidths() const;
  bool InDisclosure(int row, int vx) const;
  int CellLeftInset(int row, int column) const;
  int TextMetrics(int* ascent = nullptr) const;
  void ScheduleSync();

  std::vector<Row> rows_;
  std::vector<std::string> headings_;
  std::vector<int> columnTypes_;
  std::vector<int> sortDirections_;
  std::vector<Expansion> expanding_;
  QAbstractScrollArea* area_ = nullptr;
  std::string columnWidths_;
  std::string textFont_ = "System";
  double textSize_ = 0;
  mutable int fontHeight_ = -1, fontAscent_ = 0;
  int columnCount_ = 1;
  int lastIndex_ = -1;
  int selected_ = -1;  // single selection
  int selCount_ = 0;
  int selectionType_ = SelectionSingle;
  int defaultRowHeight_ = -1;
  int scrollPosition_ = 0;
  int sortedColumn_ = -1;
  int indentWidth_ = 16;
  int anchor_ = -1;
  int resizingColumn_ = -1;
  int resizeStartX_ = 0;
  int resizeStartWidth_ = 0;
  int dragRow_ = -1;
  int pressX_ = 0, pressY_ = 0;
  bool dragging_ = false;
  bool syncPending_ = false;
  bool hierarchical_ = false;
  bool hasHeading_ = false;
  bool requiresSelection_ = false;
  bool columnsResizable_ = false;
  bool border_ = true;
  bool useFocusRing_ = true;
  bool enableDragReorder_ = false;
};

}  // namespace fw
