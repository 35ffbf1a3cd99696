#pragma once
// TSdlGLContext: the SDL window backend's one GL context (OpenGL 3.3 core, double-buffered
// RGBA8, no depth, stencil or multisampling) on a hidden 1 x 1 helper window that lives as
// long as the context, so that it exists before the first GL window and after the last. GL
// windows are made with the same attributes, so the one context can be made current on each
// of them to present. The backend holds it through its glue interface
// (appframe/wnd/sdl/SdlGLGlue.h); InstallSdlGLContext hands the backend its maker. GUI thread
// only.
#include <SDL.h>

#include <string>
#include <unordered_set>

#include "appframe/wnd/sdl/SdlGLGlue.h"

class TSdlGLContext : public TSdlGLGlue {
 public:
  TSdlGLContext() = default;
  TSdlGLContext(const TSdlGLContext&) = delete;
  TSdlGLContext& operator=(const TSdlGLContext&) = delete;
  ~TSdlGLContext() override { Free(); }

  // The context is made on a hidden helper window; MakeCurrent(nullptr) makes it current
  // there, Forget hands it back there, Free deletes the window with the context.
  bool Create() override;
  bool Exists() const override { return FContext != nullptr; }
  std::u16string Failure() const override { return FFailure; }
  bool IsGLWindow(SDL_Window* W) const override;
  // The first time on a window it also asks for a swap interval of 1.
  bool MakeCurrent(SDL_Window* W) override;
  void Forget(SDL_Window* W) override;
  void Free() override;

 private:
  SDL_Window* FHelper = nullptr;
  SDL_GLContext FContext = nullptr;
  bool FTried = false;
  std::u16string FFailure;
  // Windows whose swap interval was asked for.
  std::unordered_set<SDL_Window*> FIntervalAsked;
};

// Hands the SDL window backend the maker of TSdlGLContext (SetSdlGLGlueMaker). The GL layer
// calls it before it asks the backend for its context; calling it again changes nothing.
void InstallSdlGLContext();
