#pragma once
// Where a password rewrite makes its copy and puts it in place (private to this folder).
//
// Something that is not a copy of the program can change the data file's path while a rewrite
// holds the file: a sync or backup tool renames another file over it, the Documents folder (a link)
// is made to lead to another folder, the file is deleted. The rewrite's copy must then never land
// at the path: it would replace a file the program never held, or make one where none is. So the
// folder is opened once and every step is taken relative to it, and the file the engine holds is
// compared with what stands at the path before the copy is made and when it is put in place.
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/db/PlaceVfs.h"
#include "framework/db/RewriteNote.h"

struct sqlite3;

namespace fw::db {

// A place (a resolved absolute path) as a note holds it, one line, and back. A path holding a line
// break (a home folder may) is noted as "//" and the path with its "%" and line breaks written
// "%25" and "%0A": a resolved path never begins with "//", so every other place is noted as it is.
std::string NotedPlace(const std::string& place);
std::string PlaceNoted(const std::string& line);

struct RewriteFolder {
  RewriteFolder() = default;
  ~RewriteFolder();
  RewriteFolder(const RewriteFolder&) = delete;
  RewriteFolder& operator=(const RewriteFolder&) = delete;

  // Opens the folder the data file named by `link` lives in (through a link in its last part, the
  // folder of the file it leads to). False, with `*why`, when that cannot be done.
  bool Resolve(const std::string& link, std::string* why);

  // True while the connection `handle` holds the file that both the path as the program names it
  // and the name in the opened folder lead to. Once False, `replaced` stays set.
  bool HoldsPlace(sqlite3* handle);

  // Makes the copy's file, owner-only and new, and keeps it open until it is in place or removed:
  // a start of another copy of the program leaves a file some process has open. Before anything
  // is made, the folder is noted in the program's configuration folder, so a start finds what a
  // kill left here even once the path leads elsewhere; the copy is made without a name, noted (it
  // and the held file, as the only files a start may remove at its name), and only then named. It
  // is never made over anything: when a file stands at its name or its journal's, `removeEnded`
  // removes what killed rewrites noted, and what still stands there fails the rewrite, named in
  // `*why`. The copy gets the held file's owner and group; where this user may not give it that
  // owner (only root may give a file away), or that group when the group may use the file,
  // nothing more is made (the owner, or the group's members, would lose the file).
  // False, with `*why`, when it cannot be made; `noteRefused` is then set when the configuration
  // folder took no note (and nothing was made).
  bool MakeCopy(const std::function<void()>& removeEnded, std::string* why);
  // True when the engine's attached database `schema` of `handle` is the copy this rewrite made.
  bool IsCopy(sqlite3* handle, const char* schema) const;
  // Gives the copy the extended attributes and the permission bits of the file `handle` holds, and
  // writes it to the disk. False, with `*why`, when it cannot have them all, or not its access list.
  bool FinishCopy(sqlite3* handle, std::string* why) const;
  // Removes the copy, when what stands at its name is still this rewrite's, and the journal the
  // engine made beside it, when it still stands there: nothing else at those names.
  void RemoveCopy();
  // True when, since the copy got its name, another file has come to stand there, or none does
  // (another program renamed a file over it, or removed it); `*another` then tells which.
  bool CopyTaken(bool* another) const;
  // True, with `*why`, when the engine could not make the copy's journal for a file in its way.
  bool JournalInTheWay(std::string* why) const;
  // The copy's name, as the user knows the folder.
  std::string CopyShown() const { return folder_ + "/" + copy_; }
  // Removes the journal the held file's previous content left beside it, unless it is still needed.
  bool RemoveLeftJournal(std::string* why) const;

  // Puts the copy in place of the held file, and only of it: False, the path and every file but
  // the copy as they were, when another file stands there, or none does.
  bool PutInPlace(sqlite3* handle, std::string* why);
  // After PutInPlace: True when `handle`, opened by the path, holds the copy that was put in place.
  bool Placed(sqlite3* handle) const;
  // After PutInPlace: True while the path, followed through its links, leads to that copy.
  bool PathLeadsToPlaced() const;

  std::string link;         // the path as the program names it
  std::string copyPath;     // the copy as the engine opens it (through the folder's descriptor)
  bool replaced = false;    // the path no longer leads to the file held
  bool made = false;        // a copy of this rewrite's stands at its name
  bool noteRefused = false; // the configuration folder took no note of the rewrite

 private:
  // Writes the folder's names to the disk: the copy in place survives a power cut.
  void SyncFolder() const;
  // The places a start looks at for what this rewrite may leave (RewriteNote), as the note holds
  // them (NotedPlace): the held file in the folder opened, named with no link on the way, and the
  // path as the program names it (the engine names the super-journal of the copy's commit after
  // that), its folders' links followed.
  std::vector<std::string> Places() const;
  void CloseCopy();
  // Gives the copy the held file's owner, or says why it cannot have it.
  bool GiveHeldOwner(std::string* why);
  // Gives the copy the held file's group, or says why it cannot have it.
  bool GiveHeldGroup(std::string* why);
  // Gives the copy the extended attributes of the held file, open as `held`, or says why not.
  bool GiveHeldAttributes(int held, std::string* why) const;

  int dir_ = -1;
  std::string folder_;       // the folder as it was named when it was opened (for messages)
  std::string name_, copy_;  // the data file's and the copy's names in the folder
  struct stat held_ {};      // the file the connection holds
  struct stat copied_ {};    // the copy this rewrite made
  int copyFd_ = -1;          // the copy, held open from its making until it is in place
  std::unique_ptr<OwnJournal> journal_;  // the copy's journal, as the engine makes and deletes it
  RewriteNote note_;
};

}  // namespace fw::db
