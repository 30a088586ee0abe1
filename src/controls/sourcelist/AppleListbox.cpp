/*
 * Shows a tree of rows as a hierarchical framework list box drawn as a source list, with
 * categories, icons, new-item bubbles and eject, link or update buttons. The tree under Root is
 * the model and the list lines are rebuilt from it. Line numbers map to rows through a pre-order
 * walk that enters only expanded rows that have children. Setting a folder line expanded runs
 * Event_ExpandRow, which adds that folder's child lines. Drags clone the moved row, remove the
 * original, insert the clone and rebuild. Painting also records each row's position.
 */
#include "controls/sourcelist/AppleListbox.h"

#include <cmath>
#include <vector>

#include "controls/sourcelist/Artwork.h"
#include "framework/Text.h"

using fw::RGB;

AppleListbox::AppleListbox() {
  UseFocusRing(false);
  Hierarchical(true);
  DefaultRowHeight(kLineHeight);
  // Each level's cell starts 35 pixels further right, so the drawn buttons and the pointer tests
  // (which subtract 35 per level) meet.
  IndentWidth(kIndent);
  Root = AppleListboxRow::Create("root", true, false, nullptr);
}

// ---- Mapping ------------------------------------------------------------------------------------

// The pre-order walk over the visible rows, without recursion. `step(row, line)` is called for
// every visible row in line order and returns false to stop.
template <class Step>
void AppleListbox::Walk(Step&& step) const {
  // An empty tree visits nothing, so every lookup on it finds no row.
  if (!Root || Root->Children->empty()) return;
  std::vector<AppleListboxRowPtr> stack;
  AppleListboxRowPtr parent = Root;
  // The walk starts from GetNextChild(nullptr) and moves on with GetNextChild(previous).
  AppleListboxRowPtr current = Root->GetNextChild(nullptr);
  int line = 0;
  while (current) {
    if (!step(current, line)) return;
    // An expanded row with children is entered: its parent is pushed, and the call below then
    // picks that row's first child.
    if (!current->Children->empty() && current->Expanded()) {
      stack.push_back(parent);
      parent = current;
      current = nullptr;
    }
    current = parent->GetNextChild(current);
    // When a level runs out, the walk climbs back up and resumes after the row whose children just
    // ended. It can climb several levels in one pass.
    while (!current && !stack.empty()) {
      AppleListboxRowPtr done = parent;
      parent = stack.back();
      stack.pop_back();
      current = parent->GetNextChild(done);
    }
    // Only rows actually reached are counted. Example: A expanded with children B and C, then D,
    // gives lines A 0, B 1, C 2, D 3.
    if (current) ++line;
  }
}

// Linear in the number of visible rows, because every call walks from the top.
AppleListboxRowPtr AppleListbox::GetChildAtRowNumber(int line) const {
  if (line < 0) return nullptr;
  AppleListboxRowPtr found;
  Walk([&](const AppleListboxRowPtr& row, int k) {
    if (k == line) {
      found = row;
      return false;
    }
    return true;
  });
  return found;
}

// Returns -1 when row is nil, hidden under a collapsed row, or not in the tree.
int AppleListbox::GetChildRowNumber(const AppleListboxRowPtr& row) const {
  if (!row) return -1;
  int found = -1;
  Walk([&](const AppleListboxRowPtr& r, int k) {
    if (r == row) {
      found = k;
      return false;
    }
    return true;
  });
  return found;
}

AppleListboxRowPtr AppleListbox::GetSelectedRow() const {
  // ListIndex -1 means no selection and gives nil.
  int i = ListIndex();
  return i >= 0 ? GetChildAtRowNumber(i) : nullptr;
}

void AppleListbox::SelectRow(const AppleListboxRowPtr& row) { ListIndex(row ? GetChildRowNumber(row) : -1); }

// ---- Building the lines -------------------------------------------------------------------------

void AppleListbox::AddToHierarchy(const AppleListboxRowPtr& row) {
  if (!row) return;
  if (row->IsFolder()) {
    AddFolder(row->Text);
    // Setting the line expanded runs the expand handling now, which adds the row's children.
    if (row->Expanded()) Expanded(GetChildRowNumber(row), true);
  } else {
    AddRow(row->Text);
  }
}

