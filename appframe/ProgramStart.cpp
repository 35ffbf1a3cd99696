#include "appframe/ProgramStart.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "foundation/Log.h"
#include "foundation/TextConv.h"

extern char** environ;

namespace {

// Programs started and not reaped yet.
std::mutex StartedLock;
std::condition_variable StartedEnded;
int StartedRunning = 0;

void ReapStartedProgram(pid_t Pid, std::string Name) {
  int Status = 0;
  pid_t W;
  do {
    W = waitpid(Pid, &Status, 0);
  } while (W < 0 && errno == EINTR);
  if (W == Pid) {
    if (WIFEXITED(Status) && WEXITSTATUS(Status) != 0)
      GetLog()->Log(u"Started program " + FromUtf8(Name) + u" ended with status " +
                    FromUtf8(std::to_string(WEXITSTATUS(Status))));
    else if (WIFSIGNALED(Status))
      GetLog()->Log(u"Started program " + FromUtf8(Name) + u" ended by signal " +
                    FromUtf8(std::to_string(WTERMSIG(Status))));
  }
  std::lock_guard<std::mutex> G(StartedLock);
  --StartedRunning;
  StartedEnded.notify_all();
}

// The mask a forked child begins with, once set.
sigset_t ForkedChildMask;
std::once_flag ForkHandlerOnce;

// In the child of a fork (one thread, the forking one): only calls safe there.
void RestoreForkedChildMask() { pthread_sigmask(SIG_SETMASK, &ForkedChildMask, nullptr); }

}  // namespace

void SetForkedChildSignalMask(const sigset_t& Mask) {
  // Set before the handler exists; later changes come from the thread that starts the player,
  // before its threads fork.
  ForkedChildMask = Mask;
  std::call_once(ForkHandlerOnce, [] { pthread_atfork(nullptr, nullptr, &RestoreForkedChildMask); });
}

void SetChildSignalAttributes(posix_spawnattr_t& Attr) {
  sigset_t Empty, Defaults;
  sigemptyset(&Empty);
  sigemptyset(&Defaults);
  sigaddset(&Defaults, SIGPIPE);
  sigaddset(&Defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&Attr, &Empty);
  posix_spawnattr_setsigdefault(&Attr, &Defaults);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

int StartAndReap(const std::vector<std::string>& Argv, const std::string& Directory, bool QuietOutput) {
  if (Argv.empty() || Argv[0].empty()) return ENOENT;
  std::vector<std::string> Copies(Argv);
  std::vector<char*> Args;
  for (std::string& A : Copies) Args.push_back(A.data());
  Args.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  if (QuietOutput) {
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
  }
  if (!Directory.empty()) posix_spawn_file_actions_addchdir_np(&Actions, Directory.c_str());
  posix_spawnattr_t Attr;
  posix_spawnattr_init(&Attr);
  SetChildSignalAttributes(Attr);

  pid_t Pid = 0;
  const int Error = posix_spawnp(&Pid, Copies[0].c_str(), &Actions, &Attr, Args.data(), environ);
  posix_spawnattr_destroy(&Attr);
  posix_spawn_file_actions_destroy(&Actions);
  if (Error != 0) {
    GetLog()->Log(u"Could not start " + FromUtf8(Argv[0]) + u" (" + FromUtf8(std::strerror(Error)) + u")");
    return Error;
  }
  {
    std::lock_guard<std::mutex> G(StartedLock);
    ++StartedRunning;
  }
  // A thread of its own waits for this one child: waiting for that pid alone never takes the
  // exit status of a child some other code waits for.
  std::thread(ReapStartedProgram, Pid, Argv[0]).detach();
  return 0;
}

bool WaitForStartedPrograms(int TimeoutMs) {
  std::unique_lock<std::mutex> G(StartedLock);
  return StartedEnded.wait_for(G, std::chrono::milliseconds(TimeoutMs), [] { return StartedRunning == 0; });
}
