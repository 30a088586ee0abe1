#pragma once
// The real main window on a real database file in a temporary home folder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/searchfield/MacOSXMenu.h"
#include "controls/searchfield/MacOSXSearchField.h"
#include "controls/sourcelist/AppleListbox.h"
#include "controls/sourcelist/AppleListboxRow.h"
#include "framework/FolderItem.h"
#include "framework/MessageDialog.h"
#include "framework/Testing.h"
#include "framework/db/Database.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/Window1.h"
#include "store/DBModule.h"
#include "support/TestSupport.h"

namespace mwtest {

// A table of the fixture database: its columns (formats by column) and its rows.
struct TableSpec {
  std::string name;
  std::vector<std::pair<std::string, std::string>> columns;  // name, format ("" for none)
  std::vector<std::vector<std::string>> rows;
};

// Stands in for a window that must not open: one that does is recorded, reported and closed,
// so the test fails instead of waiting on it for ever. Queued after the hooks a test expects to
// run, it also closes a dialog that one of them left open.
void FailIfAnythingOpens(std::vector<std::string>* opened);

// The rows of one column of a list as a fresh connection with `key` finds them on disk; {"<no
// open>"} when the key does not open the file.
std::vector<std::string> RowsOnDisk(const std::string& file, const std::string& key, const std::string& list,
                                    const std::string& column);

// Answers the next log-in dialog with `password`, or cancels it when that is empty.
void AnswerLogin(const std::string& password);

// Answers the next new-column dialog: types `title` and presses Create, the format left as "Text".
void AnswerNewColumn(const std::string& title);

// How long the connections opened while it lives wait for another program's lock.
struct BusyTimeoutFor {
  explicit BusyTimeoutFor(int milliseconds) { fw::db::testing::BusyTimeout(milliseconds); }
  ~BusyTimeoutFor() { fw::db::testing::BusyTimeout(-1); }
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string DataFile() const { return dir.Path() + "/Documents/OvData.db"; }
  std::string PrefsFile() const { return dir.Path() + "/Preferences/com.hollenby.orvanta.plist"; }
  // Writes the database the window will open (before Open), as the store would have made it.
  void MakeDatabase(const std::vector<TableSpec>& tables, const std::string& password = "");
  // The store as a start of the program finds it, with no seed.
  void ResetStore();
  // Opens the main window the way start-up does.
  void Open();
  // Closes the window (as its close box would) and lets it go.
  void CloseWindow();

  // Chooses a table in the source list as a click would (-1: none).
  void Choose(const std::string& table);
  void ChooseNone();
  // Chooses a table with a real click on its line of the source list.
  void ClickSource(const std::string& table);
  int SourceRowOf(const std::string& table) const;
  std::vector<std::string> SourceRows() const;
  std::vector<std::string> Headings() const;
  std::vector<std::string> Column(int column) const;
  std::vector<std::string> SearchMenu() const;

  // Answers the next column list: chooses the column `name`, presses Delete and confirms.
  void AnswerColumnListDelete(const std::string& name);
  // Answers the import sheet: `delimiter` typed ("\t" chooses the tab button), or Escape.
  void AnswerImport(const std::string& delimiter, bool accept = true);
  // Queues answers for message dialogs: press the button with this caption.
  void AnswerMessage(const std::string& caption, std::string* seenMessage = nullptr);
  // Chooses a menu item by name through the framework (enabling first). True when handled.
  bool ChooseMenu(fw::MenuItem* item);
  bool MenuEnabled(fw::MenuItem* item);

  orvtest::TempDir dir;
  std::shared_ptr<Window1> w;
};

}  // namespace mwtest
