// The XML file is scanned the way the library's own reader moves through it (its comments,
// processing instructions, DOCTYPE, CDATA sections and quoted attribute values), so what is
// counted here is what the library would build. Past a place where the library gives up, the
// scan goes on: what it finds there can only refuse a file the library refuses anyway.
#include "PreParse.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace plutil {

const std::string kTooDeep = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
const std::string kNotUtf8 = "holds a text that is not well-formed UTF-8; left unchanged";
const std::string kCannotCarry = "holds a text with a character that XML cannot carry; left unchanged";

namespace {

constexpr size_t npos = std::string_view::npos;

const std::string kOtherEncoding = "declares an encoding other than UTF-8; left unchanged";
const std::string kNotUtf16Encoding = "is UTF-16 but declares another encoding; left unchanged";
const std::string kOddUtf16 = "is UTF-16 cut short (an odd number of bytes); left unchanged";
const std::string kUtf16Surrogate = "holds a UTF-16 text with a surrogate that has no partner; left unchanged";
const std::string kManyTopValues = "holds more than one value at its top level; left unchanged";
const std::string kBadDeclaration = "holds an XML declaration that is not well-formed; left unchanged";
const std::string kBadReference = "holds an entity or character reference that is not well-formed; left unchanged";
const std::string kUnpaired = "holds a dict whose members are not pairs of a key and a value; left unchanged";
const std::string kKeyOutsideDict = "holds a key outside a dict; left unchanged";

bool StartsAt(std::string_view s, size_t at, std::string_view what) {
  return at <= s.size() && s.substr(at, what.size()) == what;
}

size_t Past(size_t at, size_t length) {
  return at == npos ? npos : at + length;
}

// Where `needle` first lies at or after `from` (with `anyOf`, any one of its characters),
// passing over text in double quotes as the library does inside markup; npos when nowhere.
size_t FindOutsideQuotes(std::string_view s, size_t from, std::string_view needle, bool anyOf = false) {
  for (size_t at = from; at < s.size(); ++at) {
    if (anyOf ? needle.find(s[at]) != npos : StartsAt(s, at, needle)) return at;
    if (s[at] == '"' && (at = s.find('"', at + 1)) == npos) return npos;
  }
  return npos;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A character of a name, as far as a processing instruction's target goes: a letter, a digit,
// "-", "_", ".", ":" or anything past ASCII.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// An encoding's name as an XML declaration gives it names the encoding the file was in ("UTF-16"
// fits either byte order, a byte order named fits its own).
bool NamesEncoding(std::string_view name, Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8:
      return SameLetters(name, "UTF-8") || SameLetters(name, "UTF8");
    case Encoding::Utf16LE:
      return SameLetters(name, "UTF-16") || SameLetters(name, "UTF-16LE");
    case Encoding::Utf16BE:
      return SameLetters(name, "UTF-16") || SameLetters(name, "UTF-16BE");
  }
  return false;
}

// The body of a processing instruction (between "<?" and "?>") names no encoding but the one the
// file was in. The library reads every file as UTF-8, whatever it declares.
bool DeclaresItsEncoding(std::string_view pi, Encoding encoding) {
  size_t at = 0;
  while (at < pi.size() && !IsSpace(pi[at])) ++at;
  if (!SameLetters(pi.substr(0, at), "xml")) return true;
  for (size_t word = pi.find("encoding", at); word != npos; word = pi.find("encoding", word + 1)) {
    if (!IsSpace(pi[word - 1])) continue;
    size_t v = word + 8;
    while (v < pi.size() && IsSpace(pi[v])) ++v;
    if (v >= pi.size() || pi[v++] != '=') return false;
    while (v < pi.size() && IsSpace(pi[v])) ++v;
    if (v >= pi.size() || (pi[v] != '"' && pi[v] != '\'')) return false;
    const size_t end = pi.find(pi[v], v + 1);
    if (end == npos) return false;
    if (!NamesEncoding(pi.substr(v + 1, end - v - 1), encoding)) return false;
  }
  return true;
}

// The body of "<?xml ...?>" (from "xml" on) is well-formed: the version, then the encoding and
// whether the document stands alone, each optional and in that order, each after a space and
// with "=" between its name and its quoted value (spaces around "=" and at the end allowed).
bool WellFormedDeclaration(std::string_view pi, Encoding encoding) {
  size_t at = 3;  // past "xml"
  auto spaces = [&](size_t p) {
    while (p < pi.size() && IsSpace(pi[p])) ++p;
    return p;
  };
  // The pseudo-attribute `name` at `at`, its value passing `valid`; `at` goes past it when it is there.
  auto attribute = [&](std::string_view name, auto valid) {
    size_t p = spaces(at);
    if (p == at || !StartsAt(pi, p, name)) return false;
    p = spaces(p + name.size());
    if (p >= pi.size() || pi[p] != '=') return false;
    p = spaces(p + 1);
    if (p >= pi.size() || (pi[p] != '"' && pi[p] != '\'')) return false;
    const size_t end = pi.find(pi[p], p + 1);
    if (end == npos || !valid(pi.substr(p + 1, end - p - 1))) return false;
    at = end + 1;
    return true;
  };
  const bool version = attribute("version", [](std::string_view v) {
    return v.size() > 2 && v.substr(0, 2) == "1." && v.find_first_not_of("0123456789", 2) == npos;
  });
  if (!version) return false;
  attribute("encoding", [encoding](std::string_view v) { return NamesEncoding(v, encoding); });
  attribute("standalone", [](std::string_view v) { return v == "yes" || v == "no"; });
  return spaces(at) == pi.size();
}

// Why the processing instruction from `at` to the "?>" at `end` cannot be passed over, or the empty
// text. Its target follows "<?" at once; one named "xml" in any case is the XML declaration, which
// only the start of the file may hold, and only well-formed. The library passes over every
// instruction, so a declaration it cannot see would still have the file read as UTF-8.
std::string InstructionRefusal(std::string_view xml, size_t at, size_t end, Encoding encoding) {
  const std::string_view pi = end >= at + 2 ? xml.substr(at + 2, end - at - 2) : std::string_view();
  size_t target = 0;
  while (target < pi.size() && IsNameChar(pi[target])) ++target;
  if (target == 0) return kBadDeclaration;
  if (!SameLetters(pi.substr(0, target), "xml")) return "";
  if (!DeclaresItsEncoding(pi, encoding)) return encoding == Encoding::Utf8 ? kOtherEncoding : kNotUtf16Encoding;
  return at == 0 && pi.substr(0, 3) == "xml" && WellFormedDeclaration(pi, encoding) ? "" : kBadDeclaration;
}

// A code point an XML document can hold.
bool XmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Why the references of a text cannot be read as XML reads them, or the empty text. Each "&"
// starts one of the five predefined entities, spelled exactly, or a character reference in
// decimal or in hexadecimal after a lower-case x, closed by ";", to a character XML can hold.
// (The library matches an entity by the start of its name, reads a number with strtoull, spaces
// and signs included, and keeps a lone "&".)
std::string ReferenceRefusal(std::string_view text) {
  for (size_t amp = text.find('&'); amp != npos; amp = text.find('&', amp + 1)) {
    const size_t semi = text.find(';', amp);
    if (semi == npos) return kBadReference;
    const std::string_view name = text.substr(amp + 1, semi - amp - 1);
    amp = semi;
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") continue;
    const bool hex = StartsAt(name, 0, "#x");
    const std::string_view digits = name.substr(std::min<size_t>(name.size(), hex ? 2 : 1));
    if (name.empty() || name[0] != '#' || digits.empty()) return kBadReference;
    uint32_t code = 0;
    for (const char c : digits) {
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) return kBadReference;
      code = std::min<uint32_t>(code * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x110000);
    }
    if (!XmlChar(code)) return kCannotCarry;
  }
  return "";
}

