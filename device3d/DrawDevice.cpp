/*
 * Keeps the bounds, position and flag of a draw area and has its renderers resize when one of them
 * changes. On disposal the owned objects go first, then the renderers are detached, so either side
 * may be disposed before the other.
 */
#include "device3d/DrawDevice.h"

#include "appframe/DrawRect.h"
#include "device3d/Renderer3D.h"


TDrawDevice::TDrawDevice(TWindowHandle Handle)
    : FRenderers(new TList), FHandle(Handle), FOwnedObjects(new TList) {}

void TDrawDevice::Dispose() {
  if (FOwnedObjects) {
    FOwnedObjects->FreeItemsDetached();
    FreeAndNil(FOwnedObjects);
  }
  if (FRenderers) {
    // Detach first: a renderer disposed later must find no device to unregister from.
    for (int32_t I = 0; I < FRenderers->Count(); ++I)
      if (auto* R = static_cast<T3DRenderer*>(FRenderers->Get(I))) R->DetachDevice();
    FreeAndNil(FRenderers);
  }
  TRefObject::Dispose();
}

void TDrawDevice::SetBounds(const TRect& R, const TPoint& Pos, uint8_t Flag) {
  const bool SameBounds = DrawSameRect(R, FBounds) || (DrawRectEmpty(R) && DrawRectEmpty(FBounds));
  if (SameBounds && Pos.X == FScreenPos.X && Pos.Y == FScreenPos.Y && Flag == FFlag) return;
  // All three are stored before the loop because Resize reads the device's current Bounds.
  FBounds = R;
  FScreenPos = Pos;
  FFlag = Flag;
  if (!FRenderers) return;
  for (int32_t I = 0; I < FRenderers->Count(); ++I)
    if (auto* Renderer = static_cast<T3DRenderer*>(FRenderers->Get(I))) Renderer->Resize();
}

TRect TDrawDevice::GetScreenRect() const {
  return {FScreenPos.X, FScreenPos.Y, FScreenPos.X + (FBounds.Right - FBounds.Left),
          FScreenPos.Y + (FBounds.Bottom - FBounds.Top)};
}
