#include "controls/AskUser.h"

#include <string>

#include "appframe/wnd/Platform.h"
#include "appframe/wnd/WndAPI.h"

bool ForceModalDialogs = false;

bool CanAskUser() {
  if (ForceModalDialogs) return true;
  if (CurrentPlatformKind() != TPlatformKind::Sdl) return false;
  TWndAPI* Api = WndAPI();
  if (!Api) return false;
  // "evdev" is SDL's dummy driver reading the input devices: it shows nothing either; no
  // driver name at all means no video is running.
  const std::string Driver = Api->VideoDriverName();
  return !Driver.empty() && Driver != "offscreen" && Driver != "dummy" && Driver != "evdev";
}
