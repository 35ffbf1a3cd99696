/*
 * Draws triangle lists with GL into textures and brings the finished back buffer to a window.
 * CreateDevice builds the matrix buffer and the textures of the device's size; a frame then runs
 * from BeginScene through targets, transforms and draws to EndScene and Present. Transforms are
 * set in the order world, view, projection, since each product uses the one before. DrawPrimitives
 * first tries to replace a simple quad by a blit or a clear. ReleaseDevice empties the listed
 * textures and vertex lists, and Dispose cuts their link to the renderer.
 */
#include "device3d/gl/GLRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "appframe/wnd/WndAPI.h"
#include "device3d/DrawDevice.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLContext.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLState.h"
#include "device3d/gl/GLTexture.h"
#include "device3d/gl/GLThread.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"

namespace {
namespace glrenderer_impl {

// The time a frame's start gives to uploads queued ahead of their first draw, ms: a slide's
// tiles (tens of MiB for a large photo) go up over a few frames.
constexpr double FrameUploadMs = 4;

T3DMatrix Identity() {
  T3DMatrix M{};
  for (int I = 0; I < 4; ++I) M.M[I][I] = 1;
  return M;
}

TGLParamsList OneParam(TGLParamType T) {
  TGLParamsList L;
  const TGLParamType Types[] = {T};
  InitParamsList(L, Types);
  return L;
}

TGLParamType TypeOfCount(std::size_t N) {
  switch (N) {
    case 1: return glpt_Float;
    case 2: return glpt_Vector2;
    case 3: return glpt_Vector3;
    case 4: return glpt_Vector4;
    default: break;
  }
  VYK_FAIL("SetOperatorParam: a parameter has one to four values");
}

// Takes 0xAARRGGBB apart into red, green, blue, alpha from 0 to 1: 0x80FF0000 gives (1, 0, 0,
// 128/255).
TGLVector4 ColorVector(uint32_t Argb) {
  return {((Argb >> 16) & 255) / 255.0f, ((Argb >> 8) & 255) / 255.0f, (Argb & 255) / 255.0f, (Argb >> 24) / 255.0f};
}

// How a window-mode renderer's frames reach its window: swapped into a GL window of the
// backend where the context is the backend's own, else handed to the backend as whole frames
// (the headless backend's pixel store; a window without GL's software surface).
TGLRenderer::TWindowPresent WindowPresentFor(TWindowHandle Window, const TGLContext& Context) {
  TWndAPI* Backend = WndAPI();
  if (Window == 0 || !Backend) return TGLRenderer::TWindowPresent::None;
  if (Context.PresentsToWindows() && Backend->IsGLWindow(Window)) return TGLRenderer::TWindowPresent::Swap;
  return Backend->CanPresentFrames(Window) ? TGLRenderer::TWindowPresent::Frames : TGLRenderer::TWindowPresent::None;
}

bool StartsWithVersion(const TByteString& Code) { return Code.View().starts_with("#version"); }

}  // namespace glrenderer_impl
}  // namespace

// ---- operators

TGLShader::TGLShader(uint8_t BlendKind, const TByteString& Code, int32_t ParamCount)
    : TDrawOperator(BlendKind, Code, ParamCount) {}

// VertexBuffer is left alone here, since it is the renderer's MatrixConstants or ClearConstants
// and not the operator's own.
void TGLShader::Dispose() {
  TGLLockGuard G;
  FreeAndNil(ParamBuffer);
  for (TConstBufferItem* I : ParamItems) RefRelease(I);
  ParamItems.clear();
  DrawingState = nullptr;
  TDrawOperator::Dispose();
}

// ---- vertex lists

const TGLParamsList& GLVertexLayout() {
  // The names are those of the vertex shaders' inputs, and the order gives the element numbers
  // SetVertices writes to: 0 position, 1 texture coordinates, 2 colour. A change here has to be
  // made in those places too.
  static const TGLParamsList Layout = [] {
    TGLParamsList L;
    const TGLParamType Types[] = {glpt_Vector4, glpt_Vector4, glpt_Vector4};
    const std::u16string Names[] = {u"POSITION", u"TEXCOORD", u"COLOR"};
    InitParamsList(L, Types, Names);
    return L;
  }();
  return Layout;
}

TGLVertexList::TGLVertexList(TGLRenderer* Renderer) : Renderer(Renderer) {
  VYK_ASSERT(Renderer, "TGLVertexList: no renderer");
  TGLLockGuard G;
  Renderer->VertexLists.push_back(this);
}

// The list stays registered and can be filled again. Quad is cleared with the buffers, so that the
// kept corner copy is not used for a list without vertices.
void TGLVertexList::ReleaseBuffers() {
  TGLLockGuard G;
  FreeAndNil(Vertices);
  FreeAndNil(Indices);
  IndexCount = 0;
  Quad = false;
}

void TGLVertexList::Dispose() {
  {
    TGLLockGuard G;
    ReleaseBuffers();
    // Renderer is already null when the renderer was disposed first, and there is no list to leave
    // then.
    if (Renderer) std::erase(Renderer->VertexLists, this);
    Renderer = nullptr;
  }
  T3DVertexList::Dispose();
}

bool TGLVertexList::SetPrimitives(int32_t First, int32_t TriangleCount, uint8_t) {
  TGLLockGuard G;
  if (Renderer && Renderer->Initialized) {
    FirstIndex = First;
    IndexCount = TriangleCount * 3;
    // The indices are simply 0, 1, 2 and so on, so a buffer with at least as many entries fits
    // without being written again: after 4 triangles (12 indices) a call for 2 triangles reuses
    // it.
    if (Indices && Indices->Count() >= IndexCount) return true;
    FreeAndNil(Indices);
    // The indices have 16 bits and end at 65535, so 65536 is the largest count that can be
    // numbered. Beyond it, as for zero triangles, the list is left without indices and
    // DrawPrimitives refuses it.
    if (IndexCount > 0 && IndexCount <= 65536) {
      Indices = new TGLIndexBuffer(Renderer->GLDevice, IndexCount);
      if (Indices->Map()) {
        std::vector<uint16_t> Identity(static_cast<std::size_t>(IndexCount));
        for (int32_t I = 0; I < IndexCount; ++I) Identity[static_cast<std::size_t>(I)] = static_cast<uint16_t>(I);
        Indices->SetIndices(0, Identity, IndexCount);
        if (Indices->Unmap()) return true;
      }
    }
  }
  FreeAndNil(Indices);
  IndexCount = 0;
  return false;
}

