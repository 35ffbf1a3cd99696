#include "appframe/ProgramStart.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/TextConv.h"
#include "support/LinesLog.h"
#include "support/TempDir.h"

namespace {

// Whether Pid is a child of this process that ended and was never waited for.
bool PsIsZombieChild(const std::string& Pid) {
  std::ifstream In("/proc/" + Pid + "/stat");
  std::string Stat;
  if (!std::getline(In, Stat)) return false;
  // "<pid> (<name>) <state> <ppid> ...": the name may hold blanks, so read after its ")".
  const size_t Close = Stat.rfind(')');
  if (Close == std::string::npos || Close + 4 > Stat.size()) return false;
  const char State = Stat[Close + 2];
  const long Parent = std::strtol(Stat.c_str() + Close + 4, nullptr, 10);
  return State == 'Z' && Parent == static_cast<long>(getpid());
}

std::string PsFirstLine(const std::string& Path) {
  std::ifstream In(Path);
  std::string Line;
  std::getline(In, Line);
  return Line;
}

TEST(ProgramStart, StartsWithAnArgumentVectorReportsFailuresAndReapsEveryChild) {
  TLinesLog* Log = InstallLinesLog();
  TTempDir Dir;
  const std::string Pids = Dir.File("pids.txt");
  const std::string Record = "echo $$ >> '" + Pids + "'; ";
  struct TCase {
    const char* Name;
    std::vector<std::string> Argv;
    std::string Directory;
    int Result;
    std::u16string LogLine;  // empty: none expected
  };
  const TCase Cases[] = {
      {"no such program", {"no-such-program-5d1c"}, "", ENOENT,
       u"Could not start no-such-program-5d1c (No such file or directory)"},
      {"no program at all", {}, "", ENOENT, u""},
      {"an empty program name", {""}, "", ENOENT, u""},
      {"a missing working folder", {"sh", "-c", "true"}, Dir.File("gone"), ENOENT, u"Could not start sh ("},
      {"an exit status", {"sh", "-c", Record + "exit 3"}, "", 0, u"Started program sh ended with status 3"},
      {"a signal", {"sh", "-c", Record + "kill -TERM $$"}, "", 0, u"Started program sh ended by signal 15"},
      // The working folder, and standard input from /dev/null (cat ends at once, never waits).
      {"a working folder", {"sh", "-c", Record + "pwd > where.txt; cat > input.txt"}, Dir.Path(), 0, u""},
      // Blanks, quotes and shell words arrive as the one argument they are.
      {"literal arguments", {"sh", "-c", Record + "printf '%s' \"$1\" > arg.txt", "x", "a \"b\"; $(echo c) `d`"}, Dir.Path(), 0,
       u""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(StartAndReap(C.Argv, C.Directory), C.Result);
    ASSERT_TRUE(WaitForStartedPrograms(10000));
    if (!C.LogLine.empty()) {
      EXPECT_TRUE(Log->Has(C.LogLine));
    }
  }
  EXPECT_EQ(PsFirstLine(Dir.File("where.txt")), Dir.Path());
  EXPECT_EQ(TTempDir::Read(Dir.File("input.txt")), "");
  EXPECT_EQ(TTempDir::Read(Dir.File("arg.txt")), "a \"b\"; $(echo c) `d`");
  EXPECT_FALSE(Log->Has(u"Started program sh ended with status 0"));

  // Every child that started was waited for: none is left a zombie.
  std::ifstream In(Pids);
  int Started = 0;
  for (std::string Pid; std::getline(In, Pid); ++Started) EXPECT_FALSE(PsIsZombieChild(Pid)) << Pid;
  EXPECT_EQ(Started, 4);
}

}  // namespace

// A thread that holds the stop signals back, as every thread of the player does, forks as a
// library does: the child begins with the mask the program started with, and a program it
// runs ends on SIGTERM.
TEST(ProgramStart, ForkedChildrenBeginWithTheMaskTheProgramStartedWith) {
  sigset_t Start;
  pthread_sigmask(SIG_BLOCK, nullptr, &Start);
  ASSERT_EQ(sigismember(&Start, SIGTERM), 0) << "the test starts with SIGTERM held back";
  SetForkedChildSignalMask(Start);
  sigset_t Stop;
  sigemptyset(&Stop);
  sigaddset(&Stop, SIGINT);
  sigaddset(&Stop, SIGTERM);
  sigset_t Saved;
  pthread_sigmask(SIG_BLOCK, &Stop, &Saved);
  std::string ChildMask;
  int ProgramStatus = 0;
  std::thread Library([&] {
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const pid_t Child = fork();
    if (Child == 0) {
      sigset_t Mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &Mask);
      const char Held[2] = {sigismember(&Mask, SIGINT) ? 'I' : '-', sigismember(&Mask, SIGTERM) ? 'T' : '-'};
      (void)!write(Pipe[1], Held, 2);
      _exit(0);
    }
    close(Pipe[1]);
    char Buf[2];
    ChildMask.assign(Buf, static_cast<size_t>(std::max<ssize_t>(read(Pipe[0], Buf, 2), 0)));
    close(Pipe[0]);
    waitpid(Child, nullptr, 0);
    // A program run by a forked child: SIGTERM ends it.
    const pid_t Program = fork();
    if (Program == 0) {
      execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Until it runs the program (its name in /proc), then the signal.
    for (int I = 0; I < 10000; ++I) {
      std::ifstream Comm("/proc/" + std::to_string(Program) + "/comm");
      std::string Name;
      if (std::getline(Comm, Name) && Name == "sleep") break;
      usleep(1000);
    }
    kill(Program, SIGTERM);
    // One that holds the signal back would sleep on: it is killed after ten seconds.
    pid_t Ended = 0;
    for (int I = 0; I < 10000 && Ended == 0; ++I) {
      Ended = waitpid(Program, &ProgramStatus, WNOHANG);
      if (Ended == 0) usleep(1000);
    }
    if (Ended == 0) {
      kill(Program, SIGKILL);
      waitpid(Program, &ProgramStatus, 0);
    }
  });
  Library.join();
  pthread_sigmask(SIG_SETMASK, &Saved, nullptr);
  EXPECT_EQ(ChildMask, "--") << "I: SIGINT held back in the child, T: SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(ProgramStatus) && WTERMSIG(ProgramStatus) == SIGTERM) << "status " << ProgramStatus;
}
