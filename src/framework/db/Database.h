#pragma once
// The SQL database classes: one embedded database file (SQLCipher), optionally protected as a whole
// by a password. Callers never see the engine's own types.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/AtomicFile.h"
#include "framework/FolderItem.h"

struct sqlite3;
struct sqlite3_stmt;

namespace fw {

class SQLDatabase;
class RecordSet;
class DatabaseField;
using RecordSetPtr = std::shared_ptr<RecordSet>;
using DatabaseFieldPtr = std::shared_ptr<DatabaseField>;

namespace db {
// A table or column name as an SQL identifier: wrapped in double quotes, inner quotes doubled.
std::string QuoteIdentifier(const std::string& name);
// A text as an SQL string literal, quoted by the engine itself ('' doubled; never pasted raw).
std::string QuoteLiteral(const std::string& text);
// True for an error code that says the file itself could not be read (a damaged page, no database,
// a read failure, another program holding it locked past the busy timeout), as against a statement
// the engine refused.
bool IsUnreadableFile(int errorCode);
// The one rule for table and column names: equal as the engine matches them, ASCII letters
// without regard to case and every other byte exactly ("Title" is "TITLE"; "été" is not "ÉTÉ").
bool SameName(std::string_view a, std::string_view b);
// True for the error code of a write refused because its row no longer holds the values read for
// it: another program deleted or changed it, or gave its row id to another row.
bool IsRowChanged(int errorCode);

// An SQL function every connection of the program has: the sort key of a text that may hold a
// number. For a text that is a decimal number, white space around it allowed (an optional sign,
// digits with an optional point, an optional exponent; read without the desktop's locale), the
// number's value; for any other value the value itself, NULL as "". Ascending, it puts the numbers
// first, by value, then every other text, as the texts themselves order.
inline constexpr const char* kNumberKeyFunction = "orv_number_key";

// A value bound to a "?" of a statement. Text is the usual case: every value is stored as text.
class SQLParam {
 public:
  enum class Kind { Null, Text, Integer, Real, Blob };
  SQLParam() : kind_(Kind::Null) {}
  SQLParam(std::nullptr_t) : kind_(Kind::Null) {}
  SQLParam(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
  SQLParam(const char* text) : kind_(text ? Kind::Text : Kind::Null), text_(text ? text : "") {}
  SQLParam(int value) : kind_(Kind::Integer), int_(value) {}
  SQLParam(long value) : kind_(Kind::Integer), int_(value) {}
  SQLParam(long long value) : kind_(Kind::Integer), int_(value) {}
  SQLParam(double value) : kind_(Kind::Real), real_(value) {}
  static SQLParam Blob(std::string bytes) {
    SQLParam p(std::move(bytes));
    p.kind_ = Kind::Blob;
    return p;
  }

  Kind kind() const { return kind_; }
  // The bytes of a text or a blob.
  const std::string& text() const { return text_; }
  int64_t integer() const { return int_; }
  double real() const { return real_; }
  // The same type and value (reals compare as numbers).
  friend bool operator==(const SQLParam& a, const SQLParam& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
      case Kind::Null: return true;
      case Kind::Integer: return a.int_ == b.int_;
      case Kind::Real: return a.real_ == b.real_;
      default: return a.text_ == b.text_;
    }
  }

