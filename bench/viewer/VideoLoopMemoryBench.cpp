// Resident memory of a looping show with videos: four slides of 3 s with dissolves of 500 ms,
// each slide with four video objects (H.264 with an AAC track, VP9, MPEG-4 part 2 at 1280 x 720,
// and a GIF of half that played as video, made by tests/tools/make_loop_videos.py), played by
// the engine with the real slide loader on an offscreen 640 x 360 device, the heap set up as
// the player's start-up sets it (InitializeHeap). A clock the benchmark moves by 40 ms a step
// paces the show as fast as the loader and the decoders keep up (no slide is skipped), so that
// every slide makes its four decoders and frees them again, as in a show played for hours. The
// resident memory is taken in the middle of each slide, and a loop's figure is the mean of its
// four. Reported: "rss_warm_MiB" (the loop after WarmLoops loops of warm-up), "rss_end_MiB"
// (the last loop), "growth_per_loop_MiB" (the slope of a line fitted through the figures from
// the warm loop on), "heap_MiB" and "heap_free_MiB" (the allocator's arenas at the end: what
// they hold from the system, and how much of it is free), "heap_mapped_MiB" (its blocks mapped
// on their own), "arenas", and "loops" (the loops measured from the warm loop on: the points of
// the line). The benchmark fails when the allocator refuses the heap settings. Run it alone
// (--benchmark_filter=LoopingVideo): the heap settings it makes hold for the rest of the
// process, so benchmarks after it would run with them, and what benchmarks before it left in
// the heap shows in its figures.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/device3d/BenchScreen.h"
#include "bench/support/ChildProcess.h"
#include "bench/support/PeakMemory.h"
#include "bench/support/TempFolder.h"
#include "bench/viewer/SteppedEngine.h"
#include "bench/viewer/ViewerBenchApp.h"
#include "foundation/memory/HeapSettings.h"
#include "media/Media.h"
#include "viewer/VykEngine.h"

