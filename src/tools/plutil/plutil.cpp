// plutil -convert xml1|binary1 FILE
// Rewrites FILE in place as the same property list in the other form. The new form is written
// to a temporary file beside FILE and renamed over it, so FILE is never left half written; a
// file that holds no property list is left as it was, with a message and a non-zero exit.
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: plutil -convert xml1|binary1 FILE\n");
  return 2;
}

bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteAtomically(const std::string& path, const char* data, size_t size) {
  std::string tmp = path + ".plutil-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  // The converted file keeps the permissions the original had.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

// libplist writes an empty root dictionary as "<dict/>"; our readers expect the root's own
// "<dict>" line, so an empty root is spelled out in full.
std::string EmptyRootXml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n</dict>\n</plist>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "-convert") != 0) return Usage();
  const std::string format = argv[2];
  const std::string path = argv[3];
  if (format != "xml1" && format != "binary1") return Usage();

  std::string input;
  if (!ReadAll(path, input)) {
    std::fprintf(stderr, "plutil: %s: cannot read: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  plist_t root = nullptr;
  if (!input.empty()) plist_from_memory(input.data(), static_cast<uint32_t>(input.size()), &root);
  if (!root) {
    std::fprintf(stderr, "plutil: %s: not a property list\n", path.c_str());
    return 1;
  }

  char* out = nullptr;
  uint32_t length = 0;
  std::string text;
  if (format == "xml1") {
    if (plist_get_node_type(root) == PLIST_DICT && plist_dict_get_size(root) == 0) {
      text = EmptyRootXml();
    } else {
      plist_to_xml(root, &out, &length);
      if (out) text.assign(out, length);
      if (out) plist_to_xml_free(out);
    }
  } else {
    plist_to_bin(root, &out, &length);
    if (out) text.assign(out, length);
    if (out) plist_to_bin_free(out);
  }
  plist_free(root);
  if (text.empty()) {
    std::fprintf(stderr, "plutil: %s: could not convert to %s\n", path.c_str(), format.c_str());
    return 1;
  }
  if (!WriteAtomically(path, text.data(), text.size())) {
    std::fprintf(stderr, "plutil: %s: cannot write: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}
