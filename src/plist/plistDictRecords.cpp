// Records of a colour, a window and the common controls, kept as ordinary entries.
#include <cstdio>
#include <cstdlib>

#include "framework/App.h"
#include "framework/CheckBox.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/RadioButton.h"
#include "framework/StaticText.h"
#include "framework/Text.h"
#include "framework/TextField.h"
#include "framework/Window.h"
#include "plist/plist.h"
#include "plist/plistDict.h"

using fw::TextEqual;

namespace {

// Two uppercase hex digits per channel, red first: red 255, green 128 and blue 0 give "FF8000".
std::string ColorText(fw::Color c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.Red, c.Green, c.Blue);
  return buf;
}

// Reads as many hex digits as the text starts with. Empty text, no digits, or a value outside 0 to
// 255 give 0.
int Hex(const std::string& s) {
  if (s.empty()) return 0;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 16);
  return (end == s.c_str() || v < 0 || v > 255) ? 0 : static_cast<int>(v);
}

// Joins the control's name and index with a dot, so records of controls that share a name stay
// apart.
std::string ControlKey(const fw::Control& c) { return c.Name() + "." + fw::Str(c.Index()); }

// First and last list positions of a range, clamped to the list as the records expect.
bool Range(const std::vector<std::string>& list, int32_t first, int32_t last, int32_t& start, int32_t& end) {
  // For example, with five items, first -2 and last 9 give 0 to 4, and a first past the end falls
  // back to 0. An empty list, or a last before the start, gives false.
  const int32_t lastIndex = static_cast<int32_t>(list.size()) - 1;
  start = first > lastIndex ? 0 : (first < 0 ? 0 : first);
  end = last > lastIndex ? lastIndex : last;
  return start <= end && lastIndex >= 0;
}

// The title goes under windowName and the four bounds go as integers into a WindowPos dict. If
// that key holds a plain value, child gives nullptr and the bounds are skipped.
void WriteBounds(plistDict& record, fw::Window& w) {
  record.SetString("windowName", w.Title());
  if (!record.Exists("WindowPos")) record.AddChild("WindowPos");
  if (plistDictPtr pos = record.child("WindowPos")) {
    pos->SetInteger("left", w.Left());
    pos->SetInteger("top", w.Top());
    pos->SetInteger("width", w.Width());
    pos->SetInteger("height", w.Height());
  }
}

}  // namespace

// Nothing is stored when CheckType answers 0.
void plistDict::SetColor(const std::string& key, fw::Color c) {
  if (CheckType(key, "string") == 0) return;
  Store(key, "string", ColorText(c));
}

// A missing key first gets the fallback through SetColor. Red is the first two characters, green
// the next two and blue the last two: "FF8000" gives 255, 128, 0, while "ABC" reads "AB", "C" and
// "BC".
fw::Color plistDict::GetColor(const std::string& key, fw::Color fallback) {
  if (!Exists(key)) SetColor(key, fallback);
  const std::string t = GetType(key);
  if (!TextEqual(t, "string")) {
    SetError(true, "Type Mismatch: " + key + " is a " + t);
    return fw::RGB(0, 0, 0);
  }
  const std::string s = GetValue(key);
  const std::string red = s.substr(0, 2);
  const std::string green = s.size() > 2 ? s.substr(2, 2) : std::string();
  const std::string blue = s.size() >= 2 ? s.substr(s.size() - 2) : std::string();
  return fw::RGB(Hex(red), Hex(green), Hex(blue));
}

fw::Color plistDict::GetColor(const std::string& key) { return GetColor(key, fw::RGB(0, 0, 0)); }

void plistDict::AppendColor(fw::Color c) { AppendString(ColorText(c)); }

// An existing record is kept and only its window fields are rewritten. A key holding a plain value
// yields no child, so nothing is written.
void plistDict::SetWindow(const std::string& key, fw::Window& w) {
  if (!Exists(key)) AddChild(key);
  searched.Value(key, false);
  if (plistDictPtr record = child(key)) WriteBounds(*record, w);
}

// A missing record is first filled from the window itself, so the first call hands the window its
// own bounds back. Each bound is read with 0 as its fallback.
void plistDict::GetWindow(const std::string& key, fw::Window& w) {
  if (!Exists(key)) SetWindow(key, w);
  plistDictPtr record = child(key);
  if (!record) return;
  w.Title(record->GetString("windowName", ""));
  plistDictPtr pos = record->child("WindowPos");
  if (!pos) return;
  w.Left(pos->GetInteger("left", 0));
  w.Top(pos->GetInteger("top", 0));
  w.Width(pos->GetInteger("width", 0));
  w.Height(pos->GetInteger("height", 0));
}

// Outside an array AppendDict writes nothing, and this return keeps the bounds out of whatever
// child is last. Member count()-1 is the new dict only when the numbering has no gaps.
void plistDict::AppendWindow(fw::Window& w) {
  AppendDict();
  if (!isArray) return;
  if (plistDictPtr record = index(count() - 1)) WriteBounds(*record, w);
}

// The old record is removed and rebuilt, so rows from an earlier save do not linger. With more
// than one column, each row becomes an array of cell strings.
void plistDict::SetListbox(fw::Listbox& l) {
  const std::string key = ControlKey(l);
  if (Exists(key)) Remove(key);
  AddChild(key);
  searched.Value(key, false);
  plistDictPtr record = child(key);
  if (!record) return;
  record->SetString("default", l.Text());
  record->AddArray("elements");
  plistDictPtr elements = record->child("elements");
  if (!elements) return;
  for (int row = 0; row < l.ListCount(); ++row) {
    fw::Yield();
    if (l.ColumnCount() > 1) {
      elements->AppendArray();
      // elements was made empty just above, so member numbers follow the rows: row 2 is member
      // "2".
      plistDictPtr cells = elements->index(row);
      if (!cells) continue;
      for (int col = 0; col < l.ColumnCount(); ++col) cells->AppendString(l.Cell(row, col));
    } else {
      elements->AppendString(l.Cell(row, 0));
    }
  }
}

