#pragma once
// The header line of a delimited export.
#include <string>
#include <vector>

namespace StringUtils {

// The items joined by the delimiter, each quoted by the rule the export's values follow, so that
// the line reads back as the same items: an item holding the delimiter, a double quote, CR or LF is
// enclosed in double quotes with each of its own quotes doubled; any other item is written as it
// is. An empty delimiter is contained in nothing.
std::string JoinQuoted(const std::vector<std::string>& items, const std::string& delimiter);

}  // namespace StringUtils
