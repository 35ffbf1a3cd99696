// playerfault (throw|thread) [player options]: runs the player's start-up and main form
// (RunPlayer) on the headless backend with a fault once the main form exists: "throw" throws
// from the start-up itself, "thread" lets an exception escape a thread of its own. Ends with the
// player's status, as the program does; 64 on a usage error.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "viewer/PlayerProgram.h"

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "throw") != 0 && std::strcmp(argv[1], "thread") != 0)) {
    std::fputs("usage: playerfault (throw|thread) [player options]\n", stderr);
    return 64;
  }
  const bool InThread = std::strcmp(argv[1], "thread") == 0;
  // The player sees its own command line: the program, then the options after the mode.
  std::vector<const char*> Args{argv[0]};
  for (int I = 2; I < argc; ++I) Args.push_back(argv[I]);
  TPlayerHooks Hooks;
  Hooks.Platform = TPlatformKind::Headless;
  Hooks.MainFormMade = [InThread](TMainForm&) {
    if (!InThread) throw std::runtime_error("playerfault: thrown at start-up");
    std::thread([] { throw std::runtime_error("playerfault: thrown in a thread"); }).join();
  };
  _exit(RunPlayer(static_cast<int>(Args.size()), Args.data(), Hooks));
}
