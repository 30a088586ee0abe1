// Children, arrays and the cursor over a node's keys.
#include <cstdlib>

#include "framework/App.h"
#include "framework/Text.h"
#include "plist/plist.h"
#include "plist/plistDict.h"
#include "plist/plistInternal.h"

using fw::TextEqual;

namespace {
// Entries of these two types hold a child node instead of value text.
bool IsNodeType(const std::string& t) { return TextEqual(t, "dict") || TextEqual(t, "array"); }

// A whole decimal number ("0", "12", "-3"): the text form of an array member's number.
bool IsMemberNumber(const std::string& s, int64_t& out) {
  // The 18-character cap keeps every accepted text within what strtoll can return, and a lone "-"
  // is refused below. For example, "-3" passes the digit check from position 1 and gives -3.
  if (s.empty() || s.size() > 18) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t j = i; j < s.size(); ++j)
    if (s[j] < '0' || s[j] > '9') return false;
  out = std::strtoll(s.c_str(), nullptr, 10);
  return true;
}
}  // namespace

// Only adds the node to children and childrenNames; callers record its type in types and check
// CanNest first. The child shares this node's document and sits one level deeper.
plistDictPtr plistDict::MakeChild(const std::string& key, bool array) {
  plistDictPtr c = std::make_shared<plistDict>();
  c->name = key;
  c->isArray = array;
  c->parent = this;
  c->rootClass = rootClass;
  c->depth_ = depth_ + 1;
  childrenNames.push_back(key);
  children.push_back(c);
  return c;
}

// Any existing key refuses, whether it holds a plain value or a dict or array. The error is
// cleared first so that a success leaves no earlier report behind.
void plistDict::AddChild(const std::string& key) {
  SetError(false, "");
  if (types.HasKey(key)) {
    SetError(true, "Child exists: " + key + " already exists");
    return;
  }
  if (!CanNest()) return;
  types.Value(key, "dict");
  MakeChild(key, false);
  searched.Value(key, false);
}

bool plistDict::AddArray(const std::string& key) {
  SetError(false, "");
  if (types.HasKey(key)) {
    SetError(true, "Array exists: " + key + " already exists");
    return false;
  }
  if (!CanNest()) return false;
  types.Value(key, "array");
  MakeChild(key, true);
  searched.Value(key, false);
  return true;
}

plistDictPtr plistDict::child(const std::string& key) {
  if (plistDictPtr c = ChildNamed(key)) return c;
  AddChild(key);
  // A key holding a plain value is refused by AddChild, whose report stays on the document.
  return ChildNamed(key);
}

// Array members are children named by their decimal number, so position 3 looks up the child named
// "3".
plistDictPtr plistDict::index(int32_t position) const { return ChildNamed(fw::Str(position)); }

bool plistDict::CheckArray() {
  SetError(false, "");
  if (isArray) return true;
  SetError(true, name + " is not an array");
  return false;
}

// The next member number: the count of keys, or the first free number after it when keys
// outside the numbering have taken it.
std::string plistDict::AppendKey() {
  // For example, keys "0" and "2" give a count of 2, which is taken, so the new member is "3".
  // Keys "0" and "1" give "2". indexOf is left at the number chosen.
  int64_t n = types.Count();
  while (types.HasKey(fw::Str(n))) ++n;
  indexOf = static_cast<int32_t>(n);
  return fw::Str(n);
}

// Each Append method refuses outside an array through CheckArray, which leaves the error on the
// document, and then writes nothing.
void plistDict::AppendInteger(int32_t value) {
  if (!CheckArray()) return;
  std::string k = AppendKey();
  types.Value(k, "integer");
  values.Value(k, fw::Str(value));
}

void plistDict::AppendBoolean(bool value) {
  if (!CheckArray()) return;
  std::string k = AppendKey();
  types.Value(k, "boolean");
  values.Value(k, value ? "true" : "false");
}

void plistDict::AppendDouble(double value) {
  if (!CheckArray()) return;
  std::string k = AppendKey();
  types.Value(k, "real");
  values.Value(k, fw::DoubleText(value));
}

void plistDict::AppendString(const std::string& value) {
  if (!CheckArray()) return;
  std::string k = AppendKey();
  types.Value(k, "string");
  values.Value(k, value);
}

void plistDict::AppendData(const std::string& value) {
  if (!CheckArray()) return;
  std::string k = AppendKey();
  types.Value(k, "data");
  values.Value(k, value);
}

