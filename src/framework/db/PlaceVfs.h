#pragma once
// The engine's file layer as the database classes use it (private to this folder): the system's
// own, but a database file is read only while it is still the file at its path.
//
// Another program can put a new file at the path of an open database (a second copy of the
// program adds a password: it writes a new file and renames it over the old one; or the path, a
// symbolic link, is made to lead elsewhere). The engine keeps reading and writing the old file
// through its open descriptor, and it looks for the file's journal by name: it would take the new
// file's journal, written by a program that is changing that file, for one an ended program left
// beside its own file, play it into the old file and remove it. So each time the engine takes the
// first lock on a database file (before it reads anything, journals included) it is refused when
// the path now names another file than the one it opened.
#include <sys/stat.h>

#include <string>

#include "framework/db/RewriteNote.h"

struct sqlite3;

namespace fw::db {

// The name to open a database with (sqlite3_open_v2's last argument); registered on first use.
const char* PlaceVfsName();

// False when the main database of `handle` was opened through this layer and the path the program
// names it by no longer leads to the file it has open (another file is there, or none is).
bool InPlace(sqlite3* handle);

// What the kernel tells of the file the engine has open as `schema` of `handle` (the fstat of the
// engine's own descriptor, which no change to a path can move): False when none is open. In `*fd`,
// when asked, that descriptor: the engine's, open while it keeps the file, never to be closed by
// anyone else (closing any descriptor of a file drops every lock the process holds on it).
bool HeldFile(sqlite3* handle, const char* schema, struct stat* out, int* fd = nullptr);

// The journal the engine keeps beside the database it names `database` (its name as the engine
// opens it), while one lives on this thread. Such a name is shared: a file of the user's, or of
// another program, may come to stand there while the engine works. So the engine makes the journal
// only where no file stands (it never takes another file for its journal, nor writes into one),
// and deletes what stands at that name only while it is still the file it made.
class OwnJournal {
 public:
  explicit OwnJournal(const std::string& database);
  ~OwnJournal();
  OwnJournal(const OwnJournal&) = delete;
  OwnJournal& operator=(const OwnJournal&) = delete;

  // The journal the engine made and has not deleted since, in `*id` as the kernel told it once it
  // was made; False when there is none.
  bool Made(FileId* id) const;
  // True when the engine could not make its journal because a file stood at its name.
  bool Refused() const { return refused_; }

 private:
  friend struct OwnJournalAccess;
  std::string name_;
  bool made_ = false, refused_ = false;
  FileId id_;
  OwnJournal* outer_;
};

// The path a database opened on this thread while one lives is checked at: the path the program
// names it by. The engine resolves a symbolic link to the file it leads to, and would only ever
// see that file; the link itself can be made to lead elsewhere. Without one, the engine's name.
class PlaceOf {
 public:
  explicit PlaceOf(const std::string& path);
  ~PlaceOf();
  PlaceOf(const PlaceOf&) = delete;
  PlaceOf& operator=(const PlaceOf&) = delete;

 private:
  const std::string* outer_;
};

}  // namespace fw::db
