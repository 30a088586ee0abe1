// plutil -convert xml1|binary1 FILE
// Rewrites FILE in place as the same property list in the other form. The new form is written
// to a temporary file beside FILE and renamed over it, so FILE is never left half written (a
// write refused by a full disk or a limit on file sizes removes the temporary file). The
// new form is read back and compared with what was read before anything is replaced: a value the
// new form cannot hold leaves FILE as it was. Before the library reads FILE at all, its bytes are
// checked (PreParse.h): a file nested too deep, a text that is not well-formed UTF-8, an XML file
// that is not what XML means (another encoding declared, a declaration or reference that is not
// well-formed, a character XML cannot hold, more than one top-level value, a dict that is not
// pairs of a key and a value) is refused unchanged. XML is read past a byte-order mark, a UTF-16
// file as the same text in UTF-8, and with its line ends as XML reads them (a CR LF or a lone CR
// is a line feed). XML is written with four-digit years and carriage returns as character
// references, and only when its every date and text is one that XML can carry; a date outside the
// years XML carries is refused from XML to binary as well. Through a symbolic link, the file it
// points to is rewritten and the link stays. Every failure is one line on standard error. Its exit
// status says whose failure it is: EX_DATAERR (65) when what the file holds is refused (no
// property list, cut short, or one this tool cannot convert as it is), 1 when the tool could not
// do its work (the file could not be read, or the new form not written: a full disk, a limit on
// file sizes, no permission), which says nothing of what the file holds.
#include <fcntl.h>
#include <plist/plist.h>
#include <signal.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PreParse.h"

namespace {

using plutil::ElementTexts;
using plutil::kMaxDepth;
using plutil::kNotUtf8;
using plutil::kTooDeep;

int Usage() {
  std::fprintf(stderr, "usage: plutil -convert xml1|binary1 FILE\n");
  return 1;
}

int Fail(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "plutil: %s: %s\n", path.c_str(), reason.c_str());
  return 1;
}

// What the file holds is refused: a reader that runs this tool may set the file aside for it.
int Refuse(const std::string& path, const std::string& reason) {
  Fail(path, reason);
  return EX_DATAERR;
}

// The whole of a regular file; the reason in `why` when it cannot be had.
bool ReadAll(const std::string& path, std::string& out, std::string& why) {
  // Opened without blocking: opening a named pipe would wait for a writer that may never come.
  // Only a regular file is read, so the mode plays no part in the reads below.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (!ok) {
    why = std::string("cannot read: ") + std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "is a folder, not a property list";
    ok = false;
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
    ok = false;
  } else if (static_cast<unsigned long long>(st.st_size) > std::numeric_limits<uint32_t>::max()) {
    why = "is too large for a property list";
    ok = false;
  }
  char buf[65536];
  while (ok) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("cannot read: ") + std::strerror(errno);
      ok = false;
    }
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ok;
}

// The file a path names, its symbolic links followed; the path itself when it names none.
std::string Resolved(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string out(real);
  std::free(real);
  return out;
}

bool WriteAtomically(const std::string& path, const char* data, size_t size, std::string& why) {
  std::string tmp = path + ".plutil-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    why = std::string("cannot write: ") + std::strerror(errno);
    return false;
  }
  // The converted file keeps the permissions the original had.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // nothing written and no reason given: never loop on it
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    why = std::string("cannot write: ") + std::strerror(errno);
    unlink(tmp.c_str());
  }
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

struct Owned {
  char* p = nullptr;
  ~Owned() { std::free(p); }
};

