#include "appframe/wnd/Platform.h"

#include <cstdlib>
#include <string>

#include "appframe/wnd/PlatformError.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "appframe/wnd/sdl/SdlWndAPI.h"
#include "foundation/Log.h"

namespace {
TPlatformKind InstalledKind = TPlatformKind::Auto;

// SDL's video drivers that show nothing. SDL falls back to one of them by itself when no
// display answers; asked for by name (SDL_VIDEODRIVER), they are what the caller wants.
bool ShowsNothing(const std::string& Driver) { return Driver == "offscreen" || Driver == "dummy" || Driver == "evdev"; }
bool DriverAskedFor() {
  const char* Asked = std::getenv("SDL_VIDEODRIVER");
  return Asked && *Asked;
}
}  // namespace

TPlatformKind InitializePlatform(TPlatformKind Kind) {
  if (WndAPI()) return InstalledKind;
  if (Kind != TPlatformKind::Headless) {
    std::u16string Error;
    if (TWndAPI* Sdl = CreateSdlWndAPI(Error)) {
      const std::string Driver = Sdl->VideoDriverName();
      if (Kind == TPlatformKind::Sdl || !ShowsNothing(Driver) || DriverAskedFor()) {
        SetWndAPI(Sdl);
        return InstalledKind = TPlatformKind::Sdl;
      }
      // No display: SDL took a driver of its own that shows nothing.
      Sdl->Free();
      Error = u"only SDL's \"" + std::u16string(Driver.begin(), Driver.end()) + u"\" driver answered";
    }
    if (Kind == TPlatformKind::Sdl) throw EPlatformError(u"The window system cannot be used: " + Error);
    GetLog()->Log(u"No window system (" + Error + u"): running without a display");
  }
  SetWndAPI(new THeadlessWndAPI);
  return InstalledKind = TPlatformKind::Headless;
}

void FinalizePlatform() {
  SetWndAPI(nullptr);
  InstalledKind = TPlatformKind::Auto;
}

TPlatformKind CurrentPlatformKind() { return InstalledKind; }
