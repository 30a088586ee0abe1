#pragma once
#include <functional>
#include <string>
#include <vector>

#include "framework/Control.h"

namespace fw {

// A pop-up menu of text rows, one of them chosen (ListIndex -1 for none). A row whose text is "-"
// is a separator: it shows as a line and is never chosen, by the user or in code.
class PopupMenu : public Control {
 public:
  void AddRow(const std::string& text);
  // Inserts before row index (appends when the index is past the end).
  void InsertRow(int index, const std::string& text);
  // Nothing happens for an index out of range.
  void RemoveRow(int index);
  void DeleteAllRows();
  int ListCount() const { return static_cast<int>(rows_.size()); }
  // The text of row i, "" out of range.
  std::string List(int index) const;
  void List(int index, const std::string& text);
  // A value the program keeps with a row, "" out of range.
  std::string RowTag(int index) const;
  void RowTag(int index, const std::string& tag);

  int ListIndex() const { return listIndex_; }
  // Choosing a row raises Change, in code as by the user; an index out of range or of a separator
  // chooses none.
  void ListIndex(int index);
  bool IsSeparator(int index) const { return List(index) == kSeparator; }
  static constexpr const char* kSeparator = "-";
  // The chosen row's text ("" when none).
  std::string Text() const { return List(listIndex_); }
  void TextFont(const std::string& f);
  void TextSize(double px);

  virtual void Event_Change();
  std::function<void()> Change;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void Attached() override;

 private:
  void Rebuild();
  struct Row {
    std::string text, tag;
  };
  std::vector<Row> rows_;
  int listIndex_ = -1;
  bool pushing_ = false;
  std::string font_ = "System";
  double size_ = 0;
};

}  // namespace fw
