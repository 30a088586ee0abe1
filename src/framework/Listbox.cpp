/*
 * Implements a list control drawn by hand on a Qt scroll area, with columns, optional headings, a
 * tree of folder rows, check-box cells, and single or multiple selection. Each row keeps its cell
 * texts and tags as one packed string, so reading a cell walks the entries from the start; the
 * rarely used per-cell types and check states live in a separately allocated Extra. ListWidget
 * forwards paint, resize, mouse, wheel and key events to the Listbox. The Listbox keeps
 * scrollPosition_ as the first visible row and copies it into the vertical scroll bar through
 * SyncScrollBar. On every insert and removal, the row indices in selected_, anchor_, lastIndex_
 * and the expanding_ stack are shifted so they keep naming the same rows.
 */
#include "framework/Listbox.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "framework/App.h"
#include "framework/Text.h"

namespace fw {

// Per-row data that most rows never need: kept apart so a plain row stays small.
struct Listbox::Extra {
  // Type overrides for this row's cells, one per column. A TypeDefault entry defers to the
  // column's type, and the vector grows only as far as the highest column that was set.
  std::vector<int> cellTypes;
  // Check states for this row's cells, kept between 0 and 2; columns past the end of the vector
  // read as Unchecked.
  std::vector<int> cellStates;
};

namespace {

// Texts packed one after another, each as its length (base 128, low bits first) and its bytes. A
// missing entry reads as "".
bool NextPacked(const std::string& packed, size_t& pos, std::string_view& text) {
  // Returns false only at the end of the string, so an entry of length zero still counts as an
  // entry. Example: the bytes 0x85 0x01 decode to a length of 5 + (1 << 7) = 133.
  if (pos >= packed.size()) return false;
  size_t length = 0;
  for (int shift = 0; pos < packed.size(); shift += 7) {
    auto byte = static_cast<unsigned char>(packed[pos++]);
    length |= static_cast<size_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  // A length that runs past the end is cut to the bytes that remain, so a truncated string gives a
  // short last entry instead of reading beyond the string.
  length = std::min(length, packed.size() - pos);
  text = std::string_view(packed).substr(pos, length);
  pos += length;
  return true;
}

// Walks the entries from the start, so reading entry n costs a pass over the n entries before it.
// An index past the last entry, or a negative one, gives an empty view.
std::string_view PackedAt(const std::string& packed, int index) {
  size_t pos = 0;
  std::string_view text;
  for (int i = 0; NextPacked(packed, pos, text); ++i)
    if (i == index) return text;
  return {};
}

// Writes the length seven bits at a time, low bits first, and sets the top bit on every byte
// except the last. Example: 300 = 44 + 2*128 becomes 0xAC (44 | 0x80) followed by 0x02. A length
// of zero still writes one byte.
void PackedAppend(std::string& packed, std::string_view text) {
  size_t length = text.size();
  do {
    auto byte = static_cast<unsigned char>(length & 0x7F);
    length >>= 7;
    packed.push_back(static_cast<char>(length ? byte | 0x80 : byte));
  } while (length);
  packed.append(text);
}

// Rebuilds the whole string: entries before and after index are copied, and the entry at index is
// replaced. If index lies past the end, empty entries fill the gap. Example: setting index 3 on a
// two-entry string gives old0, old1, "", text. A negative index leaves the entries unchanged.
void PackedSet(std::string& packed, int index, std::string_view text) {
  std::string out;
  out.reserve(packed.size() + text.size() + 4);
  size_t pos = 0;
  std::string_view entry;
  int count = 0;
  for (; NextPacked(packed, pos, entry); ++count) PackedAppend(out, count == index ? text : entry);
  for (; count <= index; ++count) PackedAppend(out, count == index ? text : std::string_view());
  packed = std::move(out);
}

std::string PackedOne(std::string_view text) {
  std::string packed;
  PackedAppend(packed, text);
  return packed;
}

// Side length, in pixels, of a drawn check box.
constexpr int kCheckSize = 12;
// Gap, in pixels, between a cell's left edge and its check box or text.
constexpr int kTextInset = 3;

// Measures with a Graphics that has no device, only to read the metrics for this font and size.
// The ascent is written only when a pointer is passed.
int FontHeight(const std::string& font, double size, int* ascent = nullptr) {
  Graphics g(static_cast<QPaintDevice*>(nullptr), 0, 0);
  g.TextFont(font);
  g.TextSize(size);
  if (ascent) *ascent = g.TextAscent();
  return g.TextHeight();
}

// Holds no list state of its own: it passes painting, input and size changes to its Listbox, which
// must stay alive while the widget receives events.
class ListWidget : public QAbstractScrollArea {
 public:
  ListWidget(Listbox* l, QWidget* parent) : QAbstractScrollArea(parent), l_(l) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    // When the user drags the scroll bar, this moves the list. The check against ScrollPosition
    // stops the loop that would start when SyncScrollBar itself sets the bar's value.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
      if (l_ && v != l_->ScrollPosition()) l_->ScrollPosition(v);
    });
  }
  Listbox* l_;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(viewport());
    l_->PaintViewport(p, viewport()->width(), viewport()->height());
  }
  void resizeEvent(QResizeEvent* e) override {
    QAbstractScrollArea::resizeEvent(e);
    l_->SyncScrollBar();
  }
  void changeEvent(QEvent* e) override {
    QAbstractScrollArea::changeEvent(e);
    // Selection colours depend on whether the window is active and the list has focus, so
    // activation and focus changes repaint the viewport.
    if (e->type() == QEvent::ActivationChange) viewport()->update();
  }
  void focusInEvent(QFocusEvent* e) override {
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Mouse input is ignored while InYield() holds. Only the left button presses into the list.
    if (InYield() || e->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    QPoint p = e->position().toPoint();
    // Ctrl and the Meta key both count as the toggle modifier.
    l_->MousePressed(p.x(), p.y(), e->modifiers() & Qt::ShiftModifier,
                     e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (InYield() || !(e->buttons() & Qt::LeftButton)) return;
    QPoint p = e->position().toPoint();
    l_->MouseDragged(p.x(), p.y());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (InYield()) return;
    QPoint p = e->position().toPoint();
    l_->MouseReleased(p.x(), p.y());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (InYield() || e->button() != Qt::LeftButton) return;
    QPoint p = e->position().toPoint();
    l_->MouseDoubleClicked(p.x(), p.y());
  }
  void wheelEvent(QWheelEvent* e) override {
    if (InYield()) return;
    // One step scrolls one row per 40 units of wheel angle, so a standard 120-unit notch scrolls
    // three rows. Turning downward gives a negative y, which scrolls forward. Deltas smaller than
    // 40 scroll nothing.
    int steps = -e->angleDelta().y() / 40;
    if (steps != 0) l_->ScrollPosition(l_->ScrollPosition() + steps);
    e->accept();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Keys the list does not handle, and every key during a yield, go to the base class.
    if (InYield() || !l_->KeyPressed(e->key())) QAbstractScrollArea::keyPressEvent(e);
  }
};

}  // namespace

