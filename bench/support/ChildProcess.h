#pragma once
// Programs a benchmark starts in processes of their own: the path of a program built beside
// the benchmark, and a run that collects the child's standard output and resource usage.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace benchchild {

// Name in the folder of the running program.
inline std::string SiblingProgram(const char* Name) {
  char Self[4096];
  const ssize_t N = readlink("/proc/self/exe", Self, sizeof Self - 1);
  if (N <= 0) return Name;
  std::string Path(Self, static_cast<size_t>(N));
  return Path.substr(0, Path.rfind('/') + 1) + Name;
}

// Runs Argv (Argv[0] the program, looked up on PATH) and gives its standard output and, when
// Usage is given, its resource usage (ru_maxrss its peak resident memory in KiB); false when
// it cannot be started or does not end with status 0.
inline bool RunChild(const std::vector<std::string>& Argv, std::string& Out, rusage* Usage = nullptr) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return false;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
  std::vector<char*> Args;
  for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
  Args.push_back(nullptr);
  pid_t Child = 0;
  const int Spawned = posix_spawnp(&Child, Args[0], &Actions, nullptr, Args.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  close(Pipe[1]);
  Out.clear();
  char Buf[256];
  for (ssize_t N; Spawned == 0 && (N = read(Pipe[0], Buf, sizeof Buf)) != 0;)
    if (N > 0) Out.append(Buf, static_cast<size_t>(N));
    else if (errno != EINTR) break;
  close(Pipe[0]);
  if (Spawned != 0) return false;
  int Status = 0;
  rusage Own{};
  while (wait4(Child, &Status, 0, Usage ? Usage : &Own) < 0 && errno == EINTR) {
  }
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

}  // namespace benchchild
