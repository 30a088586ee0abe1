/*
 * Shows the open and save file dialogs through Ask, which records each request as the last one
 * shown and then either takes the next queued test answer or runs the Qt dialog. A queued empty
 * answer, like a cancelled dialog, yields no item. FileType turns its semicolon-separated
 * extension list into a dialog filter and a file-name suffix test.
 */
#include "framework/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QString>
#include <deque>

#include "framework/Text.h"
#include "framework/Window.h"

namespace fw {

namespace {

// Example: " .txt; text;;" gives {"txt", "text"}; leading dots and surrounding spaces are
// stripped, and empty entries are dropped.
std::vector<std::string> ExtensionList(const std::string& extensions) {
  std::vector<std::string> out;
  for (std::string e : Split(extensions, ";")) {
    e = Trim(e);
    while (!e.empty() && e.front() == '.') e.erase(0, 1);
    if (!e.empty()) out.push_back(e);
  }
  return out;
}

std::deque<std::string>& Answers() {
  static std::deque<std::string> q;
  return q;
}
testing::FileDialogShown& Last() {
  static testing::FileDialogShown last;
  return last;
}

FolderItemPtr Ask(const std::string& kind, const std::string& filter, const std::string& name) {
  // Recorded before the queue is checked, so a test sees the request even when a queued answer
  // serves it.
  Last() = {kind, filter, name};
  if (!Answers().empty()) {
    std::string answer = Answers().front();
    Answers().pop_front();
    // Queued answers are used in the order they were queued, and an empty one stands for a cancel.
    return answer.empty() ? nullptr : FolderItem::FromPath(answer);
  }
  QWidget* parent = WorkingWindow();
  QString chosen;
  if (kind == "open") {
    chosen = QFileDialog::getOpenFileName(parent, QString(), QString(), QString::fromStdString(filter));
  } else {
    QString start = QString::fromStdString(name);
    // A save starts in the Documents folder when there is one, with the suggested name appended.
    if (FolderItemPtr docs = SpecialFolder::Documents()) start = QString::fromStdString(docs->AbsolutePath()) + "/" + start;
    chosen = QFileDialog::getSaveFileName(parent, QString(), start, QString::fromStdString(filter));
  }
  if (chosen.isEmpty()) return nullptr;
  return FolderItem::FromPath(chosen.toStdString());
}

}  // namespace

std::string FileType::Filter() const {
  std::vector<std::string> patterns;
  for (const auto& e : ExtensionList(extensions_)) patterns.push_back("*." + e);
  if (patterns.empty()) patterns.push_back("*");
  // Example: name "Text" with ".txt;md" gives "Text (*.txt *.md)"; with no extensions the result
  // is "Text (*)".
  return name_ + " (" + Join(patterns, " ") + ")";
}

bool FileType::Matches(const std::string& fileName) const {
  for (const auto& e : ExtensionList(extensions_)) {
    std::string suffix = "." + e;
    // The file name's tail is compared with TextEqual, so a name that is only ".txt" also matches.
    if (fileName.size() >= suffix.size() && TextEqual(fileName.substr(fileName.size() - suffix.size()), suffix))
      return true;
  }
  return false;
}

FolderItemPtr GetOpenFolderItem(const std::string& filter) { return Ask("open", filter, ""); }
FolderItemPtr GetSaveFolderItem(const std::string& filter, const std::string& suggestedName) {
  return Ask("save", filter, suggestedName);
}

void testing::OnNextFileDialog(const std::string& path) { Answers().push_back(path); }
int testing::PendingFileDialogs() { return static_cast<int>(Answers().size()); }
testing::FileDialogShown testing::LastFileDialog() { return Last(); }

}  // namespace fw
