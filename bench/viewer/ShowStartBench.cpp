// The player's start and memory on two shows, each run in a fresh process (bench_first_frame
// watch) full screen on a 1920 x 1080 Xvfb display the benchmark starts (headless when Xvfb is
// missing), against ffplay showing one of the show's photos on the same display in the same
// run, interleaved:
//   demo:    the demo show (scripts/make-demo), played to its end (about a minute);
//   photos:  five 6000 x 4000 JPEG photos (ffmpeg's test pattern with noise), 2 s each with a
//            dissolve of 1 s, each zooming slowly so that every frame changes, shown at the
//            screen's size; played for three loops of the show (30 s).
// Counters: "first_ms" (start of the process to the engine's first frame) and "ref_ms" (start
// of ffplay to its exit after its one picture, -autoexit), "ratio" the first over the second;
// "peak_MiB" and "ref_peak_MiB" the high-water marks of resident memory of both processes;
// "gap_ms" the longest time between two presented frames after the first (photos);
// "rss_loop1_MiB" and "rss_loop3_MiB" the resident memory after one and after three loops
// (photos).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/ChildProcess.h"
#include "bench/support/Percentile.h"
#include "bench/support/TempFolder.h"

namespace showstartbench {

using TClock = std::chrono::steady_clock;

constexpr int PhotoCount = 5;
constexpr double PhotoLoopSeconds = PhotoCount * 2.0;

// Runs Argv, its standard output into Out; the wall seconds and the peak resident memory (MiB)
// of the process. False when it cannot start or ends with another status than 0.
bool RunMeasured(const std::vector<std::string>& Argv, std::string& Out, double& Seconds, double& PeakMiB) {
  const TClock::time_point Start = TClock::now();
  rusage Usage{};
  const bool Ok = benchchild::RunChild(Argv, Out, &Usage);
  Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
  PeakMiB = static_cast<double>(Usage.ru_maxrss) / 1024;
  return Ok;
}

bool Run(const std::vector<std::string>& Argv) {
  std::string Out;
  double S, P;
  return RunMeasured(Argv, Out, S, P);
}

// An Xvfb display of 1920 x 1080 for the program's lifetime, put into DISPLAY; without Xvfb
// DISPLAY is removed (the player runs headless, ffplay on SDL's offscreen driver).
void StartDisplay() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  int Pipe[2];
  if (pipe(Pipe) != 0) return;
  const std::string Fd = std::to_string(Pipe[1]);
  const char* Args[] = {"Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr};
  pid_t Child = 0;
  const bool Started = posix_spawnp(&Child, "Xvfb", nullptr, nullptr, const_cast<char**>(Args), environ) == 0;
  close(Pipe[1]);
  std::string Number;
  char C;
  while (Started && read(Pipe[0], &C, 1) == 1 && C != '\n') Number += C;
  close(Pipe[0]);
  if (!Started || Number.empty()) {
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return;
  }
  setenv("DISPLAY", (":" + Number).c_str(), 1);
  static pid_t Server = Child;
  std::atexit([] {
    kill(Server, SIGTERM);
    waitpid(Server, nullptr, 0);
  });
}

struct TShows {
  std::string Demo, DemoPhoto, Photos, Photo;
};

std::string PhotoShowDescription(const std::string& Folder) {
  std::string Slides, Files;
  for (int I = 0; I < PhotoCount; ++I) {
    const std::string Pic = "photo" + std::to_string(I) + ".jpg";
    if (I) Slides += ",", Files += ",";
    Slides += R"({"duration": 2000, "effect": "dissolve", "transition": 1000, "objects": [)"
              R"({"type": "Image", "keys": {"ImageName": ")" + Pic + R"(", "Pos": "0,0", "Size": "1920,1080"},)"
              R"( "keyframes": [{"Time": 0, "ScaleX": 100, "ScaleY": 100}, {"Time": 3000, "ScaleX": 106, "ScaleY": 106}]}]})";
    Files += "\"" + Pic + R"(": {"path": ")" + Folder + "/" + Pic + "\"}";
  }
  return R"({"main": {"minorversion": 34, "opt_scr_full": 1, "opt_withoutborder": 1, "opt_scr_width": 1920, )"
         R"("opt_scr_height": 1080, "opt_repeat": "repeat", "opt_pausewheninactive": 0}, "slides": [)" + Slides +
         "], \"files\": {" + Files + "}}";
}

// The two shows, made once; a field is empty when its show cannot be made.
const TShows& Shows() {
  static const TShows Made = [] {
    TShows S;
    const std::string Folder = benchtemp::MakeFolderRemovedAtExit("vyk_show_start");
    if (Folder.empty()) return S;
    if (Run({"python3", VYK_SOURCE_DIR "/scripts/make-demo", Folder + "/demo"})) {
      S.Demo = Folder + "/demo/demo-fullscreen.vykav";
      S.DemoPhoto = Folder + "/demo/media/photo00.jpg";
    }
    bool Ok = true;
    for (int I = 0; I < PhotoCount && Ok; ++I) {
      const std::string Source = "testsrc2=size=6000x4000:rate=1,hue=h=" + std::to_string(I * 60) + ",noise=alls=12:allf=u";
      Ok = Run({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", Source, "-frames:v", "1", "-q:v", "3",
                Folder + "/photo" + std::to_string(I) + ".jpg"});
    }
    if (Ok && Run({"python3", VYK_SOURCE_DIR "/tests/tools/make_testshow.py", Folder, "--json",
                   PhotoShowDescription(Folder), "--name", "photos.vykav"})) {
      S.Photos = Folder + "/photos.vykav";
      S.Photo = Folder + "/photo0.jpg";
    }
    return S;
  }();
  return Made;
}

// The value after "Key " at the start of a line of a watch report; Default when missing.
double Field(const std::string& Out, const std::string& Key, double Default = 0) {
  const std::string Line = Key + " ";
  std::size_t At = Out.compare(0, Line.size(), Line) == 0 ? 0 : Out.find("\n" + Line);
  if (At == std::string::npos) return Default;
  if (At > 0 || Out[0] == '\n') ++At;
  return std::atof(Out.c_str() + At + Line.size());
}

double Median(const std::vector<double>& V) { return BenchPercentile(V, 0.5); }

}  // namespace showstartbench

static void BM_ShowStart_vs_ffplay(benchmark::State& State) {
  using namespace showstartbench;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  StartDisplay();
  const bool Demo = State.range(0) == 0;
  const TShows& S = Shows();
  const std::string& Show = Demo ? S.Demo : S.Photos;
  const std::string& Photo = Demo ? S.DemoPhoto : S.Photo;
  if (Show.empty()) {
    State.SkipWithError("the show cannot be made (python3, ImageMagick, ffmpeg)");
    return;
  }
  static const std::string Program = benchchild::SiblingProgram("bench_first_frame");
  // The demo closes the player at its end; the photo show repeats and is watched for 3 loops.
  const std::string Seconds = Demo ? "150" : std::to_string(3 * PhotoLoopSeconds);
  // The marks as the watch prints them back ("%g").
  char Loop1Mark[32], Loop3Mark[32];
  std::snprintf(Loop1Mark, sizeof Loop1Mark, "%g", PhotoLoopSeconds);
  std::snprintf(Loop3Mark, sizeof Loop3Mark, "%g", 3 * PhotoLoopSeconds - 0.5);
  std::vector<std::string> Argv = {Program, "watch", Show, Seconds};
  if (!Demo) Argv.insert(Argv.end(), {Loop1Mark, Loop3Mark});
  std::vector<double> Firsts, Refs, Peaks, RefPeaks, Gaps, Loop1, Loop3;
  for (auto _ : State) {
    std::string Out, RefOut;
    double Wall = 0, Peak = 0, RefWall = 0, RefPeak = 0;
    if (!RunMeasured(Argv, Out, Wall, Peak) || Out.find("first ") == std::string::npos) {
      State.SkipWithError(("bench_first_frame failed: " + Out).c_str());
      return;
    }
    if (!RunMeasured({"ffplay", "-autoexit", "-fs", "-loglevel", "quiet", Photo}, RefOut, RefWall, RefPeak)) {
      State.SkipWithError("ffplay failed");
      return;
    }
    Firsts.push_back(Field(Out, "first"));
    Refs.push_back(RefWall);
    Peaks.push_back(Field(Out, "peak", Peak));
    RefPeaks.push_back(RefPeak);
    Gaps.push_back(Field(Out, "gap", -1));
    Loop1.push_back(Field(Out, std::string("rss ") + Loop1Mark, -1));
    Loop3.push_back(Field(Out, std::string("rss ") + Loop3Mark, -1));
    State.SetIterationTime(Firsts.back());
  }
  const double First = Median(Firsts), Ref = Median(Refs);
  State.counters["ratio"] = Ref > 0 ? First / Ref : 0;
  State.counters["first_ms"] = First * 1000;
  State.counters["ref_ms"] = Ref * 1000;
  State.counters["peak_MiB"] = Median(Peaks);
  State.counters["ref_peak_MiB"] = Median(RefPeaks);
  if (!Demo) {
    State.counters["gap_ms"] = Median(Gaps);
    State.counters["rss_loop1_MiB"] = Median(Loop1);
    State.counters["rss_loop3_MiB"] = Median(Loop3);
  }
}
BENCHMARK(BM_ShowStart_vs_ffplay)
    ->ArgName("photos")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