// Clears every line and re-adds each top-level row; expanded folders bring in their children
// through the expand event.
void AppleListbox::Rebuild() {
  if (!Root) return;
  DeleteAllRows();
  // A copy: the handlers may change the array while the lines are added.
  auto children = *Root->Children;
  for (const auto& c : children)
    if (c) AddToHierarchy(c);
}

void AppleListbox::Append(const AppleListboxRowPtr& row) {
  // Refuses nil, a row already directly under Root, and Root itself.
  if (!row || !Root || Root->HasChild(row) || row == Root) return;
  Root->AppendChild(row);
  if (row->ParentRow() != Root) return;  // refused (the row holds Root below itself)
  AddToHierarchy(row);
  mLastAddedRow = row;
}

void AppleListbox::AppendRowToChild(const AppleListboxRowPtr& row, const AppleListboxRowPtr& parent) {
  if (!row || !parent) return;
  // The selected row is held as an object and selected again after the rebuild, because its line
  // number may change.
  AppleListboxRowPtr selected = GetSelectedRow();
  int n = GetChildRowNumber(parent);
  // A parent with no visible line only gets the row in the model; the rebuild shows it whenever
  // the parent becomes visible.
  if (n == -1) {
    parent->AppendChild(row);
  } else if (parent->IsFolder()) {
    // Collapsing first and re-expanding afterwards makes the expand handling add the parent's
    // child lines, the new row included. A visible parent that is not a folder is left unchanged.
    bool e = Expanded(n);
    if (e) Expanded(n, false);
    parent->AppendChild(row);
    if (e) Expanded(n, true);
  }
  mLastAddedRow = row;
  Rebuild();
  SelectRow(selected);
}

void AppleListbox::AddChildAtIndex(const AppleListboxRowPtr& row, const AppleListboxRowPtr& parent, int position) {
  if (!row || !parent) return;
  AppleListboxRowPtr selected = GetSelectedRow();
  int n = GetChildRowNumber(parent);
  if (n == -1) {
    parent->InsertChildAtIndex(row, position);
  } else if (parent->IsFolder()) {
    bool e = Expanded(n);
    if (e) Expanded(n, false);
    parent->InsertChildAtIndex(row, position);
    if (e) Expanded(n, true);
  }
  mLastAddedRow = row;
  Rebuild();
  SelectRow(selected);
}

void AppleListbox::AddRowAsSibling(const AppleListboxRowPtr& row, const AppleListboxRowPtr& sibling) {
  // Adds the row under the sibling's parent in the model only; no lines are rebuilt here.
  if (!row || !Root || Root->HasChild(row) || !sibling || sibling == Root) return;
  AppleListboxRowPtr parent = sibling->ParentRow();
  if (!parent) return;
  parent->AppendChild(row);
}

void AppleListbox::Expand(int line) {
  // Lines out of range are ignored.
  if (line >= 0 && line < ListCount()) Expanded(line, true);
}

void AppleListbox::Collapse(int line) {
  if (line >= 0 && line < ListCount()) Expanded(line, false);
}

void AppleListbox::RemoveChild(const AppleListboxRowPtr& row) {
  if (!row || !Root || Root->Children->empty()) return;
  Root->RemoveChild(row);
  Rebuild();
}

void AppleListbox::RemoveAllRows() {
  if (!Root) return;
  Root->Children->clear();
  Rebuild();
}

// Returns the nearest category among row's ancestors. The search stops at Root and gives nil when
// no category is found.
AppleListboxRowPtr AppleListbox::GetRowCategory(const AppleListboxRowPtr& row) const {
  AppleListboxRowPtr p = row ? row->ParentRow() : nullptr;
  // Iterative, so a long chain of parents costs no stack.
  while (p) {
    if (p->IsCategory()) return p;
    if (p == Root) return nullptr;
    p = p->ParentRow();
  }
  return nullptr;
}

// ---- Events -------------------------------------------------------------------------------------

void AppleListbox::Event_CollapseRow(int line) {
  // The row's expanded flag follows the line's, so a later rebuild restores the same state.
  if (AppleListboxRowPtr r = GetChildAtRowNumber(line)) r->Expanded(false);
  fw::Listbox::Event_CollapseRow(line);
}

