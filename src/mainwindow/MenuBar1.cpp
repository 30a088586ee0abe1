/*
 * Builds the application's menu bar once, on first request, and keeps it until Release drops it.
 * Constructor fills it menu by menu, and each menu is appended to the bar before its items. Every
 * menu and item goes through the same setup of name, auto-enable, text and optional shortcut. Each
 * item is made with the framework class given as the template argument.
 */
#include "mainwindow/MenuBar1.h"

#include <string>

#include "framework/AppleMenuItem.h"
#include "framework/QuitMenuItem.h"

namespace {

std::shared_ptr<MenuBar1>& Instance() {
  // A function-local static, so the shared bar is made on first use; Release resets it, and the
  // next Shared call builds a fresh one.
  static std::shared_ptr<MenuBar1> bar;
  return bar;
}

void Setup(fw::MenuItem& item, const std::string& name, const std::string& text, const char* shortcut) {
  item.Name(name);
  item.AutoEnable(true);
  item.Text(text);
  // The null check is what lets separators skip KeyboardShortcut entirely, while an empty string
  // is still passed on.
  if (shortcut) item.KeyboardShortcut(shortcut);
}

template <class T = fw::MenuItem>
void AddItem(MenuBar1& bar, const std::string& menu, const std::string& name, const std::string& text,
             const char* shortcut) {
  auto item = std::make_shared<T>();
  Setup(*item, name, text, shortcut);
  // Child looks the menu up by name, and when it is absent the built item is discarded, so AddMenu
  // for that name must come first.
  if (auto parent = bar.Child(menu)) parent->Append(item);
}

void AddMenu(MenuBar1& bar, const std::string& name, const std::string& text) {
  auto menu = std::make_shared<fw::MenuItem>();
  Setup(*menu, name, text, "");
  bar.Append(menu);
}

}  // namespace

std::shared_ptr<MenuBar1> MenuBar1::Shared() {
  auto& bar = Instance();
  if (!bar) {
    bar = std::make_shared<MenuBar1>();
    // Constructor runs after the pointer is stored, so the bar is already the shared instance
    // while its menus are added.
    bar->Constructor();
  }
  return bar;
}

void MenuBar1::Release() { Instance().reset(); }

void MenuBar1::Constructor() {
  // The order here is the order the menus appear on the bar, since each one is appended.
  Untitled0();
  Untitled1();
  Untitled2();
  Untitled3();
}

// Separators get no shortcut (nullptr); the others get theirs, "" for none.
void MenuBar1::Untitled0() {
  AddMenu(*this, "FileMenu", "&File");
  // Quit and About use framework subclasses through the template argument; the rest are plain
  // MenuItem.
  AddItem<fw::QuitMenuItem>(*this, "FileMenu", "FileQuit", "&Quit", "Cmd+Q");
  AddItem(*this, "FileMenu", "FIleNew", "New Table...", "Cmd+Shift+N");
  AddItem(*this, "FileMenu", "FileDelete", "Delete Table", "Cmd+Shift+d");
  AddItem(*this, "FileMenu", "UntitledSeparator", "-", nullptr);
  AddItem(*this, "FileMenu", "FileExport", "Export...", "");
  AddItem(*this, "FileMenu", "FileImport", "Import CSV...", "");
  AddItem(*this, "FileMenu", "UntitledSeparator2", "-", nullptr);
  AddItem(*this, "FileMenu", "FileAddPassword", "Add Password...", "");
  AddItem(*this, "FileMenu", "FileRemovePassword", "Remove Password...", "");
  AddItem(*this, "FileMenu", "UntitledSeparator1", "-", nullptr);
  AddItem(*this, "FileMenu", "FilePageSetup", "Page Setup...", "");
  AddItem(*this, "FileMenu", "FilePrint", "Print...", "");
}

void MenuBar1::Untitled1() {
  AddMenu(*this, "EditMenu", "&Edit");
  AddItem(*this, "EditMenu", "EditUndo", "&Undo", "Cmd+Z");
  AddItem(*this, "EditMenu", "UntitledMenu1", "-", nullptr);
  AddItem(*this, "EditMenu", "EditCut", "Cu&t", "Cmd+X");
  AddItem(*this, "EditMenu", "EditCopy", "&Copy", "Cmd+C");
  AddItem(*this, "EditMenu", "EditPaste", "&Paste", "Cmd+V");
  AddItem(*this, "EditMenu", "EditClear", "&Delete", "");
  AddItem(*this, "EditMenu", "UntitledMenu0", "-", nullptr);
  AddItem(*this, "EditMenu", "EditSelectAll", "Select &All", "Cmd+A");
}

void MenuBar1::Untitled2() {
  AddMenu(*this, "DataBaseMenu", "Database");
  AddItem(*this, "DataBaseMenu", "DatabaseNewRow", "New Row...", "Cmd+n");
  AddItem(*this, "DataBaseMenu", "DatabaseEditRow", "Edit Row...", "Cmd+E");
  AddItem(*this, "DataBaseMenu", "DatabaseDeleteRow", "Delete Row...", "Cmd+d");
  AddItem(*this, "DataBaseMenu", "UntitledSeparator0", "-", nullptr);
  AddItem(*this, "DataBaseMenu", "DatabaseAddColumn", "Add Column...", "");
  AddItem(*this, "DataBaseMenu", "DatabaseDeleteColumn", "Delete Column...", "");
}

void MenuBar1::Untitled3() {
  AddMenu(*this, "HelpMenu", "Help");
  AddItem<fw::AppleMenuItem>(*this, "HelpMenu", "MenuAbout", "About Orvanta", "");
  AddItem(*this, "HelpMenu", "HelpManual", "Manual", "");
  AddItem(*this, "HelpMenu", "HelpHomePage", "Hollenby Home Page", "");
}
