#pragma once
// What the SDL window backend asks of its one GL context. The GL layer implements it
// (device3d/gl/SdlGLContext.h) and hands in its maker before it first asks the backend for a
// context, so that the window layer needs nothing from the layer above it. Without a maker the
// backend makes no context: GLCreateContext answers false, and windows made to present with GL
// take whole frames drawn elsewhere (TWndAPI::PresentFrame).
// GUI thread only.
#include <SDL.h>

#include <memory>
#include <string>

class TSdlGLGlue {
 public:
  virtual ~TSdlGLGlue() = default;

  // Makes the context (and whatever it needs to exist before the first GL window) on the
  // first call, current on the calling thread; false, with the reason logged once, when it
  // cannot be made. Later calls answer the same until Free.
  virtual bool Create() = 0;
  virtual bool Exists() const = 0;
  // Why Create answered false (empty before it was asked, or after it made the context).
  virtual std::u16string Failure() const = 0;
  // Whether W was made for GL while the context exists.
  virtual bool IsGLWindow(SDL_Window* W) const = 0;
  // Makes the context current on W (nil: on no window of the program's).
  virtual bool MakeCurrent(SDL_Window* W) = 0;
  // Before W is destroyed: the context leaves W if it is current on it.
  virtual void Forget(SDL_Window* W) = 0;
  // Deletes the context (SDL's video must still run).
  virtual void Free() = 0;
};

using TSdlGLGlueMaker = std::unique_ptr<TSdlGLGlue> (*)();
// The maker the SDL backend calls when it is first asked for a GL context (nil: none).
void SetSdlGLGlueMaker(TSdlGLGlueMaker Maker);
