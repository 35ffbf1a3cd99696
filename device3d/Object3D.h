#pragma once
// Objects that hold device objects on behalf of a 3D screen, and the messenger that tells a
// screen its draw device went away.
#include <cstdint>

#include "foundation/Locks.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class T3DScreen;

// Registered with its screen from construction to Dispose; drops its device objects on demand.
class T3DObject : public TRefObject {
 public:
  // Screen must not be nil; registers under the screen's object lock.
  explicit T3DObject(T3DScreen* Screen);
  // Releases the device objects and unregisters in constant time (the last entry moves in).
  void Dispose() override;
  // Drops every device object; the object stays usable and makes them again on next use.
  virtual void ReleaseDeviceResource() = 0;

  // Nil once the screen was disposed first.
  T3DScreen* Screen;
  int32_t Index = -1;
  // The screen's object-list lock (one count held).
  TRef<TCriticalSection> Lock;
};

// Lives in a draw device's owned objects; its Dispose clears the screen's draw device.
class TDeviceKilledMessenger : public TRefObject {
 public:
  explicit TDeviceKilledMessenger(T3DScreen* Screen) : Screen(Screen) {}
  void Dispose() override;

  T3DScreen* Screen;
};
