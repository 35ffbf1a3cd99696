#pragma once
// Pools of render-target textures, so that the offscreen passes of a warm frame make no
// device texture.
#include <cstdint>
#include <vector>

#include "device3d/CustomTexture.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TRenderTargetManager;

// A texture used as a render target and as the source of later passes; never uploaded.
class TRenderTargetTexture : public TCustomTexture {
 public:
  // Kind 6 when HighPrecision, else 1 when not Premultiplied, else 3 with UseKind3, else 2.
  TRenderTargetTexture(T3DScreen* Screen, const TPoint& Size, bool Premultiplied, bool HighPrecision,
                       bool UseKind3);
  // Torn down while handed out, its device texture goes back to its pool in a new target.
  void Dispose() override;
  void FillLevel(TBitmap&) override {}

  // The pool that handed the target out; nil while it lies in a pool.
  TRef<TRenderTargetManager> Owner;
  bool HighPrecision = false;
  bool UseKind3 = false;
};

// Free targets of one size (powers of two) and one kind, handed out last in, first out.
class TRenderTargetManager : public TRefObject {
 public:
  TRenderTargetManager(bool Premultiplied, bool HighPrecision, bool UseKind3);
  // Rounds each axis up to a power of two; a new rounded size releases the free targets.
  void SetSize(const TPoint& Value);
  // The last free target, or a new one; its device texture exists when the screen is ready.
  TRef<TRenderTargetTexture> Acquire(T3DScreen* Screen);
  // Puts a target of the pool's size and premultiplied flag back; nil does nothing.
  void Release(TRef<TRenderTargetTexture> Target);
  void Dispose() override;

  std::vector<TRef<TRenderTargetTexture>> Targets;
  TPoint Size{0, 0};
  bool Premultiplied;
  bool HighPrecision;
  bool UseKind3;
};
