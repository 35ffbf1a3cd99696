#pragma once
// The GL renderer: frame, render targets (framebuffer objects cached per set of attachments),
// clears, viewport, transforms, textures, draw operators, vertex lists and primitive drawing.
// An offscreen renderer draws into a texture of its device's size and reads it back.
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "appframe/wnd/WndAPI.h"
#include "device3d/DrawOperator.h"
#include "device3d/Renderer3D.h"
#include "device3d/VertexList3D.h"
#include "device3d/gl/GLBuffers.h"
#include "device3d/gl/GLClasses.h"
#include "device3d/gl/GLShader.h"
#include "foundation/Ref.h"

class TGLContext;
class TGLTexture;
class TGLSurface;
class T3DSurfaceRT;
class TGLRenderer;

// The values of one operator parameter (one to four Singles).
class TConstBufferItem : public TRefObject {
 public:
  explicit TConstBufferItem(std::span<const float> V) : Values(V.begin(), V.end()) {}
  std::vector<float> Values;
};

// A draw operator of the renderer: GLSL fragment code paired with a built-in vertex shader,
// its parameters and the drawing state made at its first draw.
class TGLShader : public TDrawOperator {
 public:
  TGLShader(uint8_t BlendKind, const TByteString& Code, int32_t ParamCount);
  void Dispose() override;

  std::vector<TConstBufferItem*> ParamItems;
  TGLConstantBuffer* ParamBuffer = nullptr;
  TShadersCode ShadersCode;
  TRef<TGLDrawingState> DrawingState;
  // The vertex-stage buffer the state reads (the renderer's matrix or clear constants).
  TGLConstantBuffer* VertexBuffer = nullptr;
  // Whether DrawingState was made with ParamBuffer.
  bool StateHasParams = false;
  // Its pixel shader is one of the built-in texel-times-colour shaders: an opaque texel under
  // opaque white comes out unchanged.
  bool KeepsOpaqueTexels = false;
  // Its pixel shader is the built-in colour shader: it puts the vertex colour unchanged.
  bool FillsVertexColor = false;
};

// Vertices of one renderer: 48-byte vertices (POSITION, TEXCOORD, COLOR) and identity indices.
class TGLVertexList : public T3DVertexList {
 public:
  // Registered with Renderer, which frees its buffers with its device and clears Renderer
  // (and tells OnLost) when it goes.
  explicit TGLVertexList(TGLRenderer* Renderer);
  void Dispose() override;
  // Frees the GL buffers (made on the renderer's device, which goes).
  void ReleaseBuffers();
  bool SetPrimitives(int32_t FirstIndex, int32_t TriangleCount, uint8_t Kind) override;
  bool SetVertices(int32_t Start, std::span<const TVertexParams> Vertices, int32_t First, int32_t Count) override;

  TGLRenderer* Renderer;
  int32_t FirstIndex = 0;
  int32_t IndexCount = 0;
  TGLVertexBuffer* Vertices = nullptr;
  TGLIndexBuffer* Indices = nullptr;
  // A copy of the vertices last set when they were one quad's six (from vertex 0), for the
  // renderer to tell a plain copy; Quad is false otherwise.
  TVertexParams QuadVertices[6]{};
  bool Quad = false;

 private:
  // The columns of the vertices being set, kept for the next call.
  std::vector<TGLVector4> FPositions, FTexCoords, FColors;
};

// The parameter list of a vertex: three Vector4 named POSITION, TEXCOORD and COLOR.
const TGLParamsList& GLVertexLayout();

// The GL implementation of T3DRenderer.
class TGLRenderer : public T3DRenderer {
 public:
  TGLRenderer(TDrawDevice* Device, TGLContext* Context);
  void Dispose() override;

  bool CreateDevice(TWindowHandle Window, int32_t Width, int32_t Height);
  bool ReleaseDevice();
  bool IsInitialized() const { return Initialized; }

  void Resize() override;
  bool BeginScene() override;
  bool EndScene() override;
  bool Present(std::span<const TRect> SrcRects, std::span<const TRect> DstRects, int32_t Count) override;
  bool Clear(std::span<const TRect> Rects, int32_t Count, uint32_t Color, float Z, uint8_t Flags) override;
  bool ReservedQuery() override { return false; }
  bool SetRenderTarget(T3DSurface* Surface, bool Flag) override;
  bool SetRenderTargets(std::span<T3DSurface* const> Surfaces, int32_t Count) override;
  T3DSurface* GetRenderTarget() override { return CurrentTarget; }
  bool GetBackBuffer(T3DSurface*& Surface) override;
  bool SetViewport(const TRect& R, float MinZ, float MaxZ) override;
  bool DrawPrimitives(std::span<T3DTexture* const> Textures, int32_t Count, T3DVertexList* List,
                      TDrawOperator* Op) override;
  bool SetTexture(int32_t Stage, T3DTexture* Texture) override;
  TRef<T3DTexture> CreateTexture(uint8_t Kind, const TPoint& NeededSize, const TPoint& AllocSize,
                                 bool MipMaps) override;
  TRef<T3DTexture> CreateVolumeTexture(int32_t Width, int32_t Height, int32_t Depth) override;
  TRef<T3DVertexList> CreateVertexList(int32_t VertexCapacity, uint8_t Flag, int32_t Extra) override;
  bool CopyRects(T3DSurface* Source, T3DSurface* Dest, std::span<const TRect> SrcRects,
                 std::span<const TRect> DstRects, int32_t Count) override;
  bool SetTransform(uint8_t Kind, const T3DMatrix& M) override;
  bool SetCullNone(bool CullNone) override;
  TFloatPoint GetPixelOffset() override { return {0, 0}; }
  TRef<TDrawOperator> CreateDrawOperator(const TByteString& Code, uint8_t BlendKind, int32_t ParamCount) override;
  bool SetDrawOperator(TDrawOperator* Op) override;
  bool SetOperatorParam(int32_t Index, std::span<const float> Values) override;

