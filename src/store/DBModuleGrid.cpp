// Loading a list into the records grid, and inserting a new row.
#include <charconv>

#include "framework/App.h"
#include "framework/Listbox.h"
#include "framework/Text.h"
#include "store/DBModule.h"

namespace DBModule {

namespace {
void ShowUnreadRows(const std::string& engineText, int rowsRead) {
  // A read that met a replaced file says nothing: the follow after the command reads the file now
  // in place again, or says why it cannot. One command, one message.
  if (ReplacedFileMet()) return;
  std::string explanation = rowsRead == 0   ? std::string("No record could be read.")
                            : rowsRead == 1 ? std::string("Only the first record could be read.")
                                            : "Only the first " + fw::Str(rowsRead) + " records could be read.";
  ShowError("Error reading list: " + engineText, explanation);
}

// Nothing of the list shown before stays under the new list's name: its headings would be taken for
// the new list's columns by the record editor, the search and the sort.
void ShowUnreadList(fw::Listbox& grid, const std::string& engineText) {
  grid.DeleteAllRows();
  grid.ColumnCount(1);
  grid.Heading(0, "");
  grid.HasHeading(false);
  ShowUnreadRows(engineText, 0);
}
}  // namespace

namespace {
// The database's failure count when the grid's list was last loaded: a failure in the load itself
// counts as one after it.
uint64_t g_failuresAtLoad = 0;
}  // namespace

void ResetGridLoad() { g_failuresAtLoad = 0; }

bool ListRead(const fw::Listbox& grid) { return grid.HasHeading(); }

bool ListCurrent(const fw::Listbox& grid) {
  return ListRead(grid) && db && db->FailureCount() == g_failuresAtLoad;
}

void LoadTable(const std::string& table, fw::Listbox& grid, const std::string& condition, const std::string& sort) {
  g_failuresAtLoad = db ? db->FailureCount() : 0;
  std::vector<std::string> names;
  FieldList(table, names, false);

  // The columns themselves could not be read (a damaged file, or another program holding it past
  // the busy timeout): said once, as for the rows, instead of showing a list without columns.
  if (names.empty() && db && db->Error() && fw::db::IsUnreadableFile(db->ErrorCode())) {
    ShowUnreadList(grid, db->ErrorMessage());
    return;
  }
  grid.HasHeading(true);
  grid.DeleteAllRows();
  if (names.empty()) {
    // A blank heading is how the main window knows a list without columns.
    grid.ColumnCount(1);
    grid.Heading(0, " ");
    return;
  }
  const int columns = static_cast<int>(names.size());
  grid.ColumnCount(columns);
  std::string sql = "select ";
  for (int i = 0; i < columns; ++i) {
    grid.Heading(i, names[i]);
    sql += fw::db::QuoteIdentifier(names[i]) + ",";
  }
  sql += "_rowid from " + fw::db::QuoteIdentifier(table);
  // The condition and the sort arrive as SQL text built by the main window with quoted names
  // and quoted literals; the engine refuses anything beyond the one select.
  if (!condition.empty()) sql += " where " + condition;
  if (!sort.empty()) sql += " order by " + sort;

  if (!db) return;
  fw::RecordSetPtr rs = db->SQLSelect(sql);
  if (db->Error() || !rs) {
    // A condition the engine refuses leaves the headed, empty grid; a file it cannot read, or one
    // another program keeps locked past the busy timeout, is said.
    if (db && fw::db::IsUnreadableFile(db->ErrorCode())) ShowUnreadList(grid, db->ErrorMessage());
    return;
  }
  std::vector<std::string> cells(columns);
  for (; !rs->Eof(); rs->MoveNext()) {
    for (int c = 0; c < columns; ++c) {
      fw::DatabaseFieldPtr f = rs->IdxField(c + 1);
      cells[c] = f ? f->StringValue() : std::string();
    }
    fw::DatabaseFieldPtr id = rs->IdxField(columns + 1);
    std::string rowid = id ? id->StringValue() : std::string();
    grid.AddRow(cells);
    int row = grid.LastIndex();
    grid.RowTag(row, rowid);
    for (int c = 0; c < columns; ++c)
      if (fw::DatabaseFieldPtr f = rs->IdxField(c + 1); f && f->Type() != fw::db::SQLParam::Kind::Text)
        grid.CellTag(row, c, CellTagOf(*f));
  }
  // A row the engine could not read ends the walk early: the rows read so far stay, and the user
  // is told the list is not whole.
  if (rs->Error()) ShowUnreadRows(rs->ErrorMessage(), grid.ListCount());
  rs->Close();
}

std::string SortText(const std::string& column, const std::string& format, bool descending) {
  const std::string name = fw::db::QuoteIdentifier(column);
  const std::string direction = descending ? " desc" : " asc";
  if (format != "Number") return name + direction;
  // The name goes in as a quoted identifier, so any column name sorts and none is run as SQL. Equal
  // values (the same number written differently, the same text) stay in the order they were
  // stored: a tie on the row id costs the sort little, where one on the text as well would make
  // every sorted row carry its text twice.
  return std::string(fw::db::kNumberKeyFunction) + "(" + name + ")" + direction + ",_rowid" + direction;
}

const std::string kNullCellTag = "null";

namespace {
const std::string kIntegerTag = "integer", kRealTag = "real:", kBlobTag = "blob";
}  // namespace

std::string CellTagOf(const fw::DatabaseField& field) {
  switch (field.Type()) {
    case fw::db::SQLParam::Kind::Null: return kNullCellTag;
    case fw::db::SQLParam::Kind::Integer: return kIntegerTag;
    case fw::db::SQLParam::Kind::Blob: return kBlobTag;
    case fw::db::SQLParam::Kind::Real: {
      // The shortest digits that read back as the same double: the cell shows only 15.
      char digits[32];
      const auto end = std::to_chars(digits, digits + sizeof digits, field.Stored().real()).ptr;
      return kRealTag + std::string(digits, end);
    }
    case fw::db::SQLParam::Kind::Text: break;
  }
  return "";
}

namespace {
// What a cell stands for; a text or a blob is left in the cell.
fw::db::ValueView ViewOf(std::string_view text, std::string_view tag) {
  fw::db::ValueView v;
  v.text = text;
  if (tag.empty()) {
    v.kind = fw::db::SQLParam::Kind::Text;
  } else if (tag == kNullCellTag) {
    v.kind = fw::db::SQLParam::Kind::Null, v.text = {};
  } else if (tag == kBlobTag) {
    v.kind = fw::db::SQLParam::Kind::Blob;
  } else if (tag == kIntegerTag) {
    v.kind = fw::db::SQLParam::Kind::Integer, v.text = {};
    std::from_chars(text.data(), text.data() + text.size(), v.integer);
  } else {
    v.kind = fw::db::SQLParam::Kind::Real, v.text = {};
    std::from_chars(tag.data() + kRealTag.size(), tag.data() + tag.size(), v.real);
  }
  return v;
}

fw::db::SQLParam ParamOf(const fw::db::ValueView& v) {
  switch (v.kind) {
    case fw::db::SQLParam::Kind::Null: return fw::db::SQLParam();
    case fw::db::SQLParam::Kind::Text: return fw::db::SQLParam(std::string(v.text));
    case fw::db::SQLParam::Kind::Blob: return fw::db::SQLParam::Blob(std::string(v.text));
    case fw::db::SQLParam::Kind::Integer: return fw::db::SQLParam(static_cast<long long>(v.integer));
    case fw::db::SQLParam::Kind::Real: return fw::db::SQLParam(v.real);
  }
  return fw::db::SQLParam();
}
}  // namespace

fw::db::SQLParam CellValue(const fw::Listbox& grid, int row, int column) {
  return ParamOf(ViewOf(grid.Cell(row, column), grid.CellTag(row, column)));
}

std::vector<fw::db::ValueView> RowViews(const fw::Listbox& grid, int row) {
  std::vector<fw::db::ValueView> out;
  out.reserve(static_cast<size_t>(grid.ColumnCount()));
  grid.EachCell(row, [&](int, std::string_view text, std::string_view tag) { out.push_back(ViewOf(text, tag)); });
  return out;
}

std::vector<fw::db::SQLParam> RowValues(const fw::Listbox& grid, int row) {
  std::vector<fw::db::SQLParam> out;
  for (const fw::db::ValueView& v : RowViews(grid, row)) out.push_back(ParamOf(v));
  return out;
}

fw::RecordSetPtr SelectRow(const std::string& table, const std::vector<std::string>& columns,
                           const fw::db::SQLParam& rowId, std::string& sql) {
  sql = "select ";
  for (const auto& column : columns) {
    fw::Yield();
    sql += fw::db::QuoteIdentifier(column) + ",";
  }
  sql += "_rowid from " + fw::db::QuoteIdentifier(table) + " where _rowid=?";
  if (!db) return nullptr;
  fw::RecordSetPtr rs = db->SQLSelect(sql, {rowId});
  return db->Error() ? nullptr : rs;
}

bool InsertRecord(const std::string& table, const fw::DatabaseRecord& record) {
  db->InsertRecord(table, record);
  // A row whose commit fails is not kept: the editor must not report it as saved.
  if (!db->Error()) db->Commit();
  if (db->Error()) {
    ShowError("Error saving record: " + RollBackFailure(), "");
    return false;
  }
  return true;
}

}  // namespace DBModule