// A dict's entries, in their order or sorted by key (entries of one key keeping their order).
std::vector<std::pair<std::string, plist_t>> Entries(plist_t dict, bool sorted = true) {
  std::vector<std::pair<std::string, plist_t>> out;
  out.reserve(plist_dict_get_size(dict));
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(dict, &it);
  for (;;) {
    Owned key;
    plist_t value = nullptr;
    plist_dict_next_item(dict, it, &key.p, &value);
    if (!value) break;
    out.emplace_back(key.p ? key.p : "", value);
  }
  std::free(it);
  if (sorted) std::stable_sort(out.begin(), out.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
  return out;
}

// An array's members in order, in one pass: the library finds a member by its number by walking
// the array from its start, so a loop over the numbers would take the square of its length.
std::vector<plist_t> Items(plist_t array) {
  std::vector<plist_t> out;
  out.reserve(plist_array_get_size(array));
  plist_array_iter it = nullptr;
  plist_array_new_iter(array, &it);
  for (;;) {
    plist_t item = nullptr;
    plist_array_next_item(array, it, &item);
    if (!item) break;
    out.push_back(item);
  }
  std::free(it);
  return out;
}

// Levels of containers, the root counted, walked without recursion.
size_t Depth(plist_t root) {
  size_t deepest = 0;
  std::vector<std::pair<plist_t, size_t>> todo{{root, 1}};
  while (!todo.empty()) {
    auto [node, level] = todo.back();
    todo.pop_back();
    const plist_type t = plist_get_node_type(node);
    if (t != PLIST_ARRAY && t != PLIST_DICT) continue;
    if (level > deepest) deepest = level;
    if (level > kMaxDepth) return level;
    if (t == PLIST_ARRAY) {
      for (plist_t item : Items(node)) todo.emplace_back(item, level + 1);
    } else {
      for (const auto& entry : Entries(node, false)) todo.emplace_back(entry.second, level + 1);
    }
  }
  return deepest;
}

// Reads a big-endian number of `size` bytes at `at`; false when it does not lie inside `data`.
bool BigEndian(const std::string& data, uint64_t at, uint64_t size, uint64_t& out) {
  if (size == 0 || size > 8 || at > data.size() || size > data.size() - at) return false;
  out = 0;
  for (uint64_t i = 0; i < size; ++i) out = out << 8 | static_cast<unsigned char>(data[at + i]);
  return true;
}

const std::string kNotPlist = "not a property list";
const std::string kHasNul = "holds a text with a NUL character, which the library would cut short; left unchanged";
const std::string kWideInteger = "holds an integer wider than 64 bits; left unchanged";
const std::string kLoneSurrogate =
    "holds a UTF-16 text with a surrogate that has no partner, which the library would drop; left unchanged";
// The library copies a value at each reference to it. Without shared arrays or dicts a file holds
// no more values than bytes (each reference takes one at least); this many, or as many as the file
// has bytes, is what a reader is asked to hold at most.
constexpr uint64_t kMinValues = uint64_t{1} << 20;
const std::string kTooManyValues =
    "refers to the same arrays or dicts so often that it would hold more values than it has bytes; left unchanged";
const std::string kDamagedTrailer =
    "is a damaged binary property list (its trailer does not fit the file); left unchanged";

// Why a binary property list cannot be converted as it is, or the empty text. Arrays and
// dictionaries nested deeper than the limit (a loop of references counts as endless): the library
// reads such a file recursively and slows down with the square of the depth, so it is measured
// here first, without recursion. Values the library would read as something else: a text holding
// a NUL character (the library aborts on it or cuts it there), a UTF-16 text holding a surrogate
// without its partner (the library drops it), an ASCII-typed text that is not well-formed UTF-8
// (the library takes its bytes as they are, an overlong NUL included) and an integer wider than 64
// bits (the library keeps its low half). A file that refers to its arrays and dicts so often that
// the library's copies would outgrow it (a few hundred bytes can stand for billions of values) is
// refused as well. A trailer whose sizes, offset table, top object or object count do not fit the
// file is refused; a file that is malformed otherwise, or so that the library refuses it safely, is
// left to the library.
std::string BinaryRefusal(const std::string& data) {
  if (data.compare(0, 8, "bplist00") != 0) return "";
  // A file shorter than a trailer has none to read here; the library refuses it on its own.
  if (data.size() < 8 + 32) return "";
  const uint64_t trailer = data.size() - 32;
  uint64_t offsetSize = static_cast<unsigned char>(data[trailer + 6]);
  uint64_t refSize = static_cast<unsigned char>(data[trailer + 7]);
  uint64_t count = 0, top = 0, table = 0, topOffset = 0;
  BigEndian(data, trailer + 8, 8, count);
  BigEndian(data, trailer + 16, 8, top);
  BigEndian(data, trailer + 24, 8, table);
  // A trailer the file cannot hold is refused here: the library reads some of them anyway (with
  // references wider than 8 bytes it reads their low bytes, past every check below), and a top
  // object at the start it reads out of the header. The library refuses a top object at or past
  // the offset table itself (and so an offset table inside the header, which leaves no room for one).
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || top >= count ||
      table > trailer || count > (trailer - table) / offsetSize ||
      !BigEndian(data, table + top * offsetSize, offsetSize, topOffset) || topOffset < 8)
    return kDamagedTrailer;

  // How many members or units the object at `offset` holds (`n`) and where they start (`at`), read
  // as the library reads them: past 14 in the marker, an integer of 2^k bytes (any k, of which it
  // takes the low 8 bytes) that ends before the offset table. False where the library stops.
  auto length = [&](uint64_t offset, uint64_t& n, uint64_t& at) {
    n = static_cast<unsigned char>(data[offset]) & 0xF;
    at = offset + 1;
    if (n != 0xF) return true;
    if (at >= table) return false;
    const unsigned char intMarker = static_cast<unsigned char>(data[at]);
    const uint64_t size = uint64_t{1} << (intMarker & 0xF), low = std::min<uint64_t>(size, 8);
    if (intMarker >> 4 != 0x1 || size > table - at - 1) return false;
    at += 1 + size;
    return BigEndian(data, at - low, low, n);
  };

  struct Container {
    uint64_t refs = 0, entries = 0;  // where its references start; its members, or a dict's pairs
    bool dict = false;
  };
  // The container an object is, if it is one.
  auto container = [&](uint64_t object, Container& c) {
    uint64_t offset = 0;
    if (!BigEndian(data, table + object * offsetSize, offsetSize, offset) || offset >= table) return false;
    const unsigned kind = static_cast<unsigned char>(data[offset]) >> 4;
    if (kind != 0xA && kind != 0xB && kind != 0xC && kind != 0xD) return false;
    c.dict = kind == 0xD;
    return length(offset, c.entries, c.refs);
  };
  // The object named by a container's `i`-th reference in the order the library reads them (a
  // dict's first key, its value, the next key...); false where the library stops reading the file.
  auto member = [&](const Container& c, uint64_t i, uint64_t& child) {
    const uint64_t ref = c.dict ? i / 2 + (i % 2 ? c.entries : 0) : i;
    if (ref < i / 2 || ref > data.size()) return false;  // past the file, its sum wrapped round included
    return BigEndian(data, c.refs + ref * refSize, refSize, child) && child < count;
  };
  // Whether a container has a reference past its `i`-th (2^64 pairs counted without wrapping).
  auto more = [](const Container& c, uint64_t i) { return (c.dict ? i / 2 : i) < c.entries; };

  // Why a value that is no container would not read back as it is written (see above), or the
  // empty text.
  auto leafRefusal = [&](uint64_t object) {
    uint64_t offset = 0;
    if (!BigEndian(data, table + object * offsetSize, offsetSize, offset) || offset >= table) return std::string();
    const unsigned char marker = static_cast<unsigned char>(data[offset]);
    const unsigned kind = marker >> 4;
    if (marker == 0x14) {  // a 16-byte integer: only its low 8 bytes are read
      for (uint64_t i = 1; i <= 8; ++i)
        if (offset + i < table && data[offset + i] != 0) return kWideInteger;
      return std::string();
    }
    if (kind != 0x5 && kind != 0x6) return std::string();
    uint64_t n = 0, at = 0;
    if (!length(offset, n, at)) return std::string();
    const uint64_t unit = kind == 0x6 ? 2 : 1;
    if (at > table || n > (table - at) / unit) return std::string();
    bool lead = false;  // the UTF-16 unit before was a lead surrogate
    for (uint64_t i = 0; i < n; ++i) {
      uint64_t c = 0;
      BigEndian(data, at + i * unit, unit, c);
      if (c == 0) return kHasNul;
      if (unit == 2) {
        // Each lead surrogate needs a trail right after it, and a trail needs a lead before it.
        if ((c >= 0xDC00 && c <= 0xDFFF) != lead) return kLoneSurrogate;
        lead = c >= 0xD800 && c <= 0xDBFF;
      }
    }
    if (lead) return kLoneSurrogate;
    return unit == 1 && !plutil::WellFormedUtf8(std::string_view(data).substr(at, n)) ? kNotUtf8 : std::string();
  };

  // 0 not seen, 1 on the current path, 2 done with its height (container levels, itself counted).
  std::vector<unsigned char> state(count, 0);
  std::vector<uint32_t> height(count, 0);
  // Values an object stands for once every reference in it is copied, itself counted (the count
  // stops at the limit: the file is refused there).
  std::vector<uint64_t> values(count, 1);
  const uint64_t maxValues = std::max<uint64_t>(kMinValues, data.size());
  struct Frame {
    uint64_t object;
    Container c;
    uint64_t next = 0;
    uint32_t below = 0;
    uint64_t values = 1;
  };
  std::vector<Frame> path;
  Container rootContainer;
  if (!container(top, rootContainer)) return leafRefusal(top);
  path.push_back({top, rootContainer});
  state[top] = 1;
  while (!path.empty()) {
    Frame& f = path.back();
    if (more(f.c, f.next)) {
      uint64_t child = 0;
      if (!member(f.c, f.next, child)) return "";
      ++f.next;
      if (state[child] == 1) return kTooDeep;
      if (state[child] == 2) {
        if (path.size() + height[child] > kMaxDepth) return kTooDeep;
        f.below = std::max(f.below, height[child]);
        f.values += std::min(values[child], maxValues);
        if (f.values > maxValues) return kTooManyValues;
        continue;
      }
      Container c;
      if (!container(child, c)) {
        // Each value is looked at once, however many containers refer to it.
        state[child] = 2;
        if (std::string why = leafRefusal(child); !why.empty()) return why;
        if (++f.values > maxValues) return kTooManyValues;
        continue;
      }
      if (path.size() + 1 > kMaxDepth) return kTooDeep;
      state[child] = 1;
      path.push_back({child, c});
      continue;
    }
    const uint64_t done = f.object;
    const uint32_t levels = f.below + 1;
    const uint64_t held = f.values;
    path.pop_back();
    state[done] = 2;
    height[done] = levels;
    values[done] = held;
    if (!path.empty()) {
      path.back().below = std::max(path.back().below, levels);
      if ((path.back().values += held) > maxValues) return kTooManyValues;
    }
  }
  return "";
}

