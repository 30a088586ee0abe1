#pragma once
// The source list: a hierarchical list box that mirrors a tree of AppleListboxRow objects below an
// invisible Root row, and paints its lines itself (gradient selection, icons, badges, buttons).
#include <functional>
#include <memory>
#include <string>

#include "controls/sourcelist/AppleListboxRow.h"
#include "framework/Listbox.h"

class AppleListbox : public fw::Listbox {
 public:
  AppleListbox();

  // Fixed geometry the pointer handling relies on.
  static constexpr int kLineHeight = 18;
  static constexpr int kIndent = 35;

  bool ShowNewItems = false;
  AppleListboxRowPtr Root;
  bool HasFocus = false;
  int Style = 0;
  int MouseOverRow = 0;

  // Tree and mapping.
  AppleListboxRowPtr LastAddedRow() const { return mLastAddedRow; }
  void Append(const AppleListboxRowPtr& row);
  void AppendRowToChild(const AppleListboxRowPtr& row, const AppleListboxRowPtr& parent);
  AppleListboxRowPtr GetSelectedRow() const;
  AppleListboxRowPtr GetChildAtRowNumber(int line) const;
  int GetChildRowNumber(const AppleListboxRowPtr& row) const;
  void SelectRow(const AppleListboxRowPtr& row);
  void AddRowAsSibling(const AppleListboxRowPtr& row, const AppleListboxRowPtr& sibling);
  void Expand(int line);
  void Collapse(int line);
  void RemoveChild(const AppleListboxRowPtr& row);
  void AddChildAtIndex(const AppleListboxRowPtr& row, const AppleListboxRowPtr& parent, int position);
  AppleListboxRowPtr GetRowCategory(const AppleListboxRowPtr& row) const;
  void Rebuild();
  std::string Version() const { return "1.05"; }
  void RemoveAllRows();

  // List box events handled here.
  void Event_CollapseRow(int line) override;
  void Event_ExpandRow(int line) override;
  bool Event_CellBackgroundPaint(fw::Graphics& g, int line, int column) override;
  void Event_GotFocus() override;
  void Event_LostFocus() override;
  void Event_DoubleClick() override;
  bool Event_CellTextPaint(fw::Graphics& g, int line, int column, int x, int y) override;
  bool Event_DragRow(int line) override;
  void Event_CellTextChange(int line, int column) override;
  void Event_MouseMove(int x, int y) override;
  bool Event_CellClick(int line, int column, int x, int y) override;
  bool Event_DragReorderRows(int newPosition, int parentLine) override;

  // Events of the source list that differ from the list box's own (the others, such as
  // ExpandRow, CollapseRow, CellClick and the paint events, keep the list box's handler members).
  std::function<void(AppleListboxRowPtr)> DoubleClick;
  std::function<void(int)> DraggingRow;
  std::function<void(AppleListboxRowPtr, AppleListboxRowPtr, AppleListboxRowPtr)> DragReorderRows;
  std::function<void(AppleListboxRowPtr)> ClickedEjectButton;
  std::function<void(AppleListboxRowPtr)> ClickedLinkButton;
  std::function<void(AppleListboxRowPtr)> ClickedUpdateButton;
  std::function<void(AppleListboxRowPtr)> HoveringOverEjectButton;
  std::function<void(AppleListboxRowPtr)> HoveringOverUpdateButton;
  std::function<void(AppleListboxRowPtr)> HoveringOverLinkButton;

  // Read-only views of the pointer state (for the owner and for checks).
  int MouseXValue() const { return MouseX; }
  int LastClickedLine() const { return LastClickedRow; }
  bool WasJustExpanded() const { return JustExpanded; }
  AppleListboxRowPtr RowBeingDragged() const { return mRowBeingDragged; }

 private:
  void AddToHierarchy(const AppleListboxRowPtr& row);
  template <class Step>
  void Walk(Step&& step) const;
  bool DragCategory(int newPosition);
  bool DragRow(int newPosition, int parentLine);
  void AdoptChildren(const AppleListboxRowPtr& row);

  void HighlightRowWithGradient(fw::Graphics& g);
  void DrawCategory(fw::Graphics& g, bool selected, const std::string& caption);
  void DrawRow(fw::Graphics& g, bool selected, const AppleListboxRowPtr& row);
  void DrawNewItems(const AppleListboxRowPtr& row, fw::Graphics& g, bool selected);
  void DrawGradient(fw::Graphics& g);
  void DrawEjectButton(fw::Graphics& g, bool selected, const AppleListboxRowPtr& row);
  void DrawLinkButton(fw::Graphics& g, bool selected, const AppleListboxRowPtr& row);
  void DrawUpdateButton(fw::Graphics& g, bool selected, const AppleListboxRowPtr& row);

  AppleListboxRowPtr mLastAddedRow;
  int LastClickedRow = 0;
  bool JustExpanded = false;
  AppleListboxRowPtr mRowBeingDragged;
  int MouseX = 0;
  int MouseY = 0;
};

// The gradient the source list paints (shared by the selection highlight and the count badge):
// H + 1 lines from `top` to `bottom`, then `topLine` over the first one. Nothing for H <= 0.
void PaintSourceListGradient(fw::Graphics& g, fw::Color top, fw::Color bottom, fw::Color topLine);