bool TGLVertexList::SetVertices(int32_t Start, std::span<const TVertexParams> V, int32_t First, int32_t Count) {
  if (!Renderer || !Renderer->Initialized) return false;
  VYK_ASSERT(First >= 0 && Count >= 0 && static_cast<std::size_t>(First) + Count <= V.size(),
             "TGLVertexList.SetVertices: vertex range outside the array");
  TGLLockGuard G;
  // The columns are kept between calls: a frame sets vertices for each of its draws.
  std::vector<TGLVector4>&Pos = FPositions, &Tex = FTexCoords, &Col = FColors;
  Pos.resize(static_cast<std::size_t>(Count));
  Tex.resize(Pos.size());
  Col.resize(Pos.size());
  for (int32_t K = 0; K < Count; ++K) {
    const TVertexParams& P = V[static_cast<std::size_t>(First + K)];
    Pos[static_cast<std::size_t>(K)] = {P.X, P.Y, P.Z, 1};
    // Both coordinate pairs travel in one vector: the first in x and y, which the built-in pixel
    // shaders read, the second in z and w.
    Tex[static_cast<std::size_t>(K)] = {P.Tex[0].U, P.Tex[0].V, P.Tex[1].U, P.Tex[1].V};
    Col[static_cast<std::size_t>(K)] = glrenderer_impl::ColorVector(P.Color);
  }
  // A buffer that is large enough is kept and written in place. A smaller one is replaced by a new
  // one of Start + Count vertices, without the earlier contents.
  if (!Vertices || Vertices->Count() < Start + Count) {
    FreeAndNil(Vertices);
    Vertices = new TGLVertexBuffer(Renderer->GLDevice, GLVertexLayout(), Start + Count);
  }
  // A list of exactly six vertices from the start is also kept in main memory, where QuadOnPixels,
  // DrawAsCopy and DrawAsFill examine its corners. Any other call clears the flag, so that an old
  // copy is not taken for the present vertices.
  Quad = Start == 0 && Count == 6;
  if (Quad) std::copy_n(V.begin() + First, 6, QuadVertices);
  if (!Vertices->Map()) return false;
  Vertices->SetVectors(Start, 0, Pos, Count);
  Vertices->SetVectors(Start, 1, Tex, Count);
  Vertices->SetVectors(Start, 2, Col, Count);
  return Vertices->Unmap();
}

// ---- renderer

TGLRenderer::TGLRenderer(TDrawDevice* Device, TGLContext* Context) : T3DRenderer(Device), FContext(Context) {
  VYK_ASSERT(Device, "TGLRenderer: no draw device");
  WorldMatrix = WorldViewMatrix = WorldViewProjMatrix = glrenderer_impl::Identity();
  const TRect& B = Device->Bounds();
  // The result is not passed on: when this fails, Initialized stays false and the drawing methods
  // return early on it.
  CreateDevice(Device->Handle(), B.Right - B.Left, B.Bottom - B.Top);
}

bool TGLRenderer::CreateDevice(TWindowHandle Window, int32_t Width, int32_t Height) {
  using namespace glrenderer_impl;
  TGLLockGuard G;
  // A second call first takes the old device down, so the objects made below do not replace live
  // ones.
  if (Initialized) ReleaseDevice();
  Offscreen = dynamic_cast<TGLOffscreenDevice*>(Device()) != nullptr;
  if (!Offscreen && Window == 0) return false;
  if (Width < 1 || Height < 1 || !FContext) return false;
  PresentWay = Offscreen ? TWindowPresent::None : WindowPresentFor(Window, *FContext);
  if (!Offscreen && PresentWay == TWindowPresent::None) {
    GetLog()->Log(u"TGLRenderer: the window shows no GL frames (made without wsOpenGL, or it can take no frames)");
    return false;
  }
  GLAssertThread("TGLRenderer.CreateDevice");
  // The context may have been used without the layer: nothing set before is relied on.
  GLForgetState();
  GLDevice = new TGLDevice(FContext, FContext->Version());
  MatrixConstants = new TGLConstantBuffer(GLDevice, OneParam(glpt_Matrix));
  if (MatrixConstants->Map()) {
    MatrixConstants->SetMatrix(0, WorldViewProjMatrix, true);
    MatrixConstants->Unmap();
  }
  // This surface stands for "the back buffer" and names no texture itself. TargetTexture looks the
  // present texture up at each bind, so Resize can exchange BackBufferTexture while CurrentTarget
  // stays valid.
  BackBufferSurface = new T3DSurfaceRT(this);
  CurrentTarget = BackBufferSurface;
  SecondTarget = nullptr;
  FTwoTargets = false;
  // Has to be set before BindTargets at the end, which does nothing on an uninitialised renderer.
  Initialized = true;
  CullNone = true;
  ViewportRect = {0, 0, Width, Height};
  StagingTexture = new TGLTexture(this, Width, Height, 1, tkStaging, false);
  if (Offscreen) {
    OffscreenTexture = new TGLTexture(this, Width, Height, 1, tkTarget1, false);
    CurrentTarget = OffscreenTexture->GetSurface(0);
  } else {
    BackBufferTexture = new TGLTexture(this, Width, Height, 1, tkTarget1, false);
  }
  BindTargets();
  return true;
}

bool TGLRenderer::ReleaseDevice() {
  TGLLockGuard G;
  if (!Initialized) return false;
  // Cleared before anything is freed, so that calls reaching the renderer during the release
  // return at once.
  Initialized = false;
  // Textures and vertex lists only give up their GL objects here. They stay listed, so the same
  // renderer can take them up again after another CreateDevice.
  for (TGLTexture* T : Textures) T->ReleaseResources();
  for (TGLVertexList* L : VertexLists) L->ReleaseBuffers();
  FreeAndNil(ClearVertices);
  FreeAndNil(ClearOperator);
  FreeAndNil(OffscreenTexture);
  FreeAndNil(BackBufferTexture);
  FreeAndNil(StagingTexture);
  FreeAndNil(ReadbackTexture);
  FreeAndNil(MatrixConstants);
  FreeAndNil(ClearConstants);
  for (auto& [Key, Fbo] : FFramebuffers) GLDeleteName(TGLNameKind::Framebuffer, Fbo);
  FFramebuffers.clear();
  FUnitTextures.clear();
  // Freed after the buffers and textures above, because a TGLResource keeps its device as a plain,
  // uncounted pointer.
  FreeAndNil(GLDevice);
  FreeAndNil(BackBufferSurface);
  CurrentOperator = nullptr;
  CurrentTarget = nullptr;
  SecondTarget = nullptr;
  return true;
}

void TGLRenderer::Dispose() {
  ReleaseDevice();
  // Lists that outlive the renderer draw nothing more; their owners hear it and make new
  // ones for the next renderer.
  std::vector<TRef<T3DVertexList>> Lost;
  {
    TGLLockGuard G;
    for (TGLTexture* T : Textures) T->Renderer = nullptr;
    Textures.clear();
    for (TGLVertexList* L : VertexLists) {
      L->Renderer = nullptr;
      // The counted reference keeps the list alive until its handler has run, even if the other
      // owners let go of it meanwhile.
      Lost.push_back(ShareRef<T3DVertexList>(L));
    }
    VertexLists.clear();
  }
  // The handlers run outside the lock and over this separate vector, so one that frees its list or
  // makes a new one does not change the sequence being walked.
  for (const TRef<T3DVertexList>& L : Lost)
    if (L->OnLost) L->OnLost(L.Get());
  Lost.clear();
  T3DRenderer::Dispose();
}