// The one-node binary form of a date: its seconds exactly as the double they are, fractions and
// any range included (the XML form keeps whole seconds only).
std::string DateBits(plist_t date) {
  plist_t wrapper = plist_new_array();
  plist_array_append_item(wrapper, plist_copy(date));
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(wrapper, &bin, &length);
  std::string out = bin ? std::string(bin, length) : std::string();
  if (bin) plist_to_bin_free(bin);
  plist_free(wrapper);
  return out;
}

bool SameScalar(plist_t a, plist_t b) {
  switch (plist_get_node_type(a)) {
    case PLIST_BOOLEAN: {
      uint8_t x = 0, y = 0;
      plist_get_bool_val(a, &x);
      plist_get_bool_val(b, &y);
      return (x != 0) == (y != 0);
    }
    case PLIST_UINT: {
      uint64_t x = 0, y = 0;
      plist_get_uint_val(a, &x);
      plist_get_uint_val(b, &y);
      return x == y;
    }
    case PLIST_UID: {
      uint64_t x = 0, y = 0;
      plist_get_uid_val(a, &x);
      plist_get_uid_val(b, &y);
      return x == y;
    }
    case PLIST_REAL: {
      // By their bits: a negative zero is not zero, and a NaN equals only the same NaN.
      double x = 0, y = 0;
      plist_get_real_val(a, &x);
      plist_get_real_val(b, &y);
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case PLIST_STRING: {
      Owned x, y;
      plist_get_string_val(a, &x.p);
      plist_get_string_val(b, &y.p);
      return x.p && y.p && std::strcmp(x.p, y.p) == 0;
    }
    case PLIST_KEY: {
      Owned x, y;
      plist_get_key_val(a, &x.p);
      plist_get_key_val(b, &y.p);
      return x.p && y.p && std::strcmp(x.p, y.p) == 0;
    }
    case PLIST_DATA: {
      Owned x, y;
      uint64_t nx = 0, ny = 0;
      plist_get_data_val(a, &x.p, &nx);
      plist_get_data_val(b, &y.p, &ny);
      return nx == ny && (nx == 0 || std::memcmp(x.p, y.p, nx) == 0);
    }
    case PLIST_DATE:
      return DateBits(a) == DateBits(b);
    default:
      return true;
  }
}

// The two trees hold the same values under the same keys, in the same order for arrays.
bool SameTree(plist_t first, plist_t second) {
  std::vector<std::pair<plist_t, plist_t>> todo{{first, second}};
  while (!todo.empty()) {
    auto [a, b] = todo.back();
    todo.pop_back();
    if (!a || !b) return a == b;
    const plist_type t = plist_get_node_type(a);
    if (t != plist_get_node_type(b)) return false;
    if (t == PLIST_ARRAY) {
      const std::vector<plist_t> x = Items(a), y = Items(b);
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) todo.emplace_back(x[i], y[i]);
    } else if (t == PLIST_DICT) {
      // Both walked in key order: looking each key up in the other dict would cost a scan per key.
      if (plist_dict_get_size(a) != plist_dict_get_size(b)) return false;
      std::vector<std::pair<std::string, plist_t>> x = Entries(a), y = Entries(b);
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].first != y[i].first) return false;
        todo.emplace_back(x[i].second, y[i].second);
      }
    } else if (!SameScalar(a, b)) {
      return false;
    }
  }
  return true;
}

