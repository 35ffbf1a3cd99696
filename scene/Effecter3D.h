#pragma once
// The GPU side of transitions: the render targets the two images of a transition are drawn
// into, the vertex buffers the filters' triangles are batched in, pixel copies inside a target,
// and the tile controller and tiles through which the filters draw.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "scene/transitions/TriController.h"

class T3DScreen;
class TVertexBuffer;
class TRenderTargetManager;
class TRenderTargetTexture;
class T3DTriController;

// Draws into the clipped rectangle it is given.
using TEffectRenderCallback = std::function<void(const TRect& Clip)>;

// One piece of a pixel copy: the source rectangle in the target, its place in the scratch
// texture, and its destination in the target.
struct TCopyPiece {
  TRect Src;
  TRect Scratch;
  TRect Dst;
};

// Splits a copy of W x H pixels from (SrcX, SrcY) to (DstX, DstY) into pieces of at most
// 256 x 256 and packs them into the scratch texture; each inner list is one flush.
std::vector<std::vector<TCopyPiece>> PlanCopyRegion(int32_t SrcX, int32_t SrcY, int32_t W, int32_t H, int32_t DstX,
                                                    int32_t DstY);

// Owns the targets, buffers and tile controller of the transitions drawn on one screen. Its
// area (Rect) is where the transition is drawn, which may reach past the screen: its targets
// hold the area from their top-left corner.
class TCustom3DEffecter : public TRefObject {
 public:
  // A nil screen is an assertion failure.
  TCustom3DEffecter(T3DScreen* Screen, TRenderTargetManager* SharedPool);
  void Dispose() override;

  // Resizes the own pool to the area, stores it and gives the controller a grid of one cell
  // over it. Only while no target is held.
  virtual void SetRect(const TRect& R);
  void SetClipRect(const TRect& R);
  // Pair: TargetA and TargetB from the shared pool; else TargetA from the own pool.
  void AcquireTargets(bool Pair);
  // Gives each held target back to the pool that handed it out.
  void ReleaseTargets();
  // 0 TargetA, 1 TargetB; any other index is an assertion failure.
  TRenderTargetTexture* GetTarget(int32_t Index);
  void ToggleTarget();
  // Draws one image of a transition into the current pair target, cleared to transparent.
  void RenderToTarget(const TEffectRenderCallback& Callback);
  // Draws one image into TargetA, cleared to transparent grey, optionally extending its right
  // and bottom edge by a pixel; answers the controller.
  T3DTriController* RenderItem(const TEffectRenderCallback& Callback, bool ExtendEdges);
  // The textured buffer bound to TargetA, or the colour buffer bound to no texture.
  TVertexBuffer* GetBuffer(bool Textured);
  // Copies a region inside one target: at once when the two rectangles are apart, else
  // through the scratch texture.
  void CopyRegion(TRenderTargetTexture* Target, int32_t SrcX, int32_t SrcY, int32_t W, int32_t H, int32_t DstX,
                  int32_t DstY);
  // Copies the last column of R (relative to the target) one pixel right, then the last row
  // one pixel down, where the target has room.
  void ExtendEdges(TRenderTargetTexture* Target, const TRect& R);

  T3DScreen* Screen;                   // not owned
  TRef<TRenderTargetManager> SharedPool;  // given by the creator
  TRef<TRenderTargetManager> OwnPool;
  TRect Rect{0, 0, 0, 0};
  TRect ClipRect{0, 0, 0, 0};
  TRef<TVertexBuffer> TexturedBuffer;
  TRef<TVertexBuffer> ColorBuffer;
  TRef<T3DTriController> Controller;
  TRef<TRenderTargetTexture> TargetA;
  TRef<TRenderTargetTexture> TargetB;
  TRef<TRenderTargetTexture> Scratch;
  bool UseB = false;

 private:
  void FlushCopies(TRenderTargetTexture* Target, const std::vector<TCopyPiece>& Pieces);
  TRect ClipOfArea(TRenderTargetTexture* Target) const;
};

// The tile controller of the effecter: its tiles batch into the effecter's buffers.
class T3DTriController : public TEffController {
 public:
  explicit T3DTriController(TCustom3DEffecter* Effecter) : Effecter(Effecter) {}
  TRef<TEffTile> CreateTile(const TRect& Rect, TPoint Index) override;
  void GetClipRect(TRect& R) override;

  TCustom3DEffecter* Effecter;  // not owned
};

// Turns the filters' triangles into batched triangles of the effecter's vertex buffers.
class T3DTriTile : public TEffTile {
 public:
  T3DTriTile(T3DTriController* Controller, const TRect& Rect, TPoint Index);

  // Textured batches sample TargetA (texture coordinates in the pixels the filters draw in,
  // counted from the area's corner in the target); AltShader multiplies the texture by the
  // vertex colour.
  void BeginDraw(bool Textured, bool AltShader) override;
  void AddTriangle(TTriangle V) override;
  void AddColoredTriangle(TTriangle V, TTriangleColors Colors) override;
  void AddTexturedTriangle(TTriangle Src, TTriangle Dst) override;
  void AddColoredTriangle3D(T3DTriangle P, TTriangleColors Colors) override;
  void AddTexturedTriangle3D(TTriangle Src, T3DTriangle Dst) override;
  void EndDraw() override;

  TCustom3DEffecter* Effecter;  // not owned
  TVertexBuffer* Batch = nullptr;
};
