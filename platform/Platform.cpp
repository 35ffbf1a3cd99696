/*
 * Chooses the process's window backend: SDL unless the headless one is asked for, with the
 * headless one as fallback. InstalledKind changes together with the backend and is Auto while none
 * is installed.
 */
#include "platform/Platform.h"

#include <string>

#include "foundation/Log.h"
#include "platform/PlatformError.h"
#include "platform/headless/HeadlessWndAPI.h"
#include "platform/sdl/SdlWndAPI.h"

namespace {
TPlatformKind InstalledKind = TPlatformKind::Auto;
}

TPlatformKind InitializePlatform(TPlatformKind Kind) {
  if (WndAPI()) return InstalledKind;
  if (Kind != TPlatformKind::Headless) {
    std::u16string Error;
    if (TWndAPI* Sdl = CreateSdlWndAPI(Error)) {
      SetWndAPI(Sdl);
      return InstalledKind = TPlatformKind::Sdl;
    }
    // Only an explicit request for SDL turns its failure into an error; Auto falls through.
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
