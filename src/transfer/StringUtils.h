#pragma once
// The header line of a delimited export.
#include <string>
#include <vector>

namespace StringUtils {

// The items joined by the delimiter; an item that contains the delimiter is enclosed in double
// quotes (its own quotes are left single). An empty delimiter is contained in nothing.
std::string JoinQuoted(const std::vector<std::string>& items, const std::string& delimiter);

}  // namespace StringUtils
