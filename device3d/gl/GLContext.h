#pragma once
// The GL contexts: the headless one (EGL on Mesa's surfaceless platform, OpenGL 3.3 core,
// drawn only into framebuffer objects) and the window backend's (presenting into windows).
// One of them per process, made on first need.
#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"

// A GL context and the EGL display it was made on.
class TGLContext : public TRefObject {
 public:
  TGLContext(void* Display, void* Context, int32_t Version) : FDisplay(Display), FContext(Context), FVersion(Version) {}
  void Dispose() override;
  // Makes the context current on the calling thread, which becomes the GL thread.
  virtual bool MakeCurrent();
  // Whether renderers on it can present into the window backend's GL windows.
  virtual bool PresentsToWindows() const { return false; }
  // Whether it is the EGL context current on the calling thread.
  bool IsCurrent() const;
  // The GL version as 10 x major + minor (33).
  int32_t Version() const { return FVersion; }

 protected:
  // Reads the version of the current context.
  void ReadVersion();

 private:
  void* FDisplay;
  void* FContext;
  int32_t FVersion;
};

// The window backend's context (TWndAPI::GLCreateContext), made current through the backend
// on its helper window; the backend owns it.
class TGLWindowContext : public TGLContext {
 public:
  TGLWindowContext() : TGLContext(nullptr, nullptr, 33) {}
  bool MakeCurrent() override;
  bool PresentsToWindows() const override { return true; }
};

// The installed window backend's context, made and current on the calling thread (which
// becomes the GL thread); nil when the backend has none (the headless one, SDL's dummy
// driver, a display without GL).
TGLContext* WindowGLContext();

// The process's headless context, made on the first call; nil (and one log line with the
// EGL error) when it cannot be made. Later calls give the same answer.
TGLContext* HeadlessGLContext();
// Whether the process's headless context exists and is current on the calling thread (it is
// not made by asking).
bool HeadlessGLContextIsCurrent();
// Makes a new headless context (nil and one log line on failure); HeadlessGLContext keeps
// the first one.
TRef<TGLContext> CreateHeadlessGLContext();
// Why the last attempt failed (the logged line), empty after a success.
std::string HeadlessGLError();

// Test hook: when set, the display is not found, so initialising it fails.
extern std::atomic<bool> HeadlessGLFailDisplayForTests;
