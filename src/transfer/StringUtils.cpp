#include "transfer/StringUtils.h"

#include "framework/App.h"

namespace StringUtils {

std::string JoinQuoted(const std::vector<std::string>& items, const std::string& delimiter) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += delimiter;
    const std::string& item = items[i];
    if (!delimiter.empty() && item.find(delimiter) != std::string::npos)
      out += "\"" + item + "\"";
    else
      out += item;
    fw::Yield();
  }
  return out;
}

}  // namespace StringUtils
