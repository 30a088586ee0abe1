// The node itself, its reader and its writer.
#include "plist/plistDict.h"

#include "framework/App.h"
#include "framework/Clipboard.h"
#include "framework/Text.h"
#include "framework/TextInputStream.h"
#include "framework/TextOutputStream.h"
#include "plist/plist.h"

using fw::TextEqual;

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && TextEqual(std::string_view(s).substr(0, prefix.size()), prefix);
}
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && TextEqual(std::string_view(s).substr(s.size() - suffix.size()), suffix);
}
// First position of `what` in `s`, letter case ignored (tags are ASCII; other bytes compare as
// they are, so positions stay byte positions of `s`).
size_t FindText(const std::string& s, const std::string& what) {
  auto lower = [](std::string t) {
    for (char& c : t)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
  };
  return lower(s).find(lower(what));
}
bool IsNodeType(const std::string& t) { return TextEqual(t, "dict") || TextEqual(t, "array"); }

}  // namespace

plistDict::plistDict() : children(1), childrenNames(1) {}

plistDict::~plistDict() {
  // A child someone still holds outlives us: its links up must not dangle.
  for (size_t i = 1; i < children.size(); ++i) {
    if (children[i] && children[i].use_count() > 1) {
      children[i]->parent = nullptr;
      children[i]->DetachDocument();
    }
  }
}

void plistDict::DetachDocument() {
  rootClass = nullptr;
  for (size_t i = 1; i < children.size(); ++i)
    if (children[i]) children[i]->DetachDocument();
}

std::string plistDict::GetType(const std::string& key) const { return types.Lookup(key, ""); }

bool plistDict::Exists(const std::string& key) const { return types.HasKey(key); }

plistDictPtr plistDict::ChildNamed(const std::string& key) const {
  for (size_t p = 1; p < childrenNames.size(); ++p)
    if (TextEqual(childrenNames[p], key)) return children[p];
  return nullptr;
}

std::unordered_map<std::string, std::vector<size_t>> plistDict::ChildIndex() const {
  std::unordered_map<std::string, std::vector<size_t>> index;
  for (size_t p = 1; p < childrenNames.size(); ++p) index[fw::FoldCase(childrenNames[p])].push_back(p);
  return index;
}

bool plistDict::Contains(const plistDict* node) const {
  for (const plistDict* n = node; n; n = n->parent)
    if (n == this) return true;
  return false;
}

std::string plistDict::StripAll(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 32) ++i;
  return text.substr(i);
}

// The writer escapes "&" too, so any text (an "&lt;" typed by someone included) comes back as it was.
std::string plistDict::BracketsToCode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// One pass, so an escaped entity ("&amp;lt;") is decoded exactly once. A carriage return comes as a
// reference from converted binary files, whose XML would otherwise read it as a line feed.
std::string plistDict::CodeToBrackets(const std::string& text) {
  static const struct {
    const char* code;
    char ch;
  } kCodes[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''},
                   {"&#13;", '\r'}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool hit = false;
    if (text[i] == '&') {
      for (const auto& c : kCodes) {
        size_t n = std::char_traits<char>::length(c.code);
        if (text.compare(i, n, c.code) == 0) {
          out += c.ch;
          i += n;
          hit = true;
          break;
        }
      }
    }
    if (!hit) out += text[i++];
  }
  return out;
}

std::string plistDict::TooDeepMessage() { return "Nested deeper than " + fw::Str(kMaxDepth) + " levels"; }

bool plistDict::CanNest() const {
  if (depth_ < kMaxDepth) return true;
  SetError(true, TooDeepMessage());
  return false;
}

void plistDict::DetachChild(size_t position) {
  plistDictPtr c = children[position];
  childrenNames.erase(childrenNames.begin() + static_cast<std::ptrdiff_t>(position));
  children.erase(children.begin() + static_cast<std::ptrdiff_t>(position));
  // Whoever still holds the node keeps a tree of its own, with no links into this one.
  if (c) {
    c->parent = nullptr;
    c->DetachDocument();
  }
}