// ---- ListColumn ---------------------------------------------------------------------------------

int ListColumn::WidthActual() const {
  // Measured from the current layout, so a star or percent column reports the pixels it gets right
  // now. Returns -1 when the column has no list or its index is out of range.
  if (!list_ || index_ < 0 || index_ >= list_->ColumnCount()) return -1;
  auto lefts = list_->ColumnLefts(list_->AvailableWidth());
  return lefts[index_ + 1] - lefts[index_];
}

// Stores a fixed pixel expression, so the column stops stretching; a negative value becomes 0.
void ListColumn::WidthActual(int pixels) { WidthExpression(std::to_string(std::max(0, pixels))); }

std::string ListColumn::WidthExpression() const {
  if (!list_ || index_ < 0 || index_ >= list_->ColumnCount()) return "";
  auto parts = Split(list_->ColumnWidths(), ",");
  return index_ < static_cast<int>(parts.size()) ? Trim(parts[index_]) : "";
}

// Rewrites the list's whole width string. Missing or blank entries become "*" so the other columns
// keep their meaning, then this column's entry is replaced. Example: widths "100", with index 2
// set to "50", become "100,*,50".
void ListColumn::WidthExpression(const std::string& e) {
  if (!list_ || index_ < 0 || index_ >= list_->ColumnCount()) return;
  auto parts = list_->ColumnWidths().empty() ? std::vector<std::string>{} : Split(list_->ColumnWidths(), ",");
  if (static_cast<int>(parts.size()) <= index_) parts.resize(index_ + 1, "*");
  for (auto& p : parts)
    if (Trim(p).empty()) p = "*";
  parts[index_] = e;
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? "," : "") + Trim(parts[i]);
  list_->ColumnWidths(s);
}

// ---- Construction -------------------------------------------------------------------------------

Listbox::Listbox() {
  // The per-column vectors start with one entry each, which matches the minimum of one column that
  // ColumnCount allows.
  headings_.resize(1);
  columnTypes_.resize(1, TypeDefault);
  sortDirections_.resize(1, SortAscending);
}

Listbox::~Listbox() = default;

QWidget* Listbox::CreateWidget(QWidget* parent) {
  auto* w = new ListWidget(this, parent);
  // area_ stays null until the widget is created. Until then, most setters only update state,
  // because every widget call is guarded by an area_ check.
  area_ = w;
  return w;
}

void Listbox::Attached() {
  if (!area_) return;
  area_->setFrameShape(border_ ? QFrame::Box : QFrame::NoFrame);
  area_->setLineWidth(1);
  SyncScrollBar();
}

QWidget* Listbox::EventWidget() const { return area_ ? area_->viewport() : Widget(); }

void Listbox::Repaint() {
  if (area_) area_->viewport()->update();
}

// ---- Rows ---------------------------------------------------------------------------------------

Listbox::Extra& Listbox::ExtraOf(Row& r) {
  // Allocated on the first write only. Readers check for null and fall back to the defaults
  // instead.
  if (!r.extra) r.extra = std::make_unique<Extra>();
  return *r.extra;
}

// Clamps at to the range 0..ListCount. Then every stored index at or after the insertion point
// moves down by one, so it still names the same row. Example: with selected_ at 4, inserting at 2
// makes it 5, while inserting at 5 leaves it at 4. An index of -1 stays -1, because at is never
// below 0.
void Listbox::Insert(int at, std::string packedCells, int depth, bool folder) {
  at = std::clamp(at, 0, ListCount());
  Row r;
  r.cells = std::move(packedCells);
  r.depth = depth;
  // A row can be a folder only in hierarchical mode.
  r.folder = folder && hierarchical_;
  if (at == ListCount())
    rows_.push_back(std::move(r));
  else
    rows_.insert(rows_.begin() + at, std::move(r));
  if (selected_ >= at) ++selected_;
  if (anchor_ >= at) ++anchor_;
  for (auto& e : expanding_) {
    if (e.parent < 0) continue;
    // When Add inserts a child exactly at e.next, the >= moves next past that child, so the
    // folder's children keep the order they were added in.
    if (e.next >= at) ++e.next;
    if (e.parent >= at) ++e.parent;
  }
  lastIndex_ = at;
  ScheduleSync();
}

void Listbox::ScheduleSync() {
  // Bulk loads add rows one at a time: the scroll bar and the repaint follow once, afterwards.
  if (!area_ || syncPending_) return;
  syncPending_ = true;
  // The zero-delay timer fires once control returns to the event loop. Because area_ is the
  // timer's context object, the callback is dropped if the widget is destroyed first.
  QTimer::singleShot(0, area_, [this] {
    syncPending_ = false;
    SyncScrollBar();
    Repaint();
  });
}

void Listbox::Add(std::string packedCells, bool folder) {
  // While a line expands, new lines go under it, after the lines it has received so far.
  if (!expanding_.empty() && expanding_.back().parent >= 0 && ValidRow(expanding_.back().parent)) {
    const Expansion& e = expanding_.back();
    // Children sit one level deeper than their folder.
    Insert(e.next, std::move(packedCells), rows_[e.parent].depth + 1, folder);
    return;
  }
  Insert(ListCount(), std::move(packedCells), 0, folder);
}

void Listbox::AddRow(const std::string& text) { Add(PackedOne(text), false); }

void Listbox::AddRow(const std::vector<std::string>& cells) {
  std::string packed;
  size_t bytes = 0;
  // One extra byte per cell covers the length prefix of short texts.
  for (const auto& c : cells) bytes += c.size() + 1;
  packed.reserve(bytes);
  // Cells beyond the column count are dropped. An empty vector still stores one empty cell, so the
  // row has a column 0.
  const size_t n = std::min(cells.size(), static_cast<size_t>(columnCount_));
  for (size_t i = 0; i < n; ++i) PackedAppend(packed, cells[i]);
  if (n == 0) PackedAppend(packed, "");
  Add(std::move(packed), false);
}

void Listbox::AddFolder(const std::string& text) { Add(PackedOne(text), true); }

void Listbox::InsertRow(int row, const std::string& text, int indent) {
  // Indents are ignored in a flat list and are never negative.
  Insert(row, PackedOne(text), std::max(0, hierarchical_ ? indent : 0), false);
}