 private:
  Kind kind_;
  std::string text_;
  int64_t int_ = 0;
  double real_ = 0;
};
using SQLParams = std::vector<SQLParam>;

// A value a row command compares with what its row holds: an SQLParam's type and value, its text or
// bytes left where they lie (they must outlive the command).
struct ValueView {
  SQLParam::Kind kind = SQLParam::Kind::Null;
  std::string_view text;  // of a text or a blob
  int64_t integer = 0;
  double real = 0;
  ValueView() = default;
  ValueView(const SQLParam& p) : kind(p.kind()), text(p.text()), integer(p.integer()), real(p.real()) {}
};

struct Connection;  // the shared engine state behind a database and its record sets
struct RewriteFolder;  // where a password rewrite makes its copy and puts it in place

namespace testing {
// How long a connection opened from now on waits for another program's lock before it reports the
// database as busy; a negative value restores the default of a few seconds.
void BusyTimeout(int milliseconds);
// How often statements met another program's lock, since the last reset: waits begun, waits that
// ran out (the statement failed as busy), and statements that failed at once because a wait of
// the same user action had run out already.
struct LockWaitCounts {
  int begun = 0, ranOut = 0, skipped = 0;
};
LockWaitCounts LockWaits();
void ResetLockWaits();
// Runs `hook` each time a statement, waiting for another program's lock, is about to pause and try
// again (an empty hook: nothing runs). A test lets the other program go from here: the lock then
// goes within the wait, however slowly the machine runs.
void OnLockWait(std::function<void()> hook);
// From now on a password change's copy meets `error` where it asks for a file without a name, as a
// file system that makes none answers (EOPNOTSUPP; EISDIR from an older kernel); 0: it asks again.
void RefuseUnnamedFiles(int error);
}  // namespace testing
}  // namespace db

// One field of a record set's current row.
class DatabaseField {
 public:
  const std::string& Name() const { return name_; }
  // The value as text; "" for NULL.
  const std::string& StringValue() const { return value_; }
  // Sets new text (written to the table by the record set's Update).
  void StringValue(const std::string& text);
  // Value is the same text (values are stored as text).
  const std::string& Value() const { return value_; }
  void Value(const std::string& text) { StringValue(text); }
  bool IsNull() const { return null_; }
  // The value exactly as the table holds it: its type (NULL, integer, real, text or blob) and
  // content, which StringValue alone does not tell (NULL and "" alike, a real to 15 digits). Text
  // once set.
  db::SQLParam::Kind Type() const { return set_ ? db::SQLParam::Kind::Text : type_; }
  db::SQLParam Stored() const;

  DatabaseField(std::string name) : name_(std::move(name)) {}

 private:
  friend class RecordSet;
  db::SQLParam Read() const;  // the value as read, also after it was set
  std::string name_;
  std::string value_;
  std::string read_;  // the text read, kept once a set replaces it in value_
  double real_ = 0;   // a real read, exactly
  db::SQLParam::Kind type_ = db::SQLParam::Kind::Null;
  bool null_ = true;
  bool changed_ = false;
  bool set_ = false;  // value_ was set since the row was read
};

// The result of a select: positioned on its first row, walked forward; rows are streamed from the
// engine, only the current one is held.
class RecordSet {
 public:
  ~RecordSet();
  RecordSet(const RecordSet&) = delete;
  RecordSet& operator=(const RecordSet&) = delete;

  // True past the last row. (Spelled Eof: EOF is the C library's macro.) Also True once a row
  // could not be read (a damaged file): the walk ends there and Error says so.
  bool Eof() const { return !*onRow_; }
  // The walk ended at a row the engine could not read, not at the last row; the engine's code and
  // text. MoveFirst starts afresh.
  bool Error() const;
  int ErrorCode() const;
  std::string ErrorMessage() const;
  bool BOF() const { return false; }
  void MoveFirst();
  void MoveNext();
  int FieldCount() const { return static_cast<int>(fields_->size()); }
  // The exact number of rows of the result (counted once, on first use).
  int64_t RecordCount();
  // The current row's field by column name (db::SameName), nullptr when there is none.
  const DatabaseFieldPtr& Field(const std::string& name) const;
  // The current row's field by 1-based position in the select's column list, nullptr out of range.
  const DatabaseFieldPtr& IdxField(int index) const {
    return index >= 1 && index <= FieldCount() ? (*fields_)[static_cast<size_t>(index - 1)] : NoField();
  }
  // Begins changing the current row; Update writes the changed fields to its table (keyed by the
  // row's id, which the select must include), in one statement, and only while the row still holds
  // every value read for it: a row another program changed or deleted meanwhile, or whose id it gave
  // to another row, is left alone, and the failure's code is one db::IsRowChanged tells.
  // Failures show in the database's Error/ErrorMessage.
  void Edit();
  void Update();
  void Close();

  struct Impl;
  explicit RecordSet(std::unique_ptr<Impl> impl);

 private:
  static const DatabaseFieldPtr& NoField();
  std::unique_ptr<Impl> impl_;
  // The current row, read on every field access: kept where the inline accessors reach it.
  const std::vector<DatabaseFieldPtr>* fields_;
  const bool* onRow_;
};

// A row to insert: column name and text pairs, in the order set.
class DatabaseRecord {
 public:
  // Sets the text of a column (a second set of the same name, by db::SameName, replaces the first).
  void Column(std::string_view name, std::string_view text);
  std::string Column(std::string_view name) const;  // "" when not set
  void Clear();

