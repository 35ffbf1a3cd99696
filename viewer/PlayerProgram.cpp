#include "viewer/PlayerProgram.h"

#include "viewer/PlayerExit.h"

int RunPlayer(int Argc, const char* const* Argv, const TPlayerHooks& Hooks) {
  (void)Argc;
  (void)Argv;
  (void)Hooks;
  return PlayerExitStatus();
}