void plistDict::AppendDate(const fw::Date& value) {
  if (!CheckArray()) return;
  std::string k = AppendKey();
  types.Value(k, "date");
  values.Value(k, plistDateText(value));
}

// The type is written before MakeChild, since MakeChild leaves types alone and count() and the
// next AppendKey read types.
void plistDict::AppendDict() {
  if (!CheckArray() || !CanNest()) return;
  std::string k = AppendKey();
  types.Value(k, "dict");
  MakeChild(k, false);
}

void plistDict::AppendArray() {
  if (!CheckArray() || !CanNest()) return;
  std::string k = AppendKey();
  types.Value(k, "array");
  MakeChild(k, true);
}

// For example, with members 0 to 4, removing 1 detaches the node of "1" if it has one, gathers
// members 2 to 4, drops all four keys and puts the three back as 1 to 3. The range comes from
// count().
void plistDict::Remove(int64_t member) {
  if (!CheckArray()) return;
  const int64_t last = count() - 1;
  if (member < 0 || member > last) {
    SetError(true, "Subscript out of range");
    return;
  }
  const std::string k = fw::Str(member);
  if (IsNodeType(types.Lookup(k, ""))) {
    // Searched from the end down to position 1, the first real child. Only the last child of that
    // name is detached.
    for (size_t p = childrenNames.size(); p-- > 1;) {
      if (TextEqual(childrenNames[p], k)) {
        DetachChild(p);
        break;
      }
    }
  }
  // The members behind it move down by one. They are taken out and put back in ascending order,
  // so the order the writer and the cursor see stays the order of the numbers.
  struct Member {
    int64_t number;
    std::string type, text;
    bool hasText;
  };
  std::vector<Member> behind;
  for (int64_t j = member + 1; j <= last; ++j) {
    fw::Yield();
    const std::string kj = fw::Str(j);
    if (!types.HasKey(kj)) continue;
    const std::string* v = values.Find(kj);
    behind.push_back({j, types.Lookup(kj, ""), v ? *v : std::string(), v != nullptr});
  }
  values.Remove(k);
  types.Remove(k);
  searched.Remove(k);
  for (const Member& m : behind) {
    const std::string kj = fw::Str(m.number);
    values.Remove(kj);
    types.Remove(kj);
    searched.Remove(kj);
  }
  for (const Member& m : behind) {
    fw::Yield();
    const std::string from = fw::Str(m.number), to = fw::Str(m.number - 1);
    types.Value(to, m.type);
    // A dict or array carries no value text. Its child node is renamed instead, so each number
    // stays paired with its node.
    if (m.hasText && !IsNodeType(m.type)) values.Value(to, m.text);
    if (IsNodeType(m.type)) {
      for (size_t p = 1; p < childrenNames.size(); ++p) {
        if (TextEqual(childrenNames[p], from)) {
          childrenNames[p] = to;
          if (children[p]) children[p]->name = to;
          break;
        }
      }
    }
  }
}

// In an array, a whole-number text takes the renumbering path. Any other text, or any text in a
// dict, drops the key from all three maps and detaches the last child of that name.
void plistDict::Remove(const std::string& item) {
  int64_t n = 0;
  if (isArray && IsMemberNumber(item, n)) {
    Remove(n);
    return;
  }
  values.Remove(item);
  types.Remove(item);
  searched.Remove(item);
  for (size_t p = childrenNames.size(); p-- > 1;) {
    if (TextEqual(childrenNames[p], item)) {
      DetachChild(p);
      break;
    }
  }
}

int32_t plistDict::count() const { return types.Count(); }

void plistDict::MoveFirst() {
  currentIndex = 0;
  eof = false;
}

// Past the last key, the cursor wraps to 0 and sets eof; on an empty node the first call does
// this.
void plistDict::MoveNext() {
  ++currentIndex;
  if (currentIndex > count() - 1) {
    currentIndex = 0;
    eof = true;
  }
}

void plistDict::MoveLast() { currentIndex = count() - 1; }

// Gives the key at the cursor in the order of types. Past the end it gives the empty text and sets
// eof, so callers test eof after each call.
std::string plistDict::CurrentKey() {
  if (currentIndex > count() - 1) {
    eof = true;
    currentIndex = 0;
    return "";
  }
  return types.Key(currentIndex);
}
