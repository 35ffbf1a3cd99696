#pragma once
// The draw controller: owns the scene drawer of the viewer's 3D screen, keeps the view
// rectangle the engine and the slide loader thread read, and reports the state of the draw
// device (ready, lost and made again, changed).
#include <atomic>
#include <cstdint>

#include "device3d/Screen3D.h"
#include "foundation/Locks.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class T3DDrawer;
class TDrawItem;
class TVykDrawController;

// Holds the controller back; disposing it clears the controller's screen and messenger.
class TDeviceKilledMessenger2 : public TRefObject {
 public:
  explicit TDeviceKilledMessenger2(TVykDrawController* Controller) : Controller(Controller) {}
  void Dispose() override;

  TVykDrawController* Controller;  // not owned
};

// The engine's link to the drawer of its screen and to the state of the draw device.
class TVykDrawController : public TRefObject {
 public:
  // State bits of GetState.
  enum : uint32_t {
    dsDrawerReady = 1,  // the drawer exists and its screen is ready
    dsLost = 2,         // the renderer was lost since the drawer was last ready
    dsChanged = 4,      // Invalidate was called, or the view rectangle changed
    dsScreenReady = 8,  // the screen exists and is ready
  };

  // Takes a reference to Screen (may be nil).
  explicit TVykDrawController(T3DScreen* Screen);
  void Dispose() override;

  // Makes the drawer on first use and hooks the screen's events; makes sure the drawer's
  // shaders exist. Nothing without a screen.
  void InitDrawer();
  // The screen's event callback: code 1 (the renderer went) marks the device lost.
  void RndLost(T3DScreen* Sender, int32_t Code, intptr_t Param);
  // The next GetState reports a change.
  void Invalidate();
  // The view rectangle in pixels; read from any thread. A new one marks a change; whether it
  // was new.
  TRect GetViewRect();
  bool SetViewRect(const TRect& Rect);
  // The bits above; clears the change mark, and the lost mark once the drawer is ready again.
  uint32_t GetState();
  // Draws Item in View through the drawer; false without a drawer.
  bool DrawItem(TDrawItem* Item, const T3DViewInfo& View);

  TRef<T3DScreen> Screen;
  TRef<T3DDrawer> Drawer;
  TRef<TDeviceKilledMessenger2> Messenger;
  std::atomic<bool> Changed{false};
  // Set on the thread that sees the loss.
  std::atomic<bool> Lost{false};
  TRect ViewRect{0, 0, 0, 0};
  TRef<TCriticalSection> ViewLock;
  TRef<TScreenEvent> DeviceHook;
};
