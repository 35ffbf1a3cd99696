#pragma once
// The GL drawer for windows of drawer kind 1 on the headless backend: the GL engine over the
// test harness's context, started and stopped around a test.
#include <gtest/gtest.h>

#include "device3d/Dev3DDrawer.h"
#include "device3d/Engine3D.h"
#include "device3d/Screen3D.h"
#include "device3d/Shader3D.h"
#include "device3d/gl/GLEngine.h"
#include "support/gl/GLTestHarness.h"

namespace framefix {

// The GL engine and the 3D drawer (after GLTestContext()).
inline void StartGLDrawer() {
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
}

}  // namespace framefix
