#pragma once
// What a fresh connection finds in a data file on disk.
#include <string>

#include "framework/FolderItem.h"
#include "framework/db/Database.h"

namespace orvtest {

// The rows of list t of the data file at `file`, as a fresh connection with `key` (none when empty)
// counts them; -1 when it does not open.
inline int CountRows(const std::string& file, const std::string& key) {
  fw::SQLDatabase db;
  db.DatabaseFile(fw::GetFolderItem(file));
  if (!key.empty()) db.EncryptionKey(key);
  if (!db.Connect()) return -1;
  fw::RecordSetPtr rs = db.SQLSelect("select count(*) from t");
  return rs && !rs->Eof() ? std::stoi(rs->IdxField(1)->StringValue()) : -1;
}

}  // namespace orvtest
