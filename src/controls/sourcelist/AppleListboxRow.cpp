/*
 * Keeps one node of the source list's tree. Its flag setters keep the flags consistent with each
 * other. Its child methods keep the Children array, each child's Index, Parent and IndentLevel in
 * step. Every insertion goes through Acceptable and then Adopt, and every change in the middle of
 * the array is followed by Renumber, so after these methods Index matches the child's position.
 * Parent is set through shared_from_this, so a row that takes children must itself be held by a
 * shared_ptr, as Create does.
 */
#include "controls/sourcelist/AppleListboxRow.h"

// The Children array is made before any setter runs, because IsFolder(false) clears it and would
// otherwise dereference a null pointer.
AppleListboxRow::AppleListboxRow() : Children(std::make_shared<std::vector<AppleListboxRowPtr>>()) {}

AppleListboxRow::AppleListboxRow(const std::string& text, bool isFolder, bool isCategory, fw::PicturePtr icon)
    : AppleListboxRow() {
  Constructor(text, isFolder, isCategory, std::move(icon));
}

void AppleListboxRow::Constructor(const std::string& text, bool isFolder, bool isCategory, fw::PicturePtr icon) {
  Text = text;
  Icon = std::move(icon);
  // The order matters. A category forces the folder flag on, so isFolder false with isCategory
  // true ends up a folder; in the opposite order IsFolder(false) would turn the folder flag off
  // again.
  IsFolder(isFolder);
  IsCategory(isCategory);
}

// ---- Flags --------------------------------------------------------------------------------------

void AppleListboxRow::IsFolder(bool v) {
  mIsFolder = v;
  // A row that stops being a folder drops all its children and collapses, so a leaf never holds
  // children or shows as expanded.
  if (!v) {
    Children->clear();
    Expanded(false);
  }
}

// On a leaf any request leaves the flag false.
void AppleListboxRow::Expanded(bool v) { mExpanded = mIsFolder ? v : false; }

void AppleListboxRow::IsCategory(bool v) {
  mIsCategory = v;
  // Clearing the category flag leaves the folder flag as it is.
  if (v) IsFolder(true);
}

void AppleListboxRow::Ejectable(bool v) {
  mEjectable = v;
  // The eject, link and update buttons exclude each other: turning one on turns the other two off,
  // while turning one off touches nothing else.
  if (v) {
    mHasLinkButton = false;
    mHasUpdateButton = false;
  }
}

void AppleListboxRow::HasLinkButton(bool v) {
  mHasLinkButton = v;
  if (v) {
    Ejectable(false);
    mHasUpdateButton = false;
  }
}

void AppleListboxRow::HasUpdateButton(bool v) {
  mHasUpdateButton = v;
  if (v) {
    Ejectable(false);
    mHasLinkButton = false;
  }
}

// ---- Children -----------------------------------------------------------------------------------

bool AppleListboxRow::Acceptable(const AppleListboxRowPtr& child) const {
  // Example: with A holding B, B->AppendChild(A) is refused because A->HasChild(B) is true.
  if (!child || child.get() == this) return false;
  return !child->HasChild(this);
}

void AppleListboxRow::Adopt(const AppleListboxRowPtr& child) {
  // The Parent link is weak, so the child does not keep its parent alive; the child is not taken
  // out of any former parent's array here.
  child->Parent = std::const_pointer_cast<AppleListboxRow>(shared_from_this());
  child->IndentLevel = IndentLevel + 1;
}

void AppleListboxRow::Renumber(int from) {
  auto& c = *Children;
  // Null entries are skipped; a negative start counts as 0.
  for (int i = std::max(0, from); i < static_cast<int>(c.size()); ++i)
    if (c[i]) c[i]->Index = i;
}

void AppleListboxRow::AppendChild(const AppleListboxRowPtr& child) {
  if (!child || !mIsFolder || !Acceptable(child)) return;
  Adopt(child);
  child->Index = static_cast<int>(Children->size());
  Children->push_back(child);
}

int AppleListboxRow::CountAllChildren() const {
  int n = 0;
  for (const auto& c : *Children)
    if (c) n += 1 + c->CountAllChildren();
  return n;
}

bool AppleListboxRow::HasChild(const AppleListboxRowPtr& row) const { return HasChild(row.get()); }

bool AppleListboxRow::HasChild(const AppleListboxRow* row) const {
  if (!row || Children->empty()) return false;
  for (const auto& c : *Children) {
    if (!c) continue;
    if (c.get() == row || c->HasChild(row)) return true;
  }
  return false;
}