// The text holds a character reference the library would decode to a surrogate: it reads
// "&#...;" of at most eight characters with strtoull (so "&#x+D800;" and "&# 55296;" as well),
// refusing zero and values past U+10FFFF but not the surrogates.
bool RefersToSurrogate(std::string_view text) {
  for (size_t amp = text.find('&'); amp != npos; amp = text.find('&', amp + 1)) {
    const size_t semi = text.find(';', amp);
    if (semi == npos) return false;
    const std::string_view body = text.substr(amp + 1, semi - amp - 1);
    if (body.size() >= 2 && body.size() <= 8 && body[0] == '#') {
      const bool hex = body[1] == 'x' || body[1] == 'X';
      const std::string digits(body.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long long v = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
      if (end == digits.c_str() + digits.size() && v >= 0xD800 && v <= 0xDFFF) return true;
    }
    amp = semi;
  }
  return false;
}

// Why a text (a CDATA section's when `cdata`) would not be read as XML means it, or the empty text.
std::string TextRefusal(std::string_view text, bool cdata) {
  if (!WellFormedUtf8(text) || (!cdata && RefersToSurrogate(text))) return kNotUtf8;
  if (!XmlCarries(text)) return kCannotCarry;
  return cdata ? "" : ReferenceRefusal(text);
}

// Where the text of an element ends (at the "<" of what closes it) when it starts at `from`,
// past comments and CDATA sections as the library reads them; npos when the file ends first.
// With `check`, `why` is set to why its first part that is not read as XML means it is not. With
// `text`, the text is added to it as the library reads it: its parts without the comments between
// them, a CDATA section's content as it stands, references as they are written.
size_t TextEnd(std::string_view xml, size_t from, bool check, std::string& why, std::string* text = nullptr) {
  for (size_t at = from; at != npos;) {
    const size_t lt = xml.find('<', at);
    const std::string_view plain = xml.substr(at, lt == npos ? npos : lt - at);
    if (check && why.empty()) why = TextRefusal(plain, false);
    if (text) text->append(plain);
    if (StartsAt(xml, lt, "<!--")) {
      at = Past(xml.find("-->", lt + 4), 3);
    } else if (StartsAt(xml, lt, "<![CDATA[")) {
      const size_t end = xml.find("]]>", lt + 9);
      const std::string_view content = xml.substr(lt + 9, end == npos ? npos : end - lt - 9);
      if (check && why.empty()) why = TextRefusal(content, true);
      if (text) text->append(content);
      at = Past(end, 3);
    } else {
      return lt;
    }
  }
  return npos;
}

// Where the DOCTYPE whose name starts at `from` ends, an internal subset in brackets included.
size_t DoctypeEnd(std::string_view xml, size_t from) {
  const size_t at = FindOutsideQuotes(xml, from, "[>", true);
  if (at == npos || xml[at] == '>') return Past(at, 1);
  return Past(FindOutsideQuotes(xml, at, "]>"), 2);
}

struct Tag {
  std::string_view name;  // "/array" for a closing tag, without the "/" of "<array/>"
  bool empty = false;     // "<array/>"
  size_t next = npos;     // where the scan goes on
};

// The tag whose "<" is at `at`, read as the library reads it: the name runs to a space or an
// angle bracket, then anything up to the ">" outside quotes.
Tag ReadTag(std::string_view xml, size_t at) {
  const size_t nameEnd = xml.find_first_of(" \r\n\t<>", at + 1);
  if (nameEnd == npos) return {};
  Tag tag{xml.substr(at + 1, nameEnd - at - 1)};
  const size_t close = FindOutsideQuotes(xml, nameEnd, "<>", true);
  if (close == npos || xml[close] == '<') {
    tag.name = {};  // the library stops here; the scan goes on at the "<"
    tag.next = close;
    return tag;
  }
  tag.empty = xml[close - 1] == '/';
  if (tag.empty && !tag.name.empty() && tag.name.back() == '/') tag.name.remove_suffix(1);
  tag.next = close + 1;
  return tag;
}

// Follows the arrays and dicts open at each place, what each dict awaits, and counts the values at
// the top level.
class Scan {
 public:
  // With `element` and `texts`, the text of each element of that name goes to `texts` on the way.
  explicit Scan(std::string_view xml, std::string_view element = {}, std::vector<std::string>* texts = nullptr,
                Encoding encoding = Encoding::Utf8)
      : xml_(xml), element_(element), texts_(texts), encoding_(encoding) {}

  // Any other refusal is told before one of keys and values.
  std::string Refusal() {
    Walk(true);
    return why_.empty() ? unpaired_ : why_;
  }

  // Goes through the whole file, or up to its first refusal.
  void Walk(bool toFirstRefusal) {
    for (size_t at = xml_.find('<'); at != npos;) {
      at = Markup(at);
      if (toFirstRefusal && !why_.empty()) return;
      if (at != npos) at = xml_.find('<', at);
    }
  }

 private:
  // Reads the markup that starts at `at`; where the scan goes on.
  size_t Markup(size_t at) {
    if (StartsAt(xml_, at, "<?")) {
      // Looked for from the "?" on, as the library does: "<?>" is a whole instruction to it.
      const size_t end = FindOutsideQuotes(xml_, at + 1, "?>");
      if (end != npos) why_ = InstructionRefusal(xml_, at, end, encoding_);
      return Past(end, 2);
    }
    if (StartsAt(xml_, at, "<!--")) return Past(xml_.find("-->", at + 4), 3);
    if (StartsAt(xml_, at, "<!DOCTYPE")) return DoctypeEnd(xml_, at + 9);
    if (StartsAt(xml_, at, "<!")) return at + 2;
    const Tag tag = ReadTag(xml_, at);
    return Element(tag);
  }

  size_t Element(const Tag& tag) {
    const std::string_view n = tag.name;
    if (n == "array" || n == "dict") {
      Value(false);
      if (open_.size() + 1 > kMaxDepth) why_ = kTooDeep;
      if (!tag.empty) open_ += n[0];
    } else if (n == "/array" || n == "/dict") {
      // A closing tag that does not match stops the library; the scan keeps the level it has.
      if (!open_.empty() && (open_.back() == 'v' ? 'd' : open_.back()) == n[1]) {
        if (open_.back() == 'v') Unpaired(kUnpaired);
        open_.pop_back();
      }
    } else if (n == "string" || n == "key" || n == "integer" || n == "real" || n == "date" || n == "data" ||
               n == "true" || n == "false") {
      Value(n == "key");
      std::string why;
      std::string* text = texts_ && n == element_ ? &texts_->emplace_back() : nullptr;
      const size_t end = tag.empty ? tag.next : TextEnd(xml_, tag.next, n == "string" || n == "key", why, text);
      if (!why.empty()) why_ = why;
      return end;
    }
    return tag.next;
  }

  // A value (or a key) starts. Past the first at the top level, the library would drop it or put
  // it in the first (an empty root array takes what follows it). In a dict a key and a value take
  // turns, a key first and a value last; the library would read two keys in a row as a key and
  // its value, and drop a key without one. A key stands nowhere else: the library reads one in an
  // array or at the top as a string.
  void Value(bool key) {
    if (open_.empty()) {
      if (++topValues_ > 1) why_ = kManyTopValues;
      if (key) Unpaired(kKeyOutsideDict);
    } else if (open_.back() == 'a') {
      if (key) Unpaired(kKeyOutsideDict);
    } else if ((open_.back() == 'd') != key) {
      Unpaired(kUnpaired);
    } else {
      open_.back() = key ? 'v' : 'd';
    }
  }

  void Unpaired(const std::string& why) {
    if (unpaired_.empty()) unpaired_ = why;
  }

  std::string_view xml_;
  std::string_view element_;
  std::vector<std::string>* texts_;
  Encoding encoding_;
  // 'a' for each array open around the place; for each dict, 'd' while it awaits a key, 'v' a value
  std::string open_;
  size_t topValues_ = 0;
  std::string why_;
  std::string unpaired_;  // why keys and values do not pair up
};

}  // namespace

