#pragma once
// TProjectLockHold: holds the project lock of an object's slide for a scope, when the slide was
// read from a show (a slide without producer has none). Key-frame nodes are the project's:
// an object that reads or writes them off the slide's loading holds it, as the loader does.
#include "foundation/Locks.h"
#include "objects/VykObject.h"
#include "objects/VykSlide.h"

class TProjectLockHold {
 public:
  explicit TProjectLockHold(TVykObject* Object)
      : FLock(Object && Object->GetSlide() ? Object->GetSlide()->ProjectLock() : nullptr) {
    if (FLock) FLock->Enter();
  }
  ~TProjectLockHold() {
    if (FLock) FLock->Leave();
  }
  TProjectLockHold(const TProjectLockHold&) = delete;
  TProjectLockHold& operator=(const TProjectLockHold&) = delete;

 private:
  TCriticalSection* FLock;
};