void AppleListboxRow::InsertChildAtIndex(const AppleListboxRowPtr& child, int position) {
  if (!child || !Acceptable(child)) return;
  Adopt(child);
  auto& c = *Children;
  if (position < 0) position = 0;
  // Past the end appends: with 3 children (LastIndex 2) position 5 gets Index 3; on an empty array
  // LastIndex is -1, so any position appends.
  if (position > LastIndex()) {
    child->Index = static_cast<int>(c.size());
    c.push_back(child);
    return;
  }
  child->Index = position;
  c.insert(c.begin() + position, child);
  // Inserting X at 1 into [A,B,C] moves B and C to Index 2 and 3.
  Renumber(position + 1);
}

void AppleListboxRow::RemoveChildAtIndex(int position) {
  if (position < 0 || position > LastIndex()) return;
  Children->erase(Children->begin() + position);
  Renumber(0);
}

void AppleListboxRow::RemoveChild(const AppleListboxRowPtr& row) {
  if (!row || Children->empty()) return;
  auto& c = *Children;
  int last = LastIndex();
  for (int i = 0; i <= last && i < static_cast<int>(c.size()); ++i) {
    // Only that exact object matches. A match at this level ends the search, but a removal inside
    // a child's subtree does not stop the loop, which goes on through later siblings.
    if (c[i] == row) {
      c.erase(c.begin() + i);
      Renumber(0);
      return;
    }
    if (c[i]) c[i]->RemoveChild(row);
  }
}

void AppleListboxRow::InsertChildAfter(const AppleListboxRowPtr& existing, const AppleListboxRowPtr& child) {
  if (!mIsFolder || !existing || !child || !Acceptable(child)) return;
  auto& c = *Children;
  int k = -1;
  for (int i = 0; i < static_cast<int>(c.size()); ++i)
    if (c[i] == existing) {
      k = i;
      break;
    }
  // existing must be a direct child; otherwise nothing changes and the child is not adopted.
  if (k < 0) return;
  Adopt(child);
  if (k == LastIndex()) {
    child->Index = static_cast<int>(c.size());
    c.push_back(child);
    return;
  }
  child->Index = k + 1;
  // X after B in [A,B,C] gives [A,B,X,C]: X gets Index 2 and C becomes 3.
  c.insert(c.begin() + k + 1, child);
  Renumber(k + 2);
}

void AppleListboxRow::InsertChildBefore(const AppleListboxRowPtr& existing, const AppleListboxRowPtr& child) {
  if (!mIsFolder || !existing || !child || !Acceptable(child)) return;
  auto& c = *Children;
  int k = -1;
  for (int i = 0; i < static_cast<int>(c.size()); ++i)
    if (c[i] == existing) {
      k = i;
      break;
    }
  if (k < 0) return;
  Adopt(child);
  child->Index = k;
  c.insert(c.begin() + k, child);
  Renumber(k + 1);
}

AppleListboxRowPtr AppleListboxRow::GetNextChild(const AppleListboxRowPtr& row) const {
  const auto& c = *Children;
  // A null row starts an iteration at the first child; the last child or a row not found here ends
  // it with null.
  if (!row) return c.empty() ? nullptr : c.front();
  for (size_t i = 0; i < c.size(); ++i)
    if (c[i] == row) return i + 1 < c.size() ? c[i + 1] : nullptr;
  return nullptr;
}

int AppleListboxRow::TotalNewItems() const {
  int n = NumberOfNewItems;
  for (const auto& c : *Children)
    if (c) n += c->TotalNewItems();
  return n;
}

AppleListboxRowPtr AppleListboxRow::Clone() const {
  auto m = Create("", false, false, nullptr);
  // The clone shares the source's Children array and parent; rows adopted through the clone get
  // the clone as Parent.
  m->Children = Children;
  m->Icon = Icon;
  m->Parent = Parent;
  m->Text = Text;
  m->Editable = Editable;
  m->IndentLevel = IndentLevel;
  m->Index = Index;
  m->NumberOfNewItems = NumberOfNewItems;
  m->NewItemsBubbleWidth = NewItemsBubbleWidth;
  // The setters run first for their side effects, then all six fields are assigned directly, so
  // the clone's flags equal the source's whatever order the setters would give (Expanded(true)
  // before the folder flag is set would stay false).
  m->Ejectable(mEjectable);
  m->Expanded(mExpanded);
  m->HasLinkButton(mHasLinkButton);
  m->HasUpdateButton(mHasUpdateButton);
  m->IsCategory(mIsCategory);
  m->IsFolder(mIsFolder);
  m->mEjectable = mEjectable;
  m->mExpanded = mExpanded;
  m->mHasLinkButton = mHasLinkButton;
  m->mHasUpdateButton = mHasUpdateButton;
  m->mIsCategory = mIsCategory;
  m->mIsFolder = mIsFolder;
  return m;
}
