#pragma once
// The headless GL context: EGL on Mesa's surfaceless platform, OpenGL 3.3 core, drawn only
// into framebuffer objects. One per process, made on first need.
#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"

// A GL context and the display it was made on.
class TGLContext : public TRefObject {
 public:
  TGLContext(void* Display, void* Context, int32_t Version) : FDisplay(Display), FContext(Context), FVersion(Version) {}
  void Dispose() override;
  // Makes the context current on the calling thread, which becomes the GL thread.
  bool MakeCurrent();
  // The GL version as 10 x major + minor (33).
  int32_t Version() const { return FVersion; }

 private:
  void* FDisplay;
  void* FContext;
  int32_t FVersion;
};

// The process's headless context, made on the first call; nil (and one log line with the
// EGL error) when it cannot be made. Later calls give the same answer.
TGLContext* HeadlessGLContext();
// Makes a new headless context (nil and one log line on failure); HeadlessGLContext keeps
// the first one.
TRef<TGLContext> CreateHeadlessGLContext();
// Why the last attempt failed (the logged line), empty after a success.
std::string HeadlessGLError();

// Test hook: when set, the display is not found, so initialising it fails.
extern std::atomic<bool> HeadlessGLFailDisplayForTests;