void AppleListbox::Event_ExpandRow(int line) {
  AppleListboxRowPtr r = GetChildAtRowNumber(line);
  if (!r) return;
  r->Expanded(true);
  // The copy keeps this loop steady even if handlers change the array. Each child goes through
  // AddToHierarchy, so expanded subfolders expand in turn.
  auto children = *r->Children;
  for (const auto& c : children)
    if (c) AddToHierarchy(c);
  fw::Listbox::Event_ExpandRow(line);
}

void AppleListbox::Event_GotFocus() {
  HasFocus = true;
  fw::Listbox::Event_GotFocus();
}

void AppleListbox::Event_LostFocus() {
  HasFocus = false;
  fw::Listbox::Event_LostFocus();
}

void AppleListbox::Event_MouseMove(int x, int y) {
  // The line is y divided by the line height, rounded down. A y below the last line gives -1.
  MouseOverRow = static_cast<int>(std::floor(y / static_cast<double>(kLineHeight)));
  if (MouseOverRow > ListCount() - 1) MouseOverRow = -1;
  if (AppleListboxRowPtr r = GetChildAtRowNumber(MouseOverRow)) {
    // MouseX is stored relative to the row's indented cell, because the button tests in painting
    // and clicking measure from the cell's right edge.
    MouseX = x - kIndent * r->IndentLevel;
    MouseY = y;
    InvalidateCell(MouseOverRow, 0);
  }
  fw::Listbox::Event_MouseMove(x, y);
}

bool AppleListbox::Event_CellClick(int line, int column, int x, int y) {
  LastClickedRow = line;
  AppleListboxRowPtr r = GetChildAtRowNumber(line);
  if (r) {
    // w is the cell width at this row's indent; each button ends 5 pixels in from that right edge.
    int w = Width() - kIndent * r->IndentLevel;
    int b = r->NewItemsBubbleWidth;
    bool selected = Selected(line);
    // When a bubble is shown, the link and update buttons move left by the bubble width plus 3. A
    // negative count with ShowNewItems set matches neither case, so no button is hit.
    bool shifted = r->NumberOfNewItems > 0 && ShowNewItems;
    bool unshifted = r->NumberOfNewItems == 0 || !ShowNewItems;
    auto inside = [&](const fw::PicturePtr& pic, int shift) {
      // Without its picture a button has no area.
      if (!pic) return false;
      int p = pic->Width();
      // The button is hit when MouseX lies strictly between its edges. For example, w 200, picture
      // 16 and shift 0 give 179 < MouseX < 195.
      return MouseX > w - p - 5 - shift && MouseX < w - 5 - shift;
    };
    if (r->Ejectable()) {
      if (inside(button_eject_rounded_unselected(), 0) && ClickedEjectButton) ClickedEjectButton(r);
    } else if (r->HasLinkButton() && selected && (unshifted || shifted)) {
      if (inside(button_link(), unshifted ? 0 : b + 3) && ClickedLinkButton) ClickedLinkButton(r);
    } else if (r->HasUpdateButton() && selected && (unshifted || shifted)) {
      if (inside(button_update_selected(), unshifted ? 0 : b + 3) && ClickedUpdateButton) ClickedUpdateButton(r);
    }
  }
  fw::Listbox::Event_CellClick(line, column, x, y);
  return false;
}

void AppleListbox::Event_DoubleClick() {
  int line = LastClickedRow;
  AppleListboxRowPtr r = GetChildAtRowNumber(line);
  // Toggles the line that was clicked last. JustExpanded holds the state from before the toggle.
  JustExpanded = Expanded(line);
  Expanded(line, !JustExpanded);
  if (DoubleClick) DoubleClick(r);
}

void AppleListbox::Event_CellTextChange(int line, int column) {
  // Edited cell text is copied back into the row so that rebuilds keep it.
  if (AppleListboxRowPtr r = GetChildAtRowNumber(line)) r->Text = Cell(line, column);
  fw::Listbox::Event_CellTextChange(line, column);
}

bool AppleListbox::Event_DragRow(int line) {
  // The row is remembered for the reorder event that follows the drag.
  mRowBeingDragged = GetChildAtRowNumber(line);
  if (DraggingRow) DraggingRow(line);
  return true;
}

