#pragma once
// The GL engine (monitors, the adapter, renderers, offscreen devices), the offscreen draw
// device, and the start-up that makes them available through the hooks of the 3D device.
#include <cstdint>
#include <string>

#include "device3d/DrawDevice.h"
#include "device3d/Engine3D.h"

class TGLContext;

// A draw device without a window: renderers on it draw into textures of its size.
class TGLOffscreenDevice : public TRendererDevice {
 public:
  TGLOffscreenDevice() : TRendererDevice(0) {}
  // Nothing happens for the current size, or for an empty size while the bounds are empty;
  // else SetBounds((0, 0, Width, Height), (0, 0), 0).
  void SetSize(int32_t Width, int32_t Height) override;
};

// The GL implementation of T3DEngine.
class TGLEngine : public T3DEngine {
 public:
  TRef<TRendererDevice> CreateOffscreenDevice(uint32_t Width, uint32_t Height) override;
  int32_t MonitorFromRect(const TRect& R) override;
  // Adapter 0, key "vendor" (any case): the PCI vendor id of GL_VENDOR; else 0.
  uint32_t GetAdapterValue(const std::u16string& Key, int32_t Adapter) override;
  // Adapter 0, key "vendor": GL_RENDERER; else empty.
  std::u16string GetAdapterText(const std::u16string& Key, int32_t Adapter) override;
  bool GetMonitorInfo(T3DMonitorInfo& Info, int32_t Monitor) override;
  TRef<T3DRenderer> CreateRenderer(TDrawDevice* Device, const T3DMonitorRef& Monitor) override;
  uint8_t GetApiKind(int32_t) override { return 2; }
  bool CanUseShaders(int32_t) override { return true; }
};

// The PCI vendor id of a GL_VENDOR text: NVIDIA or nouveau 0x10DE, AMD or ATI 0x1002,
// Intel 0x8086, anything else 0.
uint32_t GLVendorId(const std::string& Vendor);

// The process-wide GL context, made on the first call (on the calling thread, which becomes
// the GL thread): the window backend's where it has one (SDL) unless the headless one is
// current already, else the headless one; nil, with one log line, when neither can be made.
// Later calls answer the same.
TGLContext* GLEngineContext();
// Test hook: makes the context in place of the headless one when set.
using TGLContextSource = TGLContext* (*)();
extern TGLContextSource GLEngineContextSourceForTests;

// Start-up: the surface memory pool, Create3DEngine making a TGLEngine, Is3DAvailable
// answering whether the context exists or can be made. Runs after InitializeDevice3D.
void InitializeGLEngine();
// Frees the pool and forgets the context answer.
void FinalizeGLEngine();