void TGLRenderer::Resize() {
  VYK_ASSERT(Device(), "TGLRenderer.Resize: no draw device");
  TGLLockGuard G;
  const TRect& B = Device()->Bounds();
  const int32_t W = B.Right - B.Left, H = B.Bottom - B.Top;
  GetLog()->LogInts(u"Reinit with Size= ", {W, H});
  // An empty size, such as a minimised window may report, keeps the old textures instead of making
  // invalid ones.
  if (!Initialized || W < 1 || H < 1) return;
  FreeAndNil(StagingTexture);
  StagingTexture = new TGLTexture(this, W, H, 1, tkStaging, false);
  if (Offscreen) {
    FreeAndNil(OffscreenTexture);
    OffscreenTexture = new TGLTexture(this, W, H, 1, tkTarget1, false);
    // Off screen the target is a surface of the texture itself, so it must be taken from the new
    // one; the old surface went with the old texture. In a window CurrentTarget needs no change,
    // as BackBufferSurface is resolved when it is bound.
    CurrentTarget = OffscreenTexture->GetSurface(0);
    SecondTarget = nullptr;
    FTwoTargets = false;
  } else {
    FreeAndNil(BackBufferTexture);
    BackBufferTexture = new TGLTexture(this, W, H, 1, tkTarget1, false);
  }
  // ViewportRect is not adjusted here; it keeps its value until SetViewport is called.
  CullNone = true;
  BindTargets();
}

// Gives the GL name behind a surface and makes the texture's GL objects if they are not there yet.
// A null surface, or one without a texture, stands for the renderer's own target. 0 means there is
// no usable texture, and FramebufferFor answers 0 for it.
uint32_t TGLRenderer::TargetTexture(T3DSurface* Surface) {
  auto* S = dynamic_cast<TGLSurface*>(Surface);
  TGLTexture* T = S && S->Texture ? S->Texture : Offscreen ? OffscreenTexture : BackBufferTexture;
  if (!T || !T->CreateResources()) return 0;
  return T->Name;
}

// Keeps one framebuffer object for each pair of texture names, with 0 as the second name for a
// single target, so switching between known targets costs a map lookup instead of new GL objects.
// ForgetTexture removes the entries of a texture that goes away.
uint32_t TGLRenderer::FramebufferFor(uint32_t Texture0, uint32_t Texture1) {
  if (!Texture0) return 0;
  const auto Key = std::make_pair(Texture0, Texture1);
  auto It = FFramebuffers.find(Key);
  if (It != FFramebuffers.end()) return It->second;
  GLAssertThread("TGLRenderer.FramebufferFor");
  TGLLockGuard G;
  // The draw binding is saved and put back after the set-up, so a lookup that happens to create a
  // framebuffer leaves the caller's target bound.
  GLint Old = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &Old);
  GLuint Fbo = 0;
  glGenFramebuffers(1, &Fbo);
  GLCountObjectMade();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Fbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Texture0, 0);
  if (Texture1) glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, Texture1, 0);
  // The draw buffers belong to the framebuffer: set once, they stay with it.
  const GLenum Buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  glDrawBuffers(Texture1 ? 2 : 1, Buffers);
  const GLenum Status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(Old));
  if (Status != GL_FRAMEBUFFER_COMPLETE) {
    // The status is written as a number through the same log line as GL errors: an incomplete
    // attachment, 0x8CD6, appears as 36054. The failure is not stored, so the next call for these
    // textures tries again.
    GLCheck(Status);
    glDeleteFramebuffers(1, &Fbo);
    return 0;
  }
  FFramebuffers.emplace(Key, Fbo);
  return Fbo;
}

// GL may hand a deleted texture's name out again. An entry left here would then give the new
// texture a framebuffer still attached to the old one, so both places of the key are searched.
void TGLRenderer::ForgetTexture(uint32_t Texture) {
  TGLLockGuard G;
  for (auto It = FFramebuffers.begin(); It != FFramebuffers.end();) {
    if (It->first.first == Texture || It->first.second == Texture) {
      GLDeleteName(TGLNameKind::Framebuffer, It->second);
      It = FFramebuffers.erase(It);
    } else {
      ++It;
    }
  }
}

void TGLRenderer::BindTargets() {
  if (!Initialized) return;
  GLAssertThread("TGLRenderer.BindTargets");
  TGLLockGuard G;
  const uint32_t T0 = TargetTexture(CurrentTarget);
  const uint32_t T1 = FTwoTargets && SecondTarget ? TargetTexture(SecondTarget) : 0;
  // GL_FRAMEBUFFER sets the draw and the read binding together. That is why a call of BindTargets
  // also ends the separate read and draw bindings made by Present and CopyRects.
  glBindFramebuffer(GL_FRAMEBUFFER, FramebufferFor(T0, T1));
  // The viewport is context state and not part of a framebuffer, so it is set again with each
  // change of target.
  GLSetViewport(ViewportRect.Left, ViewportRect.Top, ViewportRect.Right - ViewportRect.Left,
                ViewportRect.Bottom - ViewportRect.Top);
  GLSetCullNone(CullNone);
}

bool TGLRenderer::BeginScene() {
  if (!Initialized) return false;
  GLAssertThread("TGLRenderer.BeginScene");
  TGLLockGuard G;
  // Comes before the uploads and the state reset, since both act on whatever context is current.
  KeepContextCurrent();
  // Uploads queued ahead of their first draw share out over the frames; a draw runs those of
  // its own textures first (TGLTexture::CreateResources).
  GLDrainQueuesWithin(glrenderer_impl::FrameUploadMs);
  // Each frame sets its state afresh once, whatever was done with the context in between.
  GLForgetState();
  // SetRenderTarget ends in BindTargets, so both ways out of here leave the targets, viewport and
  // culling set.
  if (Offscreen) return SetRenderTarget(OffscreenTexture->GetSurface(0), false);
  BindTargets();
  return true;
}

bool TGLRenderer::EndScene() {
  if (!Initialized || !Offscreen) return true;
  TGLLockGuard G;
  SetRenderTarget(nullptr, false);
  // Present does nothing off screen, so no swap sends the commands on; the flush hands them to the
  // driver.
  glFlush();
  return true;
}

bool TGLRenderer::Present(std::span<const TRect>, std::span<const TRect>, int32_t) {
  if (!Initialized) return false;
  if (Offscreen) return true;
  GLAssertThread("TGLRenderer.Present");
  TGLLockGuard G;
  const GLuint Fbo = FramebufferFor(TargetTexture(BackBufferSurface), 0);
  if (!Fbo || !Device()) return false;
  const bool Shown = PresentWay == TWindowPresent::Frames ? PresentAsFrame(Fbo) : PresentToWindow(Fbo);
  // Both ways of presenting bind framebuffers of their own, so the renderer's targets are restored
  // whether or not the frame was shown.
  BindTargets();
  return Shown;
}

bool TGLRenderer::PresentAsFrame(uint32_t Fbo) {
  // ReadFrame is handed to the backend as a callback that receives just the pixel block, so the
  // framebuffer to read reaches it through this field.
  FFrameFbo = Fbo;
  const bool Shown = WndAPI() && WndAPI()->PresentFrame(Device()->Handle(), BackBufferTexture->Width,
                                                        BackBufferTexture->Height,
                                                        MakeMethod<&TGLRenderer::ReadFrame>(this));
  KeepContextCurrent();
  return Shown;
}

bool TGLRenderer::ReadFrame(const TFramePixels& Into) {
  // The back buffer holds its rows top-down, as a frame does: its top-left part is read.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FFrameFbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // GL counts the row length in pixels, and so must Stride: with Width 100 and Stride 128, 28
  // pixels are skipped after each row. It is set back to 0 afterwards, so that later reads are
  // packed by their own width.
  glPixelStorei(GL_PACK_ROW_LENGTH, Into.Stride);
  glReadPixels(0, 0, Into.Width, Into.Height, GL_BGRA, GL_UNSIGNED_BYTE, Into.Pixels);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  return !GLCheckError();
}