// Whole numbers in decimal: digits in runs, everything else a separator ("-0012-03-07T09:05:00Z"
// gives -12 3 7 9 5 0). Empty when the text holds anything but digits, one leading sign, the
// separators of `allowed`, and surrounding spaces.
std::string NumberFields(const std::string& text, const std::string& allowed) {
  size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  std::string t = text.substr(b, e - b + 1), out, digits;
  bool negative = false;
  if (t[0] == '-' || t[0] == '+') {
    negative = t[0] == '-';
    t.erase(0, 1);
  }
  if (t.empty()) return "";  // a sign alone
  auto flush = [&] {
    if (digits.empty()) return false;
    size_t nz = digits.find_first_not_of('0');
    out += (nz == std::string::npos ? "0" : digits.substr(nz)) + " ";
    digits.clear();
    return true;
  };
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (allowed.find(c) != std::string::npos) {
      if (!flush()) return "";
    } else {
      return "";
    }
  }
  const bool zone = !allowed.empty() && t.back() == 'Z';  // a date ends in its zone letter
  if (!zone && !flush()) return "";
  if (negative && out.rfind("0 ", 0) != 0) out = "-" + out;
  return out;
}

// The text of a real is a decimal number, or an infinity or NaN by name, that atof and other
// readers read alike ("1_000" is 1 to atof, "0x10" 16, "abc" 0).
bool PlainReal(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return false;
  std::string t = text.substr(b, e - b + 1);
  if (t[0] == '+' || t[0] == '-') t.erase(0, 1);
  std::string lower = t;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // ASCII only, as the format's names
  if (lower == "inf" || lower == "infinity" || lower == "nan") return true;
  size_t at = 0, digits = 0;
  auto run = [&] {
    size_t n = 0;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at, ++n;
    return n;
  };
  digits = run();
  if (at < t.size() && t[at] == '.') ++at, digits += run();
  if (digits == 0) return false;
  if (at < t.size() && (t[at] == 'e' || t[at] == 'E')) {
    at += at + 1 < t.size() && (t[at + 1] == '+' || t[at + 1] == '-') ? 2 : 1;
    if (run() == 0) return false;
  }
  return at == t.size();
}

