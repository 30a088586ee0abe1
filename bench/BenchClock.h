#pragma once
// Timing and memory readings shared by the benchmark programs.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace bench {

inline double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Processor time of this thread: unlike the wall clock, not inflated by other work on the machine.
inline double Cpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The best of several rounds.
struct Time {
  double wall = 1e30, cpu = 1e30;
  void Keep(const Time& t) { wall = std::min(wall, t.wall), cpu = std::min(cpu, t.cpu); }
};

struct Clock {
  double wall0 = Now(), cpu0 = Cpu();
  Time Stop() const { return {Now() - wall0, Cpu() - cpu0}; }
};

inline long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

inline long RssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace bench
