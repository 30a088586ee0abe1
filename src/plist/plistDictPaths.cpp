// Node paths, and moving, copying and renaming entries between nodes.
#include <algorithm>
#include <utility>
#include <vector>

#include "framework/App.h"
#include "framework/Text.h"
#include "plist/plist.h"
#include "plist/plistDict.h"
#include "plist/plistInternal.h"

using fw::TextEqual;

std::string plistDict::AbsolutePath() {
  path = ":" + name;
  if (TextEqual(name, "root") && !parent) {
    path = ":root";
    return path;
  }
  if (parent) BuildPath(parent, path);
  return path;
}

void plistDict::BuildPath(plistDict* ancestor, std::string& built) {
  for (plistDict* a = ancestor; a; a = a->parent) {
    if (TextEqual(a->name, "root")) {
      built = ":root" + built;
      return;
    }
    built = ":" + a->name + built;
  }
}

void plistDict::Move(const std::string& key, plistDict* destination) { Move(key, destination, true, ""); }

void plistDict::Copy(const std::string& key, plistDict* destination) { Move(key, destination, false, ""); }

namespace {
bool IsNodeType(const std::string& t) { return TextEqual(t, "dict") || TextEqual(t, "array"); }
}  // namespace

// Levels of the tree below and including this node.
int32_t plistDict::Height() const {
  int32_t height = 0;
  std::vector<std::pair<const plistDict*, int32_t>> todo{{this, 1}};
  while (!todo.empty()) {
    auto [node, level] = todo.back();
    todo.pop_back();
    height = std::max(height, level);
    for (size_t i = 1; i < node->children.size(); ++i)
      if (node->children[i]) todo.emplace_back(node->children[i].get(), level + 1);
  }
  return height;
}

void plistDict::Move(const std::string& key, plistDict* destination, bool removeSource, const std::string& newName) {
  SetError(false, "");
  if (!destination) {
    SetError(true, "Destination is nil");
    return;
  }
  if (!Exists(key)) {
    SetError(true, "Source does not exist.");
    return;
  }
  const std::string t = GetType(key);
  const std::string k = newName.empty() ? key : newName;
  // Moving an entry onto itself, or a dict or array into itself, would lose or endlessly copy it.
  if (destination == this && !destination->isArray && TextEqual(k, key)) {
    SetError(true, "Cannot move " + key + " onto itself");
    return;
  }
  plistDictPtr entry = IsNodeType(t) ? ChildNamed(key) : nullptr;
  // A dict or array of that name already at the destination takes the entry's entries; when it
  // holds the entry itself, they would be written into the tree being read.
  plistDictPtr taking = entry && !destination->isArray ? destination->ChildNamed(k) : nullptr;
  if (entry && (entry->Contains(destination) || (taking && taking->Contains(entry.get())))) {
    SetError(true, "Cannot move " + key + " into itself");
    return;
  }
  // A key that a file repeated can name two dicts or arrays; only one of them would be carried.
  if (entry && std::count_if(childrenNames.begin() + 1, childrenNames.end(),
                             [&](const std::string& n) { return TextEqual(n, key); }) > 1) {
    SetError(true, "Cannot move " + key + ": it names more than one dict or array");
    return;
  }
  // A subtree that would end below the deepest level is refused before anything is written.
  if (IsNodeType(t) && destination->depth_ + (entry ? entry->Height() : 1) > kMaxDepth) {
    SetError(true, TooDeepMessage());
    return;
  }
  // Every entry is checked before any is written, so a refusal leaves both places as they were.
  std::string why = CarryRefusal(key, destination, k);
  if (!why.empty()) {
    SetError(true, why);
    return;
  }
  if (!Carry(key, destination, k, why)) {
    // Whatever could not be carried is still here: the source stays whole.
    SetError(true, why);
    return;
  }
  if (removeSource) Remove(key);
}

