// bench_first_frame: one cold start, in a process of its own, for bench_viewer's time to the
// first frame; prints the seconds it took on its standard output.
//
//   bench_first_frame player SHOW        the player's start-up and main form (RunPlayer) on the
//                                        headless backend, from the start of the start-up to
//                                        the engine's first-frame event; the process ends there
//   bench_first_frame reference W H      the reference: the same GL context made (EGL,
//                                        surfaceless) and one cleared W x H frame presented as
//                                        the headless backend presents, read back into memory
//
// Exit status 1 with a message on standard error when there is no first frame or no context.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include "foundation/Method.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLThread.h"
#include "viewer/PlayerProgram.h"
#include "viewer/ShowEngine.h"

namespace {

using TClock = std::chrono::steady_clock;

TClock::time_point Start;

void Report() {
  std::printf("%.6f\n", std::chrono::duration<double>(TClock::now() - Start).count());
  std::fflush(stdout);
}

// Ends the process at the engine's first-frame event.
struct TFirstFrameWatch {
  void Seen(TCustomVykEngine*) {
    Report();
    _exit(0);
  }
} Watch;

int RunToFirstFrame(const char* Program, const char* Show) {
  SetShowEngineFactory([](T3DScreen* Screen, bool Paused, bool OverlayFlag) -> TRef<TShowEngine> {
    TRef<TVykShowEngine> Engine = MakeRef<TVykShowEngine>(Screen, Paused, OverlayFlag);
    Engine->Engine->OnFirstFrame = MakeMethod<&TFirstFrameWatch::Seen>(&Watch);
    return Engine;
  });
  const char* Args[] = {Program, Show};
  TPlayerHooks Hooks;
  Hooks.Platform = TPlatformKind::Headless;
  const int Status = RunPlayer(2, Args, Hooks);
  std::fprintf(stderr, "bench_first_frame: the player ended with status %d before its first frame\n", Status);
  return 1;
}

int ClearedFrame(int32_t Width, int32_t Height) {
  InitializeGL();
  TGLContext* Context = HeadlessGLContext();
  if (!Context || !Context->MakeCurrent()) {
    std::fprintf(stderr, "bench_first_frame: no GL context\n");
    return 1;
  }
  GLuint Target = 0, Buffer = 0;
  glGenRenderbuffers(1, &Target);
  glBindRenderbuffer(GL_RENDERBUFFER, Target);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, Width, Height);
  glGenFramebuffers(1, &Buffer);
  glBindFramebuffer(GL_FRAMEBUFFER, Buffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Target);
  glViewport(0, 0, Width, Height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  std::vector<uint32_t> Pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height));
  glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
  Report();
  _exit(glGetError() == GL_NO_ERROR ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  Start = TClock::now();
  if (argc == 3 && std::strcmp(argv[1], "player") == 0) return RunToFirstFrame(argv[0], argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "reference") == 0) {
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    if (W > 0 && H > 0 && W <= 8192 && H <= 8192) return ClearedFrame(W, H);
  }
  std::fputs("usage: bench_first_frame player SHOW | bench_first_frame reference W H\n", stderr);
  return 2;
}
