// playerprobe MODE [player options]: runs the player's start-up and main form (RunPlayer) on the
// headless backend in a state the program cannot be put in from outside, and ends with the
// player's status, as the program does (64 on a usage error). MODE:
//   throw    an exception thrown from the start-up once the main form exists
//   thread   an exception escaping a thread of its own once the main form exists
//   depth15  a display of 15 bits per pixel
//   open     an exception thrown while the show named on the command line opens (its engine
//            cannot be made)
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "viewer/PlayerProgram.h"
#include "viewer/ShowEngine.h"

int main(int argc, char** argv) {
  const std::string Mode = argc >= 2 ? argv[1] : "";
  if (Mode != "throw" && Mode != "thread" && Mode != "depth15" && Mode != "open") {
    std::fputs("usage: playerprobe (throw|thread|depth15|open) [player options]\n", stderr);
    return 64;
  }
  // The player sees its own command line: the program, then the options after the mode.
  std::vector<const char*> Args{argv[0]};
  for (int I = 2; I < argc; ++I) Args.push_back(argv[I]);
  TPlayerHooks Hooks;
  Hooks.Platform = TPlatformKind::Headless;
  if (Mode == "depth15") {
    // The backend RunPlayer then finds installed.
    InitializePlatform(TPlatformKind::Headless);
    HeadlessWndAPI()->SetDisplayMode(60, 15);
  } else if (Mode == "open") {
    SetShowEngineFactory([](T3DScreen*, bool, bool) -> TRef<TShowEngine> {
      throw std::runtime_error("playerprobe: thrown while the show opens");
    });
  } else {
    Hooks.MainFormMade = [InThread = Mode == "thread"](TMainForm&) {
      if (!InThread) throw std::runtime_error("playerprobe: thrown at start-up");
      std::thread([] { throw std::runtime_error("playerprobe: thrown in a thread"); }).join();
    };
  }
  _exit(RunPlayer(static_cast<int>(Args.size()), Args.data(), Hooks));
}
