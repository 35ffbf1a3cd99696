#include "support/ToolScript.h"

#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>

extern char** environ;

void RunToolScript(const std::string& Script, const std::vector<std::string>& Args) {
  std::vector<std::string> Argv{"python3", std::string(VYK_TESTS_DIR) + "/tools/" + Script};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  std::vector<char*> Ptrs;
  for (auto& A : Argv) Ptrs.push_back(A.data());
  Ptrs.push_back(nullptr);
  pid_t Pid;
  if (posix_spawnp(&Pid, "python3", nullptr, nullptr, Ptrs.data(), environ) != 0)
    throw std::runtime_error("cannot start python3");
  int Status = 0;
  if (waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    throw std::runtime_error(Script + " failed");
}
