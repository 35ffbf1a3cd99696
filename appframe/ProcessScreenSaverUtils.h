#pragma once
// The screen-saver service of this program. The desktop has no "a screen saver runs" flag to
// set here, so the flag Running lives in the process: it is set while the program runs as a
// screen saver and tells other code (and, through the single-instance lock, nothing more)
// that it does.
#include "foundation/ScreenSaverUtils.h"

class TProcessScreenSaverUtils : public TScreenSaverUtils {
 public:
  // SetScreenSaverRunning.
  bool BeginSaverMode() override;
  // ResetScreenSaverRunning.
  bool EndSaverMode() override;
  // IsScreenSaverActive.
  bool InSaverMode() override;
};

// Sets Running; answers it.
bool SetScreenSaverRunning();
// Clears Running; answers whether it was set.
bool ResetScreenSaverRunning();
// Running, or another copy of the program runs (foundation/SingleInstance.h).
bool IsScreenSaverActive();
// Clears Running when it is set. The program calls it before it ends.
void ClearScreenSaverRunning();
