// Column properties: (list, column, property) -> value rows of _col_props.
#include "store/DBModule.h"

namespace DBModule {

namespace {
const char* const kLookup = "select value from _col_props where list_id=? and col_id=? and property=?";

// A property that could not be stored is said, whichever step refused it: a caller that goes on
// as if it had been stored would show the user what the file does not hold. What the call's change
// was part of is rolled back first, so that no lock is held while the message waits.
bool Refused(const std::string& phrase, const std::string& why) {
  db->Rollback();
  ShowAlert(phrase + why);
  return false;
}
const char* const kUpdating = "Error updating column property: ";
const char* const kCreating = "Error creating column property: ";
}  // namespace

bool SetColProp(const std::string& table, const std::string& column, const std::string& property,
                const std::string& value) {
  if (!db) return false;
  fw::RecordSetPtr rs = db->SQLSelect(kLookup, {table, column, property});
  if (db->Error() || !rs) return Refused(kUpdating, db->ErrorMessage());
  // A row the engine could not read is no missing property.
  if (rs->Error()) {
    const std::string why = rs->ErrorMessage();
    rs->Close();
    return Refused(kUpdating, why);
  }
  const bool exists = !rs->Eof();
  rs->Close();
  if (exists) {
    db->SQLExecute("update _col_props set value=? where list_id=? and col_id=? and property=?",
                   {value, table, column, property});
    if (db->Error()) return Refused(kUpdating, db->ErrorMessage());
    db->Commit();
    if (db->Error()) return Refused(kUpdating, db->ErrorMessage());
    return true;
  }
  fw::DatabaseRecord rec;
  rec.Column("list_id", table);
  rec.Column("col_id", column);
  rec.Column("property", property);
  rec.Column("value", value);
  db->InsertRecord("_col_props", rec);
  if (db->Error()) return Refused(kCreating, db->ErrorMessage());
  db->Commit();
  if (db->Error()) return Refused(kCreating, db->ErrorMessage());
  return true;
}

bool ReadColProp(const std::string& table, const std::string& column, const std::string& property,
                 const std::string& defaultValue, std::string& value, std::string* why) {
  auto failed = [why](std::string text) {
    if (why) *why = text.empty() ? std::string("The database could not be read.") : std::move(text);
    return false;
  };
  if (!db) return failed("No database is open.");
  fw::RecordSetPtr rs = db->SQLSelect(kLookup, {table, column, property});
  if (db->Error() || !rs) return failed(db->ErrorMessage());
  // A row the engine could not read is no missing property.
  if (rs->Error()) return failed(rs->ErrorMessage());
  if (rs->Eof()) {
    value = defaultValue;
    return true;
  }
  fw::DatabaseFieldPtr f = rs->IdxField(1);
  value = f ? f->StringValue() : defaultValue;
  rs->Close();
  return true;
}

std::string GetColProp(const std::string& table, const std::string& column, const std::string& property,
                       const std::string& defaultValue) {
  std::string value;
  return ReadColProp(table, column, property, defaultValue, value) ? value : defaultValue;
}

}  // namespace DBModule