namespace videoloopbench {

constexpr int32_t ViewW = 640, ViewH = 360, SlideCount = 4, SlideMs = 3000, DissolveMs = 500;
constexpr double StepMs = 40;
constexpr int WarmLoops = 6;
constexpr int MeasuredLoops = 18;
constexpr const char* Clips[] = {"h264.mp4", "vp9.webm", "mpeg4.avi", "anim.gif"};

// The clips, made once; empty when they cannot be made.
const std::string& ClipFolder() {
  static const std::string Folder = [] {
    const std::string F = benchtemp::MakeFolderRemovedAtExit("vyk_video_loop");
    std::string Out;
    if (F.empty() ||
        !benchchild::RunChild({"python3", VYK_SOURCE_DIR "/tests/tools/make_loop_videos.py", F, "1280", "720",
                               std::to_string(SlideMs / 1000 + 1)},
                              Out))
      return std::string();
    return F;
  }();
  return Folder;
}

// The four clips in the four quarters of each slide.
std::string ShowText(const std::string& Folder) {
  std::string S = "[Main]\nopt_scr_width=1280\nopt_scr_height=720\nopt_pausewheninactive=0\nopt_repeat=repeat\n"
                  "[Times]\nopt_slidescount=" + std::to_string(SlideCount) + "\n";
  for (int32_t I = 0; I < SlideCount; ++I)
    S += "opt_synchpos" + std::to_string(I + 1) + "=" + std::to_string((I + 1) * SlideMs) + "\n";
  const char* Places[] = {"-25,-25", "25,-25", "-25,25", "25,25"};
  for (int32_t I = 0; I < SlideCount; ++I) {
    S += "[Slide" + std::to_string(I + 1) + "]\nobject TheEffect:AnEffect\nref=dissolve\ntime=" +
         std::to_string(DissolveMs) + "\nend\nobject Container:Root\nGUID={root" + std::to_string(I + 1) + "}\n";
    for (int C = 0; C < 4; ++C) {
      const std::string Name = "Video" + std::to_string(I) + "_" + std::to_string(C);
      S += "object " + Name + ":Video\nGUID={" + Name + "}\nFileName=" + Folder + "/" + Clips[C] +
           "\nDuration=" + std::to_string(SlideMs + DissolveMs) + "\nSize=640,360\nFitMode=None\n"
           "object K0:KeyPoint\nTime=0\nPosition=" + Places[C] + "\nend\nend\n";
    }
    S += "end\n";
  }
  return S;
}

// The offscreen device and screen the engine draws on.
struct TLoopScene {
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  std::string Text;
};

TLoopScene* MakeLoopScene(std::string& Error) {
  if (!InitializeHeap()) {
    Error = "the allocator refused the heap settings";
    return nullptr;
  }
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  viewerbench::StartViewerApp();
  InitializeMedia();
  if (ClipFolder().empty()) {
    Error = "the clips cannot be made (python3, ffmpeg)";
    return nullptr;
  }
  auto* S = new TLoopScene;
  if (!benchscreen::OpenOffscreenScreen(ViewW, ViewH, S->Device, S->Screen, Error)) return nullptr;
  S->Text = ShowText(ClipFolder());
  return S;
}

TLoopScene* LoopScene(std::string& Error) {
  static std::string Failure;
  static TLoopScene* S = MakeLoopScene(Failure);
  Error = Failure;
  return S;
}

// The allocator's arenas: the count of "<heap" entries malloc_info writes.
int ArenaCount() {
  char* Text = nullptr;
  size_t Size = 0;
  FILE* F = open_memstream(&Text, &Size);
  if (!F) return -1;
  malloc_info(0, F);
  std::fclose(F);
  int N = 0;
  for (const char* P = Text; (P = std::strstr(P, "<heap nr=")) != nullptr; ++P) ++N;
  std::free(Text);
  return N;
}

// The slope of the least-squares line through Y over 0, 1, 2...
double Slope(const std::vector<double>& Y) {
  const double N = static_cast<double>(Y.size());
  if (N < 2) return 0;
  double Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
  for (size_t I = 0; I < Y.size(); ++I) {
    const double X = static_cast<double>(I);
    Sx += X;
    Sy += Y[I];
    Sxx += X * X;
    Sxy += X * Y[I];
  }
  return (N * Sxy - Sx * Sy) / (N * Sxx - Sx * Sx);
}

void BM_LoopingVideoShowMemory(benchmark::State& State) {
  std::string Error;
  TLoopScene* S = LoopScene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  viewerbench::TSteppedEngine Player(S->Screen.Get(), ViewW, ViewH);
  TVykEngine* Engine = Player.Engine.Get();
  const bool Opened = Player.Open(S->Text, 0);
  if (!Opened || !Player.Clock || !Player.WaitForSlides()) {
    State.SkipWithError("the engine got no slides for its start");
    return;
  }
  viewerbench::TSteppedClock* Clock = Player.Clock;
  Engine->SetPauseEvent(false);
  constexpr double LoopMs = static_cast<double>(SlideCount) * SlideMs;
  // Each loop's mean resident memory, from the warm loop on.
  std::vector<double> Rss;
  bool Stalled = false;
  for (auto _ : State) {
    const auto Started = std::chrono::steady_clock::now();
    for (int Loop = 0; Loop <= WarmLoops + MeasuredLoops && !Stalled; ++Loop) {
      double Sum = 0;
      for (int Slide = 0; Slide < SlideCount && !Stalled; ++Slide) {
        const double Sample = Loop * LoopMs + Slide * SlideMs + SlideMs / 2.0;
        while (Clock->Now < Sample && !Stalled) {
          Clock->Now += StepMs;
          Stalled = !Player.WaitForSlides();
        }
        Sum += static_cast<double>(bench_peak::StatusKiB("VmRSS:")) / 1024;
      }
      if (Loop >= WarmLoops) Rss.push_back(Sum / SlideCount);
    }
    State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count());
  }
  if (Stalled) State.SkipWithError("the loader stopped delivering slides");
  const struct mallinfo2 Info = mallinfo2();
  if (!Rss.empty()) {
    State.counters["rss_warm_MiB"] = Rss.front();
    State.counters["rss_end_MiB"] = Rss.back();
    State.counters["growth_per_loop_MiB"] = Slope(Rss);
  }
  State.counters["heap_MiB"] = static_cast<double>(Info.arena) / (1 << 20);
  State.counters["heap_free_MiB"] = static_cast<double>(Info.fordblks) / (1 << 20);
  State.counters["heap_mapped_MiB"] = static_cast<double>(Info.hblkhd) / (1 << 20);
  State.counters["arenas"] = ArenaCount();
  State.counters["loops"] = static_cast<double>(Rss.size());
}

}  // namespace videoloopbench

BENCHMARK(videoloopbench::BM_LoopingVideoShowMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
