#pragma once
// One dictionary or array of a property list in memory. Every entry is a key with a type name
// ("string", "integer", "real", "boolean", "date", "data", "dict", "array", or any element name
// read from a file) and either its value as text or a child node. Failures never raise: they
// land in the owning document's error flag and message.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/Color.h"
#include "framework/Date.h"
#include "framework/Dictionary.h"

namespace fw {
class TextInputStream;
class TextOutputStream;
class Window;
class Listbox;
class PopupMenu;
class TextField;
class StaticText;
class CheckBox;
class RadioButton;
}  // namespace fw

class plist;
class plistDict;
using plistDictPtr = std::shared_ptr<plistDict>;

class plistDict {
 public:
  plistDict();
  ~plistDict();
  plistDict(const plistDict&) = delete;
  plistDict& operator=(const plistDict&) = delete;

  fw::Dictionary<std::string> values;  // key -> value text of every value entry
  fw::Dictionary<std::string> types;   // key -> type name of every entry
  // Child nodes of the "dict"/"array" entries, parallel to childrenNames; position 0 holds none.
  std::vector<plistDictPtr> children;
  std::string name;
  std::vector<std::string> childrenNames;
  int32_t indexOf = -1;
  bool isArray = false;
  plistDict* parent = nullptr;  // not owned
  int32_t currentIndex = 0;
  bool eof = false;
  fw::Dictionary<bool> searched;

  plist* RootClass() const { return rootClass; }

  // No tree is nested deeper than this many levels, the root counted: a file nested deeper is
  // refused whole, and no child is made below the last level, so every walk over a tree is bounded.
  static constexpr int32_t kMaxDepth = 512;
  static std::string TooDeepMessage();

  // Reading (XML form, line by line) and writing.
  void Load(fw::TextInputStream* stream, const std::string& nodeName, bool array, plistDict* parentNode,
            plist* document, bool read);
  void Write(fw::TextOutputStream& stream, int32_t level) const;
  // A tag's text between its "<" and ">" without the blanks XML allows before an empty element's
  // closing "/".
  static std::string WithoutBlanksBeforeEnd(const std::string& tag);
  // Escaping of element text: & < > and back.
  static std::string BracketsToCode(const std::string& text);
  static std::string CodeToBrackets(const std::string& text);

  std::string GetType(const std::string& key) const;
  bool Exists(const std::string& key) const;
  void SetError(bool isError, const std::string& message) const;

  // Typed values.
  void SetString(const std::string& key, const std::string& value);
  void SetInteger(const std::string& key, double value);
  void SetDouble(const std::string& key, double value);
  void SetReal(const std::string& key, double value);
  void SetBoolean(const std::string& key, bool value);
  void SetDate(const std::string& key, const fw::Date& value);
  void SetData(const std::string& key, const std::string& value);
  std::string GetValue(const std::string& key, const std::string& fallback);
  std::string GetString(const std::string& key, const std::string& fallback);
  std::string GetData(const std::string& key, const std::string& fallback);
  int32_t GetInteger(const std::string& key, int32_t fallback);
  double GetDouble(const std::string& key, double fallback);
  double GetReal(const std::string& key, double fallback);
  bool GetBoolean(const std::string& key, bool fallback);
  std::optional<fw::Date> GetDate(const std::string& key, const fw::Date& fallback);
  std::string GetValue(const std::string& key);
  std::string GetString(const std::string& key);
  std::string GetData(const std::string& key);
  int32_t GetInteger(const std::string& key);
  double GetDouble(const std::string& key);
  double GetReal(const std::string& key);
  bool GetBoolean(const std::string& key);
  std::optional<fw::Date> GetDate(const std::string& key);

  // Children, arrays and the cursor.
  void AddChild(const std::string& key);
  bool AddArray(const std::string& key);
  // The child node under a key (a new empty dictionary when there is none); nullptr when the key
  // holds a plain value.
  plistDictPtr child(const std::string& key);
  plistDictPtr index(int32_t position) const;
  bool CheckArray();
  void AppendInteger(int32_t value);
  void AppendBoolean(bool value);
  void AppendDouble(double value);
  void AppendString(const std::string& value);
  void AppendData(const std::string& value);
  void AppendDate(const fw::Date& value);
  void AppendDict();
  void AppendArray();
  // A number removes that array member and renumbers those after it; a text removes that key.
  // (In an array node a text that is a whole number is a member number.)
  void Remove(int64_t member);
  void Remove(int member) { Remove(static_cast<int64_t>(member)); }
  void Remove(const std::string& item);
  void Remove(const char* item) { Remove(std::string(item)); }
  int32_t count() const;
  void MoveFirst();
  void MoveNext();
  void MoveLast();
  std::string CurrentKey();

