#include "appframe/ProgramStart.h"

#include <cerrno>

int StartAndReap(const std::vector<std::string>& Argv, const std::string& Directory) {
  (void)Argv;
  (void)Directory;
  return ENOSYS;
}

bool WaitForStartedPrograms(int TimeoutMs) {
  (void)TimeoutMs;
  return true;
}
