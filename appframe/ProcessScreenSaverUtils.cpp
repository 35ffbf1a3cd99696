/*
 * Keeps one process-wide atomic flag that the service's methods set, clear and read through the
 * free functions below. The query also answers true while another instance runs, so clearing the
 * flag need not turn it false.
 */
#include "appframe/ProcessScreenSaverUtils.h"

#include <atomic>

#include "foundation/SingleInstance.h"

namespace {
std::atomic<bool> ScreenSaverRunning{false};
}  // namespace

bool SetScreenSaverRunning() {
  ScreenSaverRunning.store(true);
  return true;
}

bool ResetScreenSaverRunning() {
  const bool Was = ScreenSaverRunning.load();
  if (Was) ClearScreenSaverRunning();
  return Was;
}

bool IsScreenSaverActive() { return ScreenSaverRunning.load() || OtherInstanceRunning(); }

void ClearScreenSaverRunning() { ScreenSaverRunning.store(false); }

bool TProcessScreenSaverUtils::BeginSaverMode() { return SetScreenSaverRunning(); }

bool TProcessScreenSaverUtils::EndSaverMode() { return ResetScreenSaverRunning(); }

bool TProcessScreenSaverUtils::InSaverMode() { return IsScreenSaverActive(); }
