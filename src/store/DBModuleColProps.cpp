// Column properties: (list, column, property) -> value rows of _col_props.
#include "framework/MsgBox.h"
#include "store/DBModule.h"

namespace DBModule {

namespace {
const char* const kLookup = "select value from _col_props where list_id=? and col_id=? and property=?";
}

bool SetColProp(const std::string& table, const std::string& column, const std::string& property,
                const std::string& value) {
  if (!db) return false;
  fw::RecordSetPtr rs = db->SQLSelect(kLookup, {table, column, property});
  if (db->Error() || !rs) return false;
  bool exists = !rs->Eof();
  rs->Close();
  if (exists) {
    db->SQLExecute("update _col_props set value=? where list_id=? and col_id=? and property=?",
                   {value, table, column, property});
    if (!db->Error()) db->Commit();
    if (db->Error()) {
      RollBackFailure();
      return false;
    }
    return true;
  }
  fw::DatabaseRecord rec;
  rec.Column("list_id", table);
  rec.Column("col_id", column);
  rec.Column("property", property);
  rec.Column("value", value);
  db->InsertRecord("_col_props", rec);
  if (!db->Error()) db->Commit();
  if (db->Error()) {
    fw::MsgBox("Error creating column property: " + RollBackFailure());
    return false;
  }
  return true;
}

std::string GetColProp(const std::string& table, const std::string& column, const std::string& property,
                       const std::string& defaultValue) {
  if (!db) return defaultValue;
  fw::RecordSetPtr rs = db->SQLSelect(kLookup, {table, column, property});
  if (db->Error() || !rs || rs->Eof()) return defaultValue;
  fw::DatabaseFieldPtr f = rs->IdxField(1);
  std::string value = f ? f->StringValue() : defaultValue;
  rs->Close();
  return value;
}

}  // namespace DBModule
