#pragma once
// Where a password rewrite works, noted in the program's configuration folder while it runs
// (private to this folder).
//
// A rewrite killed while it writes its copy leaves that copy, the data in the clear when the
// password was being removed, and perhaps the super-journal of its commit, in the data file's
// folder. A later start looks there for them; but by then the path may lead to another folder (the
// Documents link was made to lead elsewhere), and what the kill left would stay where the program
// never looks again. So each rewrite notes the places it works at before it makes anything there,
// and drops the note when it ends. A note holds those paths and nothing else: no data, no key.
//
// The rewrite holds its note locked (flock) for as long as it runs, so a start tells the note of
// a rewrite under way, which it leaves alone, from one whose program was killed.
#include <functional>
#include <string>
#include <vector>

namespace fw::db {

class RewriteNote {
 public:
  RewriteNote() = default;
  ~RewriteNote() { Drop(); }
  RewriteNote(const RewriteNote&) = delete;
  RewriteNote& operator=(const RewriteNote&) = delete;

  // Notes `places` (absolute paths of files), whole or not at all: the note is written under a
  // name no start reads, synced, and renamed to its own. False when the folder takes no note.
  bool Write(const std::vector<std::string>& places);
  // Removes the note: the rewrite has ended, and left nothing (or a start may look for what it left
  // where the path leads).
  void Drop();

  // Hands the places each ended rewrite noted to `clean`, then removes its note. A note another
  // process holds (its rewrite runs) stays; so does anything but this user's regular files.
  static void TakeEnded(const std::function<void(const std::vector<std::string>& places)>& clean);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace fw::db
