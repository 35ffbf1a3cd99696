/*
 * Makes the process's GL contexts and makes them current on the calling thread. The headless path
 * finds Mesa's surfaceless EGL display, initialises it, picks a config and creates a 3.3 core
 * context, which is not current yet: MakeCurrent has to run before GL is used. The window path
 * asks the window backend for its context and makes it current at once. Both MakeCurrent methods
 * work under the GL lock, record the calling thread as the GL thread and then read the version.
 */
#include "device3d/gl/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>

#include "appframe/wnd/WndAPI.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLThread.h"
#include "device3d/gl/SdlGLContext.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"

std::atomic<bool> HeadlessGLFailDisplayForTests{false};

namespace {
namespace glcontext_impl {

std::mutex ErrorLock;
std::string LastError;
// The process's headless context once made (it lives as long as the process).
std::atomic<TGLContext*> Headless{nullptr};

void SetError(const std::string& Text) {
  std::lock_guard<std::mutex> G(ErrorLock);
  LastError = Text;
}

// Logs "EGL: <what> (0x<error>)" and remembers it.
void Fail(const char* What) {
  char Line[128];
  // eglGetError also resets the stored error, so it is read once here and the finished line goes
  // both to LastError and to the log. A text longer than the buffer is cut.
  std::snprintf(Line, sizeof Line, "EGL: %s (0x%04X)", What, static_cast<unsigned>(eglGetError()));
  SetError(Line);
  GetLog()->Log(FromUtf8(Line));
}

EGLDisplay SurfacelessDisplay() {
  if (HeadlessGLFailDisplayForTests.load()) return EGL_NO_DISPLAY;
  // EGL 1.5's entry first; the extension's where only EGL 1.4 client support exists.
  EGLDisplay D = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (D != EGL_NO_DISPLAY) return D;
  auto GetExt = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  return GetExt ? GetExt(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
}

}  // namespace glcontext_impl
}  // namespace

void TGLContext::Dispose() {
  if (FContext) {
    EGLDisplay D = static_cast<EGLDisplay>(FDisplay);
    // EGL keeps a destroyed context alive while it is current, so it is released from this thread
    // first. The window backend's context has a null FContext and skips the whole block.
    if (eglGetCurrentContext() == static_cast<EGLContext>(FContext))
      eglMakeCurrent(D, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(D, static_cast<EGLContext>(FContext));
    FContext = nullptr;
  }
  TRefObject::Dispose();
}

bool TGLContext::MakeCurrent() {
  TGLLockGuard G;
  if (!eglMakeCurrent(static_cast<EGLDisplay>(FDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE,
                      static_cast<EGLContext>(FContext)))
    return false;
  SetGLThread();
  ReadVersion();
  return true;
}

void TGLContext::ReadVersion() {
  GLint Major = 0, Minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &Major);
  glGetIntegerv(GL_MINOR_VERSION, &Minor);
  // Major stays 0 when the query fails, and the version given to the constructor is then kept. A
  // 4.6 context gives 46.
  if (Major > 0) FVersion = Major * 10 + Minor;
}

bool TGLWindowContext::MakeCurrent() {
  TGLLockGuard G;
  TWndAPI* Backend = WndAPI();
  if (!Backend || !Backend->GLMakeCurrent(0)) return false;
  SetGLThread();
  ReadVersion();
  return true;
}

TGLContext* WindowGLContext() {
  static TGLWindowContext* Context = new TGLWindowContext;  // lives as long as the process
  TWndAPI* Backend = WndAPI();
  // The SDL backend makes its context through the glue of this layer (SdlGLContext.h).
  InstallSdlGLContext();
  if (!Backend || !Backend->GLCreateContext() || !Context->MakeCurrent()) return nullptr;
  return Context;
}

TRef<TGLContext> CreateHeadlessGLContext() {
  using namespace glcontext_impl;
  InitializeGL();
  EGLDisplay Display = SurfacelessDisplay();
  EGLint Major = 0, Minor = 0;
  if (Display == EGL_NO_DISPLAY || !eglInitialize(Display, &Major, &Minor)) {
    Fail("cannot initialise the surfaceless display");
    return nullptr;
  }
  // The surface type is given: left out it means a window surface, which no surfaceless
  // config has.
  const EGLint ConfigAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig Config = nullptr;
  EGLint Configs = 0;
  if (!eglChooseConfig(Display, ConfigAttribs, &Config, 1, &Configs) || Configs < 1) {
    Fail("no OpenGL config");
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    Fail("no OpenGL API");
    return nullptr;
  }
  const EGLint ContextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext Context = eglCreateContext(Display, Config, EGL_NO_CONTEXT, ContextAttribs);
  if (Context == EGL_NO_CONTEXT) {
    Fail("no OpenGL 3.3 core context");
    return nullptr;
  }
  SetError({});
  return TRef<TGLContext>(new TGLContext(Display, Context, 33));
}

TGLContext* HeadlessGLContext() {
  static std::once_flag Made;
  // The reference is detached into the raw pointer, so nothing here releases the context. A
  // failure stores null, and call_once does not try again.
  std::call_once(Made, [] { glcontext_impl::Headless = CreateHeadlessGLContext().Detach(); });
  return glcontext_impl::Headless.load();
}

bool HeadlessGLContextIsCurrent() {
  TGLContext* C = glcontext_impl::Headless.load();
  return C && C->IsCurrent();
}

// False for the window backend's context even while it is current, because its FContext is null.
// TGLRenderer::KeepContextCurrent therefore asks PresentsToWindows first.
bool TGLContext::IsCurrent() const { return FContext && eglGetCurrentContext() == static_cast<EGLContext>(FContext); }

std::string HeadlessGLError() {
  std::lock_guard<std::mutex> G(glcontext_impl::ErrorLock);
  return glcontext_impl::LastError;
}
