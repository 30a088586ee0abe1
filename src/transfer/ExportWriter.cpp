#include "transfer/ExportWriter.h"

#include <vector>

#include "framework/App.h"
#include "framework/Clipboard.h"
#include "framework/Text.h"
#include "framework/TextOutputStream.h"
#include "framework/db/Database.h"
#include "store/DBModule.h"
#include "transfer/StringUtils.h"

namespace ExportWriter {

namespace {

// A failed read of the rows, said once. A file that could not be read (another program holding it,
// a damaged page) is said as the list not read: the statement would explain nothing to the user. A
// statement the engine refused (a broken search condition) keeps the statement as its explanation.
void ShowReadFailure(int code, const std::string& engineText, const std::string& query) {
  if (fw::db::IsUnreadableFile(code))
    DBModule::ShowError("Error reading list: " + engineText, "The list could not be read, so nothing was exported.");
  else
    DBModule::ShowError(engineText, query);
}

// The query's rows; nullptr after reporting a failed query.
fw::RecordSetPtr Select(const std::string& query) {
  fw::RecordSetPtr rs;
  if (DBModule::db) rs = DBModule::db->SQLSelect(query);
  if (!DBModule::db) {
    DBModule::ShowError("No database is open.", query);
    return nullptr;
  }
  if (DBModule::db->Error() || !rs) {
    ShowReadFailure(DBModule::db->ErrorCode(), DBModule::db->ErrorMessage(), query);
    return nullptr;
  }
  return rs;
}

// The row id and any other column of the store's own are never shown, so they have no heading and
// their values stay out too.
bool IsHidden(const fw::DatabaseFieldPtr& f) { return f && DBModule::StoreName(f->Name()); }

// The names of the fields written, in their order: the headings come from where the values come
// from, so each value stands under its own column's name even when the grid shows columns the list
// no longer has (another program changed it) or lacks one it has.
std::vector<std::string> Headings(const fw::RecordSet& rs) {
  std::vector<std::string> names;
  for (int i = 1; i <= rs.FieldCount(); ++i)
    if (const fw::DatabaseFieldPtr& f = rs.IdxField(i); f && !IsHidden(f)) names.push_back(f->Name());
  return names;
}

// A walk that ended at a row the engine could not read (a damaged file) is reported as a failed
// read of the list is, and nothing is delivered: part of a list must not pass for the whole of it.
bool WalkFailed(const fw::RecordSet& rs, const std::string& query) {
  if (!rs.Error()) return false;
  ShowReadFailure(rs.ErrorCode(), rs.ErrorMessage(), query);
  return true;
}

}  // namespace

std::string Query(const std::string& table, const std::string& condition, const std::string& sort) {
  std::string sql = "select * from " + fw::db::QuoteIdentifier(table);
  if (!condition.empty()) sql += " where " + condition;
  if (!sort.empty()) sql += " order by " + sort;
  return sql;
}

std::string EscapeHTML(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string QuoteValue(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
    fw::Yield();
  }
  return out + "\"";
}

bool BuildHTML(const std::string& query, std::string& text) {
  fw::RecordSetPtr rs = Select(query);
  if (!rs) return false;
  const std::string eol = fw::EndOfLine;
  text = "<table border=1>" + eol + "<tr>";
  for (const auto& h : Headings(*rs)) {
    text += "<th>" + EscapeHTML(h) + "</th>";
    fw::Yield();
  }
  text += "</tr>" + eol;
  rs->MoveFirst();
  for (; !rs->Eof(); rs->MoveNext()) {
    text += "<tr>";
    for (int i = 1; i <= rs->FieldCount(); ++i) {
      const fw::DatabaseFieldPtr& f = rs->IdxField(i);
      if (f && !IsHidden(f)) text += "<td>" + EscapeHTML(f->StringValue()) + "</td>";
      fw::Yield();
    }
    text += "</tr>" + eol;
    fw::Yield();
  }
  if (WalkFailed(*rs, query)) return false;
  text += "</table>" + eol;
  return true;
}

bool BuildDelimited(const std::string& query, bool header, const std::string& delimiter, std::string& text) {
  text.clear();
  fw::RecordSetPtr rs = Select(query);
  if (!rs) return false;
  if (header) text = StringUtils::JoinQuoted(Headings(*rs), delimiter) + fw::EndOfLine;
  rs->MoveFirst();
  for (; !rs->Eof(); rs->MoveNext()) {
    bool first = true;
    for (int i = 1; i <= rs->FieldCount(); ++i) {
      const fw::DatabaseFieldPtr& f = rs->IdxField(i);
      if (f && !IsHidden(f)) {
        if (!first) text += delimiter;
        text += QuoteValue(f->StringValue());
        first = false;
      }
      fw::Yield();
    }
    text += fw::EndOfLine;
    fw::Yield();
  }
  return !WalkFailed(*rs, query);
}

bool Deliver(const fw::FolderItemPtr& file, const std::string& text) {
  if (!file) {
    fw::Clipboard clip;
    clip.Text(text);
    clip.Close();
    return true;
  }
  // The system's reason goes with the message: a full disk and a folder that is gone want
  // different things of the user.
  std::string why;
  fw::TextOutputStreamPtr out = fw::TextOutputStream::Create(file, &why);
  bool ok = false;
  if (out) {
    out->Write(text);
    ok = out->Close();
    if (!ok) why = out->Why();
  }
  if (!ok)
    DBModule::ShowError(why.empty() ? "Error writing the export file" : "Error writing the export file: " + why,
                        file->AbsolutePath());
  return ok;
}

}  // namespace ExportWriter
