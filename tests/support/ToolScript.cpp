#include "support/ToolScript.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

void RunToolScript(const std::string& Script, const std::vector<std::string>& Args) {
  // python3 as the PATH finds it.
  std::vector<std::string> Argv{"/usr/bin/env", "python3", std::string(VYK_TESTS_DIR) + "/tools/" + Script};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  int Status = -1;
  RunProgram(Argv, Status);
  if (Status != 0) throw std::runtime_error(Script + " failed");
}

std::string ToolScriptOutput(const std::string& Script, const std::vector<std::string>& Args) {
  // The key covers the script's text and its arguments, so an edited script makes new files.
  std::string Key = TTempDir::Read(std::string(VYK_TESTS_DIR) + "/tools/" + Script);
  for (const auto& A : Args) Key += '\0' + A;
  char Hash[32];
  std::snprintf(Hash, sizeof Hash, "%016zx", std::hash<std::string>{}(Key));
  const std::filesystem::path Cache = VYK_FIXTURE_CACHE;
  const std::filesystem::path Final = Cache / (Script + "-" + Hash);
  if (std::filesystem::is_directory(Final)) return Final.string();

  // Written into a folder of its own, then renamed into place in one step, so that processes
  // running at the same time never see a half-written set.
  std::filesystem::create_directories(Cache);
  std::string Work = (Cache / (Script + "-tmp-XXXXXX")).string();
  if (!mkdtemp(Work.data())) throw std::runtime_error("cannot create a fixture folder");
  std::vector<std::string> Argv{Work};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  try {
    RunToolScript(Script, Argv);
  } catch (...) {
    std::filesystem::remove_all(Work);
    throw;
  }
  std::error_code Ec;
  std::filesystem::rename(Work, Final, Ec);
  if (Ec) std::filesystem::remove_all(Work);  // another process got there first
  if (!std::filesystem::is_directory(Final)) throw std::runtime_error(Script + " left no fixtures");
  return Final.string();
}
