#pragma once
// Runs the desktop's dialog program zenity (found on PATH, started with an argument vector,
// never through a shell) and collects what it prints. While it runs, the GUI thread keeps the
// application's loop going so that windows repaint, but the program's windows get no key or
// mouse input, as under a modal dialog; when the application terminates meanwhile, zenity is
// asked to end (SIGTERM).
#include <cstddef>
#include <string>
#include <vector>

enum class TZenityOutcome : uint8_t {
  Exited,      // Status holds the exit status
  NotFound,    // no zenity on PATH
  Failed,      // it could not be started, was killed, or printed more than MaxZenityOutput
  Terminated,  // the application terminated while it ran
};

struct TZenityRun {
  TZenityOutcome Outcome = TZenityOutcome::Failed;
  int Status = -1;
  std::string Output;  // standard output (standard error goes to the log)
};

// The most standard output kept; a zenity printing more is ended and the run fails.
constexpr std::size_t MaxZenityOutput = std::size_t(16) << 20;

TZenityRun RunZenity(const std::vector<std::string>& Args);
