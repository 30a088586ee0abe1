#pragma once
// Menu items: a tree of named items shown as the menu bar of every document window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class MenuItem;
using MenuItemPtr = std::shared_ptr<MenuItem>;

class MenuItem : public std::enable_shared_from_this<MenuItem> {
 public:
  MenuItem() = default;
  explicit MenuItem(const std::string& text) : text_(text) {}
  virtual ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  std::string Name() const { return name_; }
  void Name(const std::string& n) { name_ = n; }
  // The caption; "&" marks the next letter as the mnemonic, "-" makes the item a separator.
  std::string Text() const { return text_; }
  void Text(const std::string& t);
  bool IsSeparator() const { return text_ == "-"; }
  // Modifiers joined by "+" before the key ("Cmd+Shift+N"); "Cmd" is Ctrl, and a letter's case
  // never implies Shift. "" for none.
  std::string KeyboardShortcut() const { return shortcut_; }
  void KeyboardShortcut(const std::string& s);
  // The shortcut in the toolkit's portable form ("Ctrl+Shift+N"), "" for none or one not understood.
  std::string ShortcutKeys() const { return PortableShortcut(shortcut_); }
  static std::string PortableShortcut(const std::string& shortcut);

  bool Enabled() const { return enabled_; }
  void Enabled(bool v) { enabled_ = v; }
  // Enabled by the framework before each EnableMenuItems when something handles the item.
  bool AutoEnable() const { return autoEnable_; }
  void AutoEnable(bool v) { autoEnable_ = v; }
  bool Checked() const { return checked_; }
  void Checked(bool v) { checked_ = v; }
  bool Visible() const { return visible_; }
  void Visible(bool v);
  std::string Tag() const { return tag_; }
  void Tag(const std::string& t) { tag_ = t; }

  // Children (the items of a menu, the menus of a bar).
  void Append(const MenuItemPtr& item);
  // Inserts before index (appends when past the end).
  void Insert(int index, const MenuItemPtr& item);
  // Nothing happens for an index out of range or an item that is not a child.
  void Remove(int index);
  void Remove(const MenuItemPtr& item);
  int Count() const { return static_cast<int>(children_.size()); }
  // nullptr out of range.
  MenuItemPtr Item(int index) const;
  // The first item of that name below this one, searching every level (nullptr when none).
  MenuItemPtr Child(const std::string& name) const;
  MenuItem* Parent() const { return parent_; }
  // Calls fn for this item and every item below it, depth first.
  void ForEach(const std::function<void(MenuItem&)>& fn);

  // The item's own Action: True when it handled the choice.
  virtual bool Event_Action();
  std::function<bool()> Action;

  // Framework use: bumped on every change of the tree or of a caption, so windows rebuild their bars.
  static std::uint64_t Revision();

 private:
  static void Changed();
  std::string name_, text_, shortcut_, tag_;
  bool enabled_ = true, autoEnable_ = true, checked_ = false, visible_ = true;
  std::vector<MenuItemPtr> children_;
  MenuItem* parent_ = nullptr;
};

}  // namespace fw