  size_t Count() const { return entries_.size(); }
  const std::string& Name(size_t i) const { return entries_[i].name; }
  std::string_view Value(size_t i) const { return {texts_.data() + entries_[i].offset, entries_[i].length}; }
  std::vector<std::pair<std::string, std::string>> Columns() const;

 private:
  // The texts share one buffer: a row of several columns costs one allocation, not one per value.
  struct Entry {
    std::string name;
    size_t offset, length;
  };
  std::vector<Entry> entries_;
  std::string texts_;
};

class SQLDatabase {
 public:
  SQLDatabase();
  ~SQLDatabase();
  SQLDatabase(const SQLDatabase&) = delete;
  SQLDatabase& operator=(const SQLDatabase&) = delete;

  FolderItemPtr DatabaseFile() const { return file_; }
  void DatabaseFile(FolderItemPtr file);

  // The password a following Connect uses (empty: none). It is handed only to the engine.
  void EncryptionKey(const std::string& key);

  // Creates an empty database file where none exists and connects to it (or connects to the existing
  // one). Error/ErrorMessage tell the outcome.
  bool CreateDatabaseFile();
  // Opens the bound file; True when already open. A protected file without the right key, or a file
  // that is no database, fails with ErrorCode 26 and leaves nothing open.
  bool Connect();
  bool IsConnected() const;
  void Close();

  // Another program put a new file at the path of the open one: a second copy of the program added
  // or removed the password (which writes a new file and renames it over the old one), or the
  // path, a symbolic link, now leads to another file. Nothing runs on the old file once it is no
  // longer in its place: the first call that meets it lets it go and fails, as does every call
  // after it (ErrorMessage "The data file was replaced by another program"), until OpenInPlace or
  // Connect opens the file now there. The engine never reads the old file after it was replaced:
  // it would take the new file's journal for its own.
  bool Replaced() const;
  // Lets go of a replaced file and opens the one now in place: with the key set when that opens it,
  // else without a key when the file is plain. A file that takes another password fails with code
  // 26 (set its EncryptionKey and Connect); a file that is not there fails with nothing made.
  // True at once when the file was not replaced.
  bool OpenInPlace();
  // True when the file at the path can be no database, with any password or none: no password is
  // worth asking for it. Only what no protected file can be counts: a file shorter than one page
  // (512 bytes at the least), the plain header of an unprotected database (a protected file has
  // none: all of it, its first bytes included, looks random), or a first page that reads as text
  // (random bytes never do). A size that is no whole number of pages counts for nothing: a
  // protected file with bytes added at its end, or a few missing, still opens with its password. A
  // file that is none of these may be a protected database, and False comes back; so it does for
  // what is no regular file or cannot be read.
  bool FileIsNoDatabase() const;

  // Exactly one statement per call; a second statement is refused. Changes stay pending until Commit.
  void SQLExecute(const std::string& sql);
  void SQLExecute(const std::string& sql, const db::SQLParams& params);
  // nullptr on error (then Error is set).
  RecordSetPtr SQLSelect(const std::string& sql);
  RecordSetPtr SQLSelect(const std::string& sql, const db::SQLParams& params);

  // One row per table (field "TableName"), the store's own tables included, never the engine's.
  RecordSetPtr TableSchema();
  // One row per column in declaration order: "ColumnName", "FieldType", "IsPrimary", "NotNull".
  // Empty (not nullptr) for a table that does not exist.
  RecordSetPtr FieldSchema(const std::string& table);
  // How many rows FieldSchema gives for `table` (0 when it does not exist); -1 on error. The window
  // asks it each time its enabling is made anew, so a count stays known until any program changes
  // the file's tables.
  int FieldCount(const std::string& table);

  // Inserts one row setting only the record's columns (names quoted; values bound).
  void InsertRecord(const std::string& table, const DatabaseRecord& record);
  // Deletes the row of `table` whose column `key` holds `id` only while each of `columns` still
  // holds exactly its value of `values` (its type included): the row is read and deleted under one
  // write lock. A row that is gone or holds anything else is left alone, and the failure's code is
  // one db::IsRowChanged tells.
  void DeleteRowIf(const std::string& table, const std::string& key, const db::SQLParam& id,
                   const std::vector<std::string>& columns, const std::vector<db::ValueView>& values);
  int64_t LastRowID() const;

