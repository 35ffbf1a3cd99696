// bench_first_frame: one cold start, in a process of its own, for bench_viewer's time to the
// first frame; prints the seconds it took on its standard output.
//
//   bench_first_frame player SHOW        the player's start-up and main form (RunPlayer) on the
//                                        headless backend, from the start of the start-up to
//                                        the engine's first-frame event; the process ends there
//   bench_first_frame reference W H      the reference: the same GL context made (EGL,
//                                        surfaceless) and one cleared W x H frame presented as
//                                        the headless backend presents, read back into memory
//   bench_first_frame watch SHOW S [T..]  the player in a window (headless without a display)
//                                        for S seconds after its first frame (or until the show
//                                        closes the player); prints "first <seconds>", then for
//                                        each T (seconds after the first frame) "rss <T> <MiB>",
//                                        then "gap <ms>" (the longest time between two presented
//                                        frames from the first to S; each one above 100 ms as
//                                        "long_gap <T> <ms>"), "median_gap <ms>" and
//                                        "peak <MiB>" (the
//                                        process's high-water mark of resident memory)
//
// Exit status 1 with a message on standard error when there is no first frame or no context.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include "device3d/Screen3D.h"
#include "device3d/gl/GLContext.h"
#include "device3d/gl/GLThread.h"
#include "foundation/Method.h"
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

// Resident memory in MiB: "VmRSS:" now, "VmHWM:" the high-water mark.
double StatusMiB(const char* Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  const std::size_t N = std::strlen(Field);
  while (std::getline(Status, Line))
    if (Line.compare(0, N, Field) == 0) return std::stod(Line.substr(N + 1)) / 1024;
  return -1;
}

// Watches a played show: the first frame's time, the resident memory at the times asked, the
// longest gap between presented frames (the screen's frame count sampled every 2 ms) and the
// peak; the process ends after the last figure.
struct TShowWatch {
  std::atomic<T3DScreen*> Screen{nullptr};
  std::atomic<bool> First{false};
  TClock::time_point FirstAt;
  double Seconds = 0;
  std::vector<double> Marks;

  void Seen(TCustomVykEngine*) {
    if (First.exchange(true)) return;
    FirstAt = TClock::now();
    std::printf("first %.6f\n", std::chrono::duration<double>(FirstAt - Start).count());
    std::fflush(stdout);
    std::thread([this] { Sample(); }).detach();
  }
  void Sample() {
    std::size_t Next = 0;
    int32_t LastCount = -1;
    TClock::time_point LastFrame = FirstAt;
    double Gap = 0;
    std::vector<double> Gaps;
    for (;;) {
      const TClock::time_point Now = TClock::now();
      const double T = std::chrono::duration<double>(Now - FirstAt).count();
      if (T3DScreen* S = Screen.load()) {
        const int32_t Count = S->FrameCount.load(std::memory_order_relaxed);
        if (Count != LastCount) {
          if (LastCount >= 0) {
            Gaps.push_back(std::chrono::duration<double>(Now - LastFrame).count());
            Gap = std::max(Gap, Gaps.back());
            if (Gaps.back() > 0.1) std::printf("long_gap %.2f %.1f\n", T, Gaps.back() * 1000);
          }
          LastCount = Count;
          LastFrame = Now;
        }
      }
      while (Next < Marks.size() && T >= Marks[Next]) {
        std::printf("rss %g %.1f\n", Marks[Next], StatusMiB("VmRSS:"));
        ++Next;
      }
      if (T >= Seconds) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::sort(Gaps.begin(), Gaps.end());
    End(Gap, Gaps.empty() ? 0 : Gaps[Gaps.size() / 2]);
  }
  void End(double Gap, double MedianGap) {
    std::printf("gap %.1f\nmedian_gap %.1f\npeak %.1f\n", Gap * 1000, MedianGap * 1000, StatusMiB("VmHWM:"));
    std::fflush(stdout);
    _exit(0);
  }
} ShowWatch;

int WatchShow(const char* Program, const char* Show) {
  SetShowEngineFactory([](T3DScreen* Screen, bool Paused, bool OverlayFlag) -> TRef<TShowEngine> {
    ShowWatch.Screen = Screen;
    TRef<TVykShowEngine> Engine = MakeRef<TVykShowEngine>(Screen, Paused, OverlayFlag);
    Engine->Engine->OnFirstFrame = MakeMethod<&TShowWatch::Seen>(&ShowWatch);
    return Engine;
  });
  const char* Args[] = {Program, Show};
  const int Status = RunPlayer(2, Args, {});
  if (!ShowWatch.First) {
    std::fprintf(stderr, "bench_first_frame: the player ended with status %d before its first frame\n", Status);
    return 1;
  }
  // The show closed the player before the time asked: the figures so far.
  ShowWatch.Screen = nullptr;
  std::printf("gap -1\npeak %.1f\n", StatusMiB("VmHWM:"));
  std::fflush(stdout);
  _exit(0);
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
  if (argc >= 4 && std::strcmp(argv[1], "watch") == 0) {
    ShowWatch.Seconds = std::atof(argv[3]);
    for (int I = 4; I < argc; ++I) ShowWatch.Marks.push_back(std::atof(argv[I]));
    return WatchShow(argv[0], argv[2]);
  }
  if (argc == 4 && std::strcmp(argv[1], "reference") == 0) {
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    if (W > 0 && H > 0 && W <= 8192 && H <= 8192) return ClearedFrame(W, H);
  }
  std::fputs("usage: bench_first_frame player SHOW | reference W H | watch SHOW SECONDS [T ...]\n", stderr);
  return 2;
}
