/*
 * Starts zenity with its output and errors on two pipes and waits for it while the GUI stays
 * alive. RunZenity is a polling loop that drains both pipes, checks whether the process has ended,
 * sends SIGTERM once if the output overflows or the application ends, and pumps window messages.
 * The drain reads until nothing is left, so the read ends must be non-blocking. Afterwards
 * overflow is judged first, then termination, then the exit status.
 */
#include "appframe/ZenityRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "appframe/Application.h"
#include "appframe/ProgramStart.h"
#include "foundation/Locks.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"

// POSIX leaves this declaration to the program; it is passed on so that zenity inherits the
// environment.
extern char** environ;

namespace {

// The most standard error kept for the log.
constexpr std::size_t ZenityMaxErrText = 64 * 1024;

// Logs one entry per non-empty line; the last needs no newline. "a\n\nb" gives two entries, a and
// b.
void ZenityLogErrors(const std::string& Err) {
  std::size_t Start = 0;
  while (Start < Err.size()) {
    std::size_t End = Err.find('\n', Start);
    if (End == std::string::npos) End = Err.size();
    if (End > Start) GetLog()->Log(u"File dialog: zenity: " + FromUtf8(Err.substr(Start, End - Start)));
    Start = End + 1;
  }
}

// Keeps the GUI thread's windows repainting without letting input reach them.
void ZenityPumpMessages() {
  TApplication* App = Application();
  if (!App || !IsMainThread() || !WndAPI()) return;
  TWndMsg M;
  // Key and mouse messages are taken out of the queue and dropped first; otherwise ProcessMessages
  // would deliver them to windows that should act as if under a modal dialog.
  while (WndAPI()->PeekMessage(M, wmKeyDown, wmSysChar, true)) {}
  while (WndAPI()->PeekMessage(M, wmMouseFirst, wmMouseLast, true)) {}
  App->ProcessMessages();
}

bool ZenityAppEnding() {
  TApplication* App = Application();
  return App && (App->Terminated() || App->Terminating());
}

// Reads what is there on Fd into Out (at most Limit bytes kept; Overflow set beyond); false at
// the end of the stream.
bool ZenityDrain(int Fd, std::string& Out, std::size_t Limit, bool& Overflow) {
  char Buf[65536];
  for (;;) {
    const ssize_t N = read(Fd, Buf, sizeof Buf);
    if (N > 0) {
      // With a limit of 10 and 8 bytes kept, a read of 5 appends 2 and sets Overflow. Reading goes
      // on past the limit so that the writer does not block on a full pipe.
      const std::size_t Room = Out.size() < Limit ? Limit - Out.size() : 0;
      Out.append(Buf, std::min<std::size_t>(Room, static_cast<std::size_t>(N)));
      if (static_cast<std::size_t>(N) > Room) Overflow = true;
      continue;
    }
    if (N == 0) return false;
    if (errno == EINTR) continue;
    // An empty pipe means the stream is still open; any other error is treated like its end.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace

TZenityRun RunZenity(const std::vector<std::string>& Args) {
  TZenityRun Run;
  int OutPipe[2], ErrPipe[2];
  // Close-on-exec keeps these descriptors out of the child; the copies that dup2 makes as 1 and 2
  // lack the flag and survive.
  if (pipe2(OutPipe, O_CLOEXEC) != 0) {
    GetLog()->Log(u"File dialog: no pipe for zenity (" + FromUtf8(std::strerror(errno)) + u")");
    return Run;
  }
  if (pipe2(ErrPipe, O_CLOEXEC) != 0) {
    GetLog()->Log(u"File dialog: no pipe for zenity (" + FromUtf8(std::strerror(errno)) + u")");
    close(OutPipe[0]);
    close(OutPipe[1]);
    return Run;
  }
  std::vector<char*> Argv;
  std::string Program = "zenity";
  Argv.push_back(Program.data());
  // The argument vector needs writable char pointers, so the strings are copied, and Copies must
  // stay unchanged until the spawn is done.
  std::vector<std::string> Copies(Args);
  for (std::string& A : Copies) Argv.push_back(A.data());
  Argv.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&Actions, OutPipe[1], 1);
  posix_spawn_file_actions_adddup2(&Actions, ErrPipe[1], 2);
  posix_spawnattr_t Attr;
  posix_spawnattr_init(&Attr);
  SetChildSignalAttributes(Attr);
  pid_t Pid = 0;
  const int SpawnError = posix_spawnp(&Pid, "zenity", &Actions, &Attr, Argv.data(), environ);
  posix_spawnattr_destroy(&Attr);
  posix_spawn_file_actions_destroy(&Actions);
  // The parent has to close its write ends, or reading would never reach the end of the stream.
  close(OutPipe[1]);
  close(ErrPipe[1]);
  if (SpawnError != 0) {
    close(OutPipe[0]);
    close(ErrPipe[0]);
    if (SpawnError == ENOENT) {
      GetLog()->Log(u"File dialog: zenity not found");
      Run.Outcome = TZenityOutcome::NotFound;
    } else {
      GetLog()->Log(u"File dialog: zenity could not be started (" + FromUtf8(std::strerror(SpawnError)) + u")");
    }
    return Run;
  }
  fcntl(OutPipe[0], F_SETFL, fcntl(OutPipe[0], F_GETFL) | O_NONBLOCK);
  fcntl(ErrPipe[0], F_SETFL, fcntl(ErrPipe[0], F_GETFL) | O_NONBLOCK);

  std::string Err;
  bool OutOpen = true, ErrOpen = true, Overflow = false, ErrOverflow = false, Signalled = false;
  bool Reaped = false, WaitFailed = false;
  int WaitStatus = 0;
  while (!Reaped) {
    pollfd Fds[2];
    nfds_t Count = 0;
    if (OutOpen) Fds[Count++] = {OutPipe[0], POLLIN, 0};
    if (ErrOpen) Fds[Count++] = {ErrPipe[0], POLLIN, 0};
    // The 10 ms limit keeps messages pumped and the exit noticed while zenity is silent. Once both
    // streams have ended, the sleep takes over so that the loop does not spin.
    if (Count) poll(Fds, Count, 10);
    else usleep(10000);
    if (OutOpen) OutOpen = ZenityDrain(OutPipe[0], Run.Output, MaxZenityOutput, Overflow);
    if (ErrOpen) ErrOpen = ZenityDrain(ErrPipe[0], Err, ZenityMaxErrText, ErrOverflow);
    if (!Reaped) {
      const pid_t W = waitpid(Pid, &WaitStatus, WNOHANG);
      if (W == Pid) Reaped = true;
      // waitpid gives 0 while zenity runs. A real error means its status can no longer be had, so
      // the loop ends instead of waiting forever.
      if (W < 0 && errno != EINTR) {
        Reaped = true;
        WaitFailed = true;
      }
    }
    if (Reaped) {
      // What it wrote before it ended is in the pipes now; a descendant that still holds them
      // open does not keep the dialog waiting.
      if (OutOpen) ZenityDrain(OutPipe[0], Run.Output, MaxZenityOutput, Overflow);
      if (ErrOpen) ZenityDrain(ErrPipe[0], Err, ZenityMaxErrText, ErrOverflow);
      break;
    }
    if (!Signalled && (Overflow || ZenityAppEnding())) {
      // The loop goes on after the signal, so the process is still reaped and its pipes are
      // drained.
      kill(Pid, SIGTERM);
      Signalled = true;
    }
    ZenityPumpMessages();
  }
  close(OutPipe[0]);
  close(ErrPipe[0]);
  ZenityLogErrors(Err);

  if (Overflow) {
    GetLog()->Log(u"File dialog: zenity printed more than the dialog takes; its answer is dropped");
    Run.Output.clear();
    return Run;
  }
  if (Signalled) {
    GetLog()->Log(u"File dialog: zenity ended as the application terminates");
    Run.Outcome = TZenityOutcome::Terminated;
    Run.Output.clear();
    return Run;
  }
  if (WaitFailed) {
    GetLog()->Log(u"File dialog: zenity's exit status is lost (" + FromUtf8(std::strerror(errno)) + u")");
  } else if (WIFEXITED(WaitStatus)) {
    Run.Outcome = TZenityOutcome::Exited;
    Run.Status = WEXITSTATUS(WaitStatus);
  } else if (WIFSIGNALED(WaitStatus)) {
    // Death by a signal is reported as shells do, so SIGKILL (9) gives 137, while Outcome stays
    // Failed.
    Run.Status = 128 + WTERMSIG(WaitStatus);
  }
  return Run;
}
