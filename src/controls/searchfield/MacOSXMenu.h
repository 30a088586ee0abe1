#pragma once
// One native menu, held by one Menu Manager reference: taken when the object creates or wraps the
// menu, given back when the object goes. Any number of objects may wrap the same menu. Items
// count from 1.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class MacOSXMenu {
 public:
  // Creates a new, empty menu (ID 37).
  MacOSXMenu();
  // Wraps an existing menu (0: the object holds none).
  explicit MacOSXMenu(int32_t handle);
  ~MacOSXMenu();
  MacOSXMenu(const MacOSXMenu&) = delete;
  MacOSXMenu& operator=(const MacOSXMenu&) = delete;

  // The two constructors as operations: an object made on the handle 0 can be given its menu
  // later (after its event handlers are set). Constructor() does nothing while a menu is held.
  void Constructor();
  void Constructor(int32_t handle);

  int32_t Handle() const { return pHandle; }
  operator int32_t() const { return pHandle; }  // wherever a menu handle is expected

  // An item shows its text as given, "-" included (a column may be named so); a separator line is
  // made only by AppendSeparator and InsertSeparator (its text reads "-").
  void Append(const std::string& text);
  void Insert(int32_t item, const std::string& text);
  void AppendSeparator();
  void InsertSeparator(int32_t item);
  void Remove(int32_t item);
  int32_t Count() const;
  std::string Text(int32_t item);
  void Text(int32_t item, const std::string& text);
  bool Checked(int32_t item) const;
  void Checked(int32_t item, bool value);
  bool Enabled(int32_t item);
  void Enabled(int32_t item, bool value);
  int32_t Indent(int32_t item);
  void Indent(int32_t item, int32_t level);
  std::shared_ptr<MacOSXMenu> Submenu(int32_t item);
  void Submenu(int32_t item, const std::shared_ptr<MacOSXMenu>& submenu);
  std::shared_ptr<MacOSXMenu> Clone();
  // Pops the menu up at a point of the current port; the chosen item's number, 0 for none.
  int32_t Show(int32_t vertical, int32_t horizontal);

  void SetItemTextNormal(int32_t item) { SetStyle(item, 0); }
  void SetItemTextBold(int32_t item) { SetStyle(item, 1); }
  void SetItemTextItalic(int32_t item) { SetStyle(item, 2); }
  void SetItemTextUnderline(int32_t item) { SetStyle(item, 4); }
  void SetItemTextOutline(int32_t item) { SetStyle(item, 8); }
  void SetItemTextShadow(int32_t item) { SetStyle(item, 16); }
  void SetItemTextCondense(int32_t item) { SetStyle(item, 32); }
  void SetItemTextExtend(int32_t item) { SetStyle(item, 64); }
  bool TextNormal(int32_t item) const { return TestStyle(item, 0); }
  bool TextBold(int32_t item) const { return TestStyle(item, 1); }
  bool TextItalic(int32_t item) const { return TestStyle(item, 2); }
  bool TextUnderline(int32_t item) const { return TestStyle(item, 4); }
  bool TextOutline(int32_t item) const { return TestStyle(item, 8); }
  bool TextShadow(int32_t item) const { return TestStyle(item, 16); }
  bool TextCondense(int32_t item) const { return TestStyle(item, 32); }
  bool TextExtend(int32_t item) const { return TestStyle(item, 64); }

  // Events: a Menu Manager call failed with the status; the object has just taken hold of a menu.
  std::function<void(int32_t)> Error;
  std::function<void()> Open;

 private:
  void AppendItem(const std::string& text, uint32_t attributes);
  void InsertItem(int32_t item, const std::string& text, uint32_t attributes);
  void SetStyle(int32_t item, int style);
  bool TestStyle(int32_t item, int style) const;
  static std::string CFStringToString(uint32_t cf);
  void RaiseError(int32_t status) {
    if (Error) Error(status);
  }

  int32_t pHandle = 0;
  int32_t LastMenuID = 0;
};

using MacOSXMenuPtr = std::shared_ptr<MacOSXMenu>;
