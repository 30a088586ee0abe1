// Following the data file when another program puts a new one in its place.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "store/DBModule.h"
#include "store/wLogin.h"

namespace DBModule {

namespace {
// The failures of the user's commands on the data file when it was last followed: a file replaced
// since is followed once a command has met it, and once more after each command refused in the
// meantime. What the window's repaints and its own refresh after a follow meet is no command's:
// counted, it would have the password asked again at the next key or click, and again after that.
uint64_t g_failuresAtFollow = 0;
// The connection that count is of: one made anew since (the file opened again) counts from nothing.
std::weak_ptr<fw::SQLDatabase> g_counted;

uint64_t FailuresAtFollow() { return g_counted.lock() == db ? g_failuresAtFollow : 0; }
void CountFailuresAtFollow() {
  g_failuresAtFollow = db->CommandFailureCount();
  g_counted = db;
}
bool g_following = false;
// A dialog followed the file while the window behind it showed the old one. Not read again under
// the dialog: the record editor and the commands that opened their dialogs still hold rows and
// headings of the grid, and put their results there by position once the dialog closes.
std::optional<bool> g_followedUnderDialog;
// How often the data file has been followed: until it has, every dialog was filled from the file
// open now.
uint64_t g_follows = 0;

// ASCII letters folded, as the engine matches names.
std::string NameKey(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// True once the user has been told that the list or a column of `place` is not in the data file
// now open, so that nothing of a dialog filled from another file is written into it.
bool Misplaced(const DialogPlace& place) {
  // A file replaced since is followed by the write's own refusal first: its place is looked for then.
  if (place.list.empty() || g_follows == 0 || !db || db->Replaced()) return false;
  std::vector<std::string> names;
  // Columns that cannot be read tell nothing of the place: the write meets the same and says why.
  if (!FieldList(place.list, names, true)) return false;
  std::string missing;
  if (names.empty()) {
    missing = "The list " + place.list;
  } else {
    std::unordered_set<std::string> held;
    for (const auto& name : names) held.insert(NameKey(name));
    for (const auto& column : place.columns)
      if (!held.count(NameKey(column))) {
        missing = "The column " + column + " of the list " + place.list;
        break;
      }
  }
  if (missing.empty()) return false;
  ShowError(missing + " is not in the data file now in place.", "Nothing was written to it.");
  return true;
}
// Something was said to the user since a command met a replaced file: the follow after it then
// adds nothing unless it cannot open the file now in place.
bool g_saidSinceMet = false;
// The last follow could not open the file: every command was refused since, and the user knows.
bool g_refusing = false;
}  // namespace

void ResetFollowing() {
  g_failuresAtFollow = 0;
  g_counted.reset();
  g_following = false;
  g_followedUnderDialog.reset();
  g_follows = 0;
  g_saidSinceMet = false;
  g_refusing = false;
}

bool Refusing() { return g_refusing && db && !db->IsConnected(); }

void NoteShown() {
  if (ReplacedFileMet()) g_saidSinceMet = true;
}

bool ReplacedFileMet() {
  return db && !g_following && db->CommandFailureCount() != FailuresAtFollow() && db->Replaced();
}

bool FollowReplacedFile(const std::function<void(bool open)>& refresh) {
  if (!db || g_following) return false;
  g_following = true;
  ++g_follows;
  bool open = db->OpenInPlace();
  std::string why = db->ErrorMessage();
  // A file that takes a password the program does not hold: asked for as the start asks for it.
  // One no password can open (a text file put in its place) is named for what it is.
  const bool noDatabase = !open && db->ErrorCode() == 26 && db->FileIsNoDatabase();
  const bool asked = !open && db->ErrorCode() == 26 && !noDatabase;
  if (asked) {
    auto login = std::make_shared<wLogin>();
    login->ForReplacedFile();
    login->ShowModal();
    open = login->result;
  }
  // What the file now at the path is: protected when it opened with a key, or takes one not given.
  DBEncrypted = open ? db->Protected() : asked;
  if (open) {
    // Another data file (a link that now leads elsewhere) may lack the store's tables.
    if (EnsureSystemTables())
      db->Commit();
    else
      db->Rollback();
  }
  if (refresh) refresh(open);
  CountFailuresAtFollow();
  g_following = false;
  const bool said = std::exchange(g_saidSinceMet, false);
  const bool wasRefusing = std::exchange(g_refusing, !open);
  if (!open) {
    const std::string until = " Every command is refused until it can be opened.";
    ShowError("The data file was replaced by another program.",
              noDatabase ? NoDataFile() + until
              : asked    ? "It is protected by a password that was not given." + until
                         : "It could not be opened: " + why + "." + until);
  } else if (!asked && !said && !wasRefusing) {
    // A read that met the replaced file said nothing of it: the lists shown changed under the user.
    ShowError("The data file was replaced by another program.", "The lists of the file now in place are shown.");
  }
  return open;
}

std::string NoDataFile() {
  const auto file = db ? db->DatabaseFile() : nullptr;
  return "The file at " + (file ? file->AbsolutePath() : std::string("its path")) +
         " is not a data file of this program.";
}

DialogWrite WriteFromDialog(const std::function<bool()>& write, const DialogPlace& place) {
  if (Misplaced(place)) return DialogWrite::Misplaced;
  if (write()) return DialogWrite::Done;
  if (!ReplacedFileMet()) return DialogWrite::Refused;
  FollowReplacedFile([](bool open) { g_followedUnderDialog = open; });
  return DialogWrite::Followed;
}

bool CloseAfterWrite(const std::function<bool()>& write, bool& result, const DialogPlace& place) {
  const DialogWrite written = write ? WriteFromDialog(write, place) : DialogWrite::Done;
  if (written == DialogWrite::Followed || written == DialogWrite::Misplaced) return false;
  result = written == DialogWrite::Done;
  return true;
}

void FollowedUnderDialog(const std::function<void(bool open)>& refresh) {
  const std::optional<bool> open = std::exchange(g_followedUnderDialog, std::nullopt);
  if (!open || !refresh) return;
  refresh(*open);
  if (db) CountFailuresAtFollow();
}

}  // namespace DBModule