void plistDict::Load(fw::TextInputStream* stream, const std::string& nodeName, bool array, plistDict* parentNode,
                     plist* document, bool read) {
  const size_t had = children.size();
  if (LoadNode(stream, nodeName, array, parentNode, document, read)) return;
  // A file nested deeper than any real one is refused whole: the node keeps nothing of it, so the
  // program starts with its defaults and the next save replaces the file.
  values.Clear();
  types.Clear();
  searched.Clear();
  indexOf = -1;
  children.resize(had);
  childrenNames.resize(had);
  SetError(true, TooDeepMessage());
}

// The reader proper; false when the stream nests deeper than the limit, at which point it stops.
bool plistDict::LoadNode(fw::TextInputStream* stream, const std::string& nodeName, bool array, plistDict* parentNode,
                         plist* document, bool read) {
  values.Clear();
  types.Clear();
  name = nodeName;
  parent = parentNode;
  rootClass = document;
  isArray = array;
  indexOf = -1;
  depth_ = parentNode ? parentNode->depth_ + 1 : 1;
  if (depth_ > kMaxDepth) return false;
  const std::string closing = array ? "</array>" : "</dict>";
  if (!read || !stream) return true;

  std::string piece, key, type, lastTag, gathered;
  bool open = false, selfClosing = false;
  // Members of an array are numbered per element, so two elements on a line or blank lines
  // between them never share or skip a number.
  auto nextMember = [&] {
    if (!isArray) return;
    ++indexOf;
    key = fw::Str(indexOf);
  };
  while (!stream->IsEOF() && !TextEqual(piece, closing) && !TextEqual(piece, "<dict/>")) {
    fw::Yield();
    std::string line = StripAll(stream->ReadLine());
    line = fw::ReplaceAll(line, "><", ">\r<");
    line = fw::ReplaceAll(line, ">\r</", "></");
    for (const std::string& p : fw::Split(line, "\r")) {
      piece = p;
      if (StartsWith(p, "<key>")) {
        std::string k = p.substr(5);
        if (EndsWith(k, "</key>")) k.resize(k.size() - 6);
        piece = k;
        key = CodeToBrackets(k);
        continue;
      }
      if (TextEqual(p, closing)) continue;
      const std::string closeLast = "</" + lastTag + ">";
      if (open && !TextEqual(p, closeLast)) {
        size_t at = FindText(p, closeLast);
        std::string kept = p;
        if (at != std::string::npos) {
          kept = p.substr(0, at);
          open = false;
        }
        piece = kept;
        gathered += CodeToBrackets(kept);
        if (!TextEqual(lastTag, "data")) gathered += '\r';
        if (!open) values.Value(key, gathered);
        continue;
      }
      size_t gt = p.find('>');
      if (gt == std::string::npos) continue;
      lastTag = p.substr(0, gt);
      if (!lastTag.empty() && lastTag[0] == '<') lastTag.erase(0, 1);
      if (TextEqual(lastTag, "false/") || TextEqual(lastTag, "true/")) {
        nextMember();
        types.Value(key, "boolean");
        values.Value(key, TextEqual(lastTag, "true/") ? "true" : "false");
        type = "boolean";
        continue;
      }
      if (TextEqual(lastTag, "/" + type) || TextEqual(lastTag, "/key")) {
        open = false;
        if (!IsNodeType(types.Lookup(key, ""))) values.Value(key, gathered);
        gathered.clear();
        continue;
      }
      // An opening tag.
      nextMember();
      type = lastTag;
      selfClosing = !type.empty() && type.back() == '/';
      if (selfClosing) type.pop_back();
      types.Value(key, type);
      std::string rest = p.substr(gt + 1);
      if (!IsNodeType(type)) {
        piece = rest;
        size_t at = FindText(rest, "</" + type);
        if (selfClosing) {
          // An empty element written as one tag holds the empty text; nothing stays open.
          gathered.clear();
          values.Value(key, "");
        } else if (at != std::string::npos) {
          gathered = CodeToBrackets(rest.substr(0, at));
          values.Value(key, gathered);
        } else {
          open = true;
          gathered = rest.find('>') != std::string::npos ? std::string()
                                                         : CodeToBrackets(rest) + (TextEqual(type, "data") ? "" : "\r");
        }
        continue;
      }
      // A dict or array closed on the same line is empty; it reads nothing further.
      const bool empty = selfClosing || FindText(rest, "</" + type + ">") != std::string::npos;
      plistDictPtr c = std::make_shared<plistDict>();
      children.push_back(c);
      childrenNames.push_back(key);
      if (!c->LoadNode(stream, key, TextEqual(type, "array"), this, rootClass, !empty)) return false;
      if (empty && TextEqual(type, "dict")) piece.clear();
    }
  }
  return true;
}