void TGLRenderer::KeepContextCurrent() {
  // A window backend may make a context of its own current on this thread meanwhile (SDL's
  // renderer that makes a Wayland window's surface); the backend's own context it keeps itself.
  if (!FContext->PresentsToWindows() && !FContext->IsCurrent()) FContext->MakeCurrent();
}

bool TGLRenderer::PresentToWindow(uint32_t Fbo) {
  TWndAPI* Backend = WndAPI();
  const TWindowHandle Window = Device()->Handle();
  int32_t DW = 0, DH = 0;
  // The window has to be made current first: framebuffer 0 below means the surface that is current
  // at that moment. The drawable size is asked afresh, as it can differ from the back buffer's.
  if (!Backend || !Backend->GLMakeCurrent(Window) || !Backend->GLDrawableSize(Window, DW, DH)) return false;
  const int32_t W = BackBufferTexture->Width, H = BackBufferTexture->Height;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The back buffer's row 0 is the top; the window's is the bottom, so the copy turns the
  // rows over. A window not yet matched by a Resize gets the frame stretched over it.
  glBlitFramebuffer(0, 0, W, H, 0, DH, DW, 0, GL_COLOR_BUFFER_BIT, W == DW && H == DH ? GL_NEAREST : GL_LINEAR);
  if (GLCheckError()) return false;
  return Backend->GLSwapWindow(Window);
}

bool TGLRenderer::Clear(std::span<const TRect> Rects, int32_t Count, uint32_t Color, float, uint8_t) {
  using namespace glrenderer_impl;
  VYK_ASSERT(Count >= 0 && static_cast<std::size_t>(Count) <= Rects.size(), "TGLRenderer.Clear: Count above the rectangles");
  if (!Initialized) return false;
  GLAssertThread("TGLRenderer.Clear");
  TGLLockGuard G;
  const TRect B = Device() ? Device()->Bounds() : TRect{0, 0, 0, 0};
  // One rectangle that covers the device's bounds clears the bound targets directly, whatever the
  // viewport is. Other lists are drawn as coloured quads below. glClearBufferfv obeys the scissor
  // test, which DrawAsFill therefore switches off again after its own use.
  if (Count == 1 && Rects[0].Left <= B.Left && Rects[0].Top <= B.Top && Rects[0].Right >= B.Right &&
      Rects[0].Bottom >= B.Bottom) {
    const TGLVector4 C = ColorVector(Color);
    const float V[4] = {C.X, C.Y, C.Z, C.W};
    BindTargets();
    // The same condition under which BindTargets attaches a second texture, so draw buffer 1 is
    // cleared when it is in use.
    const bool Two = FTwoTargets && SecondTarget && TargetTexture(SecondTarget);
    glClearBufferfv(GL_COLOR, 0, V);
    if (Two) glClearBufferfv(GL_COLOR, 1, V);
    return !GLCheckError();
  }
  if (Count == 0) return true;
  if (!ClearOperator) {
    // Made on first need and kept until ReleaseDevice. FillsVertexColor is not set here:
    // QuadOnPixels places corners through the transform matrix, while this operator's vertex
    // shader places them by the viewport size, so DrawAsFill would compute the wrong rectangle.
    ClearOperator = new TGLShader(bkAlpha, TByteString::FromString(ShaderPSColor), 1);
    ShadersCodeFromBytes(ClearOperator->ShadersCode, ShaderPSColor, ShaderVSViewport);
    ClearOperator->Prepared = true;
    ClearVertices = new TGLVertexList(this);
    ClearConstants = new TGLConstantBuffer(GLDevice, OneParam(glpt_Vector4));
    ClearOperator->VertexBuffer = ClearConstants;
  }
  const float W = static_cast<float>(ViewportRect.Right - ViewportRect.Left);
  const float H = static_cast<float>(ViewportRect.Bottom - ViewportRect.Top);
  if (ClearConstants->Map()) {
    // Written on each call, because ShaderVSViewport divides by half of these values and the
    // viewport may have changed since the last clear.
    ClearConstants->SetVector4(0, {W, H, 0, 0});
    ClearConstants->Unmap();
  }
  for (int32_t I = 0; I < Count; ++I) {
    const TRect& R = Rects[static_cast<std::size_t>(I)];
    // Turns a target pixel into the centred, upward coordinates the viewport shader expects. With
    // a viewport of 200 x 100 at the origin, pixel (0, 0) becomes (-100, 50); the shader divides
    // by (100, 50) to (-1, 1) and negates y, which is the left end of row 0, the top.
    auto Corner = [&](int32_t X, int32_t Y) {
      TVertexParams V{};
      V.X = static_cast<float>(X - ViewportRect.Left) - W / 2;
      V.Y = static_cast<float>(ViewportRect.Bottom - Y) - H / 2;
      V.Color = Color;
      return V;
    };
    const TVertexParams Six[] = {Corner(R.Left, R.Top),     Corner(R.Left, R.Bottom), Corner(R.Right, R.Bottom),
                                 Corner(R.Left, R.Top),     Corner(R.Right, R.Bottom), Corner(R.Right, R.Top)};
    ClearVertices->SetPrimitives(0, 2, pkTriangleList);
    ClearVertices->SetVertices(0, Six, 0, 6);
    // DrawPrimitives uses ClearOperator when it is passed, even while SetDrawOperator has another
    // one selected.
    DrawPrimitives({}, 0, ClearVertices, ClearOperator);
  }
  return true;
}

bool TGLRenderer::SetRenderTarget(T3DSurface* Surface, bool) {
  if (!Initialized) return false;
  TGLLockGuard G;
  SecondTarget = nullptr;
  FTwoTargets = false;
  auto* S = dynamic_cast<TGLSurface*>(Surface);
  // A surface without a texture means the renderer's own target. One with a texture must be of a
  // render-target kind and belong to this renderer; anything else, null included, selects the
  // default target, and the call still answers true.
  const bool Usable = S && (!S->Texture || (IsRenderTargetKind(S->Texture->Kind) && S->Texture->Renderer == this));
  if (Usable)
    CurrentTarget = S;
  else
    CurrentTarget = Offscreen ? OffscreenTexture->GetSurface(0) : BackBufferSurface;
  BindTargets();
  return true;
}

bool TGLRenderer::SetRenderTargets(std::span<T3DSurface* const> Surfaces, int32_t Count) {
  if (!Initialized) return false;
  VYK_ASSERT(Count >= 0 && static_cast<std::size_t>(Count) <= Surfaces.size(),
             "TGLRenderer.SetRenderTargets: Count above the surfaces");
  for (int32_t I = 0; I < Count; ++I) {
    auto* S = dynamic_cast<TGLSurface*>(Surfaces[static_cast<std::size_t>(I)]);
    VYK_ASSERT(S && S->Texture && IsRenderTargetKind(S->Texture->Kind),
               "TGLRenderer.SetRenderTargets: not a render-target texture surface");
  }
  TGLLockGuard G;
  // A count of 0 keeps the first target as it is. With fewer than two surfaces SecondTarget may
  // keep an old pointer, but FTwoTargets is false then, and BindTargets and Clear test it first.
  if (Count >= 1) CurrentTarget = Surfaces[0];
  if (Count >= 2) SecondTarget = Surfaces[1];
  FTwoTargets = Count >= 2;
  BindTargets();
  return true;
}

