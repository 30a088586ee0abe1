// The store's state, the opening of the data file and its system tables.
#include "store/DBModule.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "framework/App.h"
#include "framework/AtomicFile.h"
#include "framework/FolderItem.h"
#include "store/wLogin.h"

namespace DBModule {

fw::SQLDatabasePtr db;
bool DBEncrypted = false;
std::string CurrentTable;

namespace {

namespace fs = std::filesystem;

const char* const kDataFileName = "OvData.db";
// How long after a start that opened the data file the look for what killed programs left beside
// it waits: long enough for the window to be up and drawn first.
constexpr int kLeftoverLookDelay = 1000;

fw::FolderItemPtr& SeedFolderSetting() {
  static fw::FolderItemPtr folder;
  return folder;
}

// A copy of the seed is made beside the data file under the name "." + its name + ".seed-<pid>".
std::string SeedCopyPrefix(const std::string& dest) { return "." + dest.substr(dest.rfind('/') + 1) + ".seed-"; }

// Writes `bytes` to the new file `path`, every write checked and the bytes synced. "" when done;
// otherwise the system's reason, and nothing is left at `path`.
std::string WriteNewFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fw::SystemErrorText(errno);
  int err = 0;
  for (size_t done = 0; done < bytes.size() && err == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR)
      err = n == 0 ? EIO : errno;
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) ::unlink(path.c_str());
  return err != 0 ? fw::SystemErrorText(err) : "";
}