// Rows are added after those the list already has, so member i becomes row first + i. With select,
// the last row whose first cell matches the stored default ends up selected.
void plistDict::GetListbox(fw::Listbox& l, bool select) {
  const std::string key = ControlKey(l);
  if (!Exists(key)) SetListbox(l);
  plistDictPtr record = child(key);
  if (!record) return;
  const std::string d = record->GetString("default");
  plistDictPtr elements = record->child("elements");
  if (!elements) return;
  const int first = l.ListCount();
  for (int i = 0; i < elements->count(); ++i) {
    fw::Yield();
    std::string t;
    const int row = first + i;
    if (l.ColumnCount() < 2) {
      t = elements->GetString(fw::Str(i));
      l.AddRow(t);
    } else {
      l.AddRow("");
      if (plistDictPtr cells = elements->index(i)) {
        for (int j = 0; j < cells->count(); ++j)
          if (j < l.ColumnCount()) l.Cell(row, j, cells->GetString(fw::Str(j)));
      }
      t = l.Cell(row, 0);
    }
    if (select && TextEqual(t, d)) l.ListIndex(row);
  }
}

// Refused outside an array. Otherwise the record goes under the control's key, as SetListbox
// writes it, not under a member number.
void plistDict::AppendListbox(fw::Listbox& l) {
  if (!CheckArray()) return;
  SetListbox(l);
}

void plistDict::SetPopup(fw::PopupMenu& p) {
  const std::string key = ControlKey(p);
  if (Exists(key)) Remove(key);
  AddChild(key);
  searched.Value(key, false);
  plistDictPtr record = child(key);
  if (!record) return;
  record->SetString("default", p.Text());
  record->AddArray("elements");
  plistDictPtr elements = record->child("elements");
  if (!elements) return;
  for (int row = 0; row < p.ListCount(); ++row) {
    fw::Yield();
    elements->AppendString(p.List(row));
  }
}

// Works like GetListbox with one column: stored rows are added after the existing ones.
void plistDict::GetPopup(fw::PopupMenu& p, bool select) {
  const std::string key = ControlKey(p);
  if (!Exists(key)) SetPopup(p);
  plistDictPtr record = child(key);
  if (!record) return;
  const std::string d = record->GetString("default");
  plistDictPtr elements = record->child("elements");
  if (!elements) return;
  const int first = p.ListCount();
  for (int i = 0; i < elements->count(); ++i) {
    fw::Yield();
    const std::string t = elements->GetString(fw::Str(i));
    p.AddRow(t);
    if (select && TextEqual(t, d)) p.ListIndex(first + i);
  }
}

void plistDict::AppendPopup(fw::PopupMenu& p) {
  if (!CheckArray()) return;
  SetPopup(p);
}

// For example, a list of four with first 1 and last 2 gives members "0" and "1" holding list[1]
// and list[2]. An empty range leaves an empty array.
void plistDict::SetList(const std::string& key, const std::vector<std::string>& list, int32_t first, int32_t last) {
  if (Exists(key)) Remove(key);
  int32_t start = 0, end = -1;
  const bool any = Range(list, first, last, start, end);
  AddArray(key);
  searched.Value(key, false);
  plistDictPtr array = child(key);
  if (!array || !any) return;
  for (int32_t i = start; i <= end; ++i) {
    fw::Yield();
    array->AppendString(list[static_cast<size_t>(i)]);
  }
}

// The list is replaced whole, and a nonzero base puts an empty item first, so member i lands at i
// + 1. For a missing key, child makes an empty dict, which gives no items.
void plistDict::GetList(const std::string& key, std::vector<std::string>& list, int32_t base) {
  std::vector<std::string> fresh;
  if (base != 0) fresh.emplace_back();
  if (plistDictPtr array = child(key)) {
    for (int i = 0; i < array->count(); ++i) {
      fw::Yield();
      fresh.push_back(array->GetString(fw::Str(i)));
    }
  }
  list = std::move(fresh);
}

// Member count()-1 is the new array only when the numbering has no gaps.
void plistDict::AppendList(const std::vector<std::string>& list, int32_t first, int32_t last) {
  if (!CheckArray()) return;
  int32_t start = 0, end = -1;
  const bool any = Range(list, first, last, start, end);
  AppendArray();
  plistDictPtr array = index(count() - 1);
  if (!array || !any) return;
  for (int32_t i = start; i <= end; ++i) array->AppendString(list[static_cast<size_t>(i)]);
}

// These controls are keyed by their name alone, without the index. Each getter passes the
// control's current value as the fallback.
void plistDict::SetEditField(fw::TextField& f) { SetString(f.Name(), f.Text()); }
void plistDict::GetEditField(fw::TextField& f) { f.Text(GetString(f.Name(), f.Text())); }
void plistDict::SetStaticText(fw::StaticText& s) { SetString(s.Name(), s.Text()); }
void plistDict::GetStaticText(fw::StaticText& s) { s.Text(GetString(s.Name(), s.Text())); }
void plistDict::SetCheckbox(fw::CheckBox& c) { SetBoolean(c.Name(), c.Value()); }
void plistDict::GetCheckbox(fw::CheckBox& c) { c.Value(GetBoolean(c.Name(), c.Value())); }
void plistDict::SetRadio(fw::RadioButton& r) { SetBoolean(r.Name(), r.Value()); }
void plistDict::GetRadio(fw::RadioButton& r) { r.Value(GetBoolean(r.Name(), r.Value())); }
