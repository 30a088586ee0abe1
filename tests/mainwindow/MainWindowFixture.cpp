/*
 * Helpers for tests that drive the real main window. The free functions and the `Answer*` members
 * each queue one handler with `fw::testing::OnNextModal`; that handler answers the next modal
 * window, or fails the test if a different window appears. `MainWindowTest` points the special
 * folders at a temporary directory and writes the data file straight through `fw::SQLDatabase`.
 * `Open` then creates the shared `Window1`, and the query helpers read its lists back as strings.
 * `TearDown` closes the window, fails if any queued hook was never used, and clears the store and
 * the hooks. `MakeDatabase` must run before `Open`, and each answer must be queued before the
 * action that shows its dialog.
 */
#include "mainwindow/MainWindowFixture.h"

#include "framework/App.h"
#include "framework/MenuItem.h"
#include "framework/PrinterSetup.h"
#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "mainwindow/NewColumn.h"
#include "mainwindow/wFieldList.h"
#include "transfer/wImport.h"

namespace mwtest {

void FailIfAnythingOpens(std::vector<std::string>* opened) {
  fw::testing::OnNextModal([opened](fw::Window& win) {
    // A message dialog is named by its message, a window by its title.
    fw::MessageDialog* message = fw::MessageDialog::FromWindow(win);
    opened->push_back(message ? message->Message() : win.Title());
    ADD_FAILURE() << "a window opened: " << opened->back();
    win.Hide();
  });
}

std::vector<std::string> RowsOnDisk(const std::string& file, const std::string& key, const std::string& list,
                                    const std::string& column) {
  fw::SQLDatabase db;
  db.DatabaseFile(fw::GetFolderItem(file));
  if (!key.empty()) db.EncryptionKey(key);
  // Failures come back as marker rows rather than test failures, so the caller can compare one
  // vector, for example {"<no open>"} when the key does not fit.
  if (!db.Connect()) return {"<no open>"};
  // Names are quoted so that table or column names with spaces or keywords still work. Ordering by
  // rowid returns rows in insertion order.
  fw::RecordSetPtr rs = db.SQLSelect("select " + db.QuoteIdentifier(column) + " from " + db.QuoteIdentifier(list) +
                                     " order by rowid");
  if (!rs) return {"<error> " + db.ErrorMessage()};
  std::vector<std::string> out;
  // `IdxField` is 1-based here, and index 1 is the only selected column.
  for (; !rs->Eof(); rs->MoveNext()) out.push_back(rs->IdxField(1)->StringValue());
  return out;
}

void AnswerLogin(const std::string& password) {
  fw::testing::OnNextModal([password](fw::Window& login) {
    auto* field = dynamic_cast<fw::TextField*>(login.Control("txtPassword"));
    auto* ok = dynamic_cast<fw::PushButton*>(login.Control("btnOK"));
    auto* cancel = dynamic_cast<fw::PushButton*>(login.Control("btnCancel"));
    ASSERT_TRUE(field && ok && cancel) << "expected the log-in dialog, not \"" << login.Title() << "\"";
    // An empty password means Cancel, which exercises the refused log-in.
    if (password.empty()) {
      cancel->Push();
      return;
    }
    field->Text(password);
    ok->Push();
  });
}

void AnswerNewColumn(const std::string& title) {
  fw::testing::OnNextModal([title](fw::Window& win) {
    auto* dlg = dynamic_cast<NewColumn*>(&win);
    ASSERT_NE(dlg, nullptr) << "expected the new-column dialog";
    dlg->txtColumnName->Text(title);
    dlg->btnCreate->Push();
  });
}

void MainWindowTest::SetUp() {
  // The special folders resolve under the temporary directory, so `DataFile` and `PrefsFile` point
  // there.
  fw::testing::SetHomeForSpecialFolders(dir.Path());
  ResetStore();
  // Discards targets recorded by earlier tests, so each test starts with an empty opened list.
  fw::testing::TakeOpened();
}

void MainWindowTest::ResetStore() {
  DBModule::Reset();
  // No seed: a missing data file is created empty, so each test states its own data.
  DBModule::SeedFolder(fw::FolderItem::FromPath(dir.Path() + "/no-seed"));
}

void MainWindowTest::TearDown() {
  CloseWindow();
  // This is checked after `CloseWindow`, so a dialog shown by the close itself can still use its
  // hook.
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0) << "a dialog the test expected was never shown";
  fw::testing::ClearModalHooks();
  fw::testing::ClearPrintHooks();
  DBModule::Reset();
  fw::testing::SetHomeForSpecialFolders("");
  // Turned off again so that a later window closing its last window does not quit the test
  // process.
  if (auto* app = fw::App::Current()) app->AutoQuit(false);
}