void Listbox::InsertFolder(int row, const std::string& text, int indent) {
  Insert(row, PackedOne(text), std::max(0, hierarchical_ ? indent : 0), true);
}

void Listbox::RemoveRow(int row) {
  if (!ValidRow(row)) return;
  // A folder goes with the lines below it.
  int end = row + 1;
  if (hierarchical_)
    while (end < ListCount() && rows_[end].depth > rows_[row].depth) ++end;
  int count = end - row;
  // selCount_ goes down once for each selected row removed, so it stays equal to the number of
  // selected rows.
  bool selectionLost = false;
  for (int i = row; i < end; ++i)
    if (rows_[i].selected) {
      rows_[i].selected = false;
      --selCount_;
      selectionLost = true;
    }
  rows_.erase(rows_.begin() + row, rows_.begin() + end);
  // Indices after the removed span move up by the span's length; indices inside the span become
  // -1.
  if (selected_ >= end)
    selected_ -= count;
  else if (selected_ >= row)
    selected_ = -1;
  if (anchor_ >= end)
    anchor_ -= count;
  else if (anchor_ >= row)
    anchor_ = -1;
  if (lastIndex_ >= ListCount()) lastIndex_ = ListCount() - 1;
  for (auto& e : expanding_) {
    if (e.parent < 0) continue;
    if (e.parent >= row && e.parent < end) {
      e.parent = e.next = -1;
      continue;
    }
    if (e.parent >= end) e.parent -= count;
    // A next slot inside the removed span moves to row, which is where the rows after the span now
    // start.
    if (e.next >= end)
      e.next -= count;
    else if (e.next > row)
      e.next = row;
  }
  // Keeps the first visible row inside the shorter list before the scroll bar is synced.
  if (scrollPosition_ > std::max(0, ListCount() - 1)) scrollPosition_ = std::max(0, ListCount() - 1);
  SyncScrollBar();
  Repaint();
  // Change is raised last, so a handler sees the list already updated.
  if (selectionLost) Event_Change();
}

void Listbox::DeleteAllRows() {
  bool hadSelection = selCount_ > 0;
  rows_.clear();
  // Releases the rows' memory as well as clearing them.
  rows_.shrink_to_fit();
  selected_ = -1;
  anchor_ = -1;
  selCount_ = 0;
  scrollPosition_ = 0;
  // An expansion still in progress loses its folder, so later Add calls go to the end of the list.
  for (auto& e : expanding_) e.parent = e.next = -1;
  SyncScrollBar();
  Repaint();
  if (hadSelection) Event_Change();
}

// ---- Selection ----------------------------------------------------------------------------------

int Listbox::ListIndex() const {
  // In single mode selected_ is the answer. In multiple mode the first selected row is found by a
  // scan, which is skipped when nothing is selected.
  if (selectionType_ == SelectionSingle) return selected_;
  if (selCount_ == 0) return -1;
  for (int i = 0; i < ListCount(); ++i)
    if (rows_[i].selected) return i;
  return -1;
}

void Listbox::ListIndex(int row) {
  // Any index outside the list clears the selection, and raises Change if something was selected.
  if (!ValidRow(row)) {
    ClearSelection(true);
    return;
  }
  SelectOnly(row);
  ScrollToShow(row);
}

bool Listbox::Selected(int row) const { return ValidRow(row) && rows_[row].selected; }

void Listbox::Selected(int row, bool v) {
  if (!ValidRow(row)) return;
  // Selecting a row in single mode replaces the old selection. Deselecting goes through
  // SetSelection, as it does in multiple mode.
  if (selectionType_ == SelectionSingle && v) {
    SelectOnly(row);
    return;
  }
  SetSelection(row, v, true);
}

// The caller must pass a valid row. The method does nothing when the row already has the requested
// state, so selCount_ is never counted twice.
void Listbox::SetSelection(int row, bool v, bool raise) {
  Row& r = rows_[row];
  if (r.selected == v) return;
  r.selected = v;
  selCount_ += v ? 1 : -1;
  if (selectionType_ == SelectionSingle) selected_ = v ? row : -1;
  InvalidateCell(row, -1);
  if (raise) Event_Change();
}

void Listbox::ClearSelection(bool raise) {
  if (selCount_ == 0) return;
  // Single mode has at most one selected row, so only that row is cleared instead of walking all
  // of them.
  if (selectionType_ == SelectionSingle) {
    if (ValidRow(selected_)) rows_[selected_].selected = false;
  } else {
    for (auto& r : rows_) r.selected = false;
  }
  selected_ = -1;
  selCount_ = 0;
  Repaint();
  if (raise) Event_Change();
}

void Listbox::SelectOnly(int row) {
  // If the row is already the only selected one, there is no repaint and no Change.
  if (selCount_ == 1 && Selected(row)) return;
  ClearSelection(false);
  SetSelection(row, true, false);
  // The row becomes the anchor for later shift-click ranges.
  anchor_ = row;
  Repaint();
  Event_Change();
}

void Listbox::SelectionType(int t) {
  if (t == selectionType_) return;
  // Switching to single mode keeps only the first selected row.
  if (t == SelectionSingle && selCount_ > 1) {
    int keep = ListIndex();
    ClearSelection(false);
    SetSelection(keep, true, false);
  }
  selectionType_ = t == SelectionMultiple ? SelectionMultiple : SelectionSingle;
  selected_ = selectionType_ == SelectionSingle ? ListIndex() : -1;
  // selected_ is not kept up to date in multiple mode, so it is recovered here from the row flags.
  if (selectionType_ == SelectionSingle) {
    selected_ = -1;
    for (int i = 0; i < ListCount(); ++i)
      if (rows_[i].selected) selected_ = i;
  }
}

// Returns column 0 of the first selected row, or "" when nothing is selected, because Cell rejects
// row -1.
std::string Listbox::Text() const { return Cell(ListIndex(), 0); }

// ---- Columns ------------------------------------------------------------------------------------

// As many columns as any build of the database engine allows in one table (its hard upper bound),
// so a grid always holds a whole list; the bound only keeps a wild count from taking the memory.
constexpr int kMaxColumns = 32767;

void Listbox::ColumnCount(int n) {
  // Counts below 1 become 1. Shrinking drops the headings, types and sort directions of the
  // removed columns, and clears a sort column that no longer exists.
  columnCount_ = std::clamp(n, 1, kMaxColumns);
  headings_.resize(columnCount_);
  columnTypes_.resize(columnCount_, TypeDefault);
  sortDirections_.resize(columnCount_, SortAscending);
  if (sortedColumn_ >= columnCount_) sortedColumn_ = -1;
  Repaint();
}

