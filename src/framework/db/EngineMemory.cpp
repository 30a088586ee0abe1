#include "framework/db/EngineMemory.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace fw::db {

namespace {

// Each block starts with its size, as the engine's own wrapper of the system allocator keeps it:
// eight bytes, which leave the block aligned as the engine needs.
constexpr size_t kHeader = sizeof(uint64_t);
// Small blocks come in sizes of 16, 32, ... 256 bytes, each large enough to hold the link to the
// next kept block of its size.
constexpr size_t kStep = 16;
constexpr int kSizes = 16;
constexpr size_t kLargestKept = kStep * kSizes;
// What one thread keeps at most.
constexpr size_t kKeptBytes = size_t{1} << 20;

// Per thread, so no lock is taken; trivially destructible, so a block freed while the program
// ends (a connection closed by a static's destructor) still finds it. A block may be freed on
// another thread than the one it came from: it is then kept by that thread.
struct Kept {
  void* first[kSizes];
  size_t bytes;
};
thread_local constinit Kept t_kept{};

size_t Rounded(size_t n) { return n <= kLargestKept ? (n + kStep - 1) / kStep * kStep : (n + 7) / 8 * 8; }

// The kept list of a block of `bytes`, or -1 for a block that is not kept.
int SizeIndex(size_t bytes) { return bytes <= kLargestKept && bytes % kStep == 0 ? int(bytes / kStep) - 1 : -1; }

size_t BlockSize(void* block) {
  uint64_t bytes = 0;
  std::memcpy(&bytes, static_cast<char*>(block) - kHeader, sizeof bytes);
  return static_cast<size_t>(bytes);
}

void* Headed(void* raw, size_t bytes) {
  if (!raw) return nullptr;
  const uint64_t size = bytes;
  std::memcpy(raw, &size, sizeof size);
  return static_cast<char*>(raw) + kHeader;
}

void* Malloc(int n) {
  if (n <= 0) return nullptr;
  const size_t bytes = Rounded(static_cast<size_t>(n));
  if (const int i = SizeIndex(bytes); i >= 0 && t_kept.first[i]) {
    void* block = t_kept.first[i];
    std::memcpy(&t_kept.first[i], block, sizeof(void*));
    t_kept.bytes -= bytes;
    return block;
  }
  return Headed(std::malloc(bytes + kHeader), bytes);
}

void Free(void* block) {
  if (!block) return;
  const size_t bytes = BlockSize(block);
  if (const int i = SizeIndex(bytes); i >= 0 && t_kept.bytes + bytes <= kKeptBytes) {
    std::memcpy(block, &t_kept.first[i], sizeof(void*));
    t_kept.first[i] = block;
    t_kept.bytes += bytes;
    return;
  }
  std::free(static_cast<char*>(block) - kHeader);
}

int Size(void* block) { return block ? static_cast<int>(BlockSize(block)) : 0; }

void* Realloc(void* block, int n) {
  if (!block) return Malloc(n);
  if (n <= 0) {
    Free(block);
    return nullptr;
  }
  const size_t have = BlockSize(block), want = Rounded(static_cast<size_t>(n));
  if (want == have) return block;
  // Two large blocks: the system may resize in place.
  if (SizeIndex(have) < 0 && SizeIndex(want) < 0)
    return Headed(std::realloc(static_cast<char*>(block) - kHeader, want + kHeader), want);
  void* moved = Malloc(n);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(have, want));
  Free(block);
  return moved;
}

int Roundup(int n) { return static_cast<int>(Rounded(static_cast<size_t>(std::max(n, 0)))); }
int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

const sqlite3_mem_methods kMethods = {Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};

}  // namespace

void GiveEngineItsMemory() { sqlite3_config(SQLITE_CONFIG_MALLOC, &kMethods); }

}  // namespace fw::db
