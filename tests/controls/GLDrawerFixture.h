#pragma once
// The GL drawer for windows of drawer kind 1 on the headless backend: the GL engine over the
// test harness's context, started and stopped around a test, with the screens' pacing clock
// standing still: a present never waits, and a frame reaches the screen at the time it was
// drawn for, so a show engine draws each frame for the time the test gives.
#include <gtest/gtest.h>

#include "device3d/Dev3DDrawer.h"
#include "device3d/Engine3D.h"
#include "device3d/Screen3D.h"
#include "device3d/Shader3D.h"
#include "device3d/gl/GLEngine.h"
#include "support/gl/GLTestHarness.h"

namespace framefix {

struct TStandingPace {
  static uint32_t Now() { return 1000; }
  static void Sleep(uint32_t) {}
  static inline T3DPacingClock Saved{};
};

// The GL engine and the 3D drawer (after GLTestContext()).
inline void StartGLDrawer() {
  TStandingPace::Saved = Set3DPacingClock({&TStandingPace::Now, &TStandingPace::Sleep});
  InitializeDevice3D();
  InitializeGLEngine();
  Release3DEngine();
  InitializeDev3DDrawer();
}

// Undoes StartGLDrawer, once every window is gone.
inline void StopGLDrawer() {
  FinalizeDev3DDrawer();
  Release3DEngine();
  FinalizeGLEngine();
  InitializeDevice3D();
  ResetBuiltin3DPixelShaders();
  Set3DPacingClock(TStandingPace::Saved);
}

}  // namespace framefix
