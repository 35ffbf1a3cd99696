/*
 * Chooses the process's GL context, remembers the answer, and offers the engine built on it
 * through the hooks of the 3D device. GLEngineContext is the centre: availability, adapter queries
 * and renderer creation go through it, and its first call makes the context or records why there
 * is none. InitializeGLEngine installs the hooks and the pixel shader table and forgets an earlier
 * answer; FinalizeGLEngine frees the memory pool and forgets the answer too. The remembered state
 * is read and written under the GL lock.
 */
#include "device3d/gl/GLEngine.h"

#include <algorithm>

#include "appframe/Screen.h"
#include "appframe/wnd/WndAPI.h"
#include "device3d/Shader3D.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLContext.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLTexture.h"
#include "device3d/gl/GLThread.h"
#include "foundation/CaseMapping.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/TextConv.h"

TGLContextSource GLEngineContextSourceForTests = nullptr;

namespace {
namespace glengine_impl {

bool Tried = false;
TGLContext* Context = nullptr;
// Why no context could be made (empty while one exists or none was asked for).
std::u16string Failure;

std::string GLText(GLenum Name);

// The log line that says how frames reach the windows with the context made, and why.
void LogWay(const TGLContext& C, const std::u16string& WindowFailure) {
  const std::u16string Gl = u"OpenGL " + IntToStr(C.Version() / 10) + u"." + IntToStr(C.Version() % 10) + u" (" +
                            FromUtf8(GLText(GL_RENDERER)) + u")";
  if (C.PresentsToWindows())
    GetLog()->Log(u"3D drawing: " + Gl + u" of the window system; frames are swapped into the windows");
  else if (WindowFailure.empty())
    GetLog()->Log(u"3D drawing: " + Gl + u" off screen through EGL; frames reach the windows as pixels");
  else
    GetLog()->Log(u"3D drawing: " + Gl + u" off screen through EGL; frames reach the windows as pixels through "
                  u"their software surfaces, as the window system gives no OpenGL 3.3 context (" + WindowFailure + u")");
}

TGLContext* MakeContext() {
  if (GLEngineContextSourceForTests) return GLEngineContextSourceForTests();
  // The window backend's context where it has one (windows present through it), else the
  // headless one (offscreen drawing; the windows take its frames as pixels). A headless
  // context already current here (the test harness makes one first) stays the process's
  // context: the layer's caches (programs, samplers, the vertex array) belong to one context.
  std::u16string WindowFailure;
  if (!HeadlessGLContextIsCurrent()) {
    if (TGLContext* W = WindowGLContext()) {
      LogWay(*W, {});
      return W;
    }
    WindowFailure = WndAPI() ? WndAPI()->GLContextFailure() : u"no window backend";
  }
  TGLContext* C = HeadlessGLContext();
  // A thread that already counts as the GL thread is not switched again; otherwise MakeCurrent
  // must succeed before LogWay, which reads the renderer's name from the current context.
  if (C && (IsGLThread() || C->MakeCurrent())) {
    LogWay(*C, WindowFailure);
    return C;
  }
  const std::u16string Headless = C ? u"EGL: the context cannot be made current" : FromUtf8(HeadlessGLError());
  Failure = WindowFailure.empty() ? Headless : u"the window system: " + WindowFailure + u"; " + Headless;
  return nullptr;
}

bool Available() { return GLEngineContext() != nullptr; }

std::u16string WhyUnavailable() {
  TGLLockGuard G;
  return Failure.empty() ? u"no OpenGL 3.3 context" : u"no OpenGL 3.3 context (" + Failure + u")";
}

TRef<T3DEngine> NewEngine() { return TRef<T3DEngine>(new TGLEngine); }

std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return S;
}

std::string GLText(GLenum Name) {
  // glGetString needs the context current on the calling thread. Elsewhere the text is empty,
  // which GLVendorId turns into 0.
  if (!IsGLThread()) return {};
  const char* S = reinterpret_cast<const char*>(glGetString(Name));
  return S ? S : "";
}

}  // namespace glengine_impl
}  // namespace

TGLContext* GLEngineContext() {
  using namespace glengine_impl;
  TGLLockGuard G;
  if (!Tried) {
    // Set before the attempt, so that a failure is remembered as well: a null Context with Tried
    // set means that no further attempt is made until InitializeGLEngine or FinalizeGLEngine
    // resets both.
    Tried = true;
    Context = MakeContext();
    if (!Context) GetLog()->Log(u"3D drawing is not available: " + glengine_impl::WhyUnavailable());
  }
  return Context;
}

// The bare letters "ati" also stand inside "corporation", so they count only as the whole text or
// with a space after them. "Intel Corporation" thus passes the AMD test and gives 0x8086, while
// "ATI Technologies Inc." matches "ati " and gives 0x1002.
uint32_t GLVendorId(const std::string& Vendor) {
  const std::string V = glengine_impl::Lower(Vendor);
  if (V.find("nvidia") != std::string::npos || V.find("nouveau") != std::string::npos) return 0x10DE;
  if (V.find("amd") != std::string::npos || V.find("ati ") != std::string::npos || V == "ati" ||
      V.find("advanced micro devices") != std::string::npos)
    return 0x1002;
  if (V.find("intel") != std::string::npos) return 0x8086;
  return 0;
}

