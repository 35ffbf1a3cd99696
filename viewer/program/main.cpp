// vykviewer: plays the show named on its command line (or the one appended to the program's
// own file) and ends with the status the run ended with.
#include <unistd.h>

#include "viewer/PlayerProgram.h"

// The program's own resources (program/resources: the window icon "MAINICON").
void RegisterProgramResources();

int main(int argc, char** argv) {
  RegisterProgramResources();
  const int Status = RunPlayer(argc, argv);
  // Straight out: the services the run started stay up to the end and nothing may run after
  // it (threads still winding down, static destructors, the leak report).
  _exit(Status);
}
