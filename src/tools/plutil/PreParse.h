// What plutil checks in a file's own bytes before the library reads them: libplist 2.2 builds
// and frees its tree recursively, decodes text without checking it and reads an XML file past what
// it declares, so a file it would crash on or read as something else never reaches it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plutil {

// Deeper than any real property list; the preferences store refuses the same depth.
constexpr size_t kMaxDepth = 512;
extern const std::string kTooDeep;
extern const std::string kNotUtf8;

// The text is UTF-8 in its shortest forms, with no surrogate and no NUL character.
bool WellFormedUtf8(std::string_view text);

// Why an XML property list cannot be converted as it is, or the empty text: arrays and dicts
// nested deeper than the limit, a string or key that is not well-formed UTF-8 (or refers to a
// surrogate), an encoding declared other than UTF-8, or more than one value at the top level.
std::string XmlRefusal(std::string_view xml);

}  // namespace plutil
