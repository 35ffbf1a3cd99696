#pragma once
// The player's start-up, run and end as one function: the main program calls it with its
// arguments and ends the process with the status it returns; test tools call it with hooks
// that watch the run.
#include <functional>

#include "appframe/wnd/Platform.h"

class TMainForm;

// What a caller of RunPlayer may choose and watch. The program itself passes the defaults.
struct TPlayerHooks {
  // The window backend: Auto takes the window system, or runs without a window when there
  // is no display.
  TPlatformKind Platform = TPlatformKind::Auto;
  // On the GUI thread once the main form exists with its viewer, before the show named on the
  // command line opens and before the message loop runs.
  std::function<void(TMainForm& Form)> MainFormMade;
};

// Starts the player on the command line Argv (Argv[0] the program), opens the show it names
// on the first turn of the message loop, plays it until the form closes and returns the exit
// status (TPlayerExitStatus, viewer/PlayerExit.h). It also installs the process's terminate
// handler, which logs and ends the process with pesException, guards its thread against a
// library's exit() (foundation/ExitGuard.h; pesException too) and ends the process with
// pesDisplayLost, after a log line, when the display goes away. Call once per process: the
// services it starts are not finalised, as the process ends next.
int RunPlayer(int Argc, const char* const* Argv, const TPlayerHooks& Hooks = {});