  // The framebuffer drawing into the texture pair (made once, cached); 0 on failure.
  uint32_t FramebufferFor(uint32_t Texture0, uint32_t Texture1);
  // Drops the cached framebuffers that draw into Texture (its GL name goes).
  void ForgetTexture(uint32_t Texture);
  // Binds the current targets, viewport and culling again (another renderer may have
  // changed them).
  void BindTargets();
  // The GL texture a surface draws into: the offscreen texture for the back buffer.
  uint32_t TargetTexture(T3DSurface* Surface);
  // Framebuffers made so far (for tests and benchmarks).
  int32_t FramebufferCount() const { return static_cast<int32_t>(FFramebuffers.size()); }

  // Draws that only copy opaque texels one to one onto whole pixels are made as blits (see
  // DrawAsCopy); false draws everything through its shader (tests compare the two).
  bool BlitCopies = true;
  // Draws made as blits so far (for tests and benchmarks).
  int32_t CopiesBlitted = 0;
  // Draws of one opaque colour over a rectangle of whole pixels made as clears (DrawAsFill;
  // BlitCopies false draws them through the shader too).
  int32_t FillsCleared = 0;
  bool Initialized = false;
  bool Offscreen = false;
  // How a window-mode renderer's frames reach the window: none (offscreen, or no device),
  // swapped into a GL window of the backend's own context, or handed to the backend as whole
  // frames read back from the back buffer (TWndAPI::PresentFrame).
  enum class TWindowPresent : uint8_t { None, Swap, Frames };
  TWindowPresent PresentWay = TWindowPresent::None;
  bool CullNone = true;
  TRect ViewportRect{0, 0, 0, 0};
  T3DSurface* CurrentTarget = nullptr;
  T3DSurface* SecondTarget = nullptr;
  T3DSurfaceRT* BackBufferSurface = nullptr;
  T3DMatrix WorldMatrix, WorldViewMatrix, WorldViewProjMatrix;
  TGLConstantBuffer* MatrixConstants = nullptr;
  TGLConstantBuffer* ClearConstants = nullptr;
  TGLVertexList* ClearVertices = nullptr;
  TGLShader* ClearOperator = nullptr;
  TGLTexture* OffscreenTexture = nullptr;
  // Window mode: the back buffer drawn into and presented (RGBA8, device size).
  TGLTexture* BackBufferTexture = nullptr;
  TGLTexture* StagingTexture = nullptr;
  TGLTexture* ReadbackTexture = nullptr;
  TGLDevice* GLDevice = nullptr;
  // Every texture made through the renderer (not counted).
  std::vector<TGLTexture*> Textures;
  // Every vertex list made for the renderer (not counted).
  std::vector<TGLVertexList*> VertexLists;
  TGLShader* CurrentOperator = nullptr;

  // A texture that goes: the units SetTexture filled with it forget it.
  void ForgetUnitTexture(TGLTexture* Texture);

 private:
  // Units SetTexture filled, with the texture bound there (not counted).
  std::map<int32_t, TGLTexture*> FUnitTextures;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> FFramebuffers;
  // The textures and blend of the draw being made, kept for the next draw.
  std::vector<TShaderTextureParam> FDrawTextures;
  // The framebuffer of the back buffer while a frame is handed to the backend.
  uint32_t FFrameFbo = 0;
  TRef<TGLPixelShaderParams> FDrawParams;
  TGLContext* FContext;
  bool FTwoTargets = false;
  // A draw of L's quad with Texture that puts each opaque texel of a rectangle unchanged on
  // one whole pixel of the current target, made as a blit; false (nothing done) for any other.
  bool DrawAsCopy(TGLTexture* Texture, const TGLVertexList& L, const TGLShader& S);
  // A draw of L's quad in one opaque colour with the colour shader over a rectangle of whole
  // pixels, made as a clear of that rectangle; false (nothing done) for any other.
  bool DrawAsFill(const TGLVertexList& L, const TGLShader& S);
  // Where L's quad lands in the current target: its corners' window pixels and the rectangle
  // of pixels it fills (empty when outside), when it is one rectangle of whole pixels at one
  // depth drawn without culling into one target; false otherwise.
  struct TQuadPixels {
    double PX[6], PY[6];
    TRect Clip;
  };
  bool QuadOnPixels(const TGLVertexList& L, int32_t TargetW, int32_t TargetH, TQuadPixels& Q) const;
  // The texture the current target draws into; nil when it has none.
  const TGLTexture* CurrentTargetTexture();
  // Window mode's two ways of presenting the back buffer's framebuffer.
  bool PresentAsFrame(uint32_t Fbo);
  bool PresentToWindow(uint32_t Fbo);
  // Reads the back buffer into the frame the backend lends (PresentAsFrame).
  bool ReadFrame(const TFramePixels& Into);
  // Makes the context current again where something else was made current on the GL thread.
  void KeepContextCurrent();
};
