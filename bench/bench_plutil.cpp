// plutil converting large property lists, against Python's plistlib doing the same conversion on
// the same file in the same run: one dict of many keys (as a hostile preferences file can be) from
// XML to binary1, long arrays both ways (one array of many integers, and an array of many small
// arrays), and a long array of negative zeros to xml1. Both run as child processes; the best of
// the rounds is kept, in processor time (user + system of the child, not inflated by other work
// on the machine) and in wall time. The interpreter is run itself, not through a launcher script
// that would add its own start-up.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchClock.h"

using namespace bench;

namespace {

const char* const kXmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// One array of `arrays` arrays of `each` members, or (`arrays` 0) one array of `each` members: the
// integers from 0, or each the element `member` when one is given.
void WriteArrays(const std::string& path, long arrays, long each, const std::string& member = "") {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kXmlHead << "<array>\n";
  auto members = [&](const char* indent) {
    for (long i = 0; i < each; ++i) {
      if (member.empty()) out << indent << "<integer>" << i << "</integer>\n";
      else out << indent << member << "\n";
    }
  };
  if (arrays == 0) members("\t");
  for (long a = 0; a < arrays; ++a) {
    out << "\t<array>\n";
    members("\t\t");
    out << "\t</array>\n";
  }
  out << "</array>\n</plist>\n";
}

// A dict of `keys` entries, each a distinct string, about `bytes` long in all.
void WriteInput(const std::string& path, long keys, long bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kXmlHead << "<dict>\n";
  const long filler = std::max(1L, bytes / std::max(1L, keys) - 40);
  const std::string text(static_cast<size_t>(filler), 'x');
  for (long i = 0; i < keys; ++i) out << "\t<key>key " << i << "</key>\n\t<string>" << i << text << "</string>\n";
  out << "</dict>\n</plist>\n";
}

double ChildrenCpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Runs a program to its end; its times, or a negative wall time when it failed.
Time RunChild(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const double cpu0 = ChildrenCpu(), wall0 = Now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Time t{Now() - wall0, ChildrenCpu() - cpu0};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) t.wall = -1;
  return t;
}

bool Copy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  return static_cast<bool>(out);
}

// The interpreter python3 stands for, its links and launcher scripts (pyenv's, for one) resolved:
// the file it reports running as. Empty when there is none.
std::string PythonInterpreter() {
  FILE* p = popen("python3 -c 'import sys; print(sys.executable)' 2>/dev/null", "r");
  if (!p) return "";
  char line[PATH_MAX] = {};
  const bool read = std::fgets(line, sizeof line, p) != nullptr;
  pclose(p);
  std::string path = read ? line : "";
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  char* real = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
  if (!real) return "";
  path = real;
  std::free(real);
  return path;
}

struct Case {
  std::string what, input, from, to;  // the file to convert, its form and the form to convert it to
};

