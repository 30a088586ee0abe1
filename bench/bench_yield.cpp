// The cost of fw::Yield in a tight loop (a long import calls it once per byte), against an empty loop.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "framework/App.h"

int main(int argc, char** argv) {
  long calls = argc > 1 ? std::atol(argv[1]) : 10000000;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fw::App app(argc, argv);
  volatile long sink = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < calls; ++i) sink = sink + 1;
  auto t1 = std::chrono::steady_clock::now();
  for (long i = 0; i < calls; ++i) {
    fw::Yield();
    sink = sink + 1;
  }
  auto t2 = std::chrono::steady_clock::now();
  double base = std::chrono::duration<double>(t1 - t0).count();
  double ours = std::chrono::duration<double>(t2 - t1).count();
  std::printf("calls %ld\nempty loop %.4f s\nwith Yield %.4f s\nper call %.2f ns\n", calls, base, ours,
              (ours - base) * 1e9 / static_cast<double>(calls));
  return 0;
}
