// A preferences file whose root holds many empty dicts (as a hostile file can): reading, searching,
// saving and dumping it, at a quarter of the size and at the full size. Each step should grow with
// the size, not with its square, so the program still starts on such a file. Then a binary
// preferences file whose root holds one long array, read and saved through the store (each a
// plutil run as well as the store's own reading or writing), the same two sizes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>

#include "BenchClock.h"
#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/Shell.h"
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

struct Binary {
  Time load, save;  // wall (plutil runs as a child process) and the store's own processor time
};

// A binary file of one array of `members` short texts under the key "list", made by the store
// itself (an XML save converted with plutil), then read and saved.
Binary MeasureBinaryArray(long members, const std::string& path) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << "\t<key>list</key>\n\t<array>\n";
    for (long i = 0; i < members; ++i) out << "\t\t<string>v" << i << "</string>\n";
    out << "\t</array>\n</dict>\n</plist>\n";
  }
  fw::Shell sh;  // finds plutil in the bin folder, as the store does
  sh.Execute("plutil -convert binary1 " + fw::GetFolderItem(path)->ShellPath());
  Binary b;
  Clock c;
  plist doc(fw::GetFolderItem(path));
  b.load = c.Stop();
  const plistDictPtr list = doc.root->child("list");
  if (doc.error || !doc.isBinary || !list || list->count() != members)
    std::fprintf(stderr, "unexpected: %s\n", doc.errorMessage.c_str());
  doc.root->SetInteger("Left", 20);
  c = Clock();
  doc.Save(true);
  b.save = c.Stop();
  if (doc.error) std::fprintf(stderr, "unexpected: %s\n", doc.errorMessage.c_str());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const long children = argc > 1 ? std::atol(argv[1]) : 20000;
  const std::string folder = argc > 2 ? argv[2] : "/tmp";
  const long members = argc > 3 ? std::atol(argv[3]) : 80000;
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

  const Binary bq = MeasureBinaryArray(members / 4, path), bf = MeasureBinaryArray(members, path);
  std::ifstream sized(path, std::ios::binary | std::ios::ate);
  std::printf("a binary file of one array of %ld texts (%.0f KB), wall seconds and the store's own cpu seconds\n"
              "(and growth from %ld):\n",
              members, static_cast<double>(sized.tellg()) / 1e3, members / 4);
  sized.close();
  std::remove(path.c_str());
  for (const auto& [name, q, f] : {std::tuple{"load", bq.load, bf.load}, {"save", bq.save, bf.save}})
    std::printf("  %-5s %8.3f s  (x%.1f)   store %8.3f s  (x%.1f)\n", name, f.wall, q.wall > 0 ? f.wall / q.wall : 0.0,
                f.cpu, q.cpu > 0 ? f.cpu / q.cpu : 0.0);
  return 0;
}
