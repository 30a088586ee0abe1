#pragma once
// Runs one command line through /bin/sh and waits for it. The program's own bin folder comes
// first on the PATH, so the tools we ship (plutil) are found before any of the system's.
#include <string>

namespace fw {

class Shell {
 public:
  void Execute(const std::string& commandLine);
  // The command's exit status (-1 when it could not be started or was killed).
  int ErrorCode() const { return errorCode_; }
  // Everything it wrote, standard output and standard error together.
  std::string Result() const { return result_; }

 private:
  int errorCode_ = 0;
  std::string result_;
};

}  // namespace fw
