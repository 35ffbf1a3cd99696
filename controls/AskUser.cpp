#include "controls/AskUser.h"

#include <string>

#include "platform/Platform.h"
#include "platform/WndAPI.h"

bool ForceModalDialogs = false;

bool CanAskUser() {
  if (ForceModalDialogs) return true;
  if (CurrentPlatformKind() != TPlatformKind::Sdl) return false;
  TWndAPI* Api = WndAPI();
  if (!Api) return false;
  const std::string Driver = Api->VideoDriverName();
  return Driver != "offscreen" && Driver != "dummy";
}
