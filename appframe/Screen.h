#pragma once
// TScreen: the display as the rest of the program asks about it. So far it answers the
// screen's pixels per inch; the window backend does not report a display density yet, so the
// answer is the standard 96 x 96.
#include <mutex>

#include "foundation/Rect.h"
#include "foundation/RefObject.h"

class TScreen : public TRefObject {
 public:
  // (x, y) pixels per inch, read once and cached.
  TPoint PixelsPerInch();

 private:
  std::once_flag FPixelsPerInchRead;
  TPoint FPixelsPerInch{0, 0};  // 0 until first asked
};

// The global screen, made on first use (any thread).
TScreen* GetScreen();
// Installs the screen's pixels per inch as the imaging hook (imaging/FrameworkServices.h).
void InitializeScreen();
