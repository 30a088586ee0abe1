/*
 * Joins the header items of a delimited export into one line, quoting only the items whose text
 * would otherwise split or break the line, with the same quoting the export writer uses for
 * values.
 */
#include "transfer/StringUtils.h"

#include "framework/App.h"
#include "transfer/ExportWriter.h"

namespace StringUtils {

namespace {
// With "," as delimiter, "a" is left bare and "b,c" is quoted, so {"a","b,c"} joins as a,"b,c".
bool NeedsQuotes(const std::string& item, const std::string& delimiter) {
  if (!delimiter.empty() && item.find(delimiter) != std::string::npos) return true;
  return item.find_first_of("\"\r\n") != std::string::npos;
}
}  // namespace

std::string JoinQuoted(const std::vector<std::string>& items, const std::string& delimiter) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += delimiter;
    const std::string& item = items[i];
    out += NeedsQuotes(item, delimiter) ? ExportWriter::QuoteValue(item) : item;
    fw::Yield();
  }
  return out;
}

}  // namespace StringUtils