void Listbox::ColumnWidths(const std::string& widths) {
  columnWidths_ = widths;
  Repaint();
}

void Listbox::HasHeading(bool v) {
  hasHeading_ = v;
  SyncScrollBar();
  Repaint();
}

std::string Listbox::Heading(int column) const {
  return column >= 0 && column < columnCount_ ? headings_[column] : "";
}

void Listbox::Heading(int column, const std::string& text) {
  // Column -1 sets the headings from one tab-separated string, from left to right. Extra parts are
  // ignored, and columns without a part keep their heading.
  if (column == -1) {
    auto parts = Split(text, "\t");
    for (int i = 0; i < columnCount_ && i < static_cast<int>(parts.size()); ++i) headings_[i] = parts[i];
  } else if (column >= 0 && column < columnCount_) {
    headings_[column] = text;
  }
  Repaint();
}

int Listbox::ColumnType(int column) const {
  return column >= 0 && column < columnCount_ ? columnTypes_[column] : TypeDefault;
}

void Listbox::ColumnType(int column, int type) {
  if (column < 0 || column >= columnCount_) return;
  columnTypes_[column] = type;
  Repaint();
}

// An out-of-range column turns sorting off. No rows move here; Sort reorders them.
void Listbox::SortedColumn(int column) { sortedColumn_ = column >= 0 && column < columnCount_ ? column : -1; }

int Listbox::ColumnSortDirection(int column) const {
  return column >= 0 && column < columnCount_ ? sortDirections_[column] : SortNone;
}

void Listbox::ColumnSortDirection(int column, int direction) {
  if (column >= 0 && column < columnCount_) sortDirections_[column] = std::clamp(direction, -1, 1);
}

// Reorders rows only in a flat list that has a sorted column with a direction other than SortNone.
// Keys are compared as case-folded text. Descending order uses c > 0 rather than a reversed
// less-than, so stable_sort keeps equal rows in their current order in both directions.
void Listbox::Sort() {
  if (hierarchical_ || sortedColumn_ < 0 || rows_.empty()) return;
  int col = sortedColumn_;
  int dir = sortDirections_[col];
  if (dir == SortNone) return;
  // Each comparison unpacks both cells again, so every comparison costs two packed walks.
  auto key = [col](const Row& r) { return PackedAt(r.cells, col); };
  std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
    int c = FoldCase(key(a)).compare(FoldCase(key(b)));
    return dir > 0 ? c < 0 : c > 0;
  });
  // The rows have moved, so selected_ is found again from the row flags.
  if (selectionType_ == SelectionSingle) {
    selected_ = -1;
    for (int i = 0; i < ListCount(); ++i)
      if (rows_[i].selected) selected_ = i;
  }
  Repaint();
}

// Always returns one entry per column: missing or blank entries become "*", and extra entries are
// dropped. Example: "80,,20%" with four columns gives 80, *, 20%, *.
std::vector<std::string> Listbox::ParsedWidths() const {
  std::vector<std::string> parts = columnWidths_.empty() ? std::vector<std::string>{} : Split(columnWidths_, ",");
  parts.resize(columnCount_);
  for (auto& p : parts) {
    p = Trim(p);
    if (p.empty()) p = "*";
  }
  return parts;
}

int Listbox::AvailableWidth() const {
  // Once the list is shown, the viewport width is used, which already excludes the frame and any
  // vertical scroll bar. Before that, the control width is used, minus the 1-pixel frame on each
  // side.
  if (area_ && area_->isVisible()) return area_->viewport()->width();
  return std::max(0, Width() - (border_ ? 2 : 0));
}

// Fixed and percent columns are sized first. The width that remains is shared among the star
// columns by weight, and the last star column takes the rounding remainder so the stars fill the
// rest exactly. Returns columnCount_ + 1 edges. Example: with avail 400 and "100,*,2*", the rest
// is 300 and the stars get 100 and 200, so the edges are 0, 100, 200, 400.
std::vector<int> Listbox::ColumnLefts(int avail) const {
  auto parts = ParsedWidths();
  std::vector<int> widths(columnCount_, 0);
  std::vector<double> stars(columnCount_, 0);
  double starTotal = 0;
  int used = 0;
  for (int i = 0; i < columnCount_; ++i) {
    const std::string& p = parts[i];
    // p is never empty here, because ParsedWidths turns blank entries into "*".
    if (p.back() == '*') {
      std::string n = p.substr(0, p.size() - 1);
      // A bare "*" weighs 1. A negative weight counts as 0, which leaves the column at width 0.
      stars[i] = n.empty() ? 1 : std::max(0.0, Val(n));
      starTotal += stars[i];
    } else if (p.back() == '%') {
      widths[i] = ToPixel(avail * Val(p.substr(0, p.size() - 1)) / 100.0);
      used += widths[i];
    } else {
      widths[i] = std::max(0, ToPixel(Val(p)));
      used += widths[i];
    }
  }
  // When the fixed columns already use more than avail, the star columns get nothing and the total
  // runs past avail.
  int rest = std::max(0, avail - used);
  int lastStar = -1;
  int given = 0;
  for (int i = 0; i < columnCount_; ++i)
    if (stars[i] > 0) {
      widths[i] = ToPixel(rest * stars[i] / starTotal);
      given += widths[i];
      lastStar = i;
    }
  if (lastStar >= 0) widths[lastStar] += rest - given;
  std::vector<int> lefts(columnCount_ + 1, 0);
  // A negative width, such as one from a negative percentage, counts as 0, so the edges never move
  // backwards.
  for (int i = 0; i < columnCount_; ++i) lefts[i + 1] = lefts[i] + std::max(0, widths[i]);
  return lefts;
}

// ---- Cells --------------------------------------------------------------------------------------

std::string Listbox::Cell(int row, int column) const {
  // Cells a row never stored, for example when it was added with fewer cells than there are
  // columns, read as "".
  if (!ValidCell(row, column)) return "";
  return std::string(PackedAt(rows_[row].cells, column));
}

void Listbox::Cell(int row, int column, const std::string& text) {
  if (!ValidCell(row, column)) return;
  // Setting a cell beyond the row's stored cells fills the gap with empty ones.
  PackedSet(rows_[row].cells, column, text);
  InvalidateCell(row, column);
}

