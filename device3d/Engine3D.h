#pragma once
// The engine interface (monitors, adapters, making renderers and offscreen devices) and the
// two hooks through which a 3D module makes itself available.
#include <cstdint>
#include <string>

#include "device3d/Device3DTypes.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TRendererDevice;
class TDrawDevice;
class T3DRenderer;

// The one 3D engine of the process: monitors, adapters, renderers and offscreen devices.
class T3DEngine : public TRefObject {
 public:
  virtual TRef<TRendererDevice> CreateOffscreenDevice(uint32_t Width, uint32_t Height) = 0;
  // Index of the monitor a screen rectangle lies on.
  virtual int32_t MonitorFromRect(const TRect& R) = 0;
  virtual uint32_t GetAdapterValue(const std::u16string& Key, int32_t Adapter) = 0;
  virtual std::u16string GetAdapterText(const std::u16string& Key, int32_t Adapter) = 0;
  virtual bool GetMonitorInfo(T3DMonitorInfo& Info, int32_t Monitor) = 0;
  // Always answers a renderer, which may have failed to make its device objects.
  virtual TRef<T3DRenderer> CreateRenderer(TDrawDevice* Device, const T3DMonitorRef& Monitor) = 0;
  virtual bool IsSupported() { return true; }
  // Which graphics interface drives that monitor's device; 0 means none.
  virtual uint8_t GetApiKind(int32_t Monitor) = 0;
  virtual bool CanUseShaders(int32_t Monitor) = 0;
};

// Whether a GPU drawer may be made: false until a 3D module installs its own answer.
using TIs3DAvailableProc = bool (*)();
extern TIs3DAvailableProc Is3DAvailable;
// Why Is3DAvailable answers false, in words for the user ("no 3D module" until a 3D module
// installs its own answer).
using TWhy3DUnavailableProc = std::u16string (*)();
extern TWhy3DUnavailableProc Why3DUnavailable;
// Makes the engine; nil until a 3D module installs it.
using TCreate3DEngineProc = TRef<T3DEngine> (*)();
extern TCreate3DEngineProc Create3DEngine;

// Start-up of the abstract layer: puts back the answers of a process without a 3D module
// (Is3DAvailable false, Why3DUnavailable "no 3D module", no engine factory). A 3D module's
// start-up runs after it.
void InitializeDevice3D();
