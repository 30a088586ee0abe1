// What plutil checks in a file's own bytes before the library reads them: libplist 2.2 builds
// and frees its tree recursively, decodes text without checking it and reads an XML file past what
// it declares, so a file it would crash on or read as something else never reaches it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plutil {

// Deeper than any real property list; the preferences store refuses the same depth.
constexpr size_t kMaxDepth = 512;
extern const std::string kTooDeep;
extern const std::string kNotUtf8;
extern const std::string kCannotCarry;

// The text is UTF-8 in its shortest forms, with no surrogate and no NUL character.
bool WellFormedUtf8(std::string_view text);

// The text, well-formed UTF-8, holds only characters an XML document can hold: no C0 control but
// tab, line feed and carriage return, and neither U+FFFE nor U+FFFF.
bool XmlCarries(std::string_view text);

// The encodings an XML file is read in. The library reads UTF-8 only, so a UTF-16 file is handed
// to it, and checked here, as the same text in UTF-8.
enum class Encoding { Utf8, Utf16LE, Utf16BE };

// Reads past the byte-order mark an XML file may start with, which the library refuses: a UTF-8
// one is dropped, and a file that starts with a UTF-16 one (in either byte order) is made the same
// text in UTF-8 without it. The encoding the file was in goes to `encoding`. Why UTF-16 bytes are
// no text (an odd number of them, a surrogate without its partner), or the empty text.
std::string ReadPastByteOrderMark(std::string& bytes, Encoding& encoding);

// The text sets out as an XML property list, as the library reads one: after blanks, and past XML
// declarations, processing instructions, comments and a DOCTYPE, its first
// element is "plist" or a value ("dict", "array", "string", ...). Anything else, a program or bytes
// at random among them, is no property list, whatever it holds further on.
bool SetsOutAsPropertyList(std::string_view xml);

// Why an XML property list cannot be converted as it is, or the empty text: arrays and dicts
// nested deeper than the limit; a string or key that is not well-formed UTF-8 (or refers to a
// surrogate), holds a character XML cannot, or an entity or character reference that is not
// well-formed; an encoding declared other than the file's or an XML declaration that is not
// well-formed; more than one value at the top level; a dict whose members are not pairs of a key
// and a value, or a key outside a dict. The encoding declared must be the one the file was in.
std::string XmlRefusal(std::string_view xml, Encoding encoding = Encoding::Utf8);

// The text of every element named `element` ("integer", "real", "date" or "data"), in order, as
// the library reads it: from its opening tag to the tag that closes it, however that is spelled
// ("</real >", "</real\n>"), without the comments inside, a CDATA section's content kept, and
// references as they are written (an empty element's text is empty). Markup in comments, CDATA
// sections, processing instructions and the DOCTYPE is no element.
std::vector<std::string> ElementTexts(std::string_view xml, std::string_view element);

}  // namespace plutil
