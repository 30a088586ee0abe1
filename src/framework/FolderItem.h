#pragma once
// File references, the user's special folders and handing files and URLs to the desktop.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class FolderItem;
using FolderItemPtr = std::shared_ptr<FolderItem>;

class FolderItem {
 public:
  explicit FolderItem(std::string absolutePath);

  static FolderItemPtr FromPath(const std::string& path) { return std::make_shared<FolderItem>(path); }

  std::string Name() const;
  std::string AbsolutePath() const { return path_; }
  // The absolute path with shell-special characters backslash-escaped.
  std::string ShellPath() const;
  bool Exists() const;
  bool Directory() const;
  bool IsWriteable() const;
  int64_t Length() const;

  FolderItemPtr Child(const std::string& name) const;
  FolderItemPtr Parent() const;  // nullptr for the root
  int Count() const;             // entries of a folder, sorted by name
  FolderItemPtr Item(int oneBased) const;

  // Copies this file into the folder `destination` (or onto the file `destination`, which must not
  // exist yet); false on failure, leaving no partial copy, and `why` then holds the system's
  // reason ("File too large"). Only a regular file is copied.
  bool CopyFileTo(const FolderItem& destination, std::string* why = nullptr) const;
  bool Delete() const;
  bool CreateAsFolder() const;
  // Opens the file with its application, through the desktop and never a shell. False when the
  // file is missing or the desktop's opener cannot be started; when the opener finds nothing that
  // opens the file, which it may tell only later, `failed` runs then, on the event loop.
  bool Launch(const std::function<void()>& failed = {}) const;

 private:
  std::string path_;
};

// Opens `path` for reading when it is a regular file (its links followed), in blocking mode; -1
// otherwise. A named pipe or a device is refused without waiting for a writer or reading a byte.
int OpenRegularFile(const std::string& path);

// GetFolderItem(path, shell form): the exact inverse of ShellPath when shellForm is true.
FolderItemPtr GetFolderItem(const std::string& path, bool shellForm = false);
std::string ShellEscape(const std::string& path);
std::string ShellUnescape(const std::string& shellPath);

namespace SpecialFolder {
FolderItemPtr Documents();    // created when missing
FolderItemPtr Preferences();  // the user's configuration folder, created when missing
FolderItemPtr Temporary();
}  // namespace SpecialFolder

// Opens a URL in the browser, through the desktop and never a shell; failures are told as by
// FolderItem::Launch.
bool ShowURL(const std::string& url, const std::function<void()>& failed = {});

namespace testing {
// What ShowURL and Launch would have opened, oldest first, since the last call (which clears it).
std::vector<std::string> TakeOpened();
// While recording (the default under tests' support main), nothing is handed to the desktop.
void RecordOpened(bool on);
// While on, a recorded ShowURL or Launch reports that the desktop could not open it.
void FailOpening(bool on);
// Desktop openers started and not settled yet: still running, or the failure they ended with not
// yet handed to the caller.
int OpenersRunning();
// Redirects the special folders for a test (empty restores the real ones).
void SetHomeForSpecialFolders(const std::string& folder);
}  // namespace testing

}  // namespace fw
