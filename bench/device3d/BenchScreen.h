#pragma once
// Set-up shared by the GL benchmarks: the GL layer on the headless context (llvmpipe) with the
// 3D engine over it, and an offscreen device with a screen drawing on it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device3d/Engine3D.h"
#include "device3d/Screen3D.h"
#include "device3d/gl/GLContext.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLThread.h"
#include "imaging/Imaging.h"

namespace benchscreen {

// Starts imaging, the GL layer and the GL engine on the headless context; false with Error
// when there is no context.
inline bool StartHeadlessGL(std::string& Error) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("LP_NUM_THREADS", "4", 0);
  InitializeImaging();
  InitializeGL();
  TGLContext* Context = HeadlessGLContext();
  if (!Context || !Context->MakeCurrent()) {
    Error = "no GL context: " + HeadlessGLError();
    return false;
  }
  InitializeDevice3D();
  InitializeGLEngine();
  return true;
}

// An offscreen device of W x H and a screen on it, with a frame begun; false with Error when
// the screen has no renderer.
inline bool OpenOffscreenScreen(int32_t W, int32_t H, TRef<TRendererDevice>& Device, TRef<T3DScreen>& Screen,
                                std::string& Error) {
  Device = Get3DEngine()->CreateOffscreenDevice(W, H);
  Screen = TRef<T3DScreen>(new T3DScreen);
  Screen->SetDrawDevice(Device.Get());
  Screen->BeginDraw();
  if (!Screen->IsReady()) {
    Error = "the screen has no renderer";
    return false;
  }
  return true;
}

}  // namespace benchscreen
