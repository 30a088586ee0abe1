#pragma once
// A node of the tree the source list mirrors: caption, icon, children, flags and drawing fields.
#include <memory>
#include <string>
#include <vector>

#include "framework/Picture.h"

class AppleListboxRow;
using AppleListboxRowPtr = std::shared_ptr<AppleListboxRow>;
// The children array is an object of its own: a clone holds the very same array as its source.
using AppleListboxRowArray = std::shared_ptr<std::vector<AppleListboxRowPtr>>;

class AppleListboxRow : public std::enable_shared_from_this<AppleListboxRow> {
 public:
  AppleListboxRow();
  AppleListboxRow(const std::string& text, bool isFolder, bool isCategory, fw::PicturePtr icon);
  static AppleListboxRowPtr Create(const std::string& text = "", bool isFolder = false, bool isCategory = false,
                                   fw::PicturePtr icon = nullptr) {
    return std::make_shared<AppleListboxRow>(text, isFolder, isCategory, std::move(icon));
  }

  std::string Text;
  fw::PicturePtr Icon;
  AppleListboxRowArray Children;
  bool Editable = false;
  int NumberOfNewItems = 0;
  // Back link to the row whose Children holds this row (not owning).
  std::weak_ptr<AppleListboxRow> Parent;
  int IndentLevel = 0;
  int NewItemsBubbleWidth = 0;
  int Index = 0;
  int Top = 0;
  int Left = 0;
  int Height = 0;

  bool IsFolder() const { return mIsFolder; }
  void IsFolder(bool v);
  bool Expanded() const { return mExpanded; }
  void Expanded(bool v);
  bool IsCategory() const { return mIsCategory; }
  void IsCategory(bool v);
  bool Ejectable() const { return mEjectable; }
  void Ejectable(bool v);
  bool HasLinkButton() const { return mHasLinkButton; }
  void HasLinkButton(bool v);
  bool HasUpdateButton() const { return mHasUpdateButton; }
  void HasUpdateButton(bool v);

  void AppendChild(const AppleListboxRowPtr& child);
  int CountAllChildren() const;
  bool HasChild(const AppleListboxRowPtr& row) const;
  bool HasChild(const AppleListboxRow* row) const;
  void InsertChildAtIndex(const AppleListboxRowPtr& child, int position);
  void RemoveChildAtIndex(int position);
  void RemoveChild(const AppleListboxRowPtr& row);
  void InsertChildAfter(const AppleListboxRowPtr& existing, const AppleListboxRowPtr& child);
  void InsertChildBefore(const AppleListboxRowPtr& existing, const AppleListboxRowPtr& child);
  void Constructor(const std::string& text, bool isFolder, bool isCategory, fw::PicturePtr icon);
  AppleListboxRowPtr GetNextChild(const AppleListboxRowPtr& row) const;
  int TotalNewItems() const;
  AppleListboxRowPtr Clone() const;
  std::string Version() const { return "1.02"; }

  int LastIndex() const { return static_cast<int>(Children->size()) - 1; }
  AppleListboxRowPtr ParentRow() const { return Parent.lock(); }

 private:
  // A row may not go under itself or under one of its own descendants: the tree stays a tree.
  bool Acceptable(const AppleListboxRowPtr& child) const;
  void Adopt(const AppleListboxRowPtr& child);
  void Renumber(int from);

  bool mExpanded = false;
  bool mIsCategory = false;
  bool mIsFolder = false;
  bool mEjectable = false;
  bool mHasLinkButton = false;
  bool mHasUpdateButton = false;
};
