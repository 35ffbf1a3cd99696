/*
 * Keeps each object's index in step with its screen's list; the object's own reference to the lock
 * lets it outlive the screen.
 */
#include "device3d/Object3D.h"

#include "device3d/Screen3D.h"
#include "foundation/Assert.h"

T3DObject::T3DObject(T3DScreen* Screen) : Screen(Screen) {
  VYK_ASSERT(Screen != nullptr, "T3DObject: no screen");
  Lock = Screen->ObjLock;
  TEnterGuard<TCriticalSection> G(*Lock);
  Index = Screen->ObjList->Add(this);
}

void T3DObject::Dispose() {
  ReleaseDeviceResource();
  if (Lock) {
    TEnterGuard<TCriticalSection> G(*Lock);
    if (Screen) {
      TList* L = Screen->ObjList.Get();
      if (!L || L->Get(Index) != this)
        VYK_FAIL(ClassName() + u" Index in T3DScreen.ObjList mismatch");
      // With entries A, B, C, disposing A moves C to index 0; when the object is itself last, the
      // move changes nothing.
      const int32_t Last = L->Count() - 1;
      auto* Moved = static_cast<T3DObject*>(L->Get(Last));
      L->Put(Index, Moved);
      Moved->Index = Index;
      L->Delete(Last);
      Screen = nullptr;
    }
  }
  Lock = nullptr;
  TRefObject::Dispose();
}

void TDeviceKilledMessenger::Dispose() {
  if (Screen) Screen->DrawDeviceGone();
  Screen = nullptr;
  TRefObject::Dispose();
}
