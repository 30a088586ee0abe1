#pragma once
// What a commit over several database files leaves when its program is killed: the engine keeps a
// super-journal beside the main file ("<file>-mj" and nine hex digits) that lists the commit's
// journals, and ends each of those journals with the super-journal's path. A hot journal that names
// one is rolled back only while it exists (without it the engine takes the commit as done), so it
// stays while any journal it may play back names it; once none does, the engine never removes it.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/AtomicFile.h"

namespace fw::db {

// The path of the super-journal a journal names for its rollback, read as the engine reads it; ""
// when it names none, is no regular file, or is one the engine never plays back (its header zeroed).
std::string SuperJournalNamed(const std::string& journal);

// Whether `name` is a journal's: it ends in "-journal".
bool IsJournalName(std::string_view name);

// Whether `name` is the engine's name for a super-journal of the database file named `base`.
bool IsSuperJournalName(std::string_view name, std::string_view base);

// Removes the super-journals of the database files at `files` (each a path as the engine opens it)
// that no journal names: neither a journal in their folders nor one the super-journal lists. One a
// process has open belongs to a commit that runs (it is made before its journals name it). Only
// regular files of this user go, as with other leftovers. `read` holds the names read from the
// files' folders, with at least every journal and super-journal among them. A file `kept` takes
// stays, whatever its name (the data file a link leads to may be named like a super-journal).
void RemoveOrphanSuperJournals(const std::vector<std::string>& files, const std::vector<FolderNames>& read,
                               const std::function<bool(const struct stat&)>& kept);

}  // namespace fw::db