// Walks the cells and the tags once each, so a row is read in linear time instead of one walk per
// column. Tags are packed with the row's own tag first and then one per column, which is why one
// entry is skipped before the loop.
void Listbox::EachCell(int row, const std::function<void(int, std::string_view, std::string_view)>& each) const {
  if (!ValidRow(row)) return;
  const Row& r = rows_[row];
  size_t cellAt = 0, tagAt = 0;
  std::string_view text, tag;
  NextPacked(r.tags, tagAt, tag);  // the row's own tag
  for (int column = 0; column < columnCount_; ++column) {
    if (!NextPacked(r.cells, cellAt, text)) text = {};
    if (!NextPacked(r.tags, tagAt, tag)) tag = {};
    each(column, text, tag);
  }
}

// Tag entry 0 belongs to the row; entries from 1 onward belong to columns 0 and up.
std::string Listbox::RowTag(int row) const { return ValidRow(row) ? std::string(PackedAt(rows_[row].tags, 0)) : ""; }

void Listbox::RowTag(int row, const std::string& tag) {
  if (ValidRow(row)) PackedSet(rows_[row].tags, 0, tag);
}

std::string Listbox::CellTag(int row, int column) const {
  if (!ValidCell(row, column)) return "";
  return std::string(PackedAt(rows_[row].tags, column + 1));
}

void Listbox::CellTag(int row, int column, const std::string& tag) {
  if (!ValidCell(row, column)) return;
  PackedSet(rows_[row].tags, column + 1, tag);
}

int Listbox::CellType(int row, int column) const {
  if (!ValidCell(row, column)) return TypeDefault;
  if (rows_[row].extra) {
    const auto& t = rows_[row].extra->cellTypes;
    // A TypeDefault override means the cell follows its column's type.
    if (column < static_cast<int>(t.size()) && t[column] != TypeDefault) return t[column];
  }
  return columnTypes_[column];
}

void Listbox::CellType(int row, int column, int type) {
  if (!ValidCell(row, column)) return;
  auto& t = ExtraOf(rows_[row]).cellTypes;
  if (static_cast<int>(t.size()) <= column) t.resize(column + 1, TypeDefault);
  t[column] = type;
  InvalidateCell(row, column);
}

int Listbox::CellState(int row, int column) const {
  if (!ValidCell(row, column) || !rows_[row].extra) return Unchecked;
  const auto& s = rows_[row].extra->cellStates;
  return column < static_cast<int>(s.size()) ? s[column] : Unchecked;
}

void Listbox::CellState(int row, int column, int state) {
  if (!ValidCell(row, column)) return;
  auto& s = ExtraOf(rows_[row]).cellStates;
  if (static_cast<int>(s.size()) <= column) s.resize(column + 1, Unchecked);
  // States are kept between 0 and 2; any other value is pulled to the nearer end.
  s[column] = std::clamp(state, 0, 2);
  InvalidateCell(row, column);
}

bool Listbox::CellCheck(int row, int column) const { return CellState(row, column) == Checked; }
void Listbox::CellCheck(int row, int column, bool v) { CellState(row, column, v ? Checked : Unchecked); }

// ---- Hierarchy ----------------------------------------------------------------------------------

void Listbox::Hierarchical(bool v) {
  hierarchical_ = v;
  Repaint();
}

bool Listbox::Expanded(int row) const { return ValidRow(row) && rows_[row].expanded; }

// Opening a folder pushes an expansion whose next slot is just below the folder, so any Add the
// ExpandRow handler makes lands under it, in order. The entry is popped as soon as the handler
// returns, so later Add calls go to the end. Closing a folder removes every deeper row below it
// before raising CollapseRow.
void Listbox::Expanded(int row, bool v) {
  if (!ValidRow(row) || !rows_[row].folder || rows_[row].expanded == v) return;
  if (v) {
    rows_[row].expanded = true;
    expanding_.push_back({row, row + 1});
    Event_ExpandRow(row);
    expanding_.pop_back();
    Repaint();
    return;
  }
  int depth = rows_[row].depth;
  while (ValidRow(row + 1) && rows_[row + 1].depth > depth) {
    // Remove the descendants one subtree at a time; RemoveRow raises Change if the selection goes.
    rows_[row + 1].expanded = false;
    rows_[row + 1].folder = false;
    RemoveRow(row + 1);
  }
  rows_[row].expanded = false;
  Event_CollapseRow(row);
  Repaint();
}

bool Listbox::RowIsFolder(int row) const { return ValidRow(row) && rows_[row].folder; }

void Listbox::RowIsFolder(int row, bool v) {
  if (!ValidRow(row)) return;
  // Turning a folder into a plain row first collapses it, which removes its children.
  if (!v && rows_[row].expanded) Expanded(row, false);
  // In a flat list a row never becomes a folder.
  rows_[row].folder = v && hierarchical_;
  InvalidateCell(row, 0);
}

int Listbox::RowDepth(int row) const { return ValidRow(row) ? rows_[row].depth : -1; }

void Listbox::IndentWidth(int v) {
  indentWidth_ = std::max(0, v);
  Repaint();
}

// Column 0 of a hierarchical list is indented one step per level, plus one more step for the
// triangle. Example: an indentWidth_ of 16 at depth 2 gives 48.
int Listbox::CellLeftInset(int row, int column) const {
  if (!hierarchical_ || column != 0) return 0;
  int depth = ValidRow(row) ? rows_[row].depth : 0;
  return indentWidth_ * (depth + 1);
}

// The disclosure area is the last indent step before the cell text: it starts at depth *
// indentWidth_ and is indentWidth_ wide, in viewport x.
bool Listbox::InDisclosure(int row, int vx) const {
  if (!ValidRow(row) || !rows_[row].folder) return false;
  int left = indentWidth_ * rows_[row].depth;
  return vx >= left && vx < left + indentWidth_;
}

// ---- Geometry -----------------------------------------------------------------------------------

void Listbox::DefaultRowHeight(int h) {
  defaultRowHeight_ = h;
  SyncScrollBar();
  Repaint();
}

int Listbox::TextMetrics(int* ascent) const {
  // Measured once per font: the row height is asked for on every insert and every hit test.
  if (fontHeight_ < 0) fontHeight_ = FontHeight(textFont_, textSize_, &fontAscent_);
  if (ascent) *ascent = fontAscent_;
  return fontHeight_;
}

int Listbox::RowHeight() const {
  if (defaultRowHeight_ > 0) return defaultRowHeight_;
  // Without a fixed height, a row is the font height plus 4 pixels, and never less than 16.
  return std::max(16, TextMetrics() + 4);
}

int Listbox::HeaderHeight() const {
  if (!hasHeading_) return 0;
  return std::max(18, TextMetrics() + 6);
}