// Copies the seed through a temporary file beside `dest` and renames it into place, so a failed
// copy never leaves a partial data file that would later be taken for the user's data. "" once
// `dest` holds a data file (`placed` when it is this copy, not one another start put there
// meanwhile); otherwise why the copy was refused, with nothing left beside `dest`.
std::string CopySeed(const fw::FolderItem& seed, const std::string& dest, bool& placed) {
  std::ifstream in(seed.AbsolutePath(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return "The starting data could not be read";
  const std::string tmp = fw::FolderOf(dest) + "/" + SeedCopyPrefix(dest) + std::to_string(::getpid());
  ::unlink(tmp.c_str());
  std::string why = WriteNewFile(tmp, bytes);
  std::error_code ec;
  if (why.empty() && !fs::exists(dest, ec)) {
    placed = ::rename(tmp.c_str(), dest.c_str()) == 0;
    if (!placed) why = fw::SystemErrorText(errno);
  }
  ::unlink(tmp.c_str());
  return why;
}

// A path as the user finds it: absolute, its folders' links and ".." resolved.
std::string Shown(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

// Where the data file that could not be made was to be, for the message that says so.
std::string NotMade(const std::string& path) {
  return "The data file " + fs::path(path).filename().string() + " could not be made in the folder " +
         Shown(fw::FolderOf(path)) + ".";
}

// The Documents folder, made where it is missing; "" once it is there, otherwise the system's
// reason (its home is not there, or may not be written, or a file holds its name).
std::string MadeFolder(const std::string& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return "";
  if (fs::exists(folder, ec)) return fw::SystemErrorText(ENOTDIR);
  fs::create_directories(folder, ec);
  if (ec) return fw::SystemErrorText(ec.value());
  return fs::is_directory(folder, ec) ? "" : fw::SystemErrorText(ENOTDIR);
}

// Where the data file's bytes live: the file in Documents or, for a symbolic link, the file the
// link ends at, so a seed goes there and the link keeps working. "" once the user has been told
// why there is no such place (links that loop; a folder, a named pipe or a device at the path or
// where its link leads; a link into a folder that does not exist, as on a drive that is not
// mounted); nothing has been made or changed then.
std::string DataFilePlace(const std::string& path) {
  const std::string place = fw::WriteTarget(path);
  const bool linked = place != path;
  const std::string link = "OvData.db in the Documents folder is a symbolic link ";
  if (place.empty()) {
    ShowError("Could not open the database file " + path, link + "whose links lead round in a circle.");
    return "";
  }
  std::error_code ec;
  if (fs::exists(place, ec) && !fs::is_regular_file(place, ec)) {
    const bool folder = fs::is_directory(place, ec);
    const std::string what = linked ? link + (folder ? "to this folder, not to a file." : "to this, which is not a file.")
                             : folder ? "OvData.db in the Documents folder is a folder, not a file."
                                      : "OvData.db in the Documents folder is a named pipe or a device, not a file.";
    ShowError("Could not open the database file " + Shown(place), what);
    return "";
  }
  if (linked && !fs::exists(place, ec) && !fs::is_directory(fw::FolderOf(place), ec)) {
    ShowError("Could not find the database file " + Shown(place),
              link + "to this file, and its folder is not there. Connect the drive that holds it, then start "
                     "the program again.");
    return "";
  }
  return place;
}

// Removes what killed starts, rewrites and commits left beside the data file at `file`: a seed copy
// of an ended start (named with `seedCopies`), what killed rewrites noted as theirs, orphan
// super-journals. It reads the whole folder once.
void RemoveLeftovers(const fw::FolderItemPtr& file, const std::string& seedCopies) {
  fw::SQLDatabase look;
  look.DatabaseFile(file);
  look.RemoveScratchFiles(fw::AbandonedCopies(seedCopies));
}

// Readies the data file's place, seeding it when it holds no file; `place` is where the data
// file's bytes live and `seeded` tells whether this start copied the seed there. `lookLater` is the
// look for leftovers this start has not made yet. False once the user has been told why the data
// file cannot be reached or seeded.
bool PrepareDataFile(const fw::FolderItem& documents, std::string& place, bool& seeded,
                     std::function<void()>& lookLater) {
  place = DataFilePlace(documents.Child(kDataFileName)->AbsolutePath());
  if (place.empty()) return false;
  // A rewrite that was stopped (the program killed while a password was removed or changed) can
  // have left an unprotected copy beside the file: it goes before anything is asked or opened. The
  // rewrite noted it, so this looks at no other file. The rest a killed program may have left
  // takes a read of the whole folder, and Documents may hold thousands of the user's files: the
  // start does not wait for that look unless it needs the room for a seed copy.
  const fw::FolderItemPtr file = db->DatabaseFile();
  if (fw::FolderItem(place).Exists()) {
    db->RemoveRewriteCopies();
    lookLater = [file, seedCopies = SeedCopyPrefix(place)] { RemoveLeftovers(file, seedCopies); };
    return true;
  }
  RemoveLeftovers(file, SeedCopyPrefix(place));
  fw::FolderItemPtr seedFolder = SeedFolder();
  fw::FolderItemPtr seed = seedFolder ? seedFolder->Child(kDataFileName) : nullptr;
  // Without a seed an empty database is made instead.
  if (!seed || !seed->Exists() || seed->Directory()) return true;
  const std::string why = CopySeed(*seed, place, seeded);
  if (!why.empty()) ShowError("Error creating database: " + why, NotMade(place));
  return why.empty();
}

bool TableMissing(const std::string& table) {
  fw::RecordSetPtr rs = db->FieldSchema(table);
  return !rs || rs->Eof();
}

}  // namespace

void SeedFolder(fw::FolderItemPtr folder) { SeedFolderSetting() = std::move(folder); }

// The parts of the reset that are kept beside the state they reset (DBModuleReplaced.cpp,
// DBModuleGrid.cpp).
void ResetFollowing();
void ResetGridLoad();

void Reset() {
  db.reset();
  DBEncrypted = false;
  CurrentTable.clear();
  SeedFolderSetting() = nullptr;
  ResetFollowing();
  ResetGridLoad();
}

fw::FolderItemPtr SeedFolder() {
  if (SeedFolderSetting()) return SeedFolderSetting();
  fw::App* app = fw::App::Current();
  return app ? app->ResourcesFolder() : nullptr;
}

bool EnsureSystemTables() {
  if (TableMissing("_prefs")) {
    db->SQLExecute("create table _prefs (section,id,value)");
    // Nothing reads _prefs: the store opens without it.
    if (db->Error()) ShowError("Error creating _prefs table: " + RollBackFailure(), "");
  }
  if (TableMissing("_col_props")) {
    db->SQLExecute("create table _col_props (list_id,col_id,property,value)");
    if (db->Error()) {
      ShowError("Error creating table col_props: " + RollBackFailure(), "");
      return false;
    }
  }
  if (TableMissing("_attachments")) {
    db->SQLExecute("create table _attachments (list_id,row_id,name,type,path)");
    if (db->Error()) {
      ShowError("error creating attachments table: " + RollBackFailure(), "");
      return false;
    }
  }
  // Every painted grid cell reads its column's format; the index keeps that a single probe. A
  // _col_props of another shape cannot take it, and then the look-up only stays slower.
  db->SQLExecute("create index if not exists _col_props_lookup on _col_props (list_id,col_id,property)");
  return true;
}

namespace {

// The opening itself. `made` is the data file this start made (a seed copy or a new database), ""
// when the file was there before.
bool Open(std::string& made, std::function<void()>& lookLater) {
  db = std::make_shared<fw::SQLDatabase>();

  fw::FolderItemPtr documents = fw::SpecialFolder::Documents();
  std::string docsShell = documents ? documents->ShellPath() : std::string();
  db->DatabaseFile(fw::GetFolderItem(docsShell + "/" + kDataFileName, true));

  // A Documents folder that cannot be made is named, with the reason: nothing can be made in it.
  if (documents) {
    const std::string why = MadeFolder(documents->AbsolutePath());
    if (!why.empty()) {
      ShowError("Error creating database: " + why,
                "The folder " + documents->AbsolutePath() + ", where the data file is kept, could not be made.");
      return false;
    }
  }

  std::string place;
  bool seeded = false;
  if (!documents)
    db->RemoveScratchFiles();
  else if (!PrepareDataFile(*documents, place, seeded, lookLater))
    return false;
  if (seeded) made = place;

  fw::FolderItemPtr file = db->DatabaseFile();
  if (!file || !file->Exists()) {
    if (file) made = place.empty() ? file->AbsolutePath() : place;
    db->CreateDatabaseFile();
    if (db->Error()) {
      ShowError("Error creating database: " + db->ErrorMessage(), NotMade(place.empty() ? file->AbsolutePath() : place));
      return false;
    }
  }

  DBEncrypted = false;

  if (!db->Connect() && db->ErrorCode() == 26) {
    DBEncrypted = true;
    auto login = std::make_shared<wLogin>();
    login->ShowModal();
    bool given = login->result;
    login.reset();
    if (!given) return false;
  }

  if (!db->Connect()) {
    ShowError(db->ErrorMessage(), "");
    return false;
  }

  if (!EnsureSystemTables()) {
    db->Rollback();
    return false;
  }
  db->Commit();
  if (db->Error()) {
    ShowError(RollBackFailure(), "");
    return false;
  }
  return true;
}

}  // namespace

bool OpenDatabase() {
  std::string made;
  std::function<void()> lookLater;
  if (Open(made, lookLater)) {
    // The window is up by then, and the user sees no wait for it.
    if (lookLater) fw::CallLater(kLeftoverLookDelay, std::move(lookLater));
    return true;
  }
  // A start that fails changes nothing: a data file it made goes again (with a journal a refused
  // write left beside it), so the next start seeds the file anew.
  if (!made.empty()) {
    if (db) db->Close();
    ::unlink((made + "-journal").c_str());
    ::unlink(made.c_str());
  }
  if (lookLater) lookLater();
  return false;
}

}  // namespace DBModule