// The nodes of one type in a tree, in the order the XML form writes them (children in order,
// depth first).
std::vector<plist_t> NodesInOrder(plist_t root, plist_type type) {
  std::vector<plist_t> out;
  std::vector<plist_t> todo{root};
  while (!todo.empty()) {
    plist_t node = todo.back();
    todo.pop_back();
    const plist_type t = plist_get_node_type(node);
    std::vector<plist_t> children;
    if (t == type) {
      out.push_back(node);
    } else if (t == PLIST_ARRAY) {
      children = Items(node);
    } else if (t == PLIST_DICT) {
      for (const auto& entry : Entries(node, false)) children.push_back(entry.second);
    }
    todo.insert(todo.end(), children.rbegin(), children.rend());
  }
  return out;
}

std::vector<double> RealsInOrder(plist_t root) {
  std::vector<double> out;
  for (plist_t node : NodesInOrder(root, PLIST_REAL)) {
    double d = 0;
    plist_get_real_val(node, &d);
    out.push_back(d);
  }
  return out;
}

// The library reads an XML integer too large for 64 bits as the largest it has, a date it cannot
// read as 1970, data that is not base64 as what it can make of it and a real that is no number as
// what atof makes of it: the values it would write must be the values the file holds. Each
// element's text is taken as the library reads it, however its tags are spelled and whatever the
// comments beside it hold (PreParse.h).
bool SameNumbersAndDates(const std::string& inputXml, plist_t root) {
  const std::vector<std::string> reals = ElementTexts(inputXml, "real");
  if (reals.size() != RealsInOrder(root).size()) return false;
  for (const std::string& real : reals)
    if (!PlainReal(real)) return false;
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  const std::string canonical = xml ? std::string(xml, length) : std::string();
  if (xml) plist_to_xml_free(xml);
  for (const auto& [tag, separators] : {std::pair<std::string, std::string>{"integer", ""}, {"date", "-T:Z"}}) {
    const std::vector<std::string> in = ElementTexts(inputXml, tag), out = ElementTexts(canonical, tag);
    if (in.size() != out.size()) return false;
    for (size_t i = 0; i < in.size(); ++i) {
      const std::string a = NumberFields(in[i], separators);
      if (a.empty() || a != NumberFields(out[i], separators)) return false;
    }
  }
  // Data is decoded and encoded again: text that is not its own encoding (not base64, or
  // padded otherwise) would come back as other text.
  auto bare = [](const std::string& t) {
    std::string out;
    for (char c : t)
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
    return out;
  };
  const std::vector<std::string> in = ElementTexts(inputXml, "data"), out = ElementTexts(canonical, "data");
  if (in.size() != out.size()) return false;
  for (size_t i = 0; i < in.size(); ++i)
    if (bare(in[i]) != bare(out[i])) return false;
  return true;
}