int Listbox::VisibleRows() const {
  // Before the list is laid out on the screen its viewport has no real size yet.
  int h = area_ && area_->isVisible() ? area_->viewport()->height() : std::max(0, Height() - (border_ ? 2 : 0));
  // At least one row is always reported, so paging always moves. Example: a viewport 200 high,
  // with an 18-pixel header and 20-pixel rows, gives 9 rows.
  return std::max(1, (h - HeaderHeight()) / RowHeight());
}

void Listbox::ScrollPosition(int row) {
  // The last position still leaves a full page visible, so a list shorter than a page does not
  // scroll.
  int maxPos = std::max(0, ListCount() - VisibleRows());
  int v = std::clamp(row, 0, maxPos);
  if (v == scrollPosition_) return;
  scrollPosition_ = v;
  SyncScrollBar();
  Repaint();
}

// Scrolls as little as possible: a row above the view becomes the first visible row, and a row
// below it becomes the last.
void Listbox::ScrollToShow(int row) {
  if (!ValidRow(row)) return;
  if (row < scrollPosition_)
    ScrollPosition(row);
  else if (row >= scrollPosition_ + VisibleRows())
    ScrollPosition(row - VisibleRows() + 1);
}

void Listbox::SyncScrollBar() {
  if (!area_) return;
  QScrollBar* sb = area_->verticalScrollBar();
  int visible = VisibleRows();
  int maxPos = std::max(0, ListCount() - visible);
  // Also pulls scrollPosition_ back when the rows or the page size have shrunk, before the bar
  // gets its range.
  if (scrollPosition_ > maxPos) scrollPosition_ = maxPos;
  sb->setRange(0, maxPos);
  sb->setPageStep(visible);
  sb->setSingleStep(1);
  sb->setValue(scrollPosition_);
}

void Listbox::TextFont(const std::string& f) {
  textFont_ = f;
  fontHeight_ = -1;
  SyncScrollBar();
  Repaint();
}

void Listbox::TextSize(double s) {
  textSize_ = s;
  fontHeight_ = -1;
  SyncScrollBar();
  Repaint();
}

void Listbox::Border(bool v) {
  border_ = v;
  if (area_) area_->setFrameShape(v ? QFrame::Box : QFrame::NoFrame);
}

bool Listbox::Active() const {
  if (!Widget()) return true;
  return Widget()->isActiveWindow();
}

// Returns -1 for the header and for the space below the last row.
int Listbox::RowAtViewportY(int vy) const {
  int hh = HeaderHeight();
  if (vy < hh) return -1;
  int r = scrollPosition_ + (vy - hh) / RowHeight();
  return ValidRow(r) ? r : -1;
}

int Listbox::ColumnAtViewportX(int vx) const {
  auto lefts = ColumnLefts(AvailableWidth());
  for (int i = 0; i < columnCount_; ++i)
    if (vx >= lefts[i] && vx < lefts[i + 1]) return i;
  return -1;
}

namespace {
QPoint ViewportOffset(QAbstractScrollArea* a) { return a ? a->viewport()->pos() : QPoint(0, 0); }
}  // namespace

// x and y are in the list's own coordinates; the viewport offset left by the frame is subtracted
// first.
int Listbox::RowFromXY(int x, int y) const {
  QPoint o = ViewportOffset(area_);
  if (x - o.x() < 0 || x - o.x() >= AvailableWidth()) return -1;
  return RowAtViewportY(y - o.y());
}

int Listbox::ColumnFromXY(int x, int y) const {
  QPoint o = ViewportOffset(area_);
  if (y - o.y() < HeaderHeight() && !hasHeading_) return -1;
  return ColumnAtViewportX(x - o.x());
}

// Gives bounds in the list's coordinates. y can fall outside the view for rows that are scrolled
// off, and an out-of-range column is clamped to the first or last column.
void Listbox::CellBounds(int row, int column, int& x, int& y, int& w, int& h) const {
  auto lefts = ColumnLefts(AvailableWidth());
  QPoint o = ViewportOffset(area_);
  int c = std::clamp(column, 0, columnCount_ - 1);
  x = o.x() + lefts[c];
  w = lefts[c + 1] - lefts[c];
  h = RowHeight();
  y = o.y() + HeaderHeight() + (row - scrollPosition_) * h;
}

void Listbox::InvalidateCell(int row, int column) {
  if (!area_) return;
  if (row < 0) {
    Repaint();
    return;
  }
  int x, y, w, h;
  CellBounds(row, std::max(column, 0), x, y, w, h);
  QPoint o = ViewportOffset(area_);
  // Column -1 widens the area to the whole row.
  if (column < 0) {
    x = o.x();
    w = AvailableWidth();
  }
  area_->viewport()->update(x - o.x(), y - o.y(), w, h);
}

// ---- Painting -----------------------------------------------------------------------------------

namespace {
QColor Highlight(bool focused) { return focused ? QColor(56, 117, 215) : QColor(212, 212, 212); }
}  // namespace

