#include "appframe/Screen.h"

#include "imaging/FrameworkServices.h"

namespace {

// What a display reports when nothing better is known: the density of a standard screen.
constexpr TPoint StandardPixelsPerInch{96, 96};

TPoint ScreenPixelsPerInchFromScreen() { return GetScreen()->PixelsPerInch(); }

}  // namespace

TPoint TScreen::PixelsPerInch() {
  std::call_once(FPixelsPerInchRead, [this] { FPixelsPerInch = StandardPixelsPerInch; });
  return FPixelsPerInch;
}

TScreen* GetScreen() {
  static TScreen* const Screen = new TScreen;  // lives to the end of the process
  return Screen;
}

void InitializeScreen() { ScreenPixelsPerInchHook = ScreenPixelsPerInchFromScreen; }
