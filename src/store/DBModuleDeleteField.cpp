// Removing a column: the engine cannot drop one, so the list is rebuilt through a scratch copy.
#include <algorithm>

#include "store/DBModule.h"

namespace DBModule {

namespace {

std::string Q(const std::string& name) { return fw::db::QuoteIdentifier(name); }

// A hidden name no table has: the scratch copy can then never be a list of the user's, and a
// leftover from an interrupted run is never dropped on the strength of its name alone.
std::string FreeScratchName(const std::string& table) {
  std::string base = "_" + table + "_backup";
  std::string name = base;
  for (int n = 2; TableExists(name); ++n) name = base + "_" + std::to_string(n);
  return name;
}

bool Step(const std::string& sql, const fw::db::SQLParams& params, const char* failure) {
  db->SQLExecute(sql, params);
  if (!db->Error()) return true;
  ShowAlert(failure + RollBackFailure());
  return false;
}

}  // namespace

bool DeleteField(const std::string& table, const std::string& column) {
  std::vector<std::string> all;
  std::string why;
  // Columns that could not be read are not columns that are missing: the reason is said.
  if (!FieldList(table, all, true, &why)) {
    ShowAlert("Error deleting column: " + why);
    return false;
  }
  // The column as the list spells it: the name the user gave matches it as the engine matches names.
  auto found =
      std::find_if(all.begin(), all.end(), [&](const std::string& name) { return fw::db::SameName(name, column); });
  if (found == all.end()) {
    // Rebuilding the list unchanged and calling that a removal would show a failure as success.
    ShowAlert("Error deleting column: no such column: " + column);
    return false;
  }
  const std::string removed = *found;

  std::string list, definitions;
  for (const std::string& name : all) {
    if (name == removed) continue;
    if (!list.empty()) {
      list += ",";
      definitions += ",";
    }
    list += Q(name);
    definitions += Q(name);
    if (fw::db::SameName(name, "_rowid")) definitions += " integer primary key";
  }

  db->SQLExecute("begin transaction");
  const std::string scratch = Q(FreeScratchName(table));
  const std::string t = Q(table);

  if (!Step("create table " + scratch + " (" + list + ")", {}, "Error creating temp table: ")) return false;
  if (!Step("insert into " + scratch + " select " + list + " from " + t, {}, "Error inserting into temp table: "))
    return false;
  if (!Step("drop table " + t, {}, "Error dropping original table: ")) return false;
  if (!Step("create table " + t + " (" + definitions + ")", {}, "Error recreating table: ")) return false;
  if (!Step("insert into " + t + " (" + list + ") select " + list + " from " + scratch, {},
            "Error reinserting data: "))
    return false;
  if (!Step("drop table " + scratch, {}, "Error dropping temp table: ")) return false;
  if (!Step("delete from _col_props where list_id=? and col_id=?", {table, removed}, "Error delete column props: "))
    return false;

  db->Commit();
  if (db->Error()) {
    ShowAlert("Error deleting column: " + RollBackFailure());
    return false;
  }
  return true;
}

}  // namespace DBModule
