#pragma once
// A property-list document: one file and the tree of nodes that holds its contents. The file
// is XML; a binary file is converted to an XML copy beside it ("<name> temp") with plutil, read,
// and the copy removed; a save writes the copy again and converts it back. A path that holds no
// regular file is never read (a named pipe never blocks), and a file that exists but could not be
// read whole (every value of it) is never saved over: the program runs with its defaults. Failures
// are recorded in `error` and `errorMessage`.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "plist/plistDict.h"

class plist {
 public:
  explicit plist(const fw::FolderItemPtr& file);
  plist(const fw::FolderItemPtr& file, const fw::FolderItemPtr& fallback);
  ~plist();
  plist(const plist&) = delete;
  plist& operator=(const plist&) = delete;

  plistDictPtr root;
  bool error = false;
  std::string errorMessage;
  fw::FolderItemPtr savePath;
  bool isBinary = false;
  fw::FolderItemPtr org;
  bool debug = false;
  plistDictPtr foundDict;
  std::string foundKey;
  std::string foundValue;
  std::string foundType;
  bool brk = false;
  bool findingNext = false;
  int32_t untitled = 0;

  void Load(const fw::FolderItemPtr& file, const fw::FolderItemPtr& fallback);
  void Save(bool cleanup);
  void Save() { Save(false); }
  void Cleanup();
  void Dump();
  bool Find(const std::string& text);
  bool FindNext(const std::string& text);
  void ClearSearch(const plistDictPtr& node);

  // The file given is there but was left unread (Load): the document holds the defaults and saves
  // nothing over the file. The program says so at its start.
  bool LeftUnread() const { return unread_ != nullptr; }
  // Why a file left unread stays where it is, when neither its kind nor what it holds is the
  // reason: a link that leads nowhere a save could write, or a failure of the machine (no room for
  // the copy a binary file is read through, a plutil that could not run). Empty otherwise.
  const std::string& UnreadReason() const { return unreadWhy_; }
  // Moves a file left unread for what it holds (no property list, cut short, nested too deep, a
  // binary file whose content plutil refuses) aside to "<name>.unreadable" ("-2", "-3" ... when
  // that name is taken; nothing is ever replaced), and saves a fresh document at its place from
  // then on. The file it is now; nullptr when it stays where it is: a file that could not be read
  // at all (a folder, a named pipe, no permission, a copy refused or not converted for want of
  // room, a plutil that could not run), a symbolic link, a rename refused.
  fw::FolderItemPtr SetAside();

  // Removes what saves of `file` (and of its readable copy) left when a kill stopped them midway;
  // a save of a running process keeps its file. Meant for the start, before the file is read.
  static void RemoveAbandonedSaves(const fw::FolderItemPtr& file);

  // The header lines (position 0 holds none).
  const std::vector<std::string>& Headers() const { return headers; }
  static std::vector<std::string> DefaultHeaders();

 protected:
  std::vector<std::string> headers{std::string()};

 private:
  bool LoadFrom(fw::TextInputStream* in, const fw::FolderItem& source);
  bool LoadBinary(const fw::FolderItemPtr& source);
  void StartEmpty(const std::string& why);
  void LeaveUnread(const fw::FolderItemPtr& file, const fw::FolderItemPtr& source);
  bool ReadStructure(const plistDictPtr& node, const std::string& text, const std::string& mode);
  std::string lastSearch;
  bool notPlist_ = false;  // the file read held no root dictionary: a save writes a fresh document
  fw::FolderItemPtr unread_;     // the file given, when it was left unread
  bool unreadContent_ = false;   // ... for what it holds, not for want of a way to read it
  std::string unreadWhy_;        // ... for a reason UnreadReason tells
};
