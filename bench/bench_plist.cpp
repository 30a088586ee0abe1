// A preferences file whose root holds many empty dicts (as a hostile file can): reading, searching,
// saving and dumping it, at a quarter of the size and at the full size. Each step should grow with
// the size, not with its square, so the program still starts on such a file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchClock.h"
#include "framework/App.h"
#include "framework/FolderItem.h"
#include "plist/plist.h"

using namespace bench;

namespace {

struct Steps {
  double load = 0, find = 0, save = 0, dump = 0;
};

Steps Measure(long children, const std::string& path) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (long i = 0; i < children; ++i) out << "<key>k" << i << "</key><dict/>";
    out << "\n</dict>\n</plist>\n";
  }
  Steps s;
  double t = Cpu();
  plist doc(fw::GetFolderItem(path));
  s.load = Cpu() - t, t = Cpu();
  doc.Find("absent");
  s.find = Cpu() - t, t = Cpu();
  doc.Save();
  s.save = Cpu() - t, t = Cpu();
  std::string text;
  doc.root->DumpInto(text, 1);
  s.dump = Cpu() - t;
  if (doc.error || doc.root->count() != children) std::fprintf(stderr, "unexpected: %s\n", doc.errorMessage.c_str());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const long children = argc > 1 ? std::atol(argv[1]) : 20000;
  const std::string folder = argc > 2 ? argv[2] : "/tmp";
  const std::string path = folder + "/bench_plist_" + std::to_string(::getpid()) + ".plist";
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  fw::App app(qtArgc, qtArgv);
  const Steps quarter = Measure(children / 4, path), full = Measure(children, path);
  std::remove(path.c_str());
  std::printf("%ld empty dicts in the root, cpu seconds (and growth from %ld):\n", children, children / 4);
  const char* names[] = {"load", "find", "save", "dump"};
  const double q[] = {quarter.load, quarter.find, quarter.save, quarter.dump};
  const double f[] = {full.load, full.find, full.save, full.dump};
  for (int i = 0; i < 4; ++i) std::printf("  %-5s %8.3f s  (x%.1f)\n", names[i], f[i], q[i] > 0 ? f[i] / q[i] : 0.0);
  return 0;
}