  // Diagnostic listing, appended to the clipboard's text.
  void Dump(int32_t level) const;
  void DumpInto(std::string& out, int32_t level) const;

  // Records of colours, windows and controls.
  void SetColor(const std::string& key, fw::Color c);
  fw::Color GetColor(const std::string& key);
  fw::Color GetColor(const std::string& key, fw::Color fallback);
  void AppendColor(fw::Color c);
  void SetWindow(const std::string& key, fw::Window& w);
  void GetWindow(const std::string& key, fw::Window& w);
  void AppendWindow(fw::Window& w);
  void SetList(const std::string& key, const std::vector<std::string>& list, int32_t first, int32_t last);
  void GetList(const std::string& key, std::vector<std::string>& list, int32_t base);
  void AppendList(const std::vector<std::string>& list, int32_t first, int32_t last);
  void SetEditField(fw::TextField& f);
  void GetEditField(fw::TextField& f);
  void SetStaticText(fw::StaticText& s);
  void GetStaticText(fw::StaticText& s);
  void SetListbox(fw::Listbox& l);
  void GetListbox(fw::Listbox& l, bool select);
  void AppendListbox(fw::Listbox& l);
  void SetPopup(fw::PopupMenu& p);
  void GetPopup(fw::PopupMenu& p, bool select);
  void AppendPopup(fw::PopupMenu& p);
  void SetCheckbox(fw::CheckBox& c);
  void GetCheckbox(fw::CheckBox& c);
  void SetRadio(fw::RadioButton& r);
  void GetRadio(fw::RadioButton& r);

  // Paths, moving, copying and renaming.
  std::string AbsolutePath();
  void Move(const std::string& key, plistDict* destination, bool removeSource, const std::string& newName);
  void Move(const std::string& key, plistDict* destination);
  void Copy(const std::string& key, plistDict* destination);
  void Move(const std::string& key, const plistDictPtr& destination, bool removeSource, const std::string& newName) {
    Move(key, destination.get(), removeSource, newName);
  }
  void Move(const std::string& key, const plistDictPtr& destination) { Move(key, destination.get()); }
  void Copy(const std::string& key, const plistDictPtr& destination) { Copy(key, destination.get()); }
  void Rename(const std::string& oldKey, const std::string& newKey);

 protected:
  static std::string StripAll(const std::string& text);
  int32_t CheckType(const std::string& key, const std::string& typeName);
  bool TypeOK(const std::string& key);
  static std::string MakeTwo(int32_t n);

  plist* rootClass = nullptr;  // not owned

 private:
  friend class plist;
  plistDictPtr MakeChild(const std::string& key, bool array);
  bool CanNest() const;
  // How far a stream was read: every value of it, or only in part (nested deeper than the limit, or
  // written in a way the line reader cannot take whole), at which point reading stopped.
  enum class Reading { Whole, TooDeep, InPart };
  Reading Read(fw::TextInputStream* stream, const std::string& nodeName, bool array, plistDict* parentNode,
               plist* document, bool read);
  Reading LoadNode(fw::TextInputStream* stream, const std::string& nodeName, bool array, plistDict* parentNode,
                   plist* document, bool read);
  void DetachChild(size_t position);
  int32_t Height() const;
  static std::string PlaceRefusal(const std::string& t, const plistDict& destination, const std::string& key,
                                  plistDictPtr* target);
  std::string CarryRefusal(const std::string& key, const plistDict* destination, const std::string& newKey) const;
  bool Carry(const std::string& key, plistDict* destination, const std::string& newKey, std::string& why);
  plistDictPtr ChildNamed(const std::string& key) const;
  // Positions in `children` of every child, by the folded form of its name, in ascending order:
  // a walk over thousands of children looks each name up once instead of scanning them all.
  std::unordered_map<std::string, std::vector<size_t>> ChildIndex() const;
  void DetachDocument();
  void Store(const std::string& key, const std::string& type, const std::string& text);
  bool Contains(const plistDict* node) const;
  void BuildPath(plistDict* ancestor, std::string& built);
  std::string AppendKey();
  std::string path;
  int32_t depth_ = 1;  // levels from the root down to this node, both counted
};
