#include "appframe/Screen.h"

#include <atomic>

#include "imaging/FrameworkServices.h"

namespace {

// What a display reports when nothing better is known: the density of a standard screen.
constexpr TPoint StandardPixelsPerInch{96, 96};

std::atomic<TScreen*> GlobalScreen{nullptr};

TPoint ScreenPixelsPerInchFromScreen() { return GetScreen()->PixelsPerInch(); }

}  // namespace

TPoint TScreen::PixelsPerInch() {
  std::call_once(FPixelsPerInchRead, [this] { FPixelsPerInch = StandardPixelsPerInch; });
  return FPixelsPerInch;
}

TScreen* GetScreen() {
  TScreen* Screen = GlobalScreen.load(std::memory_order_acquire);
  if (Screen) return Screen;
  auto* Made = new TScreen;
  if (GlobalScreen.compare_exchange_strong(Screen, Made, std::memory_order_acq_rel)) return Made;
  Made->Free();
  return Screen;
}

void InitializeScreen() { ScreenPixelsPerInchHook = ScreenPixelsPerInchFromScreen; }
