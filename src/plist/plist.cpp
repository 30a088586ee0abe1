// The document: reading, saving, the binary round trip, the dump and the search.
#include "plist/plist.h"

#include <sysexits.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/App.h"
#include "framework/AtomicFile.h"
#include "framework/Clipboard.h"
#include "framework/Shell.h"
#include "framework/Text.h"
#include "framework/TextInputStream.h"
#include "framework/TextOutputStream.h"

using fw::TextEqual;

namespace {

bool IsNodeType(const std::string& t) { return TextEqual(t, "dict") || TextEqual(t, "array"); }

// Puts a copy of `from` in the place of `to` in one step: the copy is made beside `to` (beside the
// file a link points to, so the link keeps working), synced and renamed over it, so `to` is never
// missing or half written.
bool ReplaceWithCopy(const fw::FolderItem& from, const fw::FolderItem& to) {
  std::ifstream in(from.AbsolutePath(), std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  fw::AtomicFile out(to.AbsolutePath());
  return out.Write(bytes) && out.Commit();
}

// After the root's "</dict>", a file the reader read whole holds its "</plist>" and blank lines:
// whatever else it holds would be lost by a save.
bool OnlyTheEndFollows(fw::TextInputStream* in) {
  bool ended = false;
  while (!in->IsEOF()) {
    fw::Yield();
    const std::string line = fw::Trim(in->ReadLine());
    if (line.empty()) continue;
    if (ended || !TextEqual(line, "</plist>")) return false;
    ended = true;
  }
  return true;
}

// Why a link at `path` leads to no file that a save could make there (its links go round in a
// circle, or the folder it points into is not there, as on a drive that is not connected); the
// empty text for a path that is no link, or a link to a place a save can write.
std::string DeadEndLink(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return "";
  const std::string target = fw::WriteTarget(path);
  if (target.empty()) return "it is a symbolic link whose links lead round in a circle";
  const std::string folder = fw::FolderOf(target);
  if (std::filesystem::is_directory(folder, ec)) return "";
  return "it is a symbolic link into " + std::filesystem::path(folder).lexically_normal().string() +
         ", a folder that is not there";
}

// Where a binary file's converted copy is read from and saved through: "<name> temp" beside it.
fw::FolderItemPtr ReadableCopy(const fw::FolderItemPtr& file) {
  fw::FolderItemPtr folder = file ? file->Parent() : nullptr;
  return folder ? folder->Child(file->Name() + " temp") : nullptr;
}

}  // namespace

void plist::RemoveAbandonedSaves(const fw::FolderItemPtr& file) {
  if (!file) return;
  std::vector<std::string> paths = {file->AbsolutePath()};
  if (fw::FolderItemPtr copy = ReadableCopy(file)) paths.push_back(copy->AbsolutePath());
  fw::RemoveAbandonedSaves(paths);
}

std::vector<std::string> plist::DefaultHeaders() {
  return {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
          "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">",
          "<plist version=\"1.0\">", "<dict>"};
}

plist::plist(const fw::FolderItemPtr& file) : plist(file, file) {}

plist::plist(const fw::FolderItemPtr& file, const fw::FolderItemPtr& fallback) { Load(file, fallback); }

plist::~plist() {
  foundDict.reset();
  if (root && root.use_count() > 1) root->DetachDocument();
}

void plist::Load(const fw::FolderItemPtr& file, const fw::FolderItemPtr& fallback) {
  if (root && root.use_count() > 1) root->DetachDocument();
  root = std::make_shared<plistDict>();
  notPlist_ = false;
  unread_.reset();
  unreadContent_ = false;
  unreadWhy_.clear();
  savePath = file;
  // A link in the file's place that leads nowhere a save could write stays as it is; a link to a
  // file that is not there yet gets it there at the first save.
  if (file && !file->Exists()) unreadWhy_ = DeadEndLink(file->AbsolutePath());
  if (!unreadWhy_.empty()) {
    LeaveUnread(file, file);
    return;
  }
  fw::FolderItemPtr source = file && file->Exists() ? file : fallback;
  if (!source || !source->Exists()) {
    StartEmpty((source ? source->AbsolutePath() : std::string()) + " does not exist");
    return;
  }
  fw::TextInputStreamPtr in = fw::TextInputStream::Open(source);
  if (in && in->ReadLine().compare(0, 6, "bplist") == 0) {
    in.reset();
    isBinary = true;
    if (!LoadBinary(source)) LeaveUnread(file, source);
    return;
  }
  // Opened again, so that reading starts at the first line.
  if (in) in = fw::TextInputStream::Open(source);
  if (!in) {
    LeaveUnread(file, source);
    return;
  }
  // A file not read whole may still be what the user had (valid XML on one line, with its root
  // indented, or with values the line reader cannot take): it is never saved over in this run.
  if (!LoadFrom(in.get(), *source) && source == file) {
    savePath.reset();
    unread_ = file;
    unreadContent_ = true;
  }
}

// A binary file is read through a converted copy beside it, which is removed again once read;
// a save makes it anew. False when the copy could not be made or converted: nothing was read.
bool plist::LoadBinary(const fw::FolderItemPtr& source) {
  fw::FolderItemPtr copy = ReadableCopy(source);
  if (!copy) return false;
  // Whatever was left at the copy's place goes first (a link itself, never what it points to):
  // only a copy made now is read, and nothing is written through a stray link.
  std::error_code ec;
  std::filesystem::remove(copy->AbsolutePath(), ec);
  fw::TextInputStreamPtr in;
  std::string refused;
  if (!copy->Exists() && source->CopyFileTo(*copy, &refused)) {
    fw::Shell sh;
    sh.Execute("plutil -convert xml1 " + copy->ShellPath());
    // Only plutil's refusal of what the copy holds makes the file unreadable for its content. A
    // plutil that could not write its converted copy (a full disk, a limit on file sizes) or could
    // not run says nothing of the file; what it said is the reason given.
    unreadContent_ = sh.ErrorCode() == EX_DATAERR;
    if (sh.ErrorCode() != 0 && !unreadContent_) {
      const std::string said = fw::Trim(sh.Result());
      unreadWhy_ = "the copy it is read through could not be converted (" +
                   (said.empty() ? "plutil ended without saying why" : said) + ")";
    }
    in = sh.ErrorCode() == 0 ? fw::TextInputStream::Open(copy) : nullptr;
  } else {
    // What the system said, as for a plutil that could not write; for a copy's place that holds
    // what could not be removed, what the removal met.
    if (refused.empty()) refused = fw::SystemErrorText(ec ? ec.value() : EEXIST);
    unreadWhy_ = "the copy it is read through could not be made in the same folder (" + refused + ")";
  }
  const bool read = in != nullptr && LoadFrom(in.get(), *source);
  if (in && !read) unreadContent_ = true;
  in.reset();
  // A copy cut short by a full disk goes as well as a whole one.
  copy->Delete();
  if (!read) return false;
  org = source;
  savePath = copy;
  return true;
}

// Nothing to read: the defaults, saved by the first save as a fresh document.
void plist::StartEmpty(const std::string& why) {
  error = true;
  errorMessage = why;
  headers.assign(1, std::string());
  for (const std::string& h : DefaultHeaders()) headers.push_back(h);
  root->Load(nullptr, "root", false, nullptr, this, false);
}

// A file that exists but could not be read in this run (a copy or a conversion refused, no
// permission, a named pipe or a device) holds what the user had: the program runs with its
// defaults and saves nothing over it for the rest of the run.
void plist::LeaveUnread(const fw::FolderItemPtr& file, const fw::FolderItemPtr& source) {
  StartEmpty(source->AbsolutePath() + " could not be read");
  org.reset();
  if (source == file) {
    savePath.reset();
    unread_ = file;
  } else {
    isBinary = false;
  }
}

fw::FolderItemPtr plist::SetAside() {
  if (!unread_ || !unreadContent_) return nullptr;
  // A file that is no regular file (a link the user made) is not the program's to move, and gets
  // no reason; a move the folder refused (read-only, or on a disk that fails) says the system's.
  errno = 0;
  const std::string kept = fw::MoveAside(unread_->AbsolutePath(), ".unreadable");
  if (kept.empty()) {
    if (errno != 0)
      unreadWhy_ = "it could not be moved aside under another name in the same folder (" +
                   fw::SystemErrorText(errno) + ")";
    return nullptr;
  }
  // The place is free now: the first save writes a fresh text document there.
  if (root && root.use_count() > 1) root->DetachDocument();
  root = std::make_shared<plistDict>();
  savePath = unread_;
  unread_.reset();
  unreadWhy_.clear();
  isBinary = false;
  org.reset();
  notPlist_ = false;
  StartEmpty(savePath->AbsolutePath() + " could not be read; it is kept as " + kept);
  return fw::FolderItem::FromPath(kept);
}

// Reads the header lines up to the root's "<dict>", then the tree; a stream that holds no root
// dictionary (or none at all) leaves the document empty and marked as no property list. False when
// such a stream held anything but blank lines, or when the tree was not read whole (every value of
// it, and nothing after the root but its "</plist>"): the document then starts with the defaults,
// and what the stream holds is not to be lost.
bool plist::LoadFrom(fw::TextInputStream* in, const fw::FolderItem& source) {
  bool found = false, blank = true, empty = false;
  while (in && !in->IsEOF()) {
    fw::Yield();
    std::string line = in->ReadLine();
    headers.push_back(line);
    // The root's tag may stand between blanks (as a formatter indents it), and an empty root may be
    // one tag, which a save writes as the opening tag its entries follow.
    std::string tag = fw::Trim(line);
    if (tag.size() > 2 && tag.front() == '<' && tag.back() == '>')
      tag = "<" + plistDict::WithoutBlanksBeforeEnd(tag.substr(1, tag.size() - 2)) + ">";
    if (TextEqual(tag, "<dict>") || TextEqual(tag, "<dict/>")) {
      found = true;
      empty = TextEqual(tag, "<dict/>");
      if (empty) headers.back() = line.substr(0, line.find('<')) + "<dict>";
      break;
    }
    blank = blank && tag.empty();
  }
  if (!found) {
    error = true;
    errorMessage = "Not a plist file";
    notPlist_ = true;
    return blank;
  }
  const plistDict::Reading reading = root->Read(in, "root", false, nullptr, this, !empty);
  if (reading == plistDict::Reading::Whole && OnlyTheEndFollows(in)) return true;
  StartEmpty(reading == plistDict::Reading::TooDeep ? plistDict::TooDeepMessage()
                                                    : source.AbsolutePath() + " could not be read whole");
  return false;
}

void plist::Save(bool cleanup) {
  bool written = false;
  fw::TextOutputStreamPtr out = savePath ? fw::TextOutputStream::Create(savePath) : nullptr;
  if (!out) {
    error = true;
    errorMessage = "Could not open file for saving";
  } else {
    // A file that held no property list is replaced by a fresh document, not appended to.
    if (notPlist_) {
      for (const std::string& h : DefaultHeaders()) out->WriteLine(h);
    } else {
      for (size_t i = 1; i < headers.size(); ++i) out->WriteLine(headers[i]);
    }
    root->Write(*out, 1);
    out->WriteLine("</dict>");
    out->WriteLine("</plist>");
    written = out->Close();
    if (!written) {
      error = true;
      errorMessage = "Could not save " + savePath->AbsolutePath();
    }
  }
  // A binary file is replaced only by a copy that was written and converted completely.
  if (isBinary && written && org) {
    fw::Shell sh;
    sh.Execute("plutil -convert binary1 " + savePath->ShellPath());
    if (sh.ErrorCode() != 0) {
      error = true;
      errorMessage = "Could not convert " + savePath->AbsolutePath() + ": " + fw::Trim(sh.Result());
    } else if (!ReplaceWithCopy(*savePath, *org)) {
      error = true;
      errorMessage = "Could not save " + org->AbsolutePath();
    }
  }
  if (written && notPlist_) {
    notPlist_ = false;
    headers.assign(1, std::string());
    for (const std::string& h : DefaultHeaders()) headers.push_back(h);
  }
  if (cleanup) Cleanup();
}

void plist::Cleanup() {
  if (isBinary && savePath) savePath->Delete();
}

void plist::Dump() {
  std::string text;
  for (size_t i = 1; i < headers.size(); ++i) text += headers[i] + "\r";
  root->DumpInto(text, 1);
  text += "</dict>\r</plist>\r";
  fw::Clipboard c;
  c.Text(text);
  c.Close();
}

bool plist::Find(const std::string& text) {
  foundDict.reset();
  foundKey.clear();
  foundValue.clear();
  foundType.clear();
  ClearSearch(root);
  lastSearch = text;
  return ReadStructure(root, text, "valueSearch");
}

bool plist::FindNext(const std::string& text) {
  // The same text in another case is the same search, as the match itself ignores case.
  if (!TextEqual(text, lastSearch)) {
    ClearSearch(root);
    lastSearch = text;
  }
  return ReadStructure(root, text, "valueSearch");
}

namespace {
// The first child of that name, as `child` gives it, from the node's index of its children.
plistDictPtr FirstNamed(const plistDict& node, const std::unordered_map<std::string, std::vector<size_t>>& byName,
                        const std::string& key) {
  const auto named = byName.find(fw::FoldCase(key));
  return named == byName.end() ? nullptr : node.children[named->second.front()];
}
}  // namespace

void plist::ClearSearch(const plistDictPtr& node) {
  if (!node) return;
  const auto byName = node->ChildIndex();
  node->MoveFirst();
  while (!node->eof) {
    fw::Yield();
    std::string key = node->CurrentKey();
    if (node->eof) break;
    if (IsNodeType(node->GetType(key))) {
      ClearSearch(FirstNamed(*node, byName, key));
    } else {
      node->searched.Value(key, false);
    }
    node->MoveNext();
  }
}

bool plist::ReadStructure(const plistDictPtr& node, const std::string& text, const std::string& mode) {
  if (!node) return false;
  const auto byName = node->ChildIndex();
  node->MoveFirst();
  while (!node->eof) {
    fw::Yield();
    std::string key = node->CurrentKey();
    if (node->eof) break;
    std::string type = node->GetType(key);
    if (IsNodeType(type)) {
      if (ReadStructure(FirstNamed(*node, byName, key), text, mode)) return true;
    } else {
      std::string value = node->GetValue(key);
      if (mode == "valueSearch" && fw::FoldCase(value).find(fw::FoldCase(text)) != std::string::npos) {
        if (!node->searched.HasKey(key)) node->searched.Value(key, false);
        if (!node->searched.Lookup(key, false)) {
          foundDict = node;
          foundKey = key;
          foundValue = value;
          foundType = type;
          node->searched.Value(key, true);
          return true;
        }
      }
    }
    node->MoveNext();
  }
  return false;
}
