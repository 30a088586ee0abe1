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

// The references the reader decodes (CodeToBrackets).
const struct {
  const char* code;
  char ch;
} kCodes[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&#13;", '\r'}};

bool Blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

// XML allows blanks before the "/" of an empty element's tag, and formatters write them
// ("<true />"): the tag is read as the same tag without them.
std::string plistDict::WithoutBlanksBeforeEnd(const std::string& tag) {
  if (tag.size() < 2 || tag.back() != '/') return tag;
  const size_t end = tag.find_last_not_of(" \t", tag.size() - 2);
  return end == std::string::npos ? tag : tag.substr(0, end + 1) + "/";
}

namespace {

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A text the reader takes as it stands: no markup in it (an element, a comment, a CDATA section)
// and no reference but those it decodes; an "&" that starts no reference is a character of its own.
bool PlainText(std::string_view t) {
  if (t.find('<') != std::string_view::npos) return false;
  for (size_t at = t.find('&'); at != std::string_view::npos; at = t.find('&', at + 1)) {
    size_t end = at + 1;
    while (end < t.size() && (IsAsciiAlnum(t[end]) || t[end] == '#')) ++end;
    if (end == at + 1 || end == t.size() || t[end] != ';') continue;
    const std::string_view reference = t.substr(at, end + 1 - at);
    bool known = false;
    for (const auto& c : kCodes) known = known || reference == c.code;
    if (!known) return false;
  }
  return true;
}

// An element name standing alone: no attribute after it, and not a comment, a CDATA section, a
// processing instruction or a closing tag.
bool IsElementName(std::string_view n) {
  if (n.empty() || !(IsAsciiAlnum(n[0]) || n[0] == '_' || n[0] == ':') || (n[0] >= '0' && n[0] <= '9')) return false;
  for (char c : n)
    if (!(IsAsciiAlnum(c) || c == '_' || c == ':' || c == '-' || c == '.')) return false;
  return true;
}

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

// The writer escapes "&" too, so any text (an "&lt;" typed by someone included) comes back as it was,
// and a carriage return, which every XML reader would read as a line break.
std::string plistDict::BracketsToCode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

// One pass, so an escaped entity ("&amp;lt;") is decoded exactly once. A carriage return comes as a
// reference from converted binary files, whose XML would otherwise read it as a line feed.
std::string plistDict::CodeToBrackets(const std::string& text) {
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
  Read(stream, nodeName, array, parentNode, document, read);
}

// A stream read only in part is refused whole: the node keeps nothing of it, so the program starts
// with its defaults, and the document keeps the file as it is (it holds what was not read).
plistDict::Reading plistDict::Read(fw::TextInputStream* stream, const std::string& nodeName, bool array,
                                   plistDict* parentNode, plist* document, bool read) {
  const size_t had = children.size();
  const Reading reading = LoadNode(stream, nodeName, array, parentNode, document, read);
  if (reading == Reading::Whole) return reading;
  values.Clear();
  types.Clear();
  searched.Clear();
  indexOf = -1;
  children.resize(had);
  childrenNames.resize(had);
  SetError(true, reading == Reading::TooDeep ? TooDeepMessage() : "Not every value could be read");
  return reading;
}

// The reader proper. It reads the layouts of the XML form that it can take whole: every element
// on a line of its own or several on one line, a value of several lines, a dict or array opened
// at the end of its line. Anything else would lose a value or give it to the wrong key (markup in
// a text, a container closed on the line of a value, keys that differ only in case, a reference
// it does not decode, ...): reading stops there, and the stream counts as read in part.
plistDict::Reading plistDict::LoadNode(fw::TextInputStream* stream, const std::string& nodeName, bool array,
                                       plistDict* parentNode, plist* document, bool read) {
  values.Clear();
  types.Clear();
  name = nodeName;
  parent = parentNode;
  rootClass = document;
  isArray = array;
  indexOf = -1;
  depth_ = parentNode ? parentNode->depth_ + 1 : 1;
  if (depth_ > kMaxDepth) return Reading::TooDeep;
  const std::string closing = array ? "</array>" : "</dict>";
  if (!read || !stream) return Reading::Whole;

  std::string piece, key, type, lastTag, gathered;
  bool open = false, selfClosing = false;
  bool keyed = false;  // a dict's key waits for its value
  // A value or child begins an entry: in an array the next member (numbered per element, so two
  // elements on a line or blank lines between them never share or skip a number), in a dict the
  // key just read. False when a dict has no key waiting: the value would take another's place.
  auto startEntry = [&] {
    if (isArray) {
      ++indexOf;
      key = fw::Str(indexOf);
      return true;
    }
    const bool had = keyed;
    keyed = false;
    return had;
  };
  while (!stream->IsEOF() && !TextEqual(piece, closing) && !TextEqual(piece, "<dict/>")) {
    fw::Yield();
    const std::string raw = stream->ReadLine();
    // The later lines of a text are the text's own from their first character; other lines, and
    // those of data (base64), may be indented with tabs or spaces.
    std::string line = raw;
    if (!open || TextEqual(lastTag, "data")) {
      size_t from = 0;
      while (from < line.size() && static_cast<unsigned char>(line[from]) <= ' ') ++from;
      line.erase(0, from);
    }
    line = fw::ReplaceAll(line, "><", ">\r<");
    line = fw::ReplaceAll(line, ">\r</", "></");
    const std::vector<std::string> pieces = fw::Split(line, "\r");
    for (size_t at = 0; at < pieces.size(); ++at) {
      const std::string& p = pieces[at];
      const bool lastOnLine = at + 1 == pieces.size();
      piece = p;
      // Blanks after a key or a closing tag stand between elements.
      const std::string trimmed = p.substr(0, p.find_last_not_of(" \t") + 1);
      if (StartsWith(p, "<key>")) {
        if (open || isArray || keyed || !EndsWith(trimmed, "</key>")) return Reading::InPart;
        std::string k = trimmed.substr(5, trimmed.size() - 11);
        if (!PlainText(k)) return Reading::InPart;
        piece = k;
        key = CodeToBrackets(k);
        // The node's keys ignore letter case: a second spelling would take the first one's place.
        if (types.HasKey(key)) return Reading::InPart;
        keyed = true;
        continue;
      }
      // The node's closing tag ends its line: what follows it on the line would be read into this
      // node instead of its parent.
      if (TextEqual(trimmed, closing)) {
        if (open || keyed || !lastOnLine) return Reading::InPart;
        piece = trimmed;
        continue;
      }
      const std::string closeLast = "</" + lastTag + ">";
      if (open && !TextEqual(trimmed, closeLast)) {
        const size_t close = FindText(p, closeLast);
        std::string kept = p;
        if (close != std::string::npos) {
          if (!Blank(std::string_view(p).substr(close + closeLast.size()))) return Reading::InPart;
          kept = p.substr(0, close);
          open = false;
        }
        if (!PlainText(kept)) return Reading::InPart;
        piece = kept;
        gathered += CodeToBrackets(kept);
        // A line break stands between the lines of a text, not after its last one.
        if (open && !TextEqual(lastTag, "data")) gathered += '\n';
        if (!open) values.Value(key, gathered);
        continue;
      }
      if (Blank(p)) continue;
      const size_t gt = p.find('>');
      if (p[0] != '<' || gt == std::string::npos) return Reading::InPart;
      lastTag = WithoutBlanksBeforeEnd(p.substr(1, gt - 1));
      const std::string rest = p.substr(gt + 1);
      if (TextEqual(lastTag, "false/") || TextEqual(lastTag, "true/")) {
        if (!Blank(rest) || !startEntry()) return Reading::InPart;
        types.Value(key, "boolean");
        values.Value(key, TextEqual(lastTag, "true/") ? "true" : "false");
        type = "boolean";
        continue;
      }
      if (TextEqual(lastTag, "/" + type) || TextEqual(lastTag, "/key")) {
        // Only the closing tag of a value of several lines stands alone.
        if (!open || !Blank(rest)) return Reading::InPart;
        open = false;
        if (!IsNodeType(types.Lookup(key, ""))) values.Value(key, gathered);
        gathered.clear();
        continue;
      }
      // An opening tag.
      std::string element = lastTag;
      selfClosing = !element.empty() && element.back() == '/';
      if (selfClosing) element.pop_back();
      if (!IsElementName(element) || !startEntry()) return Reading::InPart;
      type = element;
      types.Value(key, type);
      const std::string closeType = "</" + type + ">";
      const size_t close = FindText(rest, closeType);
      const bool closedHere =
          close != std::string::npos && Blank(std::string_view(rest).substr(close + closeType.size()));
      if (!IsNodeType(type)) {
        piece = rest;
        if (selfClosing) {
          // An empty element written as one tag holds the empty text; nothing stays open.
          if (!Blank(rest)) return Reading::InPart;
          gathered.clear();
          values.Value(key, "");
        } else if (closedHere) {
          gathered = rest.substr(0, close);
          if (!PlainText(gathered)) return Reading::InPart;
          gathered = CodeToBrackets(gathered);
          values.Value(key, gathered);
        } else {
          // A value of several lines opens with the rest of this one.
          if (!PlainText(rest) || rest.find('>') != std::string::npos) return Reading::InPart;
          open = true;
          gathered = CodeToBrackets(rest) + (TextEqual(type, "data") ? "" : "\n");
        }
        continue;
      }
      // A dict or array closed on the same line is empty and reads nothing further; one left open
      // reads from the next line on, so nothing may follow it on this one.
      const bool empty = selfClosing || (close == 0 && closedHere);
      if (selfClosing ? !Blank(rest) : !empty && (!Blank(rest) || !lastOnLine)) return Reading::InPart;
      plistDictPtr c = std::make_shared<plistDict>();
      children.push_back(c);
      childrenNames.push_back(key);
      const Reading reading = c->LoadNode(stream, key, TextEqual(type, "array"), this, rootClass, !empty);
      if (reading != Reading::Whole) return reading;
      if (empty && TextEqual(type, "dict")) piece.clear();
    }
  }
  // A stream that ends inside a node keeps what it gave, but not a value or key it left open.
  return open || keyed ? Reading::InPart : Reading::Whole;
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
