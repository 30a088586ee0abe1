#pragma once
// A password change (Add or Remove Password) in a process of its own, which the kernel holds at the
// system calls the test picks: there the test looks at what the change has made so far, acts as
// another program would, lets the change go on, or kills it, as a crash or a power cut would.
#include <functional>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/db/Database.h"
#include "support/CallWatch.h"
#include "support/RivalProcess.h"

namespace orvtest {

class HeldChange {
 public:
  // Answers, for each call of the numbers watched, 0 to let it go, or a byte the process reports
  // before it waits for the test's go; `before` is how many watched calls came before it.
  using Pick = std::function<char(const HeldCall& call, int before)>;

  // The change opens the file at `path` with `key` (none when empty), then adds `password`, or
  // removes the password when that is empty, holding each call numbered in `calls` that `at` picks.
  // It reports 'x' when the file did not open, 'p' when this system lets no process hold its
  // calls, and at its end '1' when the change was made, or 'e' and the error message.
  HeldChange(const std::string& path, const std::string& key, const std::string& password,
             const std::vector<int>& calls, const Pick& at)
      : process_([=](RivalProcess& self) {
          fw::SQLDatabase d;
          d.DatabaseFile(fw::FolderItem::FromPath(path));
          if (!key.empty()) d.EncryptionKey(key);
          if (!d.Connect()) return self.Report('x');
          int seen = 0;  // counted on the watching thread alone
          CallWatch watch(calls, [&](const HeldCall& call) {
            if (const char c = at(call, seen++)) {
              self.Report(c);
              self.AwaitGo(kHangMs);
            }
          });
          if (!watch.Permitted()) return self.Report('p');
          const bool done = password.empty() ? d.Decrypt() : d.Encrypt(password);
          self.Report(done ? '1' : 'e');
          if (!done)
            for (char c : d.ErrorMessage()) self.Report(c);
        }) {}

  char Next() { return process_.Next(); }
  void Go() { process_.Go(); }
  // Ends the change where it is held.
  void Kill() { process_.Kill(); }
  // What the change reported once it ended.
  std::string Outcome() {
    std::string text;
    for (char c; (c = process_.Next()) != 0;) text += c;
    return text;
  }

 private:
  RivalProcess process_;
};

}  // namespace orvtest
