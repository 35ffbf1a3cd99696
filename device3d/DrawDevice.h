#pragma once
// The areas renderers draw on: a window or offscreen area with its bounds, screen position,
// window handle, the renderers drawing on it and objects it releases when it goes.
#include <cstdint>

#include "appframe/wnd/WndAPI.h"
#include "foundation/List.h"
#include "foundation/Rect.h"
#include "foundation/RefObject.h"

class T3DRenderer;

// A window or offscreen area that renderers draw on; it detaches its renderers when it goes.
class TDrawDevice : public TRefObject {
 public:
  explicit TDrawDevice(TWindowHandle Handle);
  // Releases the owned objects and detaches every renderer (their Device becomes nil).
  void Dispose() override;

  // Stores the three and resizes every renderer in list order, unless nothing changed (two
  // empty rectangles count as equal).
  virtual void SetBounds(const TRect& R, const TPoint& Pos, uint8_t Flag);
  virtual bool IsAvailable() { return true; }
  // (ScreenPos, ScreenPos + size of Bounds).
  TRect GetScreenRect() const;

  // The renderers drawing here (not owned).
  TList* Renderers() const { return FRenderers; }
  uint8_t Flag() const { return FFlag; }
  const TRect& Bounds() const { return FBounds; }
  const TPoint& ScreenPos() const { return FScreenPos; }
  TWindowHandle Handle() const { return FHandle; }
  // Objects released with the device.
  TList* OwnedObjects() const { return FOwnedObjects; }

 protected:
  void SetHandle(TWindowHandle Handle) { FHandle = Handle; }

 private:
  TList* FRenderers;
  uint8_t FFlag = 0;
  TRect FBounds{0, 0, 0, 0};
  TPoint FScreenPos{0, 0};
  TWindowHandle FHandle;
  TList* FOwnedObjects;
};

// A draw device whose size the program sets (the offscreen device).
class TRendererDevice : public TDrawDevice {
 public:
  using TDrawDevice::TDrawDevice;
  virtual void SetSize(int32_t Width, int32_t Height) = 0;
};
