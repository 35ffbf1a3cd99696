#pragma once
// The renderer interface: frame, render targets, viewport, transforms, textures, vertex
// lists, draw operators and primitives, on one draw device.
#include <cstdint>
#include <span>

#include "device3d/Device3DTypes.h"
#include "foundation/ByteString.h"
#include "foundation/FloatTypes.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TDrawDevice;
class T3DSurface;
class T3DTexture;
class T3DVertexList;
class TDrawOperator;

// Draws on one draw device; registers with it when made and unregisters when disposed.
class T3DRenderer : public TRefObject {
 public:
  // Keeps Device (may be nil) and adds the renderer to its Renderers.
  explicit T3DRenderer(TDrawDevice* Device);
  // Leaves Device's Renderers while Device is still set.
  void Dispose() override;

  virtual bool SupportsDirtyRect() { return true; }
  // Adapts the back buffer to the device's current Bounds.
  virtual void Resize() = 0;
  virtual bool BeginScene() = 0;
  virtual bool EndScene() = 0;
  // Shows the finished frame; the lists name dirty areas.
  virtual bool Present(std::span<const TRect> SrcRects, std::span<const TRect> DstRects, int32_t Count) = 0;
  // Fills rectangles of the current target; Flags 1 colour, 2 depth, 3 both.
  virtual bool Clear(std::span<const TRect> Rects, int32_t Count, uint32_t Color, float Z, uint8_t Flags) = 0;
  virtual bool ReservedQuery() = 0;
  // Nil selects the default target.
  virtual bool SetRenderTarget(T3DSurface* Surface, bool Flag) = 0;
  virtual bool SetRenderTargets(std::span<T3DSurface* const> Surfaces, int32_t Count) = 0;
  virtual T3DSurface* GetRenderTarget() = 0;
  // The surface is owned by the renderer.
  virtual bool GetBackBuffer(T3DSurface*& Surface) = 0;
  virtual bool SetViewport(const TRect& R, float MinZ, float MaxZ) = 0;
  virtual bool DrawPrimitives(std::span<T3DTexture* const> Textures, int32_t Count, T3DVertexList* List,
                              TDrawOperator* Op) = 0;
  virtual bool SetTexture(int32_t Stage, T3DTexture* Texture) = 0;
  // A texture of AllocSize (NeededSize is the part the caller uses); nil without device objects.
  virtual TRef<T3DTexture> CreateTexture(uint8_t Kind, const TPoint& NeededSize, const TPoint& AllocSize,
                                         bool MipMaps) = 0;
  virtual TRef<T3DTexture> CreateVolumeTexture(int32_t Width, int32_t Height, int32_t Depth) = 0;
  // The three numbers are hints; always answers a list.
  virtual TRef<T3DVertexList> CreateVertexList(int32_t VertexCapacity, uint8_t Flag, int32_t Extra) = 0;
  virtual bool CopyRects(T3DSurface* Source, T3DSurface* Dest, std::span<const TRect> SrcRects,
                         std::span<const TRect> DstRects, int32_t Count) = 0;
  // Kind 0 world, 1 view, 2 projection.
  virtual bool SetTransform(uint8_t Kind, const T3DMatrix& M) = 0;
  // True draws both faces, false culls back faces.
  virtual bool SetCullNone(bool CullNone) = 0;
  // Added to positions to hit pixel centres.
  virtual TFloatPoint GetPixelOffset() = 0;
  // Nil without device objects.
  virtual TRef<TDrawOperator> CreateDrawOperator(const TByteString& Code, uint8_t BlendKind, int32_t ParamCount) = 0;
  virtual bool SetDrawOperator(TDrawOperator* Op) = 0;
  virtual bool SetOperatorParam(int32_t Index, std::span<const float> Values) = 0;

  // The device drawn on; nil once the device was disposed first.
  TDrawDevice* Device() const { return FDevice; }
  // 1 marks a renderer that cannot be used; this layer never sets it.
  uint8_t RendererState = 0;
  // Set by the renderer's owner to hear that the renderer is lost.
  T3DLostEvent OnLost;

 private:
  friend class TDrawDevice;
  void DetachDevice() { FDevice = nullptr; }
  TDrawDevice* FDevice;
};
