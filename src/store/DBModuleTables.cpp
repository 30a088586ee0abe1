// Lists (tables) and their columns.
#include "framework/App.h"
#include "framework/MsgBox.h"
#include "store/DBModule.h"

namespace DBModule {

namespace {
std::string Q(const std::string& name) { return fw::db::QuoteIdentifier(name); }

// A quoted identifier lets the engine take an empty or all-blank name, which then shows as a line
// or column with no caption that cannot be told apart from the others.
bool Blank(const std::string& name) { return name.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// The engine keeps table names that start so, in any capitals, for its own tables. A column may
// have such a name.
bool EngineTableName(const std::string& name) { return fw::db::SameName(name.substr(0, 7), "sqlite_"); }
}  // namespace

bool StoreName(const std::string& name) { return !name.empty() && name[0] == '_'; }

bool TableExists(const std::string& name) {
  if (!db) return false;
  fw::RecordSetPtr rs = db->TableSchema();
  if (!rs) return false;
  // Compared as the engine compares names, so a name it would refuse as taken is found here, and
  // one it would take is not.
  for (; !rs->Eof(); rs->MoveNext()) {
    fw::DatabaseFieldPtr f = rs->Field("TableName");
    if (f && fw::db::SameName(f->StringValue(), name)) return true;
  }
  return false;
}

bool NewList(const std::string& name) {
  if (Blank(name)) {
    ShowError("Error creating list: A list needs a name.", "");
    return false;
  }
  if (TableExists(name)) {
    fw::MsgBox("A list with that name already exists");
    return false;
  }
  // A list given such a name would be hidden from the window from then on while its data stayed.
  if (StoreName(name)) {
    fw::MsgBox("A list name cannot start with \"_\": such names belong to Orvanta.");
    return false;
  }
  if (EngineTableName(name)) {
    fw::MsgBox("A list name cannot start with \"sqlite_\": such names belong to the database.");
    return false;
  }
  db->SQLExecute("create table " + Q(name) + " (_rowid integer primary key)");
  // A new list is kept at once: left pending, a later rollback elsewhere would take it away.
  if (!db->Error()) db->Commit();
  if (db->Error()) {
    ShowError("Error creating list: " + RollBackFailure(), "");
    return false;
  }
  return true;
}

bool DeleteList(const std::string& name) {
  db->SQLExecute("drop table " + Q(name));
  if (db->Error()) {
    ShowError("Error deleting list: " + RollBackFailure(), "");
    return false;
  }
  db->SQLExecute("delete from _attachments where list_id=?", {name});
  if (db->Error()) {
    ShowError("Error deleting from attachments: " + RollBackFailure(), "");
    return false;
  }
  db->SQLExecute("delete from _col_props where list_id=?", {name});
  if (db->Error()) {
    ShowError("Error delete from _col_props: " + RollBackFailure(), "");
    return false;
  }
  db->Commit();
  if (db->Error()) {
    ShowError("Error deleting list: " + RollBackFailure(), "");
    return false;
  }
  return true;
}

bool FieldExists(const std::string& table, const std::string& column) {
  if (!db) return false;
  fw::RecordSetPtr rs = db->FieldSchema(table);
  if (!rs) return false;
  for (; !rs->Eof(); rs->MoveNext()) {
    fw::DatabaseFieldPtr f = rs->Field("ColumnName");
    if (f && fw::db::SameName(f->StringValue(), column)) return true;
  }
  return false;
}

bool CreateField(const std::string& table, const std::string& column, const std::string& format) {
  if (Blank(column)) {
    ShowError("Error altering table: A column needs a name.", "");
    return false;
  }
  if (FieldExists(table, column)) {
    ShowError("A column with that name already exists.", "Please choose another name.");
    return false;
  }
  // The grid would hide such a column after the next load.
  if (StoreName(column)) {
    ShowError("A column name cannot start with \"_\".", "Such names belong to Orvanta. Please choose another name.");
    return false;
  }
  db->SQLExecute("alter table " + Q(table) + " add " + Q(column));
  if (db->Error()) {
    ShowError("Error altering table: " + RollBackFailure(), "");
    return false;
  }
  // SetColProp commits the new column together with its format, or nothing is kept.
  if (!SetColProp(table, column, "format", format)) {
    db->Rollback();
    return false;
  }
  db->Commit();
  return true;
}

bool FieldList(const std::string& table, std::vector<std::string>& names, bool includeHidden, std::string* why) {
  auto failed = [why](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (!db) return failed("No database is open.");
  fw::RecordSetPtr rs = db->FieldSchema(table);
  if (!rs) return failed(db->ErrorMessage());
  for (; !rs->Eof(); rs->MoveNext()) {
    fw::Yield();
    fw::DatabaseFieldPtr f = rs->Field("ColumnName");
    if (!f) continue;
    const std::string& name = f->StringValue();
    if (includeHidden || !StoreName(name)) names.push_back(name);
  }
  return rs->Error() ? failed(rs->ErrorMessage()) : true;
}

int FieldCount(const std::string& table) {
  if (!db) return -1;
  const int count = db->FieldCount(table);
  return count < 0 ? -1 : count - 1;
}

}  // namespace DBModule