// Draws rows from scrollPosition_ downward, below the header, until the viewport is full. Rows
// past the end of the list still go to the background handler, with valid false, so a handler can
// fill the empty space. Each cell gets its own Graphics, translated and clipped to the cell, once
// for the background and once for the text area after the indent. The header is drawn afterwards,
// in the band above the rows.
void Listbox::PaintViewport(QPainter& p, int width, int height) {
  p.fillRect(0, 0, width, height, Qt::white);
  const int rh = RowHeight();
  const int hh = HeaderHeight();
  const auto lefts = ColumnLefts(width);
  const bool focused = SelectionHighlighted();
  const bool handlers = !InYield();  // a yielded loop repaints with the defaults only
  if (!handlers) RepaintAfterYield(EventWidget());
  int ascent = 0;
  const int textHeight = TextMetrics(&ascent);
  // The baseline centres the text height within the row. Example: a 20-pixel row with text height
  // 16 and ascent 12 gives a baseline of 14.
  const int baseline = (rh - textHeight) / 2 + ascent;

  for (int r = scrollPosition_, y = hh; y < height; ++r, y += rh) {
    const bool valid = ValidRow(r);
    const bool sel = valid && rows_[r].selected;
    for (int c = 0; c < columnCount_; ++c) {
      int x = lefts[c], cw = lefts[c + 1] - lefts[c];
      if (cw <= 0) continue;
      p.save();
      p.translate(x, y);
      p.setClipRect(0, 0, cw, rh);
      {
        Graphics g(&p, cw, rh);
        g.TextFont(textFont_);
        g.TextSize(textSize_);
        // A handler that returns true replaces the default selection fill.
        bool done = handlers && Event_CellBackgroundPaint(g, r, c);
        if (!done && sel) p.fillRect(0, 0, cw, rh, Highlight(focused));
      }
      p.restore();

      const int inset = CellLeftInset(r, c);
      if (valid && inset > 0 && rows_[r].folder) {
        // The disclosure triangle in the indent before the line's own cell.
        int tx = x + indentWidth_ * rows_[r].depth + indentWidth_ / 2, ty = y + rh / 2;
        QPainterPath tri;
        // An expanded folder's triangle points down; a collapsed one points right.
        if (rows_[r].expanded) {
          tri.moveTo(tx - 4, ty - 2);
          tri.lineTo(tx + 4, ty - 2);
          tri.lineTo(tx, ty + 3);
        } else {
          tri.moveTo(tx - 2, ty - 4);
          tri.lineTo(tx + 3, ty);
          tri.lineTo(tx - 2, ty + 4);
        }
        tri.closeSubpath();
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(tri, sel && focused ? QColor(Qt::white) : QColor(110, 110, 110));
        p.restore();
      }
      // The text area starts after the indent, so a cell filled entirely by the indent draws no
      // text.
      const int tw = cw - inset;
      if (tw <= 0) continue;
      p.save();
      p.translate(x + inset, y);
      p.setClipRect(0, 0, tw, rh);
      {
        Graphics g(&p, tw, rh);
        g.TextFont(textFont_);
        g.TextSize(textSize_);
        g.ForeColor(sel && focused ? Colors::White : Colors::Black);
        int textX = kTextInset;
        // The list draws check boxes itself, even when a text handler is set, and moves the text
        // right by the box width plus 4 pixels.
        if (valid && CellType(r, c) == TypeCheckBox) {
          int by = (rh - kCheckSize) / 2;
          p.save();
          p.setPen(QColor(90, 90, 90));
          p.setBrush(Qt::white);
          p.drawRect(kTextInset, by, kCheckSize - 1, kCheckSize - 1);
          int st = CellState(r, c);
          // The third state draws a horizontal dash instead of a tick.
          if (st != Unchecked) {
            QPen pen(QColor(20, 20, 20));
            pen.setWidth(2);
            p.setPen(pen);
            if (st == Checked) {
              p.drawLine(kTextInset + 2, by + 6, kTextInset + 5, by + 9);
              p.drawLine(kTextInset + 5, by + 9, kTextInset + 10, by + 2);
            } else {
              p.drawLine(kTextInset + 3, by + 6, kTextInset + 8, by + 6);
            }
          }
          p.restore();
          textX += kCheckSize + 4;
        }
        bool done = handlers && Event_CellTextPaint(g, r, c, textX, baseline);
        // The text is cut with an ellipsis to fit the cell, keeping 2 pixels free at the right.
        // The width is never below 1, because a width of 0 or less would turn condensing off.
        if (!done && valid) g.DrawString(Cell(r, c), textX, baseline, std::max(1, tw - textX - 2), true);
      }
      p.restore();
    }
  }

  if (hh > 0) {
    p.fillRect(0, 0, width, hh, QColor(236, 236, 236));
    p.setPen(QColor(180, 180, 180));
    p.drawLine(0, hh - 1, width, hh - 1);
    Graphics g(&p, width, hh);
    g.TextFont(textFont_);
    g.TextSize(textSize_);
    int hAscent = 0;
    int hHeight = TextMetrics(&hAscent);
    for (int c = 0; c < columnCount_; ++c) {
      int x = lefts[c], cw = lefts[c + 1] - lefts[c];
      if (cw <= 0) continue;
      p.setPen(QColor(180, 180, 180));
      p.drawLine(x + cw - 1, 2, x + cw - 1, hh - 3);
      g.ForeColor(Colors::Black);
      // The sorted column's heading is drawn in bold.
      g.Bold(c == sortedColumn_);
      g.DrawString(headings_[c], x + 4, (hh - hHeight) / 2 + hAscent, std::max(1, cw - 8), true);
    }
  }
}

// ---- Mouse and keys -----------------------------------------------------------------------------

void Listbox::MousePressed(int vx, int vy, bool shift, bool toggle) {
  // Coordinates are relative to the viewport. A press in the header starts a column resize when it
  // is within 3 pixels of a column's right edge; otherwise it hits a heading. Unless HeaderPressed
  // handles the press, pressing the sorted column again flips its direction, and pressing any
  // other column makes it the sorted one with its stored direction.
  pressX_ = vx;
  pressY_ = vy;
  // Drag state resets on every press; dragRow_ is set again only after the press has selected a
  // row.
  dragRow_ = -1;
  dragging_ = false;
  const int hh = HeaderHeight();
  if (vy < hh) {
    auto lefts = ColumnLefts(AvailableWidth());
    if (columnsResizable_)
      for (int c = 0; c < columnCount_; ++c)
        if (std::abs(vx - lefts[c + 1]) <= 3) {
          resizingColumn_ = c;
          resizeStartX_ = vx;
          resizeStartWidth_ = lefts[c + 1] - lefts[c];
          return;
        }
    int col = ColumnAtViewportX(vx);
    if (col < 0) return;
    if (!Event_HeaderPressed(col)) {
      if (sortedColumn_ == col) sortDirections_[col] = sortDirections_[col] == SortAscending ? SortDescending : SortAscending;
      sortedColumn_ = col;
      Sort();
    }
    Repaint();
    return;
  }
  int r = RowAtViewportY(vy);
  // A click below the last row clears the selection, unless a selection is required.
  if (r < 0) {
    if (!requiresSelection_) ClearSelection(true);
    return;
  }
  // Clicking the disclosure triangle toggles the folder and leaves the selection as it is.
  if (hierarchical_ && InDisclosure(r, vx)) {
    Expanded(r, !Expanded(r));
    return;
  }
  int c = ColumnAtViewportX(vx);
  if (c < 0) return;
  auto lefts = ColumnLefts(AvailableWidth());
  // cx and cy are relative to the cell's text area, after the indent, which is how CellClick
  // receives them.
  int cx = vx - lefts[c] - CellLeftInset(r, c);
  int cy = vy - hh - (r - scrollPosition_) * RowHeight();
  // The program sees the click before the selection moves, and may keep it from moving.
  if (Event_CellClick(r, c, cx, cy)) return;
  // Checked again because the CellClick handler, and on the next check CellAction, may have
  // removed rows.
  if (!ValidRow(r)) return;
  // The hit zone is the box plus 2 pixels to its right. A click there flips the state, with the
  // third state becoming Checked, raises CellAction, and then still goes on to select the row.
  if (CellType(r, c) == TypeCheckBox && cx >= kTextInset && cx < kTextInset + kCheckSize + 2) {
    CellState(r, c, CellState(r, c) == Checked ? Unchecked : Checked);
    Event_CellAction(r, c);
  }
  if (!ValidRow(r)) return;
  // Ctrl or Meta toggles one row and moves the anchor. Shift selects the span from the anchor and
  // keeps the anchor where it was. A plain click selects only this row.
  if (selectionType_ == SelectionMultiple && toggle) {
    SetSelection(r, !rows_[r].selected, true);
    anchor_ = r;
  } else if (selectionType_ == SelectionMultiple && shift && ValidRow(anchor_)) {
    ClearSelection(false);
    // Change is raised once for the whole range, not once per row.
    for (int i = std::min(anchor_, r); i <= std::max(anchor_, r); ++i) SetSelection(i, true, false);
    Repaint();
    Event_Change();
  } else {
    SelectOnly(r);
  }
  dragRow_ = r;
}

