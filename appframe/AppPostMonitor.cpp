/*
 * Binds a worker to a post box that is made in the constructor and closed by both Terminate and
 * Dispose.
 */
#include "appframe/AppPostMonitor.h"

#include "foundation/Assert.h"

TAppPostMonitor::TAppPostMonitor() {
  VYK_ASSERT(AppPostman() != nullptr, "TAppPostMonitor: no postman");
  FBox = AppPostman()->CreateBox(MakeMethod<&TAppPostMonitor::HandlePost>(this));
}

void TAppPostMonitor::Dispose() {
  if (FBox) {
    FBox->Close();
    FBox = nullptr;
  }
  TActiveMonitor::Dispose();
}

bool TAppPostMonitor::Start() {
  // The lambda defers the virtual call, so the descendant's Execute runs.
  return TActiveMonitor::Start([this] { Execute(); });
}

void TAppPostMonitor::Terminate() {
  FBox->Close();
  TActiveMonitor::Terminate();
}
