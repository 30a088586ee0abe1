// The store's opening at start (DBModule::OpenDatabase, the path the main window takes before anything
// else touches the store) with many unrelated files beside the data file, against the same opening
// with none. The two are alternated in one run, so a busy machine slows both alike.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/Testing.h"
#include "framework/db/Database.h"
#include "store/DBModule.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_start: %s\n", why.c_str());
  std::exit(1);
}

// One start of the store with `home` as the user's home folder; the connection is let go after it,
// as a new process would start without one.
Time StartIn(const std::string& home) {
  fw::testing::SetHomeForSpecialFolders(home);
  Clock clock;
  const bool opened = DBModule::OpenDatabase();
  Time t = clock.Stop();
  if (!opened) Fail("the store did not open in " + home);
  DBModule::db->Close();
  DBModule::db.reset();
  return t;
}

// The floor: one plain read of every name in `folder`, nothing kept, nothing else looked at. Looking
// for what the program left there cannot cost less than this.
Time ReadFolder(const std::string& folder) {
  Clock clock;
  long names = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) Fail("cannot read " + folder);
  while (::readdir(dir)) ++names;
  ::closedir(dir);
  Time t = clock.Stop();
  if (names < 2) Fail("no names in " + folder);
  return t;
}

// Files a user keeps in Documents, none of them anything the program made.
void AddUnrelatedFiles(const std::string& folder, long count) {
  for (long i = 0; i < count; ++i) {
    const char* kind = i % 3 == 0 ? ".odt" : i % 3 == 1 ? ".pdf" : ".txt";
    const std::string path = folder + "/Letter " + std::to_string(i) + kind;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::close(fd) != 0) Fail("cannot make " + path);
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const long files = argc > 1 ? std::atol(argv[1]) : 20000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
  const std::string parent = argc > 3 ? argv[3] : "/tmp";

  int qtArgc = 1;
  char name[] = "bench_start";
  char* qtArgv[] = {name, nullptr};
  fw::App app(qtArgc, qtArgv);

  const std::string root = parent + "/orv-bench-start-" + std::to_string(::getpid());
  const std::string bare = root + "/bare", full = root + "/full";
  std::error_code ec;
  fs::create_directories(bare + "/Documents", ec);
  fs::create_directories(full + "/Documents", ec);
  if (ec) Fail("cannot make " + root);
  AddUnrelatedFiles(full + "/Documents", files);
  // No seed: each home's first start makes its data file, and every measured start opens it.
  DBModule::SeedFolder(fw::FolderItem::FromPath(root));
  StartIn(bare);
  StartIn(full);

  // Alternated, the order turning every round (bare-full-read, full-read-bare, read-bare-full).
  std::vector<double> wallRatio, cpuRatio, floorWallRatio, floorCpuRatio, bareWall, fullWall, readWall, bareCpu,
      fullCpu, readCpu;
  for (int r = 0; r < rounds; ++r) {
    Time b, f, d;
    for (int step = 0; step < 3; ++step) {
      switch ((r + step) % 3) {
        case 0: b = StartIn(bare); break;
        case 1: f = StartIn(full); break;
        default: d = ReadFolder(full + "/Documents"); break;
      }
    }
    bareWall.push_back(b.wall), fullWall.push_back(f.wall), readWall.push_back(d.wall);
    bareCpu.push_back(b.cpu), fullCpu.push_back(f.cpu), readCpu.push_back(d.cpu);
    wallRatio.push_back(f.wall / b.wall), cpuRatio.push_back(f.cpu / b.cpu);
    floorWallRatio.push_back(f.wall / (b.wall + d.wall)), floorCpuRatio.push_back(f.cpu / (b.cpu + d.cpu));
  }
  fw::testing::SetHomeForSpecialFolders("");

  std::printf("store start, %d alternated rounds, medians:\n", rounds);
  std::printf("  empty Documents:                %8.3f ms wall, %8.3f ms cpu\n", Median(bareWall) * 1e3,
              Median(bareCpu) * 1e3);
  std::printf("  %6ld unrelated files:          %8.3f ms wall, %8.3f ms cpu\n", files, Median(fullWall) * 1e3,
              Median(fullCpu) * 1e3);
  std::printf("  one plain read of their names: %8.3f ms wall, %8.3f ms cpu\n", Median(readWall) * 1e3,
              Median(readCpu) * 1e3);
  std::printf("  ratio with files / without:             %7.3f wall, %7.3f cpu   (target: at most 1.1)\n",
              Median(wallRatio), Median(cpuRatio));
  std::printf("  ratio with files / (without + one read): %7.3f wall, %7.3f cpu\n", Median(floorWallRatio),
              Median(floorCpuRatio));
  fs::remove_all(root, ec);
  return 0;
}
