#pragma once
// The player process's exit status: what the run ended with. The main program returns it from
// RunPlayer and ends the process with it; the main form and the program's top-level handlers
// set it.

enum TPlayerExitStatus {
  // A show opened and the player closed.
  pesOk = 0,
  // No show could be opened (not found, damaged, wrong version, no slides, access refused,
  // the open dialog cancelled, a screen saver already running, the colour-depth gate, no
  // OpenGL of any kind).
  pesNoShow = 1,
  // An unexpected exception ended the program (its text is in the log), or a library called
  // exit() while it ran.
  pesException = 2,
  // The display went away while the player ran (the X server ended); the log says so.
  pesDisplayLost = 3,
};

// Sets the status the process will end with (also the application's ProcessExitCode, used
// when its shutdown has to end the process).
void SetPlayerExitStatus(TPlayerExitStatus Status);
// The status set last; pesOk before any call.
TPlayerExitStatus PlayerExitStatus();