void MainWindowTest::MakeDatabase(const std::vector<TableSpec>& tables, const std::string& password) {
  // The Documents folder must exist before the database file can be created in it.
  fw::FolderItem(dir.Path() + "/Documents").CreateAsFolder();
  fw::SQLDatabase db;
  db.DatabaseFile(fw::FolderItem::FromPath(DataFile()));
  ASSERT_TRUE(db.CreateDatabaseFile()) << db.ErrorMessage();
  db.SQLExecute("create table _prefs (section,id,value)");
  db.SQLExecute("create table _col_props (list_id,col_id,property,value)");
  db.SQLExecute("create table _attachments (list_id,row_id,name,type,path)");
  for (const auto& t : tables) {
    // Each table gets an `_rowid` integer primary key first, followed by its untyped declared
    // columns.
    std::string sql = "create table " + fw::db::QuoteIdentifier(t.name) + " (_rowid integer primary key";
    for (const auto& [column, format] : t.columns) sql += "," + fw::db::QuoteIdentifier(column);
    db.SQLExecute(sql + ")");
    ASSERT_FALSE(db.Error()) << db.ErrorMessage();
    // Only non-empty formats are stored. For example, {"Address","URL"} in table Sites becomes the
    // `_col_props` row (Sites, Address, format, URL).
    for (const auto& [column, format] : t.columns)
      if (!format.empty())
        db.SQLExecute("insert into _col_props (list_id,col_id,property,value) values (?,?,?,?)",
                      {t.name, column, "format", format});
    for (const auto& row : t.rows) {
      fw::DatabaseRecord rec;
      // Values match columns by position. Extra values are dropped and missing ones stay unset, so
      // columns {Title, Address} with row {"one"} set only Title.
      for (size_t i = 0; i < row.size() && i < t.columns.size(); ++i) rec.Column(t.columns[i].first, row[i]);
      db.InsertRecord(t.name, rec);
      ASSERT_FALSE(db.Error()) << db.ErrorMessage();
    }
  }
  db.Commit();
  ASSERT_FALSE(db.Error()) << db.ErrorMessage();
  // Encryption comes after the commit, so the committed tables end up under the password.
  if (!password.empty()) {
    ASSERT_TRUE(db.Encrypt(password)) << db.ErrorMessage();
  }
  db.Close();
}

void MainWindowTest::Open() {
  ASSERT_FALSE(w) << "the window is open already";
  w = Window1::SharedInstance();
  ASSERT_TRUE(w);
  // Lets the start-up events, such as filling the source list, run before the test looks at the
  // window.
  fw::testing::ProcessEvents(10);
}

void MainWindowTest::CloseWindow() {
  if (!w) return;
  // Auto-quit is off before the close box is used, so closing the last window leaves the process
  // running.
  if (auto* app = fw::App::Current()) app->AutoQuit(false);
  if (w->Visible()) fw::testing::CloseBox(*w);
  fw::testing::ProcessEvents(0);
  // Both the fixture's reference and the shared instance are released, so the next `Open` builds a
  // fresh window.
  w.reset();
  Window1::ReleaseSharedInstance();
}

// A linear search over column 0 that returns the first match, or -1 when the table is not listed.
int MainWindowTest::SourceRowOf(const std::string& table) const {
  for (int i = 0; i < w->lbSource->ListCount(); ++i)
    if (w->lbSource->Cell(i, 0) == table) return i;
  return -1;
}

std::vector<std::string> MainWindowTest::SourceRows() const {
  std::vector<std::string> out;
  for (int i = 0; i < w->lbSource->ListCount(); ++i) out.push_back(w->lbSource->Cell(i, 0));
  return out;
}

void MainWindowTest::Choose(const std::string& table) {
  int row = SourceRowOf(table);
  ASSERT_GE(row, 0) << table << " is not in the source list";
  w->lbSource->ListIndex(row);
}

void MainWindowTest::ChooseNone() { w->lbSource->ListIndex(-1); }