// The seconds from 2001 that a date holds, exactly: the library hands them out only as whole
// seconds of 32 bits, so they are read from the date's one-node binary form.
double DateSeconds(plist_t date) {
  const std::string bin = DateBits(date);
  uint64_t count = 0, table = 0, offset = 0, bits = 0;
  if (bin.size() < 40) return std::nan("");
  const uint64_t trailer = bin.size() - 32, offsetSize = static_cast<unsigned char>(bin[trailer + 6]);
  BigEndian(bin, trailer + 8, 8, count);
  BigEndian(bin, trailer + 24, 8, table);
  for (uint64_t i = 0; i < count && BigEndian(bin, table + i * offsetSize, offsetSize, offset); ++i) {
    if (offset < bin.size() && bin[offset] == '\x33' && BigEndian(bin, offset + 1, 8, bits)) {
      double seconds = 0;
      std::memcpy(&seconds, &bits, sizeof seconds);
      return seconds;
    }
  }
  return std::nan("");
}

// The first and the last second that the XML form's four-digit years hold, 0001-01-01T00:00:00Z
// and 9999-12-31T23:59:59Z, as seconds from 2001; it writes whole seconds only.
constexpr double kFirstXmlDate = -63113904000.0, kLastXmlDate = 252423993599.0;
const std::string kDateOutOfReach =
    "holds a date that the XML form cannot carry (whole seconds of the years 1 to 9999); left unchanged";

