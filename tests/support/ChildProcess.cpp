/*
 * Starts a program with posix_spawn and talks to it over two pipes, one for its input and one for
 * its output. Reads and writes block and are retried when a signal interrupts them. Wait closes
 * both pipes, so output must be read before it; afterwards reads give empty text, writes give
 * false, and another Wait returns the stored status.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The environment with Env's entries in place of the variables they name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& Env) {
  std::vector<std::string> R;
  for (char** E = environ; *E; ++E) {
    const std::string Entry(*E);
    const std::string Name = Entry.substr(0, Entry.find('='));
    bool Replaced = false;
    // Names are compared up to the equals sign, so an entry for PATH does not displace PATHEXT.
    for (const std::string& New : Env) Replaced = Replaced || New.substr(0, New.find('=')) == Name;
    if (!Replaced) R.push_back(Entry);
  }
  R.insert(R.end(), Env.begin(), Env.end());
  return R;
}

// The pointers lead into Strings, which must outlive them unchanged; the closing null ends the
// list as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& Strings) {
  std::vector<char*> P;
  for (std::string& S : Strings) P.push_back(S.data());
  P.push_back(nullptr);
  return P;
}

}  // namespace

TChildProcess::TChildProcess(const std::vector<std::string>& Argv, const std::vector<std::string>& Env) {
  int In[2], Out[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child, where dup2 leaves just 0 and
  // 1. A child holding the write end of its own input would never see that input end.
  if (pipe2(In, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(Out, O_CLOEXEC) != 0) {
    close(In[0]);
    close(In[1]);
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
  posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
  std::vector<std::string> Args = Argv;
  std::vector<std::string> Vars = MergedEnvironment(Env);
  const std::vector<char*> ArgP = Pointers(Args), VarP = Pointers(Vars);
  const int Rc = posix_spawn(&FPid, ArgP[0], &Actions, nullptr, ArgP.data(), VarP.data());
  posix_spawn_file_actions_destroy(&Actions);
  // The parent gives up the child's ends; with Out[1] still open here, ReadAll would never reach
  // the end of the output.
  close(In[0]);
  close(Out[1]);
  FIn = In[1];
  FOut = Out[0];
  if (Rc != 0) {
    // The destructor does not run when the constructor throws, so the pipes are closed here.
    close(FIn);
    close(FOut);
    throw std::runtime_error("cannot start " + Argv[0] + ": " + std::strerror(Rc));
  }
}

TChildProcess::~TChildProcess() { Wait(); }

std::string TChildProcess::ReadLine() {
  std::string Line;
  char C;
  while (FOut >= 0) {
    const ssize_t N = read(FOut, &C, 1);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0 || C == '\n') break;
    Line += C;
  }
  return Line;
}

bool TChildProcess::WriteLine(const std::string& Line) {
  const std::string Text = Line + "\n";
  size_t Done = 0;
  while (FIn >= 0 && Done < Text.size()) {
    const ssize_t N = write(FIn, Text.data() + Done, Text.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += static_cast<size_t>(N);
  }
  return Done == Text.size();
}

std::string TChildProcess::ReadAll() {
  std::string All;
  char Buf[4096];
  while (FOut >= 0) {
    const ssize_t N = read(FOut, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    All.append(Buf, static_cast<size_t>(N));
  }
  return All;
}

int TChildProcess::Wait() {
  // Closing the input first lets a program that reads to the end of its input finish; waiting
  // first could last forever.
  if (FIn >= 0) close(FIn);
  FIn = -1;
  if (FPid > 0) {
    int Raw = 0;
    while (waitpid(FPid, &Raw, 0) < 0 && errno == EINTR) {
    }
    FStatus = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
    FPid = -1;
  }
  if (FOut >= 0) close(FOut);
  FOut = -1;
  return FStatus;
}

std::string RunProgram(const std::vector<std::string>& Argv, int& Status, const std::vector<std::string>& Env) {
  TChildProcess P(Argv, Env);
  std::string Out = P.ReadAll();
  Status = P.Wait();
  return Out;
}
