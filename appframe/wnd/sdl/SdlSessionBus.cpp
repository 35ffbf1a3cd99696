#include "appframe/wnd/sdl/SdlSessionBus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
namespace sdlsessionbus_impl {

constexpr const char* AddressVariable = "DBUS_SESSION_BUS_ADDRESS";

// An address is a list of entries separated by ';', tried in turn.
bool AsksToStart(std::string_view Address) {
  for (size_t Start = 0; Start <= Address.size();) {
    const size_t End = std::min(Address.find(';', Start), Address.size());
    if (Address.substr(Start, End - Start).rfind("autolaunch:", 0) == 0) return true;
    Start = End + 1;
  }
  return false;
}

}  // namespace sdlsessionbus_impl
}  // namespace

TSessionBus FindSessionBus() {
  using namespace sdlsessionbus_impl;
  const char* Address = std::getenv(AddressVariable);
  if (Address && *Address) return AsksToStart(Address) ? TSessionBus::AskedToStart : TSessionBus::Given;
  // The library takes the runtime folder's socket only when it is this user's.
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat Info {};
  if (Runtime && *Runtime && lstat((std::string(Runtime) + "/bus").c_str(), &Info) == 0 && S_ISSOCK(Info.st_mode) &&
      Info.st_uid == getuid())
    return TSessionBus::AtRuntimeFolder;
  return TSessionBus::NoBus;
}

TSessionBus KeepSessionBusFromStarting() {
  const TSessionBus Bus = FindSessionBus();
  if (Bus == TSessionBus::NoBus) setenv(sdlsessionbus_impl::AddressVariable, "disabled:", 1);
  return Bus;
}