// The years an XML file's dates are written with: each from 1 to 9999. The library reads a year it
// cannot hold as another date, so the years are read from the text.
bool XmlDatesInReach(const std::string& inputXml) {
  for (const std::string& text : ElementTexts(inputXml, "date")) {
    const std::string fields = NumberFields(text, "-T:Z");
    const std::string year = fields.substr(0, fields.find(' '));
    if (!fields.empty() && (year == "0" || year[0] == '-' || year.size() > 4)) return false;
  }
  return true;
}

bool XmlCarriesDates(plist_t root) {
  for (plist_t date : NodesInOrder(root, PLIST_DATE)) {
    const double s = DateSeconds(date);
    if (!(s >= kFirstXmlDate && s <= kLastXmlDate) || s != std::floor(s)) return false;
  }
  return true;
}

// The library writes a year before 1000 in fewer digits ("500-03-04T05:06:07Z"), which XML
// readers refuse: each is written in four. (Every year is from 1 to 9999 by now, and a date element
// cannot occur inside a text, whose "<" is escaped.)
void WriteYearsInFourDigits(std::string& xml) {
  const std::string open = "<date>";
  std::string out;
  size_t from = 0;
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
    at += open.size();
    const size_t dash = xml.find('-', at);
    if (dash == std::string::npos || dash - at >= 4) continue;
    if (out.empty()) out.reserve(xml.size() + 3 * (xml.size() / 32));
    out.append(xml, from, at - from);
    out.append(4 - (dash - at), '0');
    from = at;
  }
  if (from == 0) return;
  out.append(xml, from, std::string::npos);
  xml = std::move(out);
}

// The library writes a negative zero as "0.0", which reads back as zero: each is written with its
// sign. (A real element cannot occur inside a text, whose "<" is escaped.)
void CarryZeroSigns(plist_t root, std::string& xml) {
  const std::vector<double> reals = RealsInOrder(root);
  if (std::none_of(reals.begin(), reals.end(), [](double d) { return d == 0 && std::signbit(d); })) return;
  const std::string open = "<real>", close = "</real>";
  std::vector<std::pair<size_t, size_t>> texts;  // where each element's text starts and ends
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
    const size_t from = at + open.size(), to = xml.find(close, from);
    if (to == std::string::npos) break;
    texts.emplace_back(from, to);
    at = to;
  }
  // A count that differs leaves the text as it is; the read-back then refuses it.
  if (texts.size() != reals.size()) return;
  // Written anew in one pass: replacing each text in place would move the rest of the document
  // every time.
  std::string out;
  out.reserve(xml.size() + reals.size());
  size_t from = 0;
  for (size_t i = 0; i < reals.size(); ++i) {
    if (reals[i] != 0 || !std::signbit(reals[i])) continue;
    out.append(xml, from, texts[i].first - from);
    out += "-0.0";
    from = texts[i].second;
  }
  out.append(xml, from, std::string::npos);
  xml = std::move(out);
}

// The library writes a carriage return in a text as it is, and every XML reader takes a raw one
// (alone or before a line feed) for a line feed: each is written as a character reference, which
// reads back as itself. (Outside texts the XML form holds no carriage return.)
void CarryCarriageReturns(std::string& xml) {
  if (xml.find('\r') == std::string::npos) return;
  std::string out;
  out.reserve(xml.size() + 16);
  for (const char c : xml) {
    if (c == '\r') out += "&#13;";
    else out += c;
  }
  xml = std::move(out);
}

// An XML reader takes each carriage return of the document, before a line feed or alone, for one
// line feed before it reads anything else; the library keeps them as they are, so a text of a file
// saved with Windows line ends would gain them. A reference to one ("&#13;") is no carriage return
// here and stays one. Every other byte is kept: in UTF-8, the only encoding read here, the byte of a
// carriage return is part of no other character.
void ReadLineEndsAsXmlDoes(std::string& xml) {
  if (xml.find('\r') == std::string::npos) return;
  std::string out;
  out.reserve(xml.size());
  for (size_t i = 0; i < xml.size(); ++i) {
    if (xml[i] != '\r') out += xml[i];
    else if (i + 1 == xml.size() || xml[i + 1] != '\n') out += '\n';
  }
  xml = std::move(out);
}

