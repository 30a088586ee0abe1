#pragma once
// The table store: the one database file, its lists (tables), their columns and column
// properties, the records grid load and the store's messages.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/db/Database.h"

namespace fw {
class Listbox;
class Window;
}  // namespace fw
class AppleListbox;

namespace DBModule {

// The one connection to the data file, from OpenDatabase to the end of the process.
extern fw::SQLDatabasePtr db;
// The open file is protected by a password.
extern bool DBEncrypted;
// The table shown in the records grid (written by the main window, never by the store).
extern std::string CurrentTable;

// Opening (seeded from the resources folder or created; a protected file asks for its password).
// A data file that is a symbolic link is seeded where the link ends; when that place cannot hold
// it, the user is told which file is missing and False comes back with nothing changed. A seed
// copy the disk refuses is reported, and a start that fails removes the data file it made, so the
// next start seeds it anew. What killed programs left beside the data file is removed: a
// rewrite's unprotected copy before the file is opened, the rest a second after a start that opened
// it (from the event loop), or before a start that fails ends.
bool OpenDatabase();
// Another program put a new data file in place of the open one (a second copy of the program added
// or removed the password, or the link in Documents was made to lead to another file), and a
// command has met it since the file was last followed: the connection let the old file go.
bool ReplacedFileMet();
// Opens the data file now in place: with the password held when it opens it, without one when it
// is plain, or else with the one the user gives, asked as the start asks for it. True when it is
// open. `refresh` then shows what the window can of the file (when it is open, what it shows read
// again), before the user is told anything. False once the user has been told that the data file
// was replaced and could not be opened: every command is refused (each says why) until a later
// try opens it.
bool FollowReplacedFile(const std::function<void(bool open)>& refresh = {});
// The last follow could not open the file now at the path (it is no data file, takes a password
// not given, or is not there): every command is refused until one opens it.
bool Refusing();
// Notes that the user was told something while a replaced file was met and not yet followed.
void NoteShown();
// What a dialog's OK (or Save) that writes to the data file comes to.
enum class DialogWrite {
  Done,      // written
  Refused,   // refused, and the user told why
  Followed,  // refused because another program had replaced the data file, which is now followed
  Misplaced  // not tried: its list or a column of it is not in the data file now in place (said)
};
// Where a dialog's write lands: a list and the columns of it the write names (none: the list
// alone; an empty list: anywhere, as for a new list or a password).
struct DialogPlace {
  std::string list;
  std::vector<std::string> columns;
};
// Runs the write of a dialog's OK while the dialog is up. When it was refused because another
// program put a new data file in place of the open one (the refusal has been said), the file now in
// place is followed right here, over the dialog (its password asked for when it takes one): the
// dialog stays up with what was typed, and its next OK stores it there. What the window shows of
// the old file is read again once the dialog has closed (FollowedUnderDialog).
// Once a data file has been followed, the dialog was filled from a file that may not be the one now
// in place: the write is tried only when `place` is in it. Otherwise the user is told which list or
// column is missing, nothing is written, and the dialog stays up with what was typed.
DialogWrite WriteFromDialog(const std::function<bool()>& write, const DialogPlace& place = {});
// Once after a dialog followed the data file (nothing until another does): runs `refresh` with
// whether the file now in place is open, so the window reads its lists again. What the refresh
// meets is no command's, as with the refresh of FollowReplacedFile.
void FollowedUnderDialog(const std::function<void(bool open)>& refresh);
// The OK of a dialog that writes what was typed (`write`; none: nothing to write). True when the
// dialog closes, `result` telling whether it was written; False keeps it up, for the next OK to
// store what was typed in the data file now in place.
bool CloseAfterWrite(const std::function<bool()>& write, bool& result, const DialogPlace& place = {});
// Creates the system tables the open database lacks (and the look-up index of the column
// properties), reporting failures as the opening does. Does not commit. False when a table the
// store cannot work without could not be made.
bool EnsureSystemTables();
// Where the seed data file is looked for; nullptr (the default) means the application's
// resources folder.
void SeedFolder(fw::FolderItemPtr folder);
fw::FolderItemPtr SeedFolder();
// Returns the store to what a start of the program finds: no connection (one open is let go), no
// list chosen, the seed looked for in the resources folder, and no replaced data file met, followed
// or refused. Tests that run one after another in a process each begin from it.
void Reset();

// Messages.
void ShowError(const std::string& message, const std::string& explanation);
// The plain alert the store's engine failures take; like ShowError, it counts as the command's one
// message when the failure met a replaced file.
void ShowAlert(const std::string& text);
// The engine's text of the failure just met, once the change under way is rolled back: a failed
// command leaves the file as it was and unlocked while its message waits for the user.
std::string RollBackFailure();
bool AreYouSure(const std::string& message, const std::string& explanation, const std::string& actionCaption,
                const std::string& cancelCaption, fw::Window* parent);
// Says that the chosen list's column formats could not be read (`why`: the engine's text), for a
// command that cannot go on without them.
void ShowFormatsUnread(const std::string& why);
// Names the file at the data file's path as one that is not a data file of this program (no
// password opens it).
std::string NoDataFile();

// Tables and columns.
// Names starting with "_" are the store's own (its tables, the row id, scratch tables): the window
// never shows a list or column with one, and the user cannot give one.
bool StoreName(const std::string& name);
bool NewList(const std::string& name);
bool TableExists(const std::string& name);
void DisplayLists(AppleListbox& lb);
bool DeleteList(const std::string& name);
bool CreateField(const std::string& table, const std::string& column, const std::string& format);
bool FieldExists(const std::string& table, const std::string& column);
// The list's columns in their order. False when they could not be read (a damaged file, another
// program holding it past the busy timeout); `why` then says why.
bool FieldList(const std::string& table, std::vector<std::string>& names, bool includeHidden,
               std::string* why = nullptr);
int FieldCount(const std::string& table);

// Column properties.
// True when the property now holds the value, committed; a refusal has been said to the user.
bool SetColProp(const std::string& table, const std::string& column, const std::string& property,
                const std::string& value);
// The stored value, or the default for a column that has none; the default also when the look-up
// fails, so this is for callers to whom a property that cannot be read means the same.
std::string GetColProp(const std::string& table, const std::string& column, const std::string& property,
                       const std::string& defaultValue);
// The same, telling a property that could not be read (a damaged file, another program holding it
// past the busy timeout) from one never stored: False then, with `value` left alone and `why`
// saying why.
bool ReadColProp(const std::string& table, const std::string& column, const std::string& property,
                 const std::string& defaultValue, std::string& value, std::string* why = nullptr);

// Records grid and rows.
// A list whose columns or rows could not be read (a damaged file, another program holding it past
// the busy timeout) is said once and leaves the grid without a heading row, rows or any column of
// the list shown before.
void LoadTable(const std::string& table, fw::Listbox& grid, const std::string& condition, const std::string& sort);
// The sort text LoadTable (and the export) take for an order by one column: a "Number" column
// orders by value, numbers first, then every other value as text, equal values ("1" and "1.0", or
// the same text) in the order they were stored (by row id); its descending order is the exact
// reverse of the ascending one. Any other format orders by text.
std::string SortText(const std::string& column, const std::string& format, bool descending);
// False while the grid shows a list LoadTable could not read.
bool ListRead(const fw::Listbox& grid);
// True while the grid shows a list read whole with nothing on the data file failed since: after a
// failure (another program holding the file, a damaged page) the list may no longer be what the
// file holds, and the window reads it again when the user asks for it.
bool ListCurrent(const fw::Listbox& grid);
bool InsertRecord(const std::string& table, const fw::DatabaseRecord& record);
// One row of a list as the record editor reads it: the given columns and the row id, the row
// chosen by its id. `sql` gets the statement; nullptr, with the engine's error, when it failed.
fw::RecordSetPtr SelectRow(const std::string& table, const std::vector<std::string>& columns,
                           const fw::db::SQLParam& rowId, std::string& sql);
// A grid cell stands for exactly the value read into it: its text shows the value, and its tag
// says what the text cannot (a NULL, a number, a real to its last bit, a blob); a cell of text has
// no tag. The row commands compare what the file holds with it.
std::string CellTagOf(const fw::DatabaseField& field);
// The tag of a cell that shows blank a NULL of the file (a column added since the list was read).
extern const std::string kNullCellTag;
fw::db::SQLParam CellValue(const fw::Listbox& grid, int row, int column);
// The values of every cell of a row, one per column.
std::vector<fw::db::SQLParam> RowValues(const fw::Listbox& grid, int row);
// The same, their texts left in the grid: they hold only until the row changes.
std::vector<fw::db::ValueView> RowViews(const fw::Listbox& grid, int row);

// Column removal.
bool DeleteField(const std::string& table, const std::string& column);

}  // namespace DBModule