void Listbox::MouseDragged(int vx, int vy) {
  // While a column is being resized, its width follows the mouse, never below 8 pixels, and is
  // stored as a fixed pixel expression.
  if (resizingColumn_ >= 0) {
    Column(resizingColumn_).WidthActual(std::max(8, resizeStartWidth_ + vx - resizeStartX_));
    return;
  }
  if (!enableDragReorder_ || dragRow_ < 0 || dragging_) return;
  // A row drag starts only after the x and y distances together reach 5 pixels, and only if the
  // DragRow handler returns true.
  if (std::abs(vx - pressX_) + std::abs(vy - pressY_) < 5) return;
  dragging_ = Event_DragRow(dragRow_);
}

void Listbox::MouseReleased(int vx, int vy) {
  resizingColumn_ = -1;
  if (!dragging_) return;
  dragging_ = false;
  int from = dragRow_;
  dragRow_ = -1;
  int hh = HeaderHeight();
  // The drop target is the row under the mouse, or the first visible row for a drop on the header,
  // and can be as high as ListCount for a drop past the end. In a hierarchical list, the parent is
  // the nearest row above the target with a smaller depth.
  int target = vy < hh ? scrollPosition_ : scrollPosition_ + (vy - hh) / RowHeight();
  target = std::clamp(target, 0, ListCount());
  int parent = -1;
  if (hierarchical_ && ValidRow(target) && rows_[target].depth > 0)
    for (int i = target - 1; i >= 0; --i)
      if (rows_[i].depth < rows_[target].depth) {
        parent = i;
        break;
      }
  // The handler may take over the move. Hierarchical lists never move rows themselves.
  if (Event_DragReorderRows(target, parent) || hierarchical_ || !ValidRow(from)) return;
  // A flat list moves the row itself.
  Row moved = std::move(rows_[from]);
  bool wasSel = moved.selected;
  rows_.erase(rows_.begin() + from);
  // Erasing the source first shifts later targets up by one. Example: with rows A to E, moving B
  // (row 1) to target 4 puts it at index 3, just before E.
  int to = target > from ? target - 1 : target;
  to = std::clamp(to, 0, ListCount());
  rows_.insert(rows_.begin() + to, std::move(moved));
  // In single mode selected_ follows the moved row; otherwise it is found again from the row
  // flags.
  if (selectionType_ == SelectionSingle && wasSel) selected_ = to;
  else if (selectionType_ == SelectionSingle && ValidRow(selected_)) {
    selected_ = -1;
    for (int i = 0; i < ListCount(); ++i)
      if (rows_[i].selected) selected_ = i;
  }
  Repaint();
}

void Listbox::MouseDoubleClicked(int vx, int vy) {
  if (vy < HeaderHeight()) return;
  Event_DoubleClick();
}

// Returns whether the list used the key. With nothing selected, both Up and Down select row 0.
// Left and Right are used only in hierarchical lists, where they collapse or expand the current
// row; any other key goes back to the widget.
bool Listbox::KeyPressed(int qtKey) {
  int cur = ListIndex();
  switch (qtKey) {
    case Qt::Key_Up:
      if (ListCount() == 0) return true;
      ListIndex(cur <= 0 ? 0 : cur - 1);
      return true;
    case Qt::Key_Down:
      if (ListCount() == 0) return true;
      ListIndex(cur < 0 ? 0 : std::min(cur + 1, ListCount() - 1));
      return true;
    case Qt::Key_Home:
      if (ListCount() > 0) ListIndex(0);
      return true;
    case Qt::Key_End:
      if (ListCount() > 0) ListIndex(ListCount() - 1);
      return true;
    case Qt::Key_PageUp:
      // Page keys move the view by a page and leave the selection unchanged.
      ScrollPosition(scrollPosition_ - VisibleRows());
      return true;
    case Qt::Key_PageDown:
      ScrollPosition(scrollPosition_ + VisibleRows());
      return true;
    case Qt::Key_Left:
      if (hierarchical_ && Expanded(cur)) Expanded(cur, false);
      return hierarchical_;
    case Qt::Key_Right:
      if (hierarchical_ && RowIsFolder(cur)) Expanded(cur, true);
      return hierarchical_;
    default:
      return false;
  }
}

// ---- Events -------------------------------------------------------------------------------------

void Listbox::Event_Change() {
  if (Change) Change();
}
bool Listbox::Event_CellBackgroundPaint(Graphics& g, int row, int column) {
  return CellBackgroundPaint ? CellBackgroundPaint(g, row, column) : false;
}
bool Listbox::Event_CellTextPaint(Graphics& g, int row, int column, int x, int y) {
  return CellTextPaint ? CellTextPaint(g, row, column, x, y) : false;
}
bool Listbox::Event_CellClick(int row, int column, int x, int y) {
  return CellClick ? CellClick(row, column, x, y) : false;
}
void Listbox::Event_CellAction(int row, int column) {
  if (CellAction) CellAction(row, column);
}
void Listbox::Event_CellTextChange(int row, int column) {
  if (CellTextChange) CellTextChange(row, column);
}
void Listbox::Event_DoubleClick() {
  if (DoubleClick) DoubleClick();
}
bool Listbox::Event_HeaderPressed(int column) { return HeaderPressed ? HeaderPressed(column) : false; }
void Listbox::Event_ExpandRow(int row) {
  if (ExpandRow) ExpandRow(row);
}
void Listbox::Event_CollapseRow(int row) {
  if (CollapseRow) CollapseRow(row);
}
bool Listbox::Event_DragRow(int row) { return DragRow ? DragRow(row) : false; }
bool Listbox::Event_DragReorderRows(int newPosition, int parentRow) {
  return DragReorderRows ? DragReorderRows(newPosition, parentRow) : false;
}

}  // namespace fw