void InitializeGLEngine() {
  InitializeGL();
  {
    TGLLockGuard G;
    glengine_impl::Tried = false;
    glengine_impl::Context = nullptr;
    glengine_impl::Failure.clear();
    // An existing pool is kept, so a repeated start-up does not replace one that may be in use.
    if (!GLSurfMemoryPool()) SetGLSurfMemoryPool(new TSurfMemoryPool);
  }
  Create3DEngine = &glengine_impl::NewEngine;
  Is3DAvailable = &glengine_impl::Available;
  Why3DUnavailable = &glengine_impl::WhyUnavailable;
  // TGLRenderer::CreateDrawOperator compares an operator's code with these same texts to decide
  // whether its draws may become a blit or a clear. An edited copy of a text still draws, but
  // without that shortcut.
  Builtin3DPixelShaders[bpsPremulColor] = ShaderPSPremulColor;
  Builtin3DPixelShaders[bpsPremulAlpha] = ShaderPSPremulAlpha;
  Builtin3DPixelShaders[bpsTextureColor] = ShaderPSTextureColor;
  Builtin3DPixelShaders[bpsTextureAlpha] = ShaderPSTextureAlpha;
  Builtin3DPixelShaders[bpsColor] = ShaderPSColor;
}

void FinalizeGLEngine() {
  TGLLockGuard G;
  if (TSurfMemoryPool* P = GLSurfMemoryPool()) {
    // The pool is taken out of reach before it is freed, so that GLSurfMemoryPool does not hand it
    // out meanwhile.
    SetGLSurfMemoryPool(nullptr);
    P->Free();
  }
  glengine_impl::Tried = false;
  glengine_impl::Context = nullptr;
  glengine_impl::Failure.clear();
}

// ---- offscreen device

void TGLOffscreenDevice::SetSize(int32_t Width, int32_t Height) {
  const TRect R{0, 0, Width, Height};
  const TRect& B = Bounds();
  if (R.Left == B.Left && R.Top == B.Top && R.Right == B.Right && R.Bottom == B.Bottom) return;
  if ((B.Left >= B.Right || B.Top >= B.Bottom) && (Width <= 0 || Height <= 0)) return;
  SetBounds(R, {0, 0}, 0);
}

// ---- engine

TRef<TRendererDevice> TGLEngine::CreateOffscreenDevice(uint32_t Width, uint32_t Height) {
  TRef<TGLOffscreenDevice> D(new TGLOffscreenDevice);
  // Sizes above INT32_MAX are capped before the cast, which would otherwise turn them negative.
  D->SetSize(static_cast<int32_t>(std::min<uint32_t>(Width, INT32_MAX)),
             static_cast<int32_t>(std::min<uint32_t>(Height, INT32_MAX)));
  return D;
}

// Picks the monitor with the largest overlap. A 100 x 100 rectangle with 30 columns on monitor 0
// and 70 on monitor 1 compares 3000 with 7000 and gives 1. On a tie the lower index stays, and
// without an overlap or a screen the answer is 0.
int32_t TGLEngine::MonitorFromRect(const TRect& R) {
  TScreen* S = GetScreen();
  if (!S) return 0;
  int32_t Best = 0;
  int64_t BestArea = 0;
  for (int32_t I = 0; I < S->MonitorCount(); ++I) {
    const TRect M = display::TMonitor::GetBoundsRect(S->GetMonitor(I));
    const int64_t W = std::min(R.Right, M.Right) - std::max(R.Left, M.Left);
    const int64_t H = std::min(R.Bottom, M.Bottom) - std::max(R.Top, M.Top);
    if (W > 0 && H > 0 && W * H > BestArea) {
      BestArea = W * H;
      Best = I;
    }
  }
  return Best;
}

uint32_t TGLEngine::GetAdapterValue(const std::u16string& Key, int32_t Adapter) {
  // The adapter and the key are tested first, so that a question without an answer here does not
  // make the GL context.
  if (Adapter != 0 || StrLower(Key) != u"vendor" || !GLEngineContext()) return 0;
  TGLLockGuard G;
  return GLVendorId(glengine_impl::GLText(GL_VENDOR));
}

std::u16string TGLEngine::GetAdapterText(const std::u16string& Key, int32_t Adapter) {
  if (Adapter != 0 || StrLower(Key) != u"vendor" || !GLEngineContext()) return {};
  TGLLockGuard G;
  return FromUtf8(glengine_impl::GLText(GL_RENDERER));
}

bool TGLEngine::GetMonitorInfo(T3DMonitorInfo& Info, int32_t Monitor) {
  TScreen* S = GetScreen();
  Info.BoundsRect = display::TMonitor::GetBoundsRect(S ? S->GetMonitor(Monitor) : nullptr);
  Info.RefreshRate = ScreenRefreshRate();
  Info.BitsPerPixel = ScreenColorDepth();
  return true;
}

TRef<T3DRenderer> TGLEngine::CreateRenderer(TDrawDevice* Device, const T3DMonitorRef&) {
  // The context may be null. The renderer is still made, but its CreateDevice fails and it stays
  // uninitialised.
  return TRef<T3DRenderer>(new TGLRenderer(Device, GLEngineContext()));
}