void plistDict::Write(fw::TextOutputStream& stream, int32_t level) const {
  const std::string indent(level > 0 ? static_cast<size_t>(level) : 0, '\t');
  const auto byName = ChildIndex();
  for (int i = 0; i < types.Count(); ++i) {
    fw::Yield();
    const std::string k = types.Key(i);
    const std::string t = types.Value(i);
    const std::string v = IsNodeType(t) ? std::string() : BracketsToCode(values.Lookup(k, ""));
    if (!isArray) stream.WriteLine(indent + "<key>" + BracketsToCode(k) + "</key>");
    if (TextEqual(t, "data")) {
      stream.WriteLine(indent + "<data>");
      stream.WriteLine(indent + v);
      stream.WriteLine(indent + "</data>");
    } else if (IsNodeType(t)) {
      const std::string tag = fw::Lowercase(t);
      const auto named = byName.find(fw::FoldCase(k));
      for (size_t j : named == byName.end() ? std::vector<size_t>() : named->second) {
        if (!children[j]) continue;
        if (children[j]->types.Count() > 0) {
          stream.WriteLine(indent + "<" + tag + ">");
          children[j]->Write(stream, level + 1);
          stream.WriteLine(indent + "</" + tag + ">");
        } else {
          stream.WriteLine(indent + "<" + tag + "/>");
        }
      }
    } else if (TextEqual(t, "boolean")) {
      stream.WriteLine(indent + (TextEqual(v, "true") ? "<true/>" : "<false/>"));
    } else {
      stream.WriteLine(indent + "<" + t + ">" + v + "</" + t + ">");
    }
  }
}

void plistDict::Dump(int32_t level) const {
  fw::Clipboard c;
  std::string text = c.Text();
  DumpInto(text, level);
  c.Text(text);
  c.Close();
}

void plistDict::DumpInto(std::string& out, int32_t level) const {
  const std::string indent(level > 0 ? static_cast<size_t>(level) : 0, '\t');
  const auto byName = ChildIndex();
  for (int i = 0; i < types.Count(); ++i) {
    fw::Yield();
    const std::string k = types.Key(i);
    const std::string t = types.Value(i);
    const std::string v = BracketsToCode(values.Lookup(k, ""));
    if (!isArray) {
      out += indent + "<key>" + k + "</key>\r";
      out += indent + (searched.HasKey(k) ? "<search/>" : "<nosearch/>") + "\r";
    }
    if (TextEqual(t, "data")) {
      out += indent + "<data>\r" + indent + v + "\r" + indent + "</data>\r";
    } else if (IsNodeType(t)) {
      const std::string tag = fw::Lowercase(t);
      const auto named = byName.find(fw::FoldCase(k));
      for (size_t j : named == byName.end() ? std::vector<size_t>() : named->second) {
        if (!children[j]) continue;
        if (children[j]->types.Count() == 0) {
          out += indent + "<" + tag + "/>\r";
        } else {
          out += indent + "<" + tag + ">\r";
          children[j]->DumpInto(out, level + 1);
          out += indent + "</" + tag + ">\r";
        }
      }
    } else if (TextEqual(t, "boolean")) {
      out += indent + (TextEqual(v, "true") ? "<true/>" : "<false/>") + "\r";
    } else {
      out += indent + "<" + t + ">" + v + "</" + t + ">\r";
    }
  }
}
