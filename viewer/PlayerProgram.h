#pragma once
// The player's start-up, run and end as one function: the main program calls it with its
// arguments and ends the process with the status it returns; test tools call it with hooks
// that watch the run.
#include <cstdint>
#include <functional>

class TMainForm;

// What a caller of RunPlayer may watch. Every hook is optional and runs on the GUI thread; the
// program itself passes none.
struct TPlayerHooks {
  // Once the main form exists, before the show named on the command line opens.
  std::function<void(TMainForm& Form)> MainFormMade;
  // After each frame of the show was presented, with the show position (ms) the viewer
  // reported last.
  std::function<void(TMainForm& Form, int32_t Position)> FramePresented;
};

// Starts the player on the command line Argv (Argv[0] the program), opens the show it names,
// plays it until the form closes and ends the services that must end cleanly. Returns the exit
// status (TPlayerExitStatus). Call once per process: the process-wide services it starts are not
// finalised (the process ends next).
int RunPlayer(int Argc, const char* const* Argv, const TPlayerHooks& Hooks = {});