bool AppleListbox::Event_DragReorderRows(int newPosition, int parentLine) {
  AppleListboxRowPtr d = mRowBeingDragged;
  if (!d) return true;
  // Ordinary rows move only when dropped onto a parent line, and categories only when dropped at
  // top level. Any other drop returns true and moves nothing.
  if (!d->IsCategory()) return parentLine == -1 ? true : DragRow(newPosition, parentLine);
  return parentLine != -1 ? true : DragCategory(newPosition);
}

void AppleListbox::AdoptChildren(const AppleListboxRowPtr& row) {
  // The moved row is a clone sharing the old row's children: they now belong to the clone.
  for (const auto& c : *row->Children)
    if (c) c->Parent = row;
}

bool AppleListbox::DragCategory(int newPosition) {
  AppleListboxRowPtr d = mRowBeingDragged;
  // The row above the drop point is read before the removal changes the lines.
  AppleListboxRowPtr above = newPosition == 0 ? nullptr : GetChildAtRowNumber(newPosition - 1);
  AppleListboxRowPtr m = d->Clone();
  RemoveChild(d);
  mRowBeingDragged = nullptr;
  AdoptChildren(m);
  // Position 0 puts the category first; otherwise it goes right after the category of the row
  // above.
  if (newPosition == 0) {
    AddChildAtIndex(m, Root, 0);
  } else if (above) {
    AppleListboxRowPtr cat = above->IsCategory() ? above : GetRowCategory(above);
    if (cat) AddChildAtIndex(m, Root, cat->Index + 1);
  }
  Rebuild();
  ListIndex(-1);
  if (DragReorderRows) DragReorderRows(m, Root, Root);
  return false;
}

bool AppleListbox::DragRow(int newPosition, int parentLine) {
  AppleListboxRowPtr d = mRowBeingDragged;
  AppleListboxRowPtr m = d->Clone();
  AppleListboxRowPtr oldParent = d->ParentRow();
  RemoveChild(d);
  mRowBeingDragged = nullptr;
  // RemoveChild has already rebuilt the list, so parentLine indexes the lines without the original
  // row.
  AppleListboxRowPtr target = GetChildAtRowNumber(parentLine);
  if (!target) return true;
  AdoptChildren(m);
  // In an expanded target, the child position is the drop line minus the target line minus one;
  // for example, target 4 and drop 6 give index 1. A collapsed target gets the row at the end.
  if (target->Expanded())
    AddChildAtIndex(m, target, newPosition - parentLine - 1);
  else
    AppendRowToChild(m, target);
  Rebuild();
  ListIndex(-1);
  if (DragReorderRows) DragReorderRows(m, target, oldParent);
  return false;
}

// ---- Drawing ------------------------------------------------------------------------------------

void PaintSourceListGradient(fw::Graphics& g, fw::Color s, fw::Color e, fw::Color t) {
  const int w = g.Width(), h = g.Height();
  if (h <= 0 || w <= 0) return;
  for (int y = 0; y <= h; ++y) {
    // f runs from 0 to 1 down the height, blending from s at the top to e at the bottom; with h 10
    // and y 5, both colors weigh half.
    double f = static_cast<double>(y) / h, rf = static_cast<double>(h - y) / h;
    g.ForeColor(RGB(fw::ToPixel(e.Red * f + s.Red * rf), fw::ToPixel(e.Green * f + s.Green * rf),
                    fw::ToPixel(e.Blue * f + s.Blue * rf)));
    g.DrawLine(0, y, w, y);
  }
  // Draws a one-pixel line in t along the top edge.
  g.ForeColor(t);
  g.DrawLine(0, 0, w, 0);
}

