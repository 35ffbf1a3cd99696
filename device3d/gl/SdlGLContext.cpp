/*
 * Moves a single OpenGL context between SDL windows. Create has to succeed first; until then
 * MakeCurrent returns false and Forget does nothing. MakeCurrent binds the context to a window,
 * and Forget moves it back to the helper if that window is the current one. Free resets the state,
 * after which Create may run again.
 */
#include "device3d/gl/SdlGLContext.h"

#include "foundation/Log.h"
#include "foundation/TextConv.h"

namespace {
namespace sdlglcontext_impl {

// The attributes of the helper window, the context and every GL window: one pixel format,
// so the context can be current on any of them.
void SetAttributes() {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

}  // namespace sdlglcontext_impl
}  // namespace

bool TSdlGLContext::Create() {
  // One attempt until Free: after a failure later calls return false at once, and FFailure keeps
  // the reason.
  if (FTried) return FContext != nullptr;
  FTried = true;
  // SDL reads the attributes when it creates the window, so they are set before it.
  sdlglcontext_impl::SetAttributes();
  FHelper = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (FHelper) FContext = SDL_GL_CreateContext(FHelper);
  if (FContext) return true;
  // Read before the window is destroyed, since later SDL calls may replace the error text.
  FFailure = FromUtf8(SDL_GetError());
  GetLog()->Log(u"No OpenGL 3.3 context through SDL (" + FFailure + u")");
  if (FHelper) SDL_DestroyWindow(FHelper);
  FHelper = nullptr;
  return false;
}

bool TSdlGLContext::IsGLWindow(SDL_Window* W) const {
  // The helper carries the OpenGL flag too, so it is excluded by its pointer.
  return FContext && W && W != FHelper && (SDL_GetWindowFlags(W) & SDL_WINDOW_OPENGL);
}

bool TSdlGLContext::MakeCurrent(SDL_Window* W) {
  if (!FContext) return false;
  if (!W) return SDL_GL_MakeCurrent(FHelper, FContext) == 0;
  if (!IsGLWindow(W) || SDL_GL_MakeCurrent(W, FContext) != 0) return false;
  // Vertical sync where the system offers it (Xvfb, for one, does not): a refusal changes
  // nothing else.
  if (FIntervalAsked.insert(W).second) SDL_GL_SetSwapInterval(1);
  return true;
}

void TSdlGLContext::Forget(SDL_Window* W) {
  if (!FContext || !W) return;
  // A later window may get the same address and must have its swap interval asked for again.
  FIntervalAsked.erase(W);
  if (SDL_GL_GetCurrentWindow() == W) SDL_GL_MakeCurrent(FHelper, FContext);
}

void TSdlGLContext::Free() {
  if (FContext) {
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(FContext);
  }
  if (FHelper) SDL_DestroyWindow(FHelper);
  FContext = nullptr;
  FHelper = nullptr;
  FTried = false;
  FFailure.clear();
  FIntervalAsked.clear();
}

void InstallSdlGLContext() {
  SetSdlGLGlueMaker([]() -> std::unique_ptr<TSdlGLGlue> { return std::make_unique<TSdlGLContext>(); });
}
