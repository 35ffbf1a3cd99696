#include "support/ToolScript.h"

#include <stdexcept>

#include "support/ChildProcess.h"

void RunToolScript(const std::string& Script, const std::vector<std::string>& Args) {
  // python3 as the PATH finds it.
  std::vector<std::string> Argv{"/usr/bin/env", "python3", std::string(VYK_TESTS_DIR) + "/tools/" + Script};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  int Status = -1;
  RunProgram(Argv, Status);
  if (Status != 0) throw std::runtime_error(Script + " failed");
}