void MainWindowTest::ClickSource(const std::string& table) {
  int row = SourceRowOf(table);
  ASSERT_GE(row, 0) << table << " is not in the source list";
  int x = 0, y = 0, width = 0, height = 0;
  w->lbSource->CellBounds(row, 0, x, y, width, height);
  // Clear of the buttons a source-list line may carry at its right end.
  fw::testing::Click(*w->lbSource, x + width / 3, y + height / 2);
  EXPECT_EQ(w->lbSource->ListIndex(), row) << "the click did not choose " << table;
}

std::vector<std::string> MainWindowTest::Headings() const {
  std::vector<std::string> out;
  for (int i = 0; i < w->lbItems->ColumnCount(); ++i) out.push_back(w->lbItems->Heading(i));
  return out;
}

std::vector<std::string> MainWindowTest::Column(int column) const {
  std::vector<std::string> out;
  for (int i = 0; i < w->lbItems->ListCount(); ++i) out.push_back(w->lbItems->Cell(i, column));
  return out;
}

std::vector<std::string> MainWindowTest::SearchMenu() const {
  std::vector<std::string> out;
  auto menu = w->SearchField->Menu();
  if (!menu) return out;
  // Menu items are numbered from 1. A checked item gets a trailing "*", for example "Name*".
  for (int i = 1; i <= menu->Count(); ++i) out.push_back(menu->Text(i) + (menu->Checked(i) ? "*" : ""));
  return out;
}

void MainWindowTest::AnswerImport(const std::string& delimiter, bool accept) {
  fw::testing::OnNextModal([delimiter, accept](fw::Window& win) {
    auto* d = dynamic_cast<wImport*>(&win);
    ASSERT_NE(d, nullptr) << "expected the import sheet";
    if (!accept) {
      // Character 27 is Escape, which dismisses the sheet without importing.
      fw::testing::PressKey(win, std::string(1, char(27)));
      return;
    }
    // A tab delimiter is chosen with the tab radio button instead of being typed into the
    // delimiter field.
    if (delimiter == "\t")
      d->rbTabs->Push();
    else
      d->txtDelimiter->Text(delimiter);
    EXPECT_TRUE(fw::testing::Push(win, "Import"));
  });
}

void MainWindowTest::AnswerMessage(const std::string& caption, std::string* seenMessage) {
  fw::testing::OnNextModal([caption, seenMessage](fw::Window& win) {
    fw::MessageDialog* dlg = fw::MessageDialog::FromWindow(win);
    if (!dlg) {
      // Closed, so that a wrong window fails the test instead of waiting for ever.
      ADD_FAILURE() << "expected a message dialog, not the window \"" << win.Title() << "\"";
      win.Hide();
      return;
    }
    // Message and explanation are joined with "|", which lets tests check both with one string.
    if (seenMessage) *seenMessage = dlg->Message() + "|" + dlg->Explanation();
    // Buttons are tried in the order action, cancel, alternate. Only a visible button whose
    // caption matches exactly is pushed.
    for (const auto& b : {dlg->ActionButton(), dlg->CancelButton(), dlg->AlternateActionButton()})
      if (b && b->Visible() && b->Caption() == caption) {
        dlg->Push(b);
        return;
      }
    ADD_FAILURE() << "no button " << caption << " in the dialog \"" << dlg->Message() << "\"";
    // The action button is pushed after the failure so the dialog still closes and the test does
    // not hang.
    dlg->Push(dlg->ActionButton());
  });
}

void MainWindowTest::AnswerColumnListDelete(const std::string& name) {
  fw::testing::OnNextModal([this, name](fw::Window& win) {
    auto* list = dynamic_cast<wFieldList*>(&win);
    ASSERT_NE(list, nullptr) << "expected the column list";
    // If several rows match, the last one stays selected. If none match, the selection is
    // unchanged.
    for (int i = 0; i < list->lbFields->ListCount(); ++i)
      if (list->lbFields->Cell(i, 0) == name) list->lbFields->ListIndex(i);
    // The confirmation hook is queued before Delete is pressed, so it is in place when Delete
    // shows its message. Because the handler captures `this`, the fixture must still exist when
    // the dialog appears.
    AnswerMessage("Delete");
    list->btnDelete->Push();
  });
}

bool MainWindowTest::ChooseMenu(fw::MenuItem* item) {
  if (!item) return false;
  return w->ChooseMenuItem(*item);
}

bool MainWindowTest::MenuEnabled(fw::MenuItem* item) {
  // Runs the window's enabling pass first, so `Enabled` reflects the current state. A null item
  // gives false.
  w->RunEnableMenuItems();
  return item && item->Enabled();
}

}  // namespace mwtest
