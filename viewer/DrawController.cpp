#include "viewer/DrawController.h"

#include "appframe/DrawRect.h"
#include "foundation/Log.h"
#include "foundation/Method.h"
#include "scene/DrawItem.h"
#include "scene/Drawer3D.h"

void TDeviceKilledMessenger2::Dispose() {
  if (Controller) {
    // The controller's reference is already taken out of its field when it lets go of the
    // messenger; clearing the field again releases nothing twice.
    Controller->Screen = nullptr;
    Controller->Messenger = nullptr;
    Controller = nullptr;
  }
  TRefObject::Dispose();
}

TVykDrawController::TVykDrawController(T3DScreen* AScreen)
    : Screen(ShareRef(AScreen)), Messenger(new TDeviceKilledMessenger2(this)), ViewLock(new TCriticalSection) {}

void TVykDrawController::Dispose() {
  // The hook unlinks itself from the screen's chain and the drawer gives its device objects
  // back to the screen: both go while the screen is still held.
  DeviceHook = nullptr;
  Drawer = nullptr;
  // The messenger clears Screen as it goes.
  Messenger = nullptr;
  Screen = nullptr;
  ViewLock = nullptr;
  TRefObject::Dispose();
}

void TVykDrawController::InitDrawer() {
  // A drawer needs a screen to draw on (its texture store refuses to start without one).
  if (!Screen && !Drawer) return;
  if (!Drawer) {
    Drawer = TRef<T3DDrawer>(new T3DDrawer(Screen.Get()));
    DeviceHook = nullptr;
    DeviceHook = TRef<TScreenEvent>(new TScreenEvent(Drawer->Screen));
    DeviceHook->OnEvent = MakeMethod<&TVykDrawController::RndLost>(this);
  }
  // Makes only what is missing.
  Drawer->CreateShaders();
}

void TVykDrawController::RndLost(T3DScreen*, int32_t Code, intptr_t) {
  if (Code != 1) return;
  Lost.store(true);
  GetLog()->Log(u"TVykDrawController.RndLost");
}

void TVykDrawController::Invalidate() { Changed.store(true); }

TRect TVykDrawController::GetViewRect() {
  TEnterGuard<TCriticalSection> Guard(*ViewLock);
  return ViewRect;
}

bool TVykDrawController::SetViewRect(const TRect& Rect) {
  TEnterGuard<TCriticalSection> Guard(*ViewLock);
  const bool New = !DrawSameRect(Rect, ViewRect);
  if (New) Changed.store(true);
  ViewRect = Rect;
  return New;
}

uint32_t TVykDrawController::GetState() {
  uint32_t State = 0;
  if (Screen && Screen->IsReady()) State |= dsScreenReady;
  // Only a change: a frame that would show what is on screen is neither drawn nor presented.
  if (Changed.exchange(false)) State |= dsChanged;
  if (Lost.load()) State |= dsLost;
  if (Drawer && Drawer->Screen && Drawer->Screen->IsReady()) {
    State |= dsDrawerReady;
    // Reported with the ready bit exactly once after a loss.
    if (Lost.exchange(false)) GetLog()->Log(u"TVykDrawController.GetState: Inited, not Reinited");
  }
  return State;
}

bool TVykDrawController::DrawItem(TDrawItem* Item, const T3DViewInfo& View) {
  if (!Drawer) return false;
  return Drawer->DrawItem(Item, View);
}