bool TGLRenderer::GetBackBuffer(T3DSurface*& Surface) {
  if (!Initialized) return false;
  Surface = BackBufferSurface;
  return true;
}

bool TGLRenderer::SetViewport(const TRect& R, float, float) {
  if (!Initialized) return false;
  GLAssertThread("TGLRenderer.SetViewport");
  TGLLockGuard G;
  // Remembered besides being set, because BindTargets applies it again and Clear and QuadOnPixels
  // compute with it. The two depth values are not used.
  ViewportRect = R;
  GLSetViewport(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  return true;
}

bool TGLRenderer::SetTransform(uint8_t Kind, const T3DMatrix& M) {
  VYK_ASSERT(Kind <= trProjection, "TGLRenderer.SetTransform: unknown transform kind");
  if (!Initialized) return false;
  TGLLockGuard G;
  switch (Kind) {
    case trWorld: WorldMatrix = M; return true;
    // Takes in the world matrix as it is now. A later change of the world matrix reaches the
    // shaders only after the view and then the projection are set again, since just the projection
    // step below writes the buffer.
    case trView: MatrixMultiply(WorldViewMatrix, WorldMatrix, M); return true;
    default: break;
  }
  MatrixMultiply(WorldViewProjMatrix, WorldViewMatrix, M);
  if (!MatrixConstants->Map()) return false;
  MatrixConstants->SetMatrix(0, WorldViewProjMatrix, true);
  return MatrixConstants->Unmap();
}

bool TGLRenderer::SetCullNone(bool Value) {
  if (!Initialized) return false;
  TGLLockGuard G;
  CullNone = Value;
  GLSetCullNone(Value);
  return true;
}

TRef<T3DTexture> TGLRenderer::CreateTexture(uint8_t Kind, const TPoint&, const TPoint& AllocSize, bool MipMaps) {
  if (!Initialized || AllocSize.X < 1 || AllocSize.Y < 1 || Kind > tkStaging) return nullptr;
  return TRef<T3DTexture>(new TGLTexture(this, AllocSize.X, AllocSize.Y, 1, Kind, MipMaps));
}

TRef<T3DTexture> TGLRenderer::CreateVolumeTexture(int32_t Width, int32_t Height, int32_t Depth) {
  if (!Initialized || Width < 1 || Height < 1 || Depth < 1) return nullptr;
  return TRef<T3DTexture>(new TGLTexture(this, Width, Height, Depth, tkVolume, false));
}

TRef<T3DVertexList> TGLRenderer::CreateVertexList(int32_t, uint8_t, int32_t) {
  return TRef<T3DVertexList>(new TGLVertexList(this));
}

TRef<TDrawOperator> TGLRenderer::CreateDrawOperator(const TByteString& Code, uint8_t BlendKind, int32_t ParamCount) {
  if (!Initialized) return nullptr;
  TRef<TGLShader> Op(new TGLShader(BlendKind, Code, ParamCount));
  // Code that does not begin with "#version" is logged and its ShadersCode is not filled, yet an
  // operator is returned. DrawPrimitives tests ShadersCode.Valid before it draws.
  if (glrenderer_impl::StartsWithVersion(Code)) {
    ShadersCodeFromBytes(Op->ShadersCode, Code.View(), ShaderVSMatrix);
  } else {
    GetLog()->Log(u"CreateDrawOperator: no shader code in \"" + FromUtf8(std::string(Code.View().substr(0, 40))) +
                  u"\"");
  }
  Op->VertexBuffer = MatrixConstants;
  Op->Prepared = true;
  // With a white vertex colour and a texel of alpha 1, these five shaders give the texel
  // unchanged: multiplying by 1 changes neither colour nor alpha. DrawAsCopy relies on this.
  // Another shader whose text is added here must keep the same property.
  for (const char* Texel : {ShaderPSTexture, ShaderPSTextureColor, ShaderPSTextureAlpha, ShaderPSPremulColor,
                            ShaderPSPremulAlpha})
    Op->KeepsOpaqueTexels = Op->KeepsOpaqueTexels || Code.View() == Texel;
  Op->FillsVertexColor = Code.View() == ShaderPSColor;
  return Op;
}

bool TGLRenderer::SetDrawOperator(TDrawOperator* Op) {
  // The selected operator stays in force for later draws and takes the place of the one passed to
  // them. Null, or an operator of another renderer kind, ends the selection.
  CurrentOperator = dynamic_cast<TGLShader*>(Op);
  return true;
}

bool TGLRenderer::SetOperatorParam(int32_t Index, std::span<const float> Values) {
  using namespace glrenderer_impl;
  // Without a selected operator, or with an index past its parameters, the values are dropped and
  // the call still answers true on an initialised renderer.
  if (!Initialized || !CurrentOperator || Index >= CurrentOperator->ParamCount) return Initialized;
  VYK_ASSERT(Index >= 0, "SetOperatorParam: negative index");
  VYK_ASSERT(!Values.empty() && Values.size() <= 4, "SetOperatorParam: a parameter has one to four values");
  TGLLockGuard G;
  TGLShader* S = CurrentOperator;
  // Parameters are expected in rising order: a known index is overwritten, the next free one is
  // appended, and an index that would leave a gap is ignored.
  if (static_cast<std::size_t>(Index) < S->ParamItems.size())
    S->ParamItems[static_cast<std::size_t>(Index)]->Values.assign(Values.begin(), Values.end());
  else if (static_cast<std::size_t>(Index) == S->ParamItems.size())
    S->ParamItems.push_back(new TConstBufferItem(Values));
  // Values are only collected until the last parameter arrives, which writes the whole set to the
  // buffer. With three parameters, indices 0 and 1 just store and index 2 uploads, so a changed
  // parameter takes effect once the last one is set again.
  if (Index != S->ParamCount - 1) return true;
  // The buffer's layout is made once, from the number of values each parameter had when the set
  // was first completed.
  if (!S->ParamBuffer) {
    std::vector<TGLParamType> Types;
    for (TConstBufferItem* I : S->ParamItems) Types.push_back(TypeOfCount(I->Values.size()));
    TGLParamsList L;
    InitParamsList(L, Types);
    S->ParamBuffer = new TGLConstantBuffer(GLDevice, L);
  }
  if (S->ParamBuffer->Map()) {
    for (std::size_t I = 0; I < S->ParamItems.size(); ++I) {
      const auto& V = S->ParamItems[I]->Values;
      const int32_t Slot = static_cast<int32_t>(I);
      switch (V.size()) {
        case 1: S->ParamBuffer->SetFloat(Slot, V[0]); break;
        case 2: S->ParamBuffer->SetVector2(Slot, {V[0], V[1]}); break;
        case 3: S->ParamBuffer->SetVector3(Slot, {V[0], V[1], V[2]}); break;
        case 4: S->ParamBuffer->SetVector4(Slot, {V[0], V[1], V[2], V[3]}); break;
        default: VYK_FAIL("SetOperatorParam: a parameter has one to four values");
      }
    }
    S->ParamBuffer->Unmap();
  }
  return true;
}

void TGLRenderer::ForgetUnitTexture(TGLTexture* Texture) {
  // DrawPrimitives reads the name of each texture in this map, so a texture has to be taken out
  // before it is destroyed.
  std::erase_if(FUnitTextures, [Texture](const auto& Unit) { return Unit.second == Texture; });
}

bool TGLRenderer::SetTexture(int32_t Stage, T3DTexture* Texture) {
  auto* T = dynamic_cast<TGLTexture*>(Texture);
  if (!Initialized || !T || Stage < 0 || Stage >= 8) return false;
  GLAssertThread("TGLRenderer.SetTexture");
  TGLLockGuard G;
  if (!T->CreateResources()) return false;
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(Stage));
  glBindTexture(T->Kind == tkVolume ? GL_TEXTURE_3D : GL_TEXTURE_2D, T->Name);
  // Unit 0 is made active again, so that a later bind that chooses no unit does not replace the
  // texture of this stage.
  glActiveTexture(GL_TEXTURE0);
  // Remembered because the bind alone sets no sampler: DrawPrimitives gives these units one at
  // draw time, unless the draw's own textures take the same units.
  FUnitTextures[Stage] = T;
  return true;
}

