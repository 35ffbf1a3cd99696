// Opening a show: OpenShow plus GetSource of a packed show of 500 slides (milliseconds per
// opening), and the slide at a time on that show's timeline per call at loop 10,000 against
// the same search at loop 0 ("ratio", which stays near 1: the search does not walk the loops).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "show/Show.h"
#include "show/ShowLocator.h"
#include "tests/support/DeflateData.h"

namespace {
namespace showsourcebench {

constexpr int SlideCount = 500;
constexpr int SlideLength = 4000;

void InitializeSourceBench() {
  static const bool Done = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    return true;
  }();
  (void)Done;
}

// The project of a show of SlideCount slides, each with a transition and an id.
std::string SlidesProject() {
  std::string P = "[Main]\r\nVykVersion=9\r\nminorversion=34\r\nobject TheEffect:AnEffect\r\n  time=1500\r\nend\r\n"
                  "[Times]\r\nopt_slidescount=" + std::to_string(SlideCount) + "\r\n";
  for (int I = 1; I <= SlideCount; ++I) P += "opt_synchpos" + std::to_string(I) + "=" + std::to_string(I * SlideLength) + "\r\n";
  for (int I = 1; I <= SlideCount; ++I)
    P += "[Slide" + std::to_string(I) + "]\r\nPicture=C:\\Pics\\Image" + std::to_string(I) +
         ".jpg\r\nobject TheEffect:AnEffect\r\n  ref=dissolve\r\n  time=1500\r\nend\r\n";
  return P;
}

// A packed show holding only its deflated project.
struct TSlidesShow {
  TSlidesShow() {
    const std::string Project = DeflateData(SlidesProject(), -15);
    std::string Body = Project;
    std::string Directory = "[Project.vyk]\r\n_ps=0\r\n_sz=" + std::to_string(Project.size()) + "\r\n_pm=1\r\n\r\n";
    const int64_t DirPos = static_cast<int64_t>(Body.size());
    Directory += "[$protection$]\r\nstrucpos=" + std::to_string(DirPos) + "\r\n";
    Body += DeflateData(Directory, -15);
    Body.append(reinterpret_cast<const char*>(&DirPos), 8);
    Body += ".dne";
    Path = (std::filesystem::temp_directory_path() / ("vyk-sourcebench-" + std::to_string(getpid()) + ".show")).string();
    FILE* F = std::fopen(Path.c_str(), "wb");
    if (!F || std::fwrite(Body.data(), 1, Body.size(), F) != Body.size()) throw std::runtime_error("cannot write " + Path);
    std::fclose(F);
  }
  ~TSlidesShow() { std::remove(Path.c_str()); }
  std::string Path;
};

TSlidesShow& SlidesShow() {
  static TSlidesShow S;
  return S;
}

}  // namespace showsourcebench
}  // namespace

static void BM_OpenShowAndSource500Slides(benchmark::State& State) {
  using namespace showsourcebench;
  InitializeSourceBench();
  const std::u16string Path = FromUtf8(SlidesShow().Path);
  for (auto _ : State) {
    std::u16string Error;
    TRef<TVykShowLocator> L = OpenShow(Path, Error);
    if (!L || !L->GetSource() || L->GetSource()->SlideCount() != SlideCount) {
      State.SkipWithError("the show does not open");
      break;
    }
    benchmark::DoNotOptimize(L->GetSource()->ShowDuration());
  }
}
BENCHMARK(BM_OpenShowAndSource500Slides)->Unit(benchmark::kMillisecond);

// Per call: "ns_per_call" at loop 10,000, "ns_per_call_loop0" at loop 0, "ratio" of the two.
static void BM_SlideAtTimeLoop10000_vs_loop0(benchmark::State& State) {
  using namespace showsourcebench;
  InitializeSourceBench();
  std::u16string Error;
  TRef<TVykShowLocator> L = OpenShow(FromUtf8(SlidesShow().Path), Error);
  if (!L) {
    State.SkipWithError("the show does not open");
    return;
  }
  const TVykSource& S = *L->GetSource();
  const double Duration = S.ShowDuration();
  constexpr int Calls = 4096;
  int64_t Sink = 0;
  auto Search = [&](double Loop) {
    for (int I = 0; I < Calls; ++I) Sink += S.SlideAtTime(Loop * Duration + (I * 487.3 + 0.25));
  };
  using TClock = std::chrono::steady_clock;
  double Far = 0, Near = 0;
  RunAgainst(
      State, [] {},
      [&] {
        const auto T0 = TClock::now();
        Search(10000);
        Far += std::chrono::duration<double>(TClock::now() - T0).count();
      },
      [&] {
        const auto T0 = TClock::now();
        Search(0);
        Near += std::chrono::duration<double>(TClock::now() - T0).count();
      });
  benchmark::DoNotOptimize(Sink);
  const double Count = static_cast<double>(State.iterations()) * Calls;
  if (Count > 0) {
    State.counters["ns_per_call"] = Far * 1e9 / Count;
    State.counters["ns_per_call_loop0"] = Near * 1e9 / Count;
  }
}
BENCHMARK(BM_SlideAtTimeLoop10000_vs_loop0)->UseManualTime();
