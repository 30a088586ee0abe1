// seeddb <output>: writes the seed data file: the system tables and one small example list
// whose columns show each format.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/Testing.h"
#include "framework/Window.h"
#include "store/DBModule.h"

namespace {

struct Column {
  const char* name;
  const char* format;
};

const char* const kList = "Books";
const std::vector<Column> kColumns = {{"Title", "Text"},  {"Copies", "Number"}, {"Added", "Date"},
                                      {"Website", "URL"}, {"File", "Link"},     {"Genre", "List"}};
const char* const kGenres = "Fiction||Non-fiction||Poetry";
const std::vector<std::vector<std::string>> kRows = {
    {"The Time Machine", "2", "2024-01-15", "https://www.gutenberg.org/ebooks/35", "", "Fiction"},
    {"On the Origin of Species", "1", "2024-02-03", "https://www.gutenberg.org/ebooks/1228", "", "Non-fiction"},
    {"Leaves of Grass", "1", "2024-03-21", "https://www.gutenberg.org/ebooks/1322", "", "Poetry"},
};

int Fail(const std::string& what) {
  std::fprintf(stderr, "seeddb: %s\n", what.c_str());
  return 1;
}

// Each step needs the one before it: the list needs the system tables, the Genre property needs
// its field, and the rows need every field. The first failure stops the build, and nothing is
// committed until all rows are in.
bool Build() {
  if (!DBModule::EnsureSystemTables()) return false;
  if (!DBModule::NewList(kList)) return false;
  for (const Column& c : kColumns)
    if (!DBModule::CreateField(kList, c.name, c.format)) return false;
  if (!DBModule::SetColProp(kList, "Genre", "List", kGenres)) return false;
  for (const auto& row : kRows) {
    fw::DatabaseRecord rec;
    // Each row gives its values in kColumns order, so every row must have as many entries as
    // kColumns.
    for (size_t i = 0; i < kColumns.size(); ++i) rec.Column(kColumns[i].name, row[i]);
    if (!DBModule::InsertRecord(kList, rec)) return false;
  }
  DBModule::db->Commit();
  return !DBModule::db->Error();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: seeddb <output file>");
  // Passing 0 keeps any value the caller already set, and offscreen lets the tool run without a
  // display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fw::App app(argc, argv);
  namespace fs = std::filesystem;
  const fs::path target = fs::absolute(argv[1]);
  // Writing to a separate file means the target is replaced only by a finished database, by the
  // rename at the end.
  const fs::path tmp = target.string() + ".tmp";
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  // Clears a file left from an earlier run. The error code is ignored because a missing file is
  // the usual case.
  fs::remove(tmp, ec);

  // A store message would wait for a person; here it ends the build step as a failure.
  bool messaged = false;
  fw::testing::OnNextModal([&messaged](fw::Window& w) {
    messaged = true;
    w.Hide();
  });

  DBModule::db = std::make_shared<fw::SQLDatabase>();
  DBModule::db->DatabaseFile(fw::FolderItem::FromPath(tmp.string()));
  DBModule::db->CreateDatabaseFile();
  if (DBModule::db->Error()) return Fail("cannot create " + tmp.string() + ": " + DBModule::db->ErrorMessage());
  bool ok = Build();
  // Read before Close and reset, which end the database the message comes from.
  std::string why = DBModule::db->ErrorMessage();
  DBModule::db->Close();
  DBModule::db.reset();
  // Build can return true even after a store message appeared, so a message also discards the
  // file.
  if (!ok || messaged) {
    fs::remove(tmp, ec);
    return Fail("building the example list failed: " + why);
  }
  fs::rename(tmp, target, ec);
  if (ec) return Fail("cannot write " + target.string() + ": " + ec.message());
  return 0;
}
