#pragma once
// A second program reads the data file (it holds the engine's shared lock on it) until a process
// other than itself waits to write the file (it holds the engine's pending lock, as a writer does
// while it waits for the readers to go). Then it runs `act`, a change it makes meanwhile (to the
// file's path, say), and lets the file go: `act` runs at a known moment of the writer's wait.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include "support/RivalProcess.h"

namespace orvtest {

class ReadUntilWriterWaits {
 public:
  ReadUntilWriterWaits(const std::string& file, const std::string& key, const std::function<bool()>& act)
      : process_([=](RivalProcess& self) {
          sqlite3* h = nullptr;
          int rc = sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
          if (rc == SQLITE_OK && !key.empty()) rc = sqlite3_key(h, key.data(), static_cast<int>(key.size()));
          if (rc == SQLITE_OK) rc = sqlite3_exec(h, "BEGIN; select count(*) from sqlite_master", nullptr, nullptr, nullptr);
          // Its own descriptor stays open until the process ends: closing one would let go of the
          // engine's locks on the file.
          const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
          self.Report(rc == SQLITE_OK && fd >= 0 ? 'r' : 'x');
          // The writer's wait is a state that lasts until this program lets go, so looking again
          // every millisecond cannot miss it; only a hang, or the test's end, stops the looking.
          const auto hung = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs);
          bool waiting = false;
          while (!(waiting = WriterWaits(fd)) && !self.Stopped() && std::chrono::steady_clock::now() < hung)
            ::usleep(1000);
          self.Report(waiting && act() ? 'a' : 'x');
          sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
          sqlite3_close_v2(h);
          self.AwaitGo(kHangMs);
        }) {
    reading_ = process_.Next() == 'r';
  }

  bool Reading() const { return reading_; }
  // True once the writer was seen waiting and `act` has done its part.
  bool Acted() { return process_.Next() == 'a'; }

 private:
  // Another process holds the engine's pending byte of the file `fd` has open.
  static bool WriterWaits(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000;
    lock.l_len = 1;
    return ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  }

  RivalProcess process_;
  bool reading_ = false;
};

}  // namespace orvtest
