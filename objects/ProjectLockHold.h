#pragma once
// TProjectLockHold: holds the project lock of an object's slide for a scope, when the slide was
// read from a show (a slide without producer has none). Key-frame nodes are the project's:
// an object that reads or writes them off the slide's loading holds it, as the loader does.
#include "foundation/Locks.h"
#include "objects/VykObject.h"
#include "objects/VykSlide.h"

class TProjectLockHold {
 public:
  // Wait false: takes the lock only when it is free (or already the caller's); Held tells.
  explicit TProjectLockHold(TVykObject* Object, bool Wait = true)
      : FLock(Object && Object->GetSlide() ? Object->GetSlide()->ProjectLock() : nullptr) {
    if (!FLock) return;
    if (Wait) {
      FLock->Enter();
    } else if (!FLock->TryEnter()) {
      FLock = nullptr;
      FHeld = false;
    }
  }
  ~TProjectLockHold() {
    if (FLock) FLock->Leave();
  }
  TProjectLockHold(const TProjectLockHold&) = delete;
  TProjectLockHold& operator=(const TProjectLockHold&) = delete;
  // False only when the lock was busy and not waited for; true also for a slide without one.
  bool Held() const { return FHeld; }

 private:
  TCriticalSection* FLock;
  bool FHeld = true;
};