bool TGLRenderer::DrawPrimitives(std::span<T3DTexture* const> Textures, int32_t Count, T3DVertexList* List,
                                 TDrawOperator* Op) {
  if (!Initialized) return false;
  VYK_ASSERT(Count >= 0 && static_cast<std::size_t>(Count) <= Textures.size(),
             "TGLRenderer.DrawPrimitives: Count above the textures");
  // A selected operator wins over the passed one, except for the renderer's own clear, which must
  // not run with a caller's shader.
  TGLShader* S = CurrentOperator && (!ClearOperator || Op != ClearOperator) ? CurrentOperator : dynamic_cast<TGLShader*>(Op);
  VYK_ASSERT(S, "TGLRenderer.DrawPrimitives: not an operator of the GL renderer");
  auto* L = dynamic_cast<TGLVertexList*>(List);
  VYK_ASSERT(L, "TGLRenderer.DrawPrimitives: not a vertex list of the GL renderer");
  GLAssertThread("TGLRenderer.DrawPrimitives");
  TGLLockGuard G;
  GLDrainUrgent();
  // The vector is a member that is emptied and filled again, so that its memory is reused from
  // draw to draw.
  std::vector<TShaderTextureParam>& Params = FDrawTextures;
  Params.clear();
  for (int32_t I = 0; I < Count; ++I) {
    auto* T = dynamic_cast<TGLTexture*>(Textures[static_cast<std::size_t>(I)]);
    VYK_ASSERT(T, "TGLRenderer.DrawPrimitives: not a texture of the GL renderer");
    T->CreateResources();
    TShaderTextureParam P;
    P.Texture = T->Name;
    P.Target = T->Kind == tkVolume ? GL_TEXTURE_3D : GL_TEXTURE_2D;
    P.Filtering = T->Filtering != 0;
    P.AddressU = T->AddressU;
    P.AddressV = T->AddressV;
    P.LODBias = T->LODBias;
    P.Anisotropic = T->Anisotropic != 0;
    Params.push_back(P);
  }
  if (!S->ShadersCode.Valid) return false;
  // The state is made again once when the parameters were completed after the first draw,
  // so that the operator's parameters reach its shader.
  if (!S->DrawingState || (S->ParamBuffer && !S->StateHasParams)) {
    RefAddRef(S->VertexBuffer);
    TGLConstantBuffer* VS[] = {S->VertexBuffer};
    std::vector<TGLConstantBuffer*> PS;
    if (S->ParamBuffer) {
      RefAddRef(S->ParamBuffer);
      PS.push_back(S->ParamBuffer);
    }
    S->DrawingState = CreateDrawingState(GLDevice, S->ShadersCode, GLVertexLayout(), VS, PS);
    S->StateHasParams = S->ParamBuffer != nullptr;
    if (!S->DrawingState) return false;
  }
  if (!L->Vertices || !L->Indices || L->IndexCount <= 0) return false;
  // The identity indices name vertices FirstIndex ... FirstIndex + IndexCount - 1: a draw
  // reaching past either buffer would read memory GL does not bound, so it draws nothing.
  const int64_t Last = static_cast<int64_t>(L->FirstIndex) + L->IndexCount;
  if (L->FirstIndex < 0 || Last > L->Indices->Count() || Last > L->Vertices->Count()) return false;
  // The shortcuts are tried after the buffer checks, so a draw that would be refused is not
  // carried out by a blit. S must be the passed operator, which leaves out draws where the
  // selected operator replaced another. When a shortcut declines, the normal draw follows.
  if (Count == 1 && S == Op && DrawAsCopy(dynamic_cast<TGLTexture*>(Textures[0]), *L, *S)) return !GLCheckError();
  if (Count == 0 && S == Op && DrawAsFill(*L, *S)) return !GLCheckError();
  BindTargets();
  // One parameter object serves successive draws; it is made on the first one and reassigned
  // afterwards.
  if (FDrawParams)
    FDrawParams->Assign(S->BlendKind, Params);
  else
    FDrawParams = MakeRef<TGLPixelShaderParams>(GLDevice, S->BlendKind, Params);
  if (!S->DrawingState->Apply(FDrawParams.Get())) return false;
  // Units filled by SetTexture beyond the draw's own textures are read linear and clamped.
  for (auto& [Unit, T] : FUnitTextures) {
    // Units below Count belong to the draw's own textures and have their samplers already. A
    // texture without a GL name has nothing to sample.
    if (Unit < Count || !T->Name) continue;
    TShaderTextureParam Lut;
    Lut.Filtering = true;
    Lut.AddressU = Lut.AddressV = amClamp;
    GLSetSampler(static_cast<uint32_t>(Unit), GLSamplerFor(Lut));
  }
  if (!L->Vertices->Bind() || !L->Indices->Bind()) return false;
  // The offset into the index buffer is given in bytes, two for each 16-bit index: FirstIndex 6
  // starts at byte 12.
  glDrawElements(GL_TRIANGLES, L->IndexCount, GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(static_cast<intptr_t>(L->FirstIndex) * 2));
  return !GLCheckError();
}

