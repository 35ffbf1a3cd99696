#pragma once
// TScopeGuard: runs an action when it goes out of scope, on every path, unless dismissed. It
// runs while an exception unwinds, so a failure of its own is reported as swallowed (with
// Where) and goes no further: it must neither end the process nor hide the first exception.
#include <utility>

#include "foundation/Swallowed.h"

template <class F>
class TScopeGuard {
 public:
  TScopeGuard(F Action, const char* Where) : FAction(std::move(Action)), FWhere(Where) {}
  ~TScopeGuard() {
    if (FDismissed) return;
    try {
      FAction();
    } catch (...) {
      ReportSwallowedException(FWhere);
    }
  }
  TScopeGuard(const TScopeGuard&) = delete;
  TScopeGuard& operator=(const TScopeGuard&) = delete;
  void Dismiss() { FDismissed = true; }

 private:
  F FAction;
  const char* FWhere;
  bool FDismissed = false;
};
