#pragma once
// File types and the open and save dialogs that filter by them.
#include <memory>
#include <string>

#include "framework/FolderItem.h"

namespace fw {

class FileType {
 public:
  std::string Name() const { return name_; }
  void Name(const std::string& v) { name_ = v; }
  // Extensions separated by ";" (a leading "." is optional): ".txt;.csv" or "htm".
  std::string Extensions() const { return extensions_; }
  void Extensions(const std::string& v) { extensions_ = v; }
  std::string MacType() const { return macType_; }
  void MacType(const std::string& v) { macType_ = v; }
  std::string MacCreator() const { return macCreator_; }
  void MacCreator(const std::string& v) { macCreator_ = v; }

  // The filter text a dialog is given: "HTML (*.htm)".
  std::string Filter() const;
  operator std::string() const { return Filter(); }
  // Whether a file name carries one of the extensions (letter case ignored).
  bool Matches(const std::string& fileName) const;

 private:
  std::string name_, extensions_, macType_, macCreator_;
};
using FileTypePtr = std::shared_ptr<FileType>;

// The chosen file, or nullptr when the person cancels. `filter` is a file type's filter text
// (several joined by ";;"); empty shows every file.
FolderItemPtr GetOpenFolderItem(const std::string& filter);
FolderItemPtr GetSaveFolderItem(const std::string& filter, const std::string& suggestedName);

namespace testing {
// Answers the next open or save dialog with a path ("" cancels) instead of showing it.
void OnNextFileDialog(const std::string& path);
int PendingFileDialogs();
struct FileDialogShown {
  std::string kind;  // "open" or "save"; "" when none was shown yet
  std::string filter;
  std::string suggestedName;
};
// The last dialog asked for (answered by a hook or shown).
FileDialogShown LastFileDialog();
}  // namespace testing

}  // namespace fw