// Computes where the six kept corners land and accepts an axis-parallel rectangle with its corners
// on whole pixels, split into two triangles. The corners go to Q.PX and Q.PY and the visible part
// to Q.Clip. After false, Q may be partly filled and must not be used.
bool TGLRenderer::QuadOnPixels(const TGLVertexList& L, int32_t TargetW, int32_t TargetH, TQuadPixels& Q) const {
  // One quad of two triangles into one target without culling.
  if (!L.Quad || L.FirstIndex != 0 || L.IndexCount != 6 || FTwoTargets || !CullNone) return false;
  // Each corner in window pixels (as the matrix shader and the viewport place it); every one
  // must fall on a whole pixel, all at one depth inside the depth range.
  const T3DMatrix& M = WorldViewProjMatrix;
  const double VW = ViewportRect.Right - ViewportRect.Left, VH = ViewportRect.Bottom - ViewportRect.Top;
  double W0 = 0;
  // A thousandth of a pixel is allowed for the rounding of single-precision vertices and matrices.
  auto Whole = [](double V) { return std::fabs(V - std::round(V)) < 1e-3; };
  for (int I = 0; I < 6; ++I) {
    const TVertexParams& V = L.QuadVertices[I];
    double C[4];
    // The corner as a row vector times the matrix, as the matrix shader computes it, but in main
    // memory.
    for (int J = 0; J < 4; ++J) C[J] = V.X * M.M[0][J] + V.Y * M.M[1][J] + V.Z * M.M[2][J] + M.M[3][J];
    // Written as a negated comparison, so that a NaN is refused along with a w that is zero or
    // negative. The second test is the shader's depth: z 0.5 with w 1 gives 0 and passes, while z
    // 0 or z 1 gives exactly -1 or 1 and goes to the normal draw.
    if (!(C[3] > 1e-9) || std::fabs((2 * C[2] - C[3]) / C[3]) >= 1) return false;
    // Corners at different depths spread the texels as the perspective divides them.
    if (I == 0) W0 = C[3];
    else if (std::fabs(C[3] - W0) > 1e-6 * W0) return false;
    // From -1 ... 1 to pixels: with a viewport 200 wide at left 0, x/w of -1, 0 and 1 gives 0, 100
    // and 200. Below, y runs the other way, so y/w of 1 is the viewport's top.
    Q.PX[I] = ViewportRect.Left + (C[0] / C[3] + 1) * VW / 2;
    Q.PY[I] = ViewportRect.Top + (1 - C[1] / C[3]) * VH / 2;
    if (!Whole(Q.PX[I]) || !Whole(Q.PY[I])) return false;
  }
  double X0 = Q.PX[0], X1 = Q.PX[0], Y0 = Q.PY[0], Y1 = Q.PY[0];
  for (int I = 0; I < 6; ++I)
    X0 = std::min(X0, Q.PX[I]), X1 = std::max(X1, Q.PX[I]), Y0 = std::min(Y0, Q.PY[I]), Y1 = std::max(Y1, Q.PY[I]);
  // The two triangles cover the rectangle: each has three of its corners, and they share the
  // two ends of one diagonal.
  auto CornerOf = [&](int I) {
    // The corner number has bit 0 for right and bit 1 for bottom: 0 top left, 1 top right, 2
    // bottom left, 3 bottom right. The comparison is exact, so a corner that is off an edge by
    // rounding gives -1 and the quad is drawn normally.
    const bool Left = Q.PX[I] == X0, Right = Q.PX[I] == X1, Top = Q.PY[I] == Y0, Bottom = Q.PY[I] == Y1;
    return (Left || Right) && (Top || Bottom) ? (Right ? 1 : 0) | (Bottom ? 2 : 0) : -1;
  };
  // A quad without width or height is refused here, which also keeps left and right, and top and
  // bottom, distinct in CornerOf.
  if (!(X1 > X0) || !(Y1 > Y0)) return false;
  int Seen[2] = {0, 0};
  for (int I = 0; I < 6; ++I) {
    const int C = CornerOf(I);
    // Refuses a point that is no corner, and a triangle that names one corner twice and so has no
    // area.
    if (C < 0 || (Seen[I / 3] & (1 << C))) return false;
    Seen[I / 3] |= 1 << C;
  }
  // The corners common to both triangles, one bit each. Top left, bottom left, bottom right gives
  // 1101 and top left, bottom right, top right gives 1011; they share 1001, the diagonal of
  // corners 0 and 3. 0110 is the other diagonal. Two triangles over the same three corners would
  // share three bits and are refused.
  const int Shared = Seen[0] & Seen[1];
  if (Shared != 0b1001 && Shared != 0b0110) return false;
  // The rectangle as the rasteriser fills it: inside the viewport and the target.
  Q.Clip.Left = std::max({static_cast<int32_t>(std::lround(X0)), ViewportRect.Left, 0});
  Q.Clip.Top = std::max({static_cast<int32_t>(std::lround(Y0)), ViewportRect.Top, 0});
  Q.Clip.Right = std::min({static_cast<int32_t>(std::lround(X1)), ViewportRect.Right, TargetW});
  Q.Clip.Bottom = std::min({static_cast<int32_t>(std::lround(Y1)), ViewportRect.Bottom, TargetH});
  // Clip may be empty at this point, when the quad lies outside the viewport or the target. Both
  // callers take that as a finished draw.
  return true;
}

const TGLTexture* TGLRenderer::CurrentTargetTexture() {
  // Asked first for its effect: it makes the target's GL objects where needed, so that the callers
  // can use the texture's name and size. The choice of texture below is the same one TargetTexture
  // makes.
  if (!TargetTexture(CurrentTarget)) return nullptr;
  auto* TargetSurface = dynamic_cast<TGLSurface*>(CurrentTarget);
  return TargetSurface && TargetSurface->Texture ? TargetSurface->Texture : Offscreen ? OffscreenTexture : BackBufferTexture;
}

bool TGLRenderer::DrawAsCopy(TGLTexture* T, const TGLVertexList& L, const TGLShader& S) {
  // The draw must be one quad of the plain texel shaders, with no colour applied, sampling
  // level 0 of an opaque 2D texture of the target's format.
  if (!BlitCopies || !S.KeepsOpaqueTexels || !T || !T->Name || T->Kind == tkVolume || T->LODBias > 0) return false;
  const TGLTexture* Target = CurrentTargetTexture();
  // A texture cannot be both ends of the copy, and with differing internal formats a blit might
  // convert the values.
  if (!Target || Target->Name == T->Name || GLTextureFormat(Target->Kind).Internal != GLTextureFormat(T->Kind).Internal)
    return false;
  for (const TVertexParams& V : L.QuadVertices)
    if (V.Color != 0xFFFFFFFFu) return false;
  TQuadPixels Q;
  if (!QuadOnPixels(L, Target->Width, Target->Height, Q)) return false;
  // Each corner in texels, on a whole texel.
  const double* PX = Q.PX;
  const double* PY = Q.PY;
  double TX[6], TY[6];
  auto Whole = [](double V) { return std::fabs(V - std::round(V)) < 1e-3; };
  for (int I = 0; I < 6; ++I) {
    // Texture coordinates become texel positions: U 0.5 on a texture 256 wide is texel 128. A
    // position between texels would need filtering, which the copy does not do.
    TX[I] = static_cast<double>(L.QuadVertices[I].Tex[0].U) * T->Width;
    TY[I] = static_cast<double>(L.QuadVertices[I].Tex[0].V) * T->Height;
    if (!Whole(TX[I]) || !Whole(TY[I])) return false;
  }
  // One to one: along each axis the texel follows the pixel with a step of +1 or -1.
  const double SX = PX[1] != PX[0] ? (TX[1] - TX[0]) / (PX[1] - PX[0]) : (TX[2] - TX[0]) / (PX[2] - PX[0]);
  // The divisor is not zero: the first triangle has three different corners of a rectangle, so
  // when corner 1 shares a coordinate with corner 0, corner 2 does not.
  const double SY = PY[1] != PY[0] ? (TY[1] - TY[0]) / (PY[1] - PY[0]) : (TY[2] - TY[0]) / (PY[2] - PY[0]);
  // A step other than 1 or -1 means that the quad scales the texture, which is left to the
  // sampler.
  if (std::fabs(std::fabs(SX) - 1) > 1e-6 || std::fabs(std::fabs(SY) - 1) > 1e-6) return false;
  const double FX = SX > 0 ? 1 : -1, FY = SY > 0 ? 1 : -1;
  // The steps came from two corners per axis; this holds the other corners to the same line. It
  // also turns away a quad whose texture is rotated or sheared, where the texel column depends on
  // the pixel row.
  for (int I = 0; I < 6; ++I)
    if (std::fabs(TX[I] - (TX[0] + FX * (PX[I] - PX[0]))) > 1e-3 ||
        std::fabs(TY[I] - (TY[0] + FY * (PY[I] - PY[0]))) > 1e-3)
      return false;
  const int32_t CX0 = Q.Clip.Left, CY0 = Q.Clip.Top, CX1 = Q.Clip.Right, CY1 = Q.Clip.Bottom;
  if (CX1 <= CX0 || CY1 <= CY0) return true;  // nothing to draw
  // The texels under it, which must be inside the texture's opaque part.
  auto TexelX = [&](int32_t X) { return static_cast<int32_t>(std::lround(TX[0] + FX * (X - PX[0]))); };
  auto TexelY = [&](int32_t Y) { return static_cast<int32_t>(std::lround(TY[0] + FY * (Y - PY[0]))); };
  // The clipped edges carried back to texels. With pixel 10 on texel 0 and a step of 1, a clip
  // starting at pixel 15 reads from texel 5. With a step of -1 and pixel 10 on texel 100 it reads
  // from 95 downwards, and the blit mirrors because its source edges come in falling order.
  const int32_t SX0 = TexelX(CX0), SX1 = TexelX(CX1), SY0 = TexelY(CY0), SY1 = TexelY(CY1);
  // Within the opaque part blending has nothing to mix in. Outside it the texel may be
  // translucent, or come from the texture's address mode, so the shader has to draw the quad.
  if (std::min(SX0, SX1) < 0 || std::min(SY0, SY1) < 0 || std::max(SX0, SX1) > T->OpaqueWidth ||
      std::max(SY0, SY1) > T->OpaqueHeight)
    return false;
  const GLuint From = FramebufferFor(T->Name, 0);
  if (!From) return false;
  // Comes before the source is bound, since BindTargets sets the read binding as well as the draw
  // binding.
  BindTargets();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, From);
  glBlitFramebuffer(SX0, SY0, SX1, SY1, CX0, CY0, CX1, CY1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Puts the read binding back to the target's framebuffer, as BindTargets leaves it. A second
  // texture need not be considered, because QuadOnPixels refuses two targets.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferFor(Target->Name, 0));
  ++CopiesBlitted;
  return true;
}

