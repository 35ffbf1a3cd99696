// Any bytes as a D-Bus message from IBus (libdbus takes it apart first, as it does what comes
// on the connection): besides crashes and undefined behaviour it checks that a committed text
// taken is within the most taken and a key handed back has an X11 key code.
#include <dbus/dbus.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "appframe/wnd/sdl/SdlIBusMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  DBusMessage* M = dbus_message_demarshal(reinterpret_cast<const char*>(Data), static_cast<int>(Size), nullptr);
  if (!M) return 0;
  TImeAnswer A;
  std::string Why;
  if (ReadIBusSignal(M, "/org/freedesktop/IBus/InputContext_1", A, Why)) {
    if (A.Kind == TImeAnswer::Commit && A.Text.size() > IBusCommitMost) std::abort();
    if (A.Kind == TImeAnswer::Forward && A.Key.Keycode != 0 && A.Key.Keycode < 8) std::abort();
    if (!Why.empty()) std::abort();
  }
  dbus_message_unref(M);
  return 0;
}
