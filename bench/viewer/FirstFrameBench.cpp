// Time to the first frame of a generated packed show of 20 slides (1280 x 720, a picture and a
// box on each, dissolves between them), each start in a fresh process: bench_first_frame,
// built beside this program, runs the player's start-up and main form on the headless backend
// and reports the time from the start of the start-up to the engine's first-frame event. The
// reference, in a fresh process too, makes the same GL context (EGL, surfaceless, llvmpipe) and
// presents one cleared 1280 x 720 frame as the headless backend presents (read back).
// Counters: "ratio" (ours over the reference's), "first_frame_ms" and "ref_ms" (medians).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/ChildProcess.h"
#include "bench/support/TempFolder.h"

namespace firstframebench {

constexpr int SlideCount = 20;

std::string FirstFrameProgram() { return benchchild::SiblingProgram("bench_first_frame"); }

bool RunProgram(const std::vector<std::string>& Argv, std::string& Out) { return benchchild::RunChild(Argv, Out); }

// The show's description for tests/tools/make_testshow.py.
std::string ShowDescription() {
  std::string Slides, Files;
  const char* Colors[] = {"#2040C0", "#C04020", "#20A040", "#A0A020"};
  for (int I = 0; I < SlideCount; ++I) {
    const std::string Pic = "pic" + std::to_string(I) + ".png";
    if (I) Slides += ",", Files += ",";
    Slides += R"({"duration": 3000, "effect": "dissolve", "transition": 500, "objects": [)"
              R"({"type": "Box", "keys": {"Size": "1280,720", "Color1": ")" + std::string(Colors[I % 4]) + R"("}},)"
              R"({"type": "Image", "keys": {"ImageName": ")" + Pic + R"(", "Pos": "320,180", "Size": "640,360"}}]})";
    Files += "\"" + Pic + R"(": {"png": [640, 360, ")" + std::string(Colors[(I + 1) % 4]) + "\"]}";
  }
  return R"({"main": {"minorversion": 34, "opt_scr_full": 0, "opt_withoutborder": 0, "opt_scr_width": 1280, )"
         R"("opt_scr_height": 720, "opt_repeat": "close", "opt_pausewheninactive": 0}, "slides": [)" + Slides +
         "], \"files\": {" + Files + "}}";
}

// The packed show, written once per program; empty when it cannot be made.
const std::string& ShowFile() {
  static const std::string File = [] {
    const std::string Folder = benchtemp::MakeFolderRemovedAtExit("vyk_first_frame");
    if (Folder.empty()) return std::string();
    std::string Out;
    if (!RunProgram({"python3", VYK_SOURCE_DIR "/tests/tools/make_testshow.py", Folder, "--json", ShowDescription(),
                     "--name", "bench.vykav"},
                    Out))
      return std::string();
    return Folder + "/bench.vykav";
  }();
  return File;
}

// One fresh-process run's reported seconds; false when it failed.
bool TimedRun(const std::vector<std::string>& Argv, double& Seconds) {
  std::string Out;
  return RunProgram(Argv, Out) && std::sscanf(Out.c_str(), "%lf", &Seconds) == 1;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}

}  // namespace firstframebench

static void BM_FirstFrame_vs_ClearedFrame(benchmark::State& State) {
  using namespace firstframebench;
  // llvmpipe on every machine; no sound device to open.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("LP_NUM_THREADS", "4", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string& Show = ShowFile();
  if (Show.empty()) {
    State.SkipWithError("the show cannot be made (python3 and tests/tools/make_testshow.py)");
    return;
  }
  static const std::string Program = FirstFrameProgram();
  double OursTotal = 0, RefTotal = 0;
  std::vector<double> Ours, Refs;
  for (auto _ : State) {
    double Own = 0, Ref = 0;
    if (!TimedRun({Program, "player", Show}, Own) || !TimedRun({Program, "reference", "1280", "720"}, Ref)) {
      State.SkipWithError(("bench_first_frame failed: " + Program).c_str());
      return;
    }
    OursTotal += Own;
    RefTotal += Ref;
    Ours.push_back(Own);
    Refs.push_back(Ref);
    State.SetIterationTime(Own);
  }
  State.counters["ratio"] = RefTotal > 0 ? OursTotal / RefTotal : 0;
  State.counters["first_frame_ms"] = Median(Ours) * 1000;
  State.counters["ref_ms"] = Median(Refs) * 1000;
}
BENCHMARK(BM_FirstFrame_vs_ClearedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