bool TGLRenderer::DrawAsFill(const TGLVertexList& L, const TGLShader& S) {
  // One quad of the plain colour shader, one opaque colour at every corner: every blend kind
  // then leaves exactly that colour, with alpha 1, on the pixels the quad covers.
  if (!BlitCopies || !S.FillsVertexColor) return false;
  const uint32_t Color = L.QuadVertices[0].Color;
  // A translucent colour has to be blended with what is on the target, so just alpha 255 can
  // become a clear.
  if (Color >> 24 != 255) return false;
  for (const TVertexParams& V : L.QuadVertices)
    if (V.Color != Color) return false;
  const TGLTexture* Target = CurrentTargetTexture();
  TQuadPixels Q;
  if (!Target || !QuadOnPixels(L, Target->Width, Target->Height, Q)) return false;
  if (Q.Clip.Right <= Q.Clip.Left || Q.Clip.Bottom <= Q.Clip.Top) return true;  // nothing to draw
  BindTargets();
  const GLfloat Value[4] = {static_cast<GLfloat>((Color >> 16) & 255) / 255, static_cast<GLfloat>((Color >> 8) & 255) / 255,
                            static_cast<GLfloat>(Color & 255) / 255, 1};
  // A clear of the rectangle: the rasteriser clears whole tiles at once where a draw shades
  // every pixel.
  glEnable(GL_SCISSOR_TEST);
  // Row 0 of the target is its top, so Clip.Top serves directly as the scissor's y. A clear
  // ignores the viewport, and it is the clip rectangle that keeps the fill inside it.
  glScissor(Q.Clip.Left, Q.Clip.Top, Q.Clip.Right - Q.Clip.Left, Q.Clip.Bottom - Q.Clip.Top);
  glClearBufferfv(GL_COLOR, 0, Value);
  // Left on, the scissor would cut later draws, clears and blits to this rectangle.
  glDisable(GL_SCISSOR_TEST);
  ++FillsCleared;
  return true;
}

bool TGLRenderer::CopyRects(T3DSurface* Source, T3DSurface* Dest, std::span<const TRect> SrcRects,
                            std::span<const TRect> DstRects, int32_t Count) {
  if (!Initialized) return false;
  auto* S = dynamic_cast<TGLSurface*>(Source);
  auto* D = dynamic_cast<TGLSurface*>(Dest);
  // Both ends must be render-target textures of this renderer. The back buffer's own surface has
  // no texture and is refused, unlike in SetRenderTarget.
  auto Ok = [this](TGLSurface* X) {
    return X && X->Texture && X->Texture->Renderer == this && IsRenderTargetKind(X->Texture->Kind);
  };
  if (!Ok(S) || !Ok(D)) return false;
  VYK_ASSERT(Count >= 0 && static_cast<std::size_t>(Count) <= SrcRects.size() &&
                 static_cast<std::size_t>(Count) <= DstRects.size(),
             "TGLRenderer.CopyRects: Count above the rectangles");
  GLAssertThread("TGLRenderer.CopyRects");
  TGLLockGuard G;
  const GLuint From = FramebufferFor(TargetTexture(S), 0), To = FramebufferFor(TargetTexture(D), 0);
  if (!From || !To) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, From);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, To);
  const TPoint SS = S->GetSize(), DS = D->GetSize();
  for (int32_t I = 0; I < Count; ++I) {
    TRect A = SrcRects[static_cast<std::size_t>(I)], B = DstRects[static_cast<std::size_t>(I)];
    // Clipped to both surfaces, keeping the two rectangles the same size.
    const int32_t W = std::min(A.Right - A.Left, B.Right - B.Left), H = std::min(A.Bottom - A.Top, B.Bottom - B.Top);
    // The smaller width and height of the pair are used, so a copy is not scaled: 50 x 20 into 40
    // x 30 copies 40 x 20.
    int32_t SX = A.Left, SY = A.Top, DX = B.Left, DY = B.Top, CW = W, CH = H;
    // The larger overhang on the left or top is taken off both rectangles, which keeps the pixels
    // paired. Source left -5, destination left 3 and width 20 give a skip of 5: source 0,
    // destination 8, width 15.
    const int32_t SkipX = std::max({0, -SX, -DX}), SkipY = std::max({0, -SY, -DY});
    SX += SkipX, DX += SkipX, CW -= SkipX;
    SY += SkipY, DY += SkipY, CH -= SkipY;
    // The right and bottom ends are cut by what remains in either surface. A rectangle wholly
    // outside ends with a size of zero or less and is passed over, while the rest of the list is
    // still copied.
    CW = std::min({CW, SS.X - SX, DS.X - DX});
    CH = std::min({CH, SS.Y - SY, DS.Y - DY});
    if (CW <= 0 || CH <= 0) continue;
    glBlitFramebuffer(SX, SY, SX + CW, SY + CH, DX, DY, DX + CW, DY + CH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // The copies bound their own two framebuffers, so the current targets are bound again for the
  // next draw.
  BindTargets();
  return !GLCheckError();
}
