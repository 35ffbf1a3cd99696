// Key-frame evaluation of a slide's objects at 60 frames per second: 1,000 objects with 10
// key frames each, for time running forwards and for random seeks (time per object), the share
// of a modifier per object, and the proof that evaluating a loaded slide allocates nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench/support/AllocCount.h"
#include "bench/support/RunAgainst.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "show/Show.h"
#include "show/VykObjectProps.h"

namespace {
namespace objectpropsbench {

constexpr int32_t SlideLength = 6000;
constexpr int32_t KeyFramesPerObject = 10;
constexpr double FrameMs = 1000.0 / 60.0;

// A loaded slide: the tree and the properties of its root, whose children are the objects.
struct TBenchSlide {
  TRef<TIniFile> Ini;
  TRef<TVykObjectProps> Root = MakeRef<TVykObjectProps>();
};

// Objects whose key frames move every group; with Modifiers, each key frame carries one Pos.X
// modifier, so one modifier runs per object at every time.
TBenchSlide MakeSlide(int32_t Objects, bool Modifiers) {
  static const bool Started = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    return true;
  }();
  (void)Started;
  std::string Text = "[Slide]\nobject Root:Frame\nGUID={ROOT}\n";
  for (int32_t O = 0; O < Objects; ++O) {
    Text += "object o" + std::to_string(O) + ":Image\nGUID={OBJ" + std::to_string(O) + "}\n";
    for (int32_t K = 0; K < KeyFramesPerObject; ++K) {
      const int32_t V = (O * 7 + K * 13) % 100;
      Text += "object k" + std::to_string(K) + ":KeyPoint\nTime=" + std::to_string(K * SlideLength / 10) +
              "\nOpacity=" + std::to_string(V) + "\nPosition=" + std::to_string(V) + "," + std::to_string(100 - V) +
              "\nScaleX=" + std::to_string(50 + V) + "\nAngle=" + std::to_string(V * 3) +
              "\nZoom=" + std::to_string(100 + V) + "\nOffsX=" + std::to_string(V / 2) + "\n";
      if (Modifiers) Text += "object m:Mod\nid={M}\ndst=Pos.X\nfn=value + 10*Sin(t*2*Pi)\nend\n";
      Text += "end\n";
    }
    Text += "end\n";
  }
  Text += "end\n";
  auto Stream = MakeRef<TMemoryStream>();
  Stream->WriteBuf(Text.data(), static_cast<int32_t>(Text.size()) - 1, static_cast<int32_t>(Text.size()));
  Stream->SetPosition(0);
  TBenchSlide S;
  S.Ini = MakeRef<TIniFile>();
  S.Ini->LoadFromStream(Stream.Get());
  S.Root->Load(TIniList::FindObject(S.Ini->FindSection(u"Slide"), u"Root"), {SlideLength, 0, 0});
  return S;
}

void EvaluateSlide(TBenchSlide& S, double Time) {
  TVykObjectProps& Root = *S.Root;
  for (int32_t I = 0; I < Root.Children.Count; ++I) Root.Children.Get(I)->EvaluateAt(Time, false);
}

// The times of a run: forwards at 60 frames per second (wrapping at the slide's end), or
// random seeks.
std::vector<double> Times(bool Seek, int32_t Count) {
  std::vector<double> T(static_cast<size_t>(Count));
  std::mt19937 Random(7);
  std::uniform_real_distribution<double> Any(0, SlideLength);
  for (int32_t I = 0; I < Count; ++I)
    T[static_cast<size_t>(I)] = Seek ? Any(Random) : std::fmod(I * FrameMs, static_cast<double>(SlideLength));
  return T;
}

// Args: seek (0 forwards, 1 random), modifiers (0 or 1).
void BM_EvaluateObjects(benchmark::State& State) {
  const bool Seek = State.range(0) != 0;
  TBenchSlide S = MakeSlide(1000, State.range(1) != 0);
  const std::vector<double> T = Times(Seek, 4096);
  size_t Frame = 0;
  for (auto _ : State) {
    EvaluateSlide(S, T[Frame++ & 4095]);
    benchmark::DoNotOptimize(S.Root->Children.Get(0)->Values[0]);
  }
  State.SetItemsProcessed(State.iterations() * 1000);
  // Seconds per object evaluation (shown with an SI prefix, "n" for nanoseconds).
  State.counters["per_object"] =
      benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same slide with and without its modifiers, frame for frame: "ratio" is the time with
// modifiers over the time without, "modifier_share" the part of the time spent in them.
void BM_EvaluateModifiers_vs_plain(benchmark::State& State) {
  TBenchSlide With = MakeSlide(1000, true);
  TBenchSlide Without = MakeSlide(1000, false);
  const std::vector<double> T = Times(State.range(0) != 0, 4096);
  size_t Frame = 0;
  RunAgainst(
      State, [&] { ++Frame; }, [&] { EvaluateSlide(With, T[Frame & 4095]); },
      [&] { EvaluateSlide(Without, T[Frame & 4095]); });
  const double Ratio = State.counters["ratio"];
  State.counters["modifier_share"] = Ratio > 0 ? 1.0 - 1.0 / Ratio : 0.0;
}

// A loaded 50-object slide over 600 frames, forwards then seeking: no allocation at all.
void BM_EvaluateAllocations(benchmark::State& State) {
  TBenchSlide S = MakeSlide(50, true);
  const std::vector<double> Forward = Times(false, 600);
  const std::vector<double> Seek = Times(true, 600);
  int64_t Allocations = 0;
  for (auto _ : State) {
    const int64_t Before = AllocationCount();
    for (double X : Forward) S.Root->EvaluateAt(X, true);
    for (double X : Seek) S.Root->EvaluateAt(X, true);
    Allocations += AllocationCount() - Before;
  }
  State.counters["allocs/iter"] = static_cast<double>(Allocations) / static_cast<double>(State.iterations());
  if (Allocations > 0) State.SkipWithError("evaluating a loaded slide allocated memory");
}

}  // namespace objectpropsbench
}  // namespace

BENCHMARK(objectpropsbench::BM_EvaluateObjects)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"seek", "mods"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(objectpropsbench::BM_EvaluateModifiers_vs_plain)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("seek")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(objectpropsbench::BM_EvaluateAllocations)->Iterations(3);
