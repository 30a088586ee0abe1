#pragma once
// Record editing on a real data file in a temporary folder: a host window with the records grid,
// tables made with their column formats, and helpers that drive the dialogs through the hooks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing/FieldEditor.h"
#include "editing/RecordEditor.h"
#include "framework/Listbox.h"
#include "framework/MessageDialog.h"
#include "framework/Testing.h"
#include "framework/Window.h"
#include "framework/db/Database.h"
#include "store/DBModule.h"
#include "support/TestSupport.h"

namespace edittest {

class EditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::testing::ClearModalHooks();
    fw::testing::ClearShownMessages();
    DBModule::Reset();
    DBModule::db = std::make_shared<fw::SQLDatabase>();
    DBModule::db->DatabaseFile(fw::FolderItem::FromPath(DataPath()));
    ASSERT_TRUE(DBModule::db->CreateDatabaseFile()) << DBModule::db->ErrorMessage();
    ASSERT_TRUE(DBModule::EnsureSystemTables());
    DBModule::db->Commit();
    host = std::make_shared<fw::Window>();
    host->SetBounds(50, 50, 600, 400);
    grid = host->Add<fw::Listbox>("lbItems", 0, 0, 600, 400);
    host->Show();
  }
  void TearDown() override {
    EXPECT_EQ(fw::testing::PendingModalHooks(), 0) << "a dialog the test expected was never shown";
    fw::testing::ClearModalHooks();
    if (host) host->Close();
    fw::testing::ProcessEvents(0);
    grid.reset();
    host.reset();
    if (DBModule::db) DBModule::db->Close();
    DBModule::Reset();
    fw::db::testing::BusyTimeout(-1);
  }

  std::string DataPath() const { return dir.Path() + "/OvData.db"; }

  // Connects the store afresh with a shorter wait for another program's lock.
  void ShortenLockWait(int milliseconds) {
    fw::db::testing::BusyTimeout(milliseconds);
    DBModule::db->Close();
    ASSERT_TRUE(DBModule::db->Connect()) << DBModule::db->ErrorMessage();
  }

  // A table with (column, format) pairs (format "" stores none) and rows of texts; it becomes the
  // current table and fills the grid.
  void MakeTable(const std::string& name, const std::vector<std::pair<std::string, std::string>>& columns,
                 const std::vector<std::vector<std::string>>& rows = {}) {
    auto& db = *DBModule::db;
    std::string sql = "create table " + fw::db::QuoteIdentifier(name) + " (_rowid integer primary key";
    for (const auto& c : columns) sql += "," + fw::db::QuoteIdentifier(c.first);
    db.SQLExecute(sql + ")");
    ASSERT_FALSE(db.Error()) << db.ErrorMessage();
    for (const auto& [column, format] : columns)
      if (!format.empty()) {
        ASSERT_TRUE(DBModule::SetColProp(name, column, "format", format));
      }
    for (const auto& row : rows) {
      fw::DatabaseRecord rec;
      for (size_t i = 0; i < row.size(); ++i) rec.Column(columns[i].first, row[i]);
      db.InsertRecord(name, rec);
      ASSERT_FALSE(db.Error()) << db.ErrorMessage();
    }
    db.Commit();
    DBModule::CurrentTable = name;
    DBModule::LoadTable(name, *grid, "", "");
  }

  // The committed rows of a table, read through a second connection (column order as given).
  std::vector<std::vector<std::string>> Committed(const std::string& table, const std::vector<std::string>& columns) {
    fw::SQLDatabase other;
    other.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
    EXPECT_TRUE(other.Connect()) << other.ErrorMessage();
    std::string sql = "select ";
    for (size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + fw::db::QuoteIdentifier(columns[i]);
    std::vector<std::vector<std::string>> out;
    auto rs = other.SQLSelect(sql + " from " + fw::db::QuoteIdentifier(table) + " order by _rowid");
    EXPECT_TRUE(rs) << other.ErrorMessage();
    for (; rs && !rs->Eof(); rs->MoveNext()) {
      std::vector<std::string> row;
      for (int i = 1; i <= rs->FieldCount(); ++i)
        row.push_back(rs->IdxField(i)->IsNull() ? "<null>" : rs->IdxField(i)->StringValue());
      out.push_back(row);
    }
    if (rs) rs->Close();
    other.Close();
    return out;
  }

  // The record set of one row of the current table, as the edit command selects it.
  fw::RecordSetPtr SelectRow(int gridRow) {
    std::string sql = "select ";
    for (int i = 0; i < grid->ColumnCount(); ++i) sql += fw::db::QuoteIdentifier(grid->Heading(i)) + ",";
    sql += "_rowid from " + fw::db::QuoteIdentifier(DBModule::CurrentTable) + " where _rowid=?";
    return DBModule::db->SQLSelect(sql, {std::stoll(grid->RowTag(gridRow))});
  }

  // Makes an editor for a new row (rs nil) or an existing one and shows it as a sheet over the host;
  // `drive` runs while it shows and must end it (Save, Cancel, Escape).
  std::shared_ptr<RecordEditor> RunEditor(fw::RecordSetPtr rs, const std::function<void(RecordEditor&)>& drive) {
    bool isNew = rs == nullptr;
    auto editor = std::make_shared<RecordEditor>(grid, DBModule::CurrentTable, isNew, rs);
    fw::testing::OnNextModal([drive](fw::Window& w) {
      auto* e = dynamic_cast<RecordEditor*>(&w);
      ASSERT_NE(e, nullptr) << "expected the record editor";
      drive(*e);
      if (w.Visible()) {
        ADD_FAILURE() << "the editor stayed open";
        w.Hide();
      }
    });
    editor->ShowModalWithin(host.get());
    return editor;
  }

  // Queues an answer for the next message dialog or alert (its action button), recording its text.
  void AnswerMessage(std::string* seen) {
    fw::testing::OnNextModal([seen](fw::Window& w) {
      fw::MessageDialog* d = fw::MessageDialog::FromWindow(w);
      ASSERT_NE(d, nullptr) << "expected a message";
      if (seen) *seen = d->Message() + "|" + d->Explanation();
      d->Push(d->ActionButton());
    });
  }

  orvtest::TempDir dir;
  std::shared_ptr<fw::Window> host;
  std::shared_ptr<fw::Listbox> grid;
};

}  // namespace edittest