// Why `destination` refuses an entry of type `t` under `key`, or the empty text; one rule for the
// check before anything is written and for the carry itself. An array takes anything. A key already
// there, typed or not (the reader can leave a key without a type), keeps its type: a value goes only
// onto a value of its own type, data onto any value but never a dict or array. A dict or array
// goes into the dict or array of that name, handed back in `target`, and any other entry of that
// name refuses it.
std::string plistDict::PlaceRefusal(const std::string& t, const plistDict& destination, const std::string& key,
                                    plistDictPtr* target) {
  if (destination.isArray || !destination.Exists(key)) return "";
  const std::string have = destination.GetType(key);
  if (!IsNodeType(t)) {
    const bool refused = TextEqual(t, "data") ? IsNodeType(have) : !TextEqual(have, t);
    return refused ? "Type Mismatch: " + key + " is a " + have : "";
  }
  plistDictPtr there = IsNodeType(have) ? destination.ChildNamed(key) : nullptr;
  if (target) *target = there;
  return there ? "" : (TextEqual(t, "array") ? "Array exists: " : "Child exists: ") + key + " already exists";
}

// Why Carry would refuse any part of the entry `key` at the destination under `newKey`, or the
// empty text; nothing is written. A new dict or array (`destination` nullptr), like an array,
// takes anything.
std::string plistDict::CarryRefusal(const std::string& key, const plistDict* destination,
                                    const std::string& newKey) const {
  if (!destination) return "";
  const std::string t = GetType(key);
  plistDictPtr target;
  if (std::string why = PlaceRefusal(t, *destination, newKey, &target); !why.empty()) return why;
  const plistDictPtr entry = target ? ChildNamed(key) : nullptr;
  for (int32_t i = 0; entry && i < entry->types.Count(); ++i) {
    const std::string sub = entry->types.Key(i);
    if (std::string why = entry->CarryRefusal(sub, target.get(), sub); !why.empty()) return why;
  }
  return "";
}

// Writes the entry `key` at the destination under `newKey` (appended when the destination is an
// array): a value with its stored text and type exactly as they are, whatever a getter would make
// of them; a dict or array rebuilt entry by entry. False, with the reason, when the destination
// refused any part of it.
bool plistDict::Carry(const std::string& key, plistDict* destination, const std::string& newKey, std::string& why) {
  const std::string t = GetType(key);
  plistDictPtr target;
  why = PlaceRefusal(t, *destination, newKey, &target);
  if (!why.empty()) {
    destination->SetError(true, why);
    return false;
  }
  destination->SetError(false, "");
  if (!IsNodeType(t)) {
    const std::string* text = values.Find(key);
    const std::string k = destination->isArray ? destination->AppendKey() : newKey;
    destination->types.Value(k, t);
    if (text) {
      destination->values.Value(k, *text);
    } else {
      destination->values.Remove(k);  // typed without a value, as the reader can leave an entry
    }
    destination->searched.Value(k, false);
    return true;
  }

  // A dict or array already there takes the entries; otherwise one is made.
  const bool array = TextEqual(t, "array");
  if (!target && destination->isArray) {
    array ? destination->AppendArray() : destination->AppendDict();
    target = destination->index(destination->count() - 1);
  } else if (!target) {
    array ? (void)destination->AddArray(newKey) : destination->AddChild(newKey);
    target = destination->ChildNamed(newKey);
  }
  if (!target) {
    why = TooDeepMessage();  // the only refusal left to a maker once the place has taken the entry
    return false;
  }
  plistDictPtr entry = ChildNamed(key);
  if (!entry) return true;
  bool carried = true;
  entry->MoveFirst();
  while (!entry->eof) {
    fw::Yield();
    std::string sub = entry->CurrentKey();
    if (entry->eof) break;
    // Each entry is a move of its own: the report describes the last one, unless one failed.
    entry->SetError(false, "");
    std::string subWhy;
    if (!entry->Carry(sub, target.get(), sub, subWhy) && carried) {
      carried = false;
      why = subWhy;
    }
    entry->MoveNext();
  }
  return carried;
}

void plistDict::Rename(const std::string& oldKey, const std::string& newKey) {
  SetError(false, "");
  if (Exists(newKey)) {
    SetError(true, "Key " + newKey + " already exists.");
    return;
  }
  Move(oldKey, this, true, newKey);
}
