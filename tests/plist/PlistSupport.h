#pragma once
// Helpers for the property-list tests: a compact text of a tree, and documents from fixture text.
#include <memory>
#include <string>

#include "framework/FolderItem.h"
#include "plist/plist.h"
#include "support/TestSupport.h"

namespace plisttest {

// "key:type=value" per entry, children in braces: {a:string=x; d:dict{...}}.
inline std::string Describe(const plistDict& node) {
  std::string out = "{";
  for (int i = 0; i < node.types.Count(); ++i) {
    std::string k = node.types.Key(i), t = node.types.Value(i);
    if (i) out += "; ";
    out += k + ":" + t;
    if (t == "dict" || t == "array") {
      for (size_t j = 1; j < node.childrenNames.size(); ++j)
        if (node.childrenNames[j] == k) out += Describe(*node.children[j]);
    } else if (const std::string* v = node.values.Find(k)) {
      out += "=" + *v;
    } else {
      out += "!";  // typed but no value
    }
  }
  return out + "}";
}

inline std::string Header() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n";
}

// A document read from a file holding the header, `body` and the closing lines.
inline std::unique_ptr<plist> Read(const orvtest::TempDir& dir, const std::string& body,
                                   const std::string& name = "p.plist") {
  orvtest::WriteFile(dir.File(name), Header() + body + "</dict>\n</plist>\n");
  return std::make_unique<plist>(fw::GetFolderItem(dir.File(name)));
}

}  // namespace plisttest
