/*
 * Implements the menu tree behind the menu bars of the document windows. Children are held by
 * shared pointers, while each child's parent_ is a plain back-link that Insert, Remove and the
 * destructor keep in step. Every setter that changes what a bar shows (caption, shortcut,
 * visibility) and every change to the tree calls Changed. Changed bumps one process-wide revision
 * and tells every window of the current App that the menu structure changed. PortableShortcut
 * turns the program's shortcut text into the toolkit's portable key text.
 */
#include "framework/MenuItem.h"

#include <QKeySequence>
#include <QStringList>
#include <algorithm>

#include "framework/App.h"
#include "framework/Window.h"

namespace fw {

namespace {
// One counter for all items, since any item's change can alter any window's bar.
std::uint64_t g_revision = 1;
}

MenuItem::~MenuItem() {
  // A child held elsewhere may outlive this item, so it must not keep a back-link to freed memory.
  for (auto& c : children_)
    if (c->parent_ == this) c->parent_ = nullptr;
}

std::uint64_t MenuItem::Revision() { return g_revision; }

void MenuItem::Changed() {
  ++g_revision;
  if (App* app = App::Current())
    for (Window* w : app->Windows()) w->MenuStructureChanged();
}

void MenuItem::Text(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  Changed();
}

void MenuItem::KeyboardShortcut(const std::string& s) {
  if (s == shortcut_) return;
  shortcut_ = s;
  Changed();
}

void MenuItem::Visible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Changed();
}

// For example, "cmd+shift+n" splits into cmd, shift and n. The key becomes "N" and the text
// becomes "Ctrl+Shift+N". Modifiers are always written in the order Ctrl, Alt, Shift, Meta,
// whatever order the input used.
std::string MenuItem::PortableShortcut(const std::string& shortcut) {
  if (shortcut.empty()) return "";
  QStringList parts = QString::fromStdString(shortcut).split('+');
  // "Cmd++" names the plus key itself.
  if (shortcut.size() > 1 && shortcut.back() == '+' && shortcut[shortcut.size() - 2] == '+') {
    parts.removeLast();
    parts.last() = "+";
  }
  QString key = parts.takeLast().trimmed();
  if (key.isEmpty()) return "";
  bool ctrl = false, shift = false, alt = false, meta = false;
  for (const QString& raw : parts) {
    QString m = raw.trimmed().toLower();
    if (m == "cmd" || m == "command" || m == "ctrl" || m == "control" || m == "accel")
      ctrl = true;
    else if (m == "shift")
      shift = true;
    else if (m == "alt" || m == "option" || m == "opt")
      alt = true;
    else if (m == "meta")
      meta = true;
    else
      return "";
  }
  // A letter's case is only how the text was written: Shift is named, never implied.
  if (key.size() == 1) key = key.toUpper();
  QString text;
  if (ctrl) text += "Ctrl+";
  if (alt) text += "Alt+";
  if (shift) text += "Shift+";
  if (meta) text += "Meta+";
  QKeySequence seq = QKeySequence::fromString(text + key, QKeySequence::PortableText);
  // A key name Qt cannot parse gives an empty or unknown sequence, which reads as no shortcut.
  if (seq.isEmpty() || seq[0].key() == Qt::Key_unknown) return "";
  return seq.toString(QKeySequence::PortableText).toStdString();
}

void MenuItem::Append(const MenuItemPtr& item) { Insert(Count(), item); }

void MenuItem::Insert(int index, const MenuItemPtr& item) {
  if (!item || item.get() == this) return;
  // The item leaves its old list before the index is clamped, so re-inserting a child into its own
  // parent clamps against the shortened list.
  if (item->parent_) {
    // An item lives in one menu: moving it takes it out of the old one.
    MenuItem* old = item->parent_;
    std::erase(old->children_, item);
  }
  index = std::clamp(index, 0, Count());
  children_.insert(children_.begin() + index, item);
  item->parent_ = this;
  Changed();
}

void MenuItem::Remove(int index) {
  if (index < 0 || index >= Count()) return;
  children_[index]->parent_ = nullptr;
  children_.erase(children_.begin() + index);
  Changed();
}

void MenuItem::Remove(const MenuItemPtr& item) {
  auto it = std::find(children_.begin(), children_.end(), item);
  if (it != children_.end()) Remove(static_cast<int>(it - children_.begin()));
}

MenuItemPtr MenuItem::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return children_[index];
}

// Direct children are checked first, then each child's subtree in turn, so a shallow match wins
// over a deeper one found earlier in order.
MenuItemPtr MenuItem::Child(const std::string& name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c;
  for (auto& c : children_)
    if (MenuItemPtr found = c->Child(name)) return found;
  return nullptr;
}

void MenuItem::ForEach(const std::function<void(MenuItem&)>& fn) {
  fn(*this);
  // A copy: a handler may change the tree.
  std::vector<MenuItemPtr> kids = children_;
  for (auto& c : kids) c->ForEach(fn);
}

bool MenuItem::Event_Action() { return Action ? Action() : false; }

}  // namespace fw