void AppleListbox::HighlightRowWithGradient(fw::Graphics& g) {
  // An inactive or disabled list is grey and an unfocused one pale blue. Otherwise the colour
  // follows Style, with styles above 1 painting black.
  if (!Active() || !Enabled())
    PaintSourceListGradient(g, RGB(168, 168, 168), RGB(121, 121, 121), RGB(145, 145, 145));
  else if (!HasFocus)
    PaintSourceListGradient(g, RGB(181, 196, 227), RGB(133, 153, 191), RGB(165, 180, 212));
  else if (Style == 0)
    PaintSourceListGradient(g, RGB(91, 146, 213), RGB(28, 88, 174), RGB(69, 128, 200));
  else if (Style == 1)
    PaintSourceListGradient(g, RGB(162, 177, 207), RGB(111, 130, 170), RGB(145, 160, 192));
  else
    PaintSourceListGradient(g, RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
}

void AppleListbox::DrawGradient(fw::Graphics& g) {
  if (!Active() || !Enabled())
    PaintSourceListGradient(g, RGB(168, 168, 168), RGB(121, 121, 121), RGB(145, 145, 145));
  else if (Style == 0)
    PaintSourceListGradient(g, RGB(136, 153, 188), RGB(136, 153, 188), RGB(136, 153, 188));
  else if (Style == 1)
    PaintSourceListGradient(g, RGB(162, 177, 207), RGB(111, 130, 170), RGB(145, 160, 192));
  else
    PaintSourceListGradient(g, RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
}

bool AppleListbox::Event_CellBackgroundPaint(fw::Graphics& g, int line, int column) {
  // Every cell gets the plain background first, and selected lines then get the highlight. Lines
  // past the end get only the background.
  if (g.Height() <= 0 || g.Width() <= 0) return true;
  g.ForeColor(RGB(209, 215, 226));
  g.FillRect(0, 0, g.Width(), g.Height());
  if (line <= ListCount() - 1) {
    if (Selected(line)) HighlightRowWithGradient(g);
    fw::Listbox::Event_CellBackgroundPaint(g, line, column);
  }
  return true;
}

void AppleListbox::DrawCategory(fw::Graphics& g, bool selected, const std::string& caption) {
  g.ForeColor(selected ? RGB(255, 255, 255) : RGB(90, 102, 121));
  g.TextSize(11);
  g.Bold(true);
  g.DrawString(caption, 0, g.TextHeight());
}

void AppleListbox::DrawRow(fw::Graphics& g, bool selected, const AppleListboxRowPtr& row) {
  if (!row) return;
  g.ForeColor(selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
  g.Bold(selected);
  g.TextSize(11);
  if (row->Icon) {
    g.DrawString(row->Text, 20, g.TextHeight());
    g.DrawPicture(row->Icon.get(), 0, 1);
  } else {
    g.DrawString(row->Text, 0, g.TextHeight());
  }
}

void AppleListbox::DrawNewItems(const AppleListboxRowPtr& row, fw::Graphics& g, bool selected) {
  int n = row->TotalNewItems();
  // No bubble is drawn when the total is 0.
  if (n == 0) return;
  std::string s = std::to_string(n);
  g.TextSize(11);
  g.Bold(true);
  // The bubble is the text width plus 9 pixels wide.
  int w = fw::ToPixel(g.StringWidth(s) + 9);
  int h = g.TextHeight() + 1;
  auto pic = std::make_shared<fw::Picture>(w, h, 32);
  // Unselected bubbles are filled with the list gradient and get white digits; selected ones skip
  // the gradient and take the highlight colour for their digits.
  if (!selected) DrawGradient(pic->Graphics());
  // The mask is filled white and then given a black rounded rectangle, which gives the bubble its
  // rounded outline.
  fw::Graphics& mg = pic->Mask()->Graphics();
  mg.ForeColor(RGB(255, 255, 255));
  mg.FillRect(0, 0, w, h);
  mg.ForeColor(RGB(0, 0, 0));
  mg.FillRoundRect(0, 0, w, h, 13, 13);
  fw::Graphics& pg = pic->Graphics();
  pg.Bold(true);
  pg.TextSize(11);
  pg.TextFont("Arial Bold");
  if (selected) {
    if (Style == 0) pg.ForeColor(RGB(28, 88, 174));
    else if (Style == 1) pg.ForeColor(RGB(111, 130, 170));
  } else {
    pg.ForeColor(RGB(255, 255, 255));
  }
  pg.DrawString(s, fw::ToPixel(w / 2.0 - pg.StringWidth(s) / 2.0), 11);
  g.DrawPicture(pic.get(), g.Width() - w - 5, fw::ToPixel(g.Height() / 2.0 - pic->Height() / 2.0));
  // The width is stored on the row so the link and update buttons, and their click tests, sit left
  // of the bubble.
  row->NewItemsBubbleWidth = w;
}

void AppleListbox::DrawEjectButton(fw::Graphics& g, bool selected, const AppleListboxRowPtr& row) {
  int n = GetChildRowNumber(row);
  if (n == -1) return;
  fw::PicturePtr area = button_eject_rounded_unselected();
  const int w = g.Width();
  // The rounded eject picture is used only while the pointer is on this row, within the button's
  // span.
  bool hover = area && MouseOverRow == n && w - area->Width() - 5 < MouseX && MouseX < w - 5;
  if (hover) {
    fw::PicturePtr pic = selected ? button_eject_rounded_selected() : button_eject_rounded_unselected();
    if (pic) g.DrawPicture(pic.get(), w - pic->Width() - 5, 0);
    if (HoveringOverEjectButton) HoveringOverEjectButton(row);
  } else {
    fw::PicturePtr pic = selected ? button_eject_selected() : button_eject_unselected();
    if (pic) g.DrawPicture(pic.get(), w - pic->Width() - 5, 0);
  }
}

void AppleListbox::DrawLinkButton(fw::Graphics& g, bool selected, const AppleListboxRowPtr& row) {
  int n = GetChildRowNumber(row);
  if (n == -1 || !selected) return;
  fw::PicturePtr pic = button_link();
  if (!pic) return;
  int p = pic->Width(), b = row->NewItemsBubbleWidth, w = g.Width();
  int x;
  // With no bubble the button sits at the right edge; with a bubble it sits 3 pixels left of it. A
  // negative count draws nothing.
  if (row->NumberOfNewItems == 0 || !ShowNewItems)
    x = w - p - 5;
  else if (row->NumberOfNewItems > 0)
    x = w - p - 5 - b - 3;
  else
    return;
  g.DrawPicture(pic.get(), x, 0);
  if (MouseOverRow == n && x < MouseX && MouseX < x + p && HoveringOverLinkButton) HoveringOverLinkButton(row);
}

void AppleListbox::DrawUpdateButton(fw::Graphics& g, bool selected, const AppleListboxRowPtr& row) {
  int n = GetChildRowNumber(row);
  if (n == -1 || !selected) return;
  fw::PicturePtr on = button_update_selected();
  if (!on) return;
  int p = on->Width(), b = row->NewItemsBubbleWidth, w = g.Width();
  int shift;
  if (row->NumberOfNewItems == 0 || !ShowNewItems)
    shift = 0;
  else if (row->NumberOfNewItems > 0)
    shift = b + 3;
  else
    return;
  int x = w - p - 5 - shift;
  if (MouseOverRow == n && x < MouseX && MouseX < x + p) {
    g.DrawPicture(on.get(), x, 0);
    if (HoveringOverUpdateButton) HoveringOverUpdateButton(row);
  } else if (fw::PicturePtr off = button_update_unselected()) {
    // The unselected picture is placed by its own width.
    g.DrawPicture(off.get(), w - off->Width() - 5 - shift, 0);
  }
}

bool AppleListbox::Event_CellTextPaint(fw::Graphics& g, int line, int column, int x, int y) {
  AppleListboxRowPtr r = GetChildAtRowNumber(line);
  if (!r || g.Height() <= 0 || g.Width() <= 0) return true;
  bool selected = Selected(line);
  if (r->IsCategory())
    DrawCategory(g, selected, r->Text);
  else
    DrawRow(g, selected, r);
  // Bubbles show only on collapsed lines and only when ShowNewItems is set. Eject, link and update
  // buttons exclude one another, in that order.
  if (ShowNewItems && !Expanded(line)) DrawNewItems(r, g, selected);
  if (r->Ejectable())
    DrawEjectButton(g, selected, r);
  else if (r->HasLinkButton())
    DrawLinkButton(g, selected, r);
  else if (r->HasUpdateButton())
    DrawUpdateButton(g, selected, r);
  // The row records where it was drawn: the list's Left plus its indent, and the list's Top plus
  // its line times the cell height.
  r->Left = Left() + kIndent * r->IndentLevel;
  r->Top = Top() + GetChildRowNumber(r) * g.Height();
  r->Height = g.Height();
  fw::Listbox::Event_CellTextPaint(g, line, column, x, y);
  return true;
}
