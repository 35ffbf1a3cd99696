// instanceprobe [hold]: starts up as the program does, then prints whether another copy of
// this executable runs ("1" or "0") and the path of its lock file, one per line. With "hold"
// it keeps running (and holding the lock, when it got it) until its input ends.
#include <cstdio>

#include "foundation/FileStream.h"
#include "foundation/SingleInstance.h"
#include "foundation/TextConv.h"

int main(int Argc, char**) {
  InitializeFileStreams();
  InitializeSingleInstance();
  std::printf("%d\n%s\n", OtherInstanceRunning() ? 1 : 0, ToUtf8(InstanceLockPath()).c_str());
  std::fflush(stdout);
  if (Argc > 1) {
    while (std::fgetc(stdin) != EOF) {
    }
  }
  return 0;
}