struct Tree {
  plist_t p = nullptr;
  ~Tree() {
    if (p) plist_free(p);
  }
};

int Convert(const std::string& format, const std::string& path) {
  std::string input, why;
  if (!ReadAll(path, input, why)) return Fail(path, why);
  if (std::string why = BinaryRefusal(input); !why.empty()) return Refuse(path, why);
  // Whatever does not start as a binary property list, the library reads as XML. What does not
  // start as an XML one either is named so before any check of what it holds is told.
  const bool xml = input.compare(0, 8, "bplist00") != 0;
  plutil::Encoding encoding = plutil::Encoding::Utf8;
  if (xml)
    if (std::string why = plutil::ReadPastByteOrderMark(input, encoding); !why.empty()) return Refuse(path, why);
  if (xml && !plutil::SetsOutAsPropertyList(input)) return Refuse(path, kNotPlist);
  // An XML text cannot hold a NUL character; the library cuts a text or a key short at one.
  if (xml && input.find('\0') != std::string::npos) return Refuse(path, kHasNul);
  if (xml) ReadLineEndsAsXmlDoes(input);
  if (xml)
    if (std::string why = plutil::XmlRefusal(input, encoding); !why.empty()) return Refuse(path, why);
  Tree root;
  if (!input.empty()) plist_from_memory(input.data(), static_cast<uint32_t>(input.size()), &root.p);
  if (!root.p) return Refuse(path, kNotPlist);
  if (Depth(root.p) > kMaxDepth) return Refuse(path, kTooDeep);
  // A date outside the years XML writes is refused as a date either way: written as XML it would
  // be no XML date, and read from XML into a binary file it would give a file that XML readers
  // (this tool among them) cannot convert back. From binary to binary it may stay.
  if ((xml && !XmlDatesInReach(input)) || ((xml || format == "xml1") && !XmlCarriesDates(root.p)))
    return Refuse(path, kDateOutOfReach);
  if (xml && !SameNumbersAndDates(input, root.p))
    return Refuse(path, "holds an integer, real, date or data that cannot be converted exactly; left unchanged");

  char* out = nullptr;
  uint32_t length = 0;
  std::string text;
  if (format == "xml1") {
    if (plist_get_node_type(root.p) == PLIST_DICT && plist_dict_get_size(root.p) == 0) {
      text = EmptyRootXml();
    } else {
      plist_to_xml(root.p, &out, &length);
      if (out) text.assign(out, length);
      if (out) plist_to_xml_free(out);
      CarryZeroSigns(root.p, text);
      WriteYearsInFourDigits(text);
      CarryCarriageReturns(text);
    }
    // A text with such a character would make the whole file one that no XML reader takes.
    if (!plutil::XmlCarries(text)) return Refuse(path, plutil::kCannotCarry);
  } else {
    plist_to_bin(root.p, &out, &length);
    if (out) text.assign(out, length);
    if (out) plist_to_bin_free(out);
  }
  if (text.empty()) return Fail(path, "could not convert to " + format);

  // The new form must give back what was read; otherwise the file stays as it is.
  Tree back;
  plist_from_memory(text.data(), static_cast<uint32_t>(text.size()), &back.p);
  if (!back.p || !SameTree(root.p, back.p))
    return Refuse(path, "the " + format + " form would not hold the same values (text that is not UTF-8?); left unchanged");

  if (!WriteAtomically(Resolved(path), text.data(), text.size(), why)) return Fail(path, why);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "-convert") != 0) return Usage();
  const std::string format = argv[2];
  const std::string path = argv[3];
  if (format != "xml1" && format != "binary1") return Usage();
  // Under a limit on file sizes the kernel would kill us at the first byte past it, leaving the
  // temporary file behind; ignored, the write fails like one to a full disk and is cleaned up.
  signal(SIGXFSZ, SIG_IGN);
  try {
    return Convert(format, path);
  } catch (const std::exception& e) {
    return Fail(path, e.what());
  } catch (...) {
    return Fail(path, "failed");
  }
}
