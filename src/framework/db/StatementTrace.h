#pragma once
// For tests and benchmarks: counts the statements the engine runs, on every connection opened while a
// counter lives, whose SQL text contains a given fragment. Counters alive together each count.
#include <functional>
#include <string>
#include <vector>

namespace fw::db::testing {

class StatementCounter {
 public:
  explicit StatementCounter(std::string fragment);
  ~StatementCounter();
  StatementCounter(const StatementCounter&) = delete;
  StatementCounter& operator=(const StatementCounter&) = delete;

  // Statements started since the counter was made or last reset.
  int Count() const { return static_cast<int>(seen_.size()); }
  // Their SQL texts with the bound values filled in, in the order they ran.
  const std::vector<std::string>& Seen() const { return seen_; }
  // How many of them were compiled for that run (the rest were prepared before and kept).
  int Compiled() const { return compiled_; }
  void Reset() { seen_.clear(), compiled_ = 0; }
  // Runs `act` with the text of each statement counted from now on, as it starts (before its first
  // step, on the thread that runs it): what a test has another program do at a known point of a
  // command. An empty one runs nothing.
  void OnEach(std::function<void(const std::string& sql)> act) { act_ = std::move(act); }

  // Engine use.
  void Record(const char* expandedSql, bool firstRun);

 private:
  std::string fragment_;
  std::vector<std::string> seen_;
  int compiled_ = 0;
  std::function<void(const std::string&)> act_;
};

}  // namespace fw::db::testing
