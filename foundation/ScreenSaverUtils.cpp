/*
 * Holds the current service, creating the base one on demand.
 */
#include "foundation/ScreenSaverUtils.h"

#include <utility>

namespace {

TRef<TScreenSaverUtils> Current;

}  // namespace

TScreenSaverUtils* GetScreenSaverUtils() {
  if (!Current) Current = MakeRef<TScreenSaverUtils>();
  return Current.Get();
}

void SetScreenSaverUtils(TRef<TScreenSaverUtils> Service) {
  // Current already holds Service when the old one is released.
  TRef<TScreenSaverUtils> Old = std::exchange(Current, std::move(Service));
}
