#pragma once
// A store on a real data file in a temporary home folder, with every message it shows recorded.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/MessageDialog.h"
#include "framework/Testing.h"
#include "framework/Window.h"
#include "store/DBModule.h"
#include "support/TestSupport.h"

namespace storetest {

struct Shown {
  bool plain = false;  // the one-text alert (no icon) rather than the caution dialog
  std::string message;
  std::string explanation;
};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::testing::ClearModalHooks();
    fw::testing::SetHomeForSpecialFolders(home.Path());
    DBModule::Reset();
    // No seed unless a test asks for one.
    DBModule::SeedFolder(fw::FolderItem::FromPath(noSeed.Path()));
  }
  void TearDown() override {
    if (DBModule::db) DBModule::db->Close();
    DBModule::Reset();
    fw::testing::SetHomeForSpecialFolders("");
    fw::testing::ClearModalHooks();
  }

  std::string DataPath() const { return home.Path() + "/Documents/OvData.db"; }

  // Queues a hook that records a store message and presses its action button ("OK"); any other
  // modal window is hidden, so a surprise never blocks a test.
  void AnswerNextMessage() {
    fw::testing::OnNextModal([this](fw::Window& w) {
      if (fw::MessageDialog* d = fw::MessageDialog::FromWindow(w)) {
        shown.push_back({d->Icon() == fw::MessageDialog::GraphicNone, d->Message(), d->Explanation()});
        d->Push(d->ActionButton());
      } else {
        shown.push_back({false, "<unexpected window>", ""});
        w.Hide();
      }
    });
  }

  // Runs fn with a few recording hooks queued after any the test queued itself, then drops the
  // unused ones. Returns the messages fn showed.
  std::vector<Shown> Run(const std::function<void()>& fn, int room = 3) {
    shown.clear();
    for (int i = 0; i < room; ++i) AnswerNextMessage();
    fn();
    fw::testing::ClearModalHooks();
    return shown;
  }

  // Opens a fresh, empty store (no seed) and expects it to succeed quietly.
  void OpenFresh() {
    bool ok = false;
    auto msgs = Run([&] { ok = DBModule::OpenDatabase(); });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(msgs.empty());
  }

  // A list with the given columns (all "Text") and rows, made through the store.
  void MakeList(const std::string& name, const std::vector<std::string>& columns,
                const std::vector<std::vector<std::string>>& rows = {}) {
    auto msgs = Run([&] {
      ASSERT_TRUE(DBModule::NewList(name));
      for (auto& c : columns) ASSERT_TRUE(DBModule::CreateField(name, c, "Text"));
      for (auto& r : rows) {
        fw::DatabaseRecord rec;
        for (size_t i = 0; i < r.size() && i < columns.size(); ++i) rec.Column(columns[i], r[i]);
        ASSERT_TRUE(DBModule::InsertRecord(name, rec));
      }
    });
    ASSERT_TRUE(msgs.empty()) << msgs[0].message;
  }

  // The rows of a select as text, cells joined by "|".
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> out;
    fw::RecordSetPtr rs = DBModule::db->SQLSelect(sql);
    if (!rs) return {"<error: " + DBModule::db->ErrorMessage() + ">"};
    for (; !rs->Eof(); rs->MoveNext()) {
      std::string line;
      for (int i = 1; i <= rs->FieldCount(); ++i) line += (i > 1 ? "|" : "") + rs->IdxField(i)->StringValue();
      out.push_back(line);
    }
    return out;
  }

  std::vector<std::string> Tables() {
    std::vector<std::string> out;
    fw::RecordSetPtr rs = DBModule::db->TableSchema();
    for (; rs && !rs->Eof(); rs->MoveNext()) out.push_back(rs->Field("TableName")->StringValue());
    return out;
  }

  std::vector<std::string> Columns(const std::string& table) {
    std::vector<std::string> names;
    DBModule::FieldList(table, names, true);
    return names;
  }

  orvtest::TempDir home;
  orvtest::TempDir noSeed;
  std::vector<Shown> shown;
};

}  // namespace storetest