// Converts the case's input with plutil and with plistlib, alternating, best of `rounds`; prints
// both and the ratio. False when plutil failed.
bool Measure(const Case& c, int rounds, const std::string& work, const std::string& plutil,
             const std::string& python) {
  const std::string script = std::string(
                                 "import plistlib, sys\n"
                                 "with open(sys.argv[1], 'rb') as f: d = plistlib.load(f)\n"
                                 "with open(sys.argv[1], 'wb') as f: plistlib.dump(d, f, fmt=plistlib.") +
                             (c.to == "xml1" ? "FMT_XML" : "FMT_BINARY") + ")\n";
  std::ifstream sized(c.input, std::ios::binary | std::ios::ate);
  std::printf("%s to %s: %s, %.1f MB, best of %d rounds\n", c.from.c_str(), c.to.c_str(), c.what.c_str(),
              static_cast<double>(sized.tellg()) / 1e6, rounds);
  Time ours, theirs;
  bool haveOurs = true, haveTheirs = !python.empty();
  for (int r = 0; r < rounds; ++r) {
    Copy(c.input, work);
    Time t = RunChild({plutil, "-convert", c.to, work});
    if (t.wall < 0) haveOurs = false;
    ours.Keep(t);
    if (!haveTheirs) continue;
    Copy(c.input, work);
    t = RunChild({python, "-c", script, work});
    if (t.wall < 0) haveTheirs = false;
    theirs.Keep(t);
  }
  if (!haveOurs) {
    std::printf("  plutil (%s) failed\n", plutil.c_str());
    return false;
  }
  std::printf("  plutil    cpu %7.2f s   wall %7.2f s\n", ours.cpu, ours.wall);
  if (!haveTheirs) {
    std::printf("  python3 with plistlib is not available: no ratio\n");
    return true;
  }
  std::printf("  plistlib  cpu %7.2f s   wall %7.2f s\n", theirs.cpu, theirs.wall);
  std::printf("  ratio plutil/plistlib: cpu %.2f, wall %.2f (target: at most 2)\n", ours.cpu / theirs.cpu,
              ours.wall / theirs.wall);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const long keys = argc > 1 ? std::atol(argv[1]) : 41000;
  const long megabytes = argc > 2 ? std::atol(argv[2]) : 20;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::string folder = argc > 4 ? argv[4] : "/tmp";
  std::string self = argv[0];
  const std::string plutil = argc > 5 ? argv[5] : self.substr(0, self.find_last_of('/') + 1) + "../bin/plutil";
  const long members = argc > 6 ? std::atol(argv[6]) : 160000;
  const long arrays = argc > 7 ? std::atol(argv[7]) : 2000;
  const long each = argc > 8 ? std::atol(argv[8]) : 80;

  const std::string python = PythonInterpreter();
  std::printf("plistlib run by %s\n", python.empty() ? "(no python3 found)" : python.c_str());
  const std::string base = folder + "/bench_plutil_" + std::to_string(::getpid());
  const std::string work = base + ".plist";
  const std::string dict = base + "-dict.xml", list = base + "-list.xml", nested = base + "-nested.xml";
  const std::string zeros = base + "-zeros.xml", zerosBin = base + "-zeros.bplist";
  const std::string listBin = base + "-list.bplist", nestedBin = base + "-nested.bplist";
  WriteInput(dict, keys, megabytes * 1000000);
  WriteArrays(list, 0, members);
  WriteArrays(nested, arrays, each);
  WriteArrays(zeros, 0, members, "<real>-0.0</real>");
  // The binary inputs are plutil's own conversions, made before anything is measured.
  for (const auto& [from, to] : {std::pair{list, listBin}, {nested, nestedBin}, {zeros, zerosBin}}) {
    Copy(from, to);
    if (RunChild({plutil, "-convert", "binary1", to}).wall < 0) {
      std::printf("  plutil (%s) failed\n", plutil.c_str());
      return 1;
    }
  }
  const std::string ofArrays = std::to_string(arrays) + " arrays of " + std::to_string(each) + " integers";
  const Case cases[] = {
      {"one dict of " + std::to_string(keys) + " keys", dict, "XML", "binary1"},
      {"one array of " + std::to_string(members) + " integers", listBin, "binary1", "xml1"},
      {"one array of " + std::to_string(members) + " integers", list, "XML", "binary1"},
      {"one array of " + ofArrays, nestedBin, "binary1", "xml1"},
      {"one array of " + ofArrays, nested, "XML", "binary1"},
      // Each negative zero is written with its sign: in one pass over the written text.
      {"one array of " + std::to_string(members) + " negative zeros", zerosBin, "binary1", "xml1"},
  };
  bool ok = true;
  for (const Case& c : cases) ok = Measure(c, rounds, work, plutil, python) && ok;
  for (const std::string& f : {work, dict, list, nested, zeros, listBin, nestedBin, zerosBin}) std::remove(f.c_str());
  return ok ? 0 : 1;
}