bool WellFormedUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned c = s[i];
    if (c - 1 < 0x7F) {  // ASCII but NUL
      ++i;
      continue;
    }
    // The ranges of the second byte that leave out overlong forms, surrogates and values past
    // U+10FFFF; every other byte after the first is 80..BF.
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      low = c == 0xE0 ? 0xA0 : low;
      high = c == 0xED ? 0x9F : high;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      low = c == 0xF0 ? 0x90 : low;
      high = c == 0xF4 ? 0x8F : high;
    } else {
      return false;
    }
    if (n - i < length || s[i + 1] < low || s[i + 1] > high) return false;
    for (size_t k = 2; k < length; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

bool XmlCarries(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    if (StartsAt(text, i, "\xEF\xBF\xBE") || StartsAt(text, i, "\xEF\xBF\xBF")) return false;  // U+FFFE, U+FFFF
  }
  return true;
}

std::string ReadPastByteOrderMark(std::string& bytes, Encoding& encoding) {
  encoding = Encoding::Utf8;
  if (StartsAt(bytes, 0, "\xEF\xBB\xBF")) {
    bytes.erase(0, 3);
    return "";
  }
  if (StartsAt(bytes, 0, "\xFF\xFE")) encoding = Encoding::Utf16LE;
  else if (StartsAt(bytes, 0, "\xFE\xFF")) encoding = Encoding::Utf16BE;
  else return "";
  if (bytes.size() % 2 != 0) return kOddUtf16;
  const bool big = encoding == Encoding::Utf16BE;
  auto unit = [&](size_t at) {
    const auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
    return big ? uint32_t{first} << 8 | second : uint32_t{second} << 8 | first;
  };
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (size_t at = 2; at < bytes.size(); at += 2) {
    uint32_t c = unit(at);
    if (c >= 0xDC00 && c <= 0xDFFF) return kUtf16Surrogate;
    if (c >= 0xD800 && c <= 0xDBFF) {
      const uint32_t trail = at + 2 < bytes.size() ? unit(at + 2) : 0;
      if (trail < 0xDC00 || trail > 0xDFFF) return kUtf16Surrogate;
      c = 0x10000 + ((c - 0xD800) << 10) + (trail - 0xDC00);
      at += 2;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  bytes = std::move(out);
  return "";
}

bool SetsOutAsPropertyList(std::string_view xml) {
  size_t at = 0;
  for (;;) {
    while (at < xml.size() && IsSpace(xml[at])) ++at;
    if (at >= xml.size() || xml[at] != '<') return false;
    if (StartsAt(xml, at, "<?")) {
      at = Past(FindOutsideQuotes(xml, at + 1, "?>"), 2);
    } else if (StartsAt(xml, at, "<!--")) {
      at = Past(xml.find("-->", at + 4), 3);
    } else if (StartsAt(xml, at, "<!DOCTYPE")) {
      at = DoctypeEnd(xml, at + 9);
    } else {
      const std::string_view n = ReadTag(xml, at).name;
      return n == "plist" || n == "dict" || n == "array" || n == "string" || n == "key" || n == "integer" ||
             n == "real" || n == "date" || n == "data" || n == "true" || n == "false";
    }
    if (at == npos) return false;
  }
}

std::string XmlRefusal(std::string_view xml, Encoding encoding) {
  return Scan(xml, {}, nullptr, encoding).Refusal();
}

std::vector<std::string> ElementTexts(std::string_view xml, std::string_view element) {
  std::vector<std::string> texts;
  Scan(xml, element, &texts).Walk(false);
  return texts;
}

}  // namespace plutil
