// The store's opening at start (DBModule::OpenDatabase, the path the main window takes before anything
// else touches the store) with many unrelated files beside the data file, against the same opening
// with none; and the look for what killed programs left there, which the start leaves for a second
// later, against one plain read of the folder's names. They are alternated in one run, so a busy
// machine slows all alike.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "framework/App.h"
#include "framework/AtomicFile.h"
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

// The look for leftovers a start in `home` leaves for later, made now: the same call the store makes.
Time LookIn(const std::string& home) {
  const std::string data = home + "/Documents/OvData.db";
  Clock clock;
  fw::SQLDatabase look;
  look.DatabaseFile(fw::FolderItem::FromPath(data));
  look.RemoveScratchFiles(fw::AbandonedCopies(".OvData.db.seed-"));
  return clock.Stop();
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

  // Alternated, in a new order every round: a step that follows the read of 20,000 names meets cold
  // caches, so no step may always follow the same one.
  enum Step { kBare, kFull, kLookBare, kLookFull, kRead, kSteps };
  std::mt19937 shuffle(20261213);
  std::vector<int> order = {kBare, kFull, kLookBare, kLookFull, kRead};
  std::vector<double> wall[kSteps], cpu[kSteps], startWallRatio, startCpuRatio, lookWallRatio, lookCpuRatio;
  for (int r = 0; r < rounds; ++r) {
    Time t[kSteps];
    std::shuffle(order.begin(), order.end(), shuffle);
    for (int step : order) {
      switch (step) {
        case kBare: t[kBare] = StartIn(bare); break;
        case kFull: t[kFull] = StartIn(full); break;
        case kLookBare: t[kLookBare] = LookIn(bare); break;
        case kLookFull: t[kLookFull] = LookIn(full); break;
        default: t[kRead] = ReadFolder(full + "/Documents"); break;
      }
    }
    for (int step = 0; step < kSteps; ++step) wall[step].push_back(t[step].wall), cpu[step].push_back(t[step].cpu);
    startWallRatio.push_back(t[kFull].wall / t[kBare].wall), startCpuRatio.push_back(t[kFull].cpu / t[kBare].cpu);
    lookWallRatio.push_back(t[kLookFull].wall / (t[kLookBare].wall + t[kRead].wall));
    lookCpuRatio.push_back(t[kLookFull].cpu / (t[kLookBare].cpu + t[kRead].cpu));
  }
  fw::testing::SetHomeForSpecialFolders("");

  auto line = [&](const char* what, Step step) {
    std::printf("  %-44s %8.3f ms wall, %8.3f ms cpu\n", what, Median(wall[step]) * 1e3, Median(cpu[step]) * 1e3);
  };
  const std::string withFiles = "with " + std::to_string(files) + " unrelated files:";
  std::printf("%d alternated rounds, medians\n", rounds);
  std::printf("the store's start\n");
  line("empty Documents:", kBare);
  line(withFiles.c_str(), kFull);
  std::printf("  ratio with files / without:                  %7.3f wall, %7.3f cpu   (target: at most 1.1)\n",
              Median(startWallRatio), Median(startCpuRatio));
  std::printf("the look for leftovers, a second after the start\n");
  line("empty Documents:", kLookBare);
  line(withFiles.c_str(), kLookFull);
  line("one plain read of those names:", kRead);
  std::printf("  ratio with files / (without + one read):     %7.3f wall, %7.3f cpu\n", Median(lookWallRatio),
              Median(lookCpuRatio));
  fs::remove_all(root, ec);
  return 0;
}
