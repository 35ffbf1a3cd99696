#pragma once
// The screen-saver service: one global, replaceable object that the viewer asks when it runs
// as a screen saver. The platform layer installs its own at start-up; this base answers false
// to everything.
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TScreenSaverUtils : public TRefObject {
 public:
  // The program starts running as a screen saver.
  virtual bool BeginSaverMode() { return false; }
  // It stops.
  virtual bool EndSaverMode() { return false; }
  // A screen saver of this program runs (this process or another copy).
  virtual bool InSaverMode() { return false; }
};

// The current service; a TScreenSaverUtils is made when none is installed.
TScreenSaverUtils* GetScreenSaverUtils();
// Frees the current service and installs Service (nil allowed).
void SetScreenSaverUtils(TRef<TScreenSaverUtils> Service);