  // Both are quiet no-ops when nothing is pending.
  void Commit();
  void Rollback();

  // Protects the whole file with the password, or frees it of one. Pending changes are committed
  // first; on failure the file is untouched and Error/ErrorMessage say why. Through a symbolic link
  // the file it points to is rewritten, with its permission bits; a read-only file is refused.
  // The plain copy made while the password is removed is readable by its owner only.
  // A rewrite that put the new file in place but could not open it again also returns False (the
  // message says so); Protected then tells the file's new state, and the next call opens it.
  bool Encrypt(const std::string& password);
  bool Decrypt();
  // True when the file takes a password: the one it was opened with, or the one the last rewrite
  // put on it.
  bool Protected() const;
  // Whether the file now at the path opens with `key` (empty: without one, a plain file), tried on
  // a connection of its own that only reads it, whatever this connection holds or believes: True
  // when it does; False when the file refuses that key (it takes another, or none, or is no
  // database) or is not there; nothing when it could not be read (another program holding it past
  // the wait, its permissions, a read failure). Nothing is made at the path.
  std::optional<bool> FileOpensWith(const std::string& key) const;
  // How many names besides the path the data file has (hard links the user made elsewhere): a
  // rewrite puts its new file at the path only, and those names keep the old content. 0 when there
  // are none or the file cannot be looked at.
  int OtherNames() const;
  // Removes what a rewrite left behind when the program was stopped in its middle, where it worked
  // (it noted the folders in the configuration folder, whatever the path leads to now): the copy
  // (it may hold the data unprotected) and its journal, only while the file at the copy's name is
  // one the rewrite noted as its own, and the super-journal of its commit once no journal names it;
  // beside the file, the super-journals no journal names. The file the path leads to and its
  // journal never go, whatever their names. A rewrite another copy of the program runs now keeps
  // its files (a process has them open), and only this user's regular files go. Each folder is
  // read once, whatever it holds. `alsoBeside` is a kind of leftover of the caller's own beside the
  // file a write replaces, removed in the same look at that folder.
  void RemoveScratchFiles(const LeftoverKind& alsoBeside = {});
  // Removes only what ended rewrites noted, under the same rules: the copy that may hold the data
  // unprotected goes before the file is opened or its password asked. It reads no folder beside
  // the file, so it costs the same beside any number of files.
  void RemoveRewriteCopies();

  // While one lives, a statement on this database that meets another program's lock fails at once
  // as busy: no wait, and none counted against the user action. For look-ups that only decorate
  // what is shown (a repaint), which must never freeze the window.
  class NoLockWait {
   public:
    explicit NoLockWait(SQLDatabase& database);
    ~NoLockWait();
    NoLockWait(const NoLockWait&) = delete;
    NoLockWait& operator=(const NoLockWait&) = delete;

   private:
    std::shared_ptr<db::Connection> conn_;
  };

  // Describe the last call made on this object.
  bool Error() const;
  int ErrorCode() const;
  std::string ErrorMessage() const;
  // How many calls on this object, and walks of its record sets, have failed so far: two counts
  // that differ tell a caller that something failed in between.
  uint64_t FailureCount() const;
  // The same, without the failures of look-ups that only decorate what is shown (under
  // NoLockWait): a count that moved tells that a command of the user's failed in between.
  uint64_t CommandFailureCount() const;

  static std::string QuoteIdentifier(const std::string& name) { return db::QuoteIdentifier(name); }
  static std::string QuoteLiteral(const std::string& text) { return db::QuoteLiteral(text); }

 private:
  void InsertWide(const std::string& table, const DatabaseRecord& record);
  bool Open(bool create);
  bool Reopen(const std::string& path, bool create = false);
  bool Rewrite(const std::string& password);
  int CopyInto(db::RewriteFolder& folder, const std::string& password, bool* holding, std::string* why);
  int CheckCopy(const db::RewriteFolder& folder, const std::string& password, std::string* why);
  bool OpenReplaced(const std::string& path, const std::string& key);
  bool Ready();
  FolderItemPtr file_;
  std::shared_ptr<db::Connection> conn_;
  std::string reopen_;  // the rewritten file that could not be opened again ("" when none)
};

using SQLDatabasePtr = std::shared_ptr<SQLDatabase>;

}  // namespace fw
