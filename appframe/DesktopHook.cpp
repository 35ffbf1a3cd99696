#include "appframe/DesktopHook.h"

#include <vector>

#include "foundation/Ref.h"

namespace {
TDesktopChangeHook* Hooks = nullptr;
}

TDesktopChangeHook::TDesktopChangeHook() {
  Next = Hooks;
  Hooks = this;
}

void TDesktopChangeHook::Dispose() {
  for (TDesktopChangeHook** P = &Hooks; *P; P = &(*P)->Next) {
    if (*P == this) {
      *P = Next;
      break;
    }
  }
  Next = nullptr;
  Method = nullptr;
  TRefObject::Dispose();
}

TDesktopChangeHook* DesktopChangeHooks() { return Hooks; }

void NotifyDesktopChange() {
  std::vector<TRef<TDesktopChangeHook>> All;
  for (TDesktopChangeHook* H = Hooks; H; H = H->Next) All.push_back(ShareRef(H));
  // A hook its owner let go of meanwhile is held by this walk alone: it is skipped.
  for (const auto& H : All)
    if (H->RefCount() > 1 && H->Method) H->Method(H.Get());
}
