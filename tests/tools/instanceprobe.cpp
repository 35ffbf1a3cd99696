// instanceprobe [hold]: starts up as the program does, then prints whether another copy of
// this executable runs ("1" or "0") and the path of its lock file, one per line. With "hold"
// it keeps running (and holding the lock, when it got it) until its input ends, and asks again
// for every line it reads, printing the answer ("1" or "0") on a line of its own.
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
    for (int C; (C = std::fgetc(stdin)) != EOF;) {
      if (C != '\n') continue;
      std::printf("%d\n", OtherInstanceRunning() ? 1 : 0);
      std::fflush(stdout);
    }
  }
  return 0;
}
