// plutil converting a large XML property list (one dict of many keys, as a hostile preferences
// file can be) to binary1, against Python's plistlib doing the same conversion on the same file in
// the same run. Both run as child processes; the best of the rounds is kept, in processor time
// (user + system of the child, not inflated by other work on the machine) and in wall time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchClock.h"

using namespace bench;

namespace {

// A dict of `keys` entries, each a distinct string, about `bytes` long in all.
void WriteInput(const std::string& path, long keys, long bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n";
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

}  // namespace

int main(int argc, char** argv) {
  const long keys = argc > 1 ? std::atol(argv[1]) : 41000;
  const long megabytes = argc > 2 ? std::atol(argv[2]) : 20;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::string folder = argc > 4 ? argv[4] : "/tmp";
  std::string self = argv[0];
  const std::string plutil = argc > 5 ? argv[5] : self.substr(0, self.find_last_of('/') + 1) + "../bin/plutil";

  const std::string base = folder + "/bench_plutil_" + std::to_string(::getpid());
  const std::string input = base + ".xml", work = base + ".plist";
  WriteInput(input, keys, megabytes * 1000000);
  std::ifstream sized(input, std::ios::binary | std::ios::ate);
  std::printf("XML to binary1: one dict of %ld keys, %.1f MB, best of %d rounds\n", keys,
              static_cast<double>(sized.tellg()) / 1e6, rounds);

  const char* script =
      "import plistlib, sys\n"
      "with open(sys.argv[1], 'rb') as f: d = plistlib.load(f)\n"
      "with open(sys.argv[1], 'wb') as f: plistlib.dump(d, f, fmt=plistlib.FMT_BINARY)\n";
  Time ours, python;
  bool haveOurs = true, havePython = true;
  for (int r = 0; r < rounds; ++r) {
    Copy(input, work);
    Time t = RunChild({plutil, "-convert", "binary1", work});
    if (t.wall < 0) haveOurs = false;
    ours.Keep(t);
    Copy(input, work);
    t = RunChild({"python3", "-c", script, work});
    if (t.wall < 0) havePython = false;
    python.Keep(t);
  }
  std::remove(input.c_str());
  std::remove(work.c_str());

  if (!haveOurs) {
    std::printf("  plutil (%s) failed\n", plutil.c_str());
    return 1;
  }
  std::printf("  plutil    cpu %7.2f s   wall %7.2f s\n", ours.cpu, ours.wall);
  if (!havePython) {
    std::printf("  python3 with plistlib is not available: no ratio\n");
    return 0;
  }
  std::printf("  plistlib  cpu %7.2f s   wall %7.2f s\n", python.cpu, python.wall);
  std::printf("  ratio plutil/plistlib: cpu %.2f, wall %.2f (target: at most 2)\n", ours.cpu / python.cpu,
              ours.wall / python.wall);
  return 0;
}
