// Node paths, and moving, copying and renaming entries between nodes.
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
  const bool nodeEntry = TextEqual(t, "dict") || TextEqual(t, "array");
  // Moving an entry onto itself, or a dict or array into itself, would lose or endlessly copy it.
  if (destination == this && !destination->isArray && TextEqual(k, key)) {
    SetError(true, "Cannot move " + key + " onto itself");
    return;
  }
  plistDictPtr entry = nodeEntry ? ChildNamed(key) : nullptr;
  if (entry && entry->Contains(destination)) {
    SetError(true, "Cannot move " + key + " into itself");
    return;
  }

  bool taken = false;
  if (nodeEntry) {
    const bool array = TextEqual(t, "array");
    plistDictPtr target;
    if (destination->isArray) {
      array ? destination->AppendArray() : destination->AppendDict();
      target = destination->index(destination->count() - 1);
    } else {
      array ? (void)destination->AddArray(k) : destination->AddChild(k);
      // An existing dict or array of that name takes the entries; a plain value refuses them.
      const std::string have = destination->GetType(k);
      if (TextEqual(have, "dict") || TextEqual(have, "array")) target = destination->child(k);
    }
    if (target && entry) {
      entry->MoveFirst();
      while (!entry->eof) {
        fw::Yield();
        std::string sub = entry->CurrentKey();
        if (entry->eof) break;
        entry->Move(sub, target.get(), false, "");
        entry->MoveNext();
      }
    }
    taken = target != nullptr;
  } else {
    const bool toArray = destination->isArray;
    const int32_t before = destination->count();
    if (TextEqual(t, "string")) {
      std::string v = GetString(key);
      toArray ? destination->AppendString(v) : destination->SetString(k, v);
    } else if (TextEqual(t, "boolean")) {
      bool v = GetBoolean(key);
      toArray ? destination->AppendBoolean(v) : destination->SetBoolean(k, v);
    } else if (TextEqual(t, "real")) {
      double v = GetDouble(key);
      toArray ? destination->AppendDouble(v) : destination->SetDouble(k, v);
    } else if (TextEqual(t, "integer")) {
      int32_t v = GetInteger(key);
      toArray ? destination->AppendInteger(v) : destination->SetInteger(k, v);
    } else if (TextEqual(t, "data")) {
      std::string v = GetString(key);
      toArray ? destination->AppendData(v) : destination->SetData(k, v);
    } else if (TextEqual(t, "date")) {
      fw::Date d;
      if (plistDictParseDateText(values.Lookup(key, ""), d)) {
        toArray ? destination->AppendDate(d) : destination->SetDate(k, d);
      } else {
        SetError(true, "Could not create date object from " + key + "(" + values.Lookup(key, "") + ")");
      }
    } else {
      return;  // a type no setter writes: nothing is moved
    }
    taken = toArray ? destination->count() > before : TextEqual(destination->GetType(k), t);
  }
  // The source goes only once the destination holds the entry.
  if (removeSource && taken) Remove(key);
}

void plistDict::Rename(const std::string& oldKey, const std::string& newKey) {
  SetError(false, "");
  if (Exists(newKey)) {
    SetError(true, "Key " + newKey + " already exists.");
    return;
  }
  Move(oldKey, this, true, newKey);
}
