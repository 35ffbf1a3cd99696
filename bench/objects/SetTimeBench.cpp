// Timing a 50-object slide once per frame: SetTime (key frames evaluated, time windows tested,
// every object laid out and compared with what was last drawn) and the commit after drawing,
// against evaluating the same objects' key frames alone ("ratio"; "per_object" is the time of
// one object in one frame). Moving: every object is animated. Still: nothing moves, so a frame
// must allocate nothing and leave the slide unchanged ("allocs/frame", "changed").
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/AllocCount.h"
#include "bench/support/RunAgainst.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "objects/Objects.h"
#include "objects/VykObject.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "show/Show.h"

namespace {
namespace settimebench {

// The bench's object kind: a plain object of a fixed size.
class TBenchObject : public TVykObject {
 public:
  void LoadProps(TVykObjectProps* Node) override {
    TVykObject::LoadProps(Node);
    SetSize({320, 180});
  }
};

TRef<TVykObject> BenchFactory(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  if (Kind == pot_Unknown) return nullptr;
  return TVykObject::Create<TBenchObject>(Parent, Props);
}

void Initialize() {
  static const bool Done = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    ObjectFactoryHook = &BenchFactory;
    return true;
  }();
  (void)Done;
}

// Ten groups of five objects (ten with four children each), moving or still.
std::string SlideText(bool Moving) {
  std::string S = "[Slide]\nobject Root:Frame\nGUID={root}\n";
  auto Object = [&](const std::string& Name, int I, const std::string& Inner) {
    std::string K = "object K0:KeyPoint\nTime=0\nPosition=" + std::to_string(I % 7 * 10 - 30) + ",5\nAngle=" +
                    std::to_string(I * 13 % 90) + "\nend\n";
    if (Moving)
      K += "object K1:KeyPoint\nTime=8000\nPosition=40,-20\nAngle=270\nAngleY=30\nScaleX=140\nOpacity=60\nend\n";
    return "object " + Name + ":Frame\nGUID={" + Name + "}\n" + K + Inner + "end\n";
  };
  for (int G = 0; G < 10; ++G) {
    std::string Inner;
    for (int C = 0; C < 4; ++C) Inner += Object("C" + std::to_string(G) + "_" + std::to_string(C), G * 4 + C, "");
    S += Object("G" + std::to_string(G), G, Inner);
  }
  return S + "end\n";
}

// The view-size and section answers of a host without a producer.
TPoint BenchViewSize(void*) { return {1920, 1080}; }
TIniSection* BenchNoSection(void*, const std::u16string&) { return nullptr; }

struct TBenchSlide {
  TRef<TVykSlideHost> Host;
  TRef<TIniFile> Ini;
  TRef<TVykSlide> Slide;
  std::vector<TVykObjectProps*> Props;
};

void CollectProps(TVykObjectProps* P, std::vector<TVykObjectProps*>& Out) {
  for (int32_t I = 0; I < P->Children.Count; ++I) {
    Out.push_back(P->Children.Get(I));
    CollectProps(P->Children.Get(I), Out);
  }
}

TBenchSlide MakeSlide(bool Moving) {
  Initialize();
  TBenchSlide B;
  const std::string Text = SlideText(Moving);
  auto Stream = MakeRef<TMemoryStream>();
  Stream->WriteBuf(Text.data(), static_cast<int32_t>(Text.size()) - 1, static_cast<int32_t>(Text.size()));
  Stream->SetPosition(0);
  B.Ini = MakeRef<TIniFile>();
  B.Ini->LoadFromStream(Stream.Get());
  B.Host = MakeRef<TVykSlideHost>(nullptr, false, u"", TGetViewSizeMethod(&BenchViewSize, nullptr),
                                   TFindSectionMethod(&BenchNoSection, nullptr), TGetEffectResourceMethod());
  B.Slide = TVykSlide::Create(B.Host.Get(), 0, nullptr);
  B.Slide->SetSize({1920, 1080});
  B.Slide->End = 10000;
  B.Slide->OwnProps->Load(TIniList::FindObject(B.Ini->FindSection(u"Slide"), u"Root"), TSlideTiming{10000, 0, 0});
  B.Slide->CreateChildren();
  CollectProps(B.Slide->OwnProps.Get(), B.Props);
  B.Slide->SetTime(0, true);
  B.Slide->CommitState(true);
  return B;
}

constexpr int ObjectCount = 50;
constexpr double FrameMs = 1000.0 / 60.0;

// One frame: time, lay out, and commit what would be drawn.
void Frame(TBenchSlide& B, double T) {
  B.Slide->SetTime(T, true);
  B.Slide->CommitState(true);
}

// Evaluating the same objects' key frames alone.
void EvaluateOnly(TBenchSlide& B, double T) {
  for (TVykObjectProps* P : B.Props) P->EvaluateAt(T, false);
}

void BM_SetTime_vs_EvaluateAt(benchmark::State& State) {
  TBenchSlide B = MakeSlide(State.range(0) != 0);
  if (static_cast<int>(B.Props.size()) != ObjectCount) State.SkipWithError("the slide lacks objects");
  int64_t N = 0;
  RunAgainst(
      State, [&] { ++N; }, [&] { Frame(B, static_cast<double>(N % 480) * FrameMs); },
      [&] { EvaluateOnly(B, static_cast<double>(N % 480) * FrameMs); });
  State.SetItemsProcessed(State.iterations() * ObjectCount);
  State.counters["per_object"] =
      benchmark::Counter(ObjectCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A still slide over 480 frames: nothing allocated, nothing reported changed.
void BM_StillFrameAllocations(benchmark::State& State) {
  TBenchSlide B = MakeSlide(false);
  int64_t Allocations = 0, Changed = 0, Frames = 0;
  for (auto _ : State) {
    for (int I = 1; I <= 480; ++I) {
      const int64_t Before = AllocationCount();
      B.Slide->SetTime(I * FrameMs, true);
      const bool IsChanged = B.Slide->IsChanged();
      B.Slide->CommitState(true);
      Allocations += AllocationCount() - Before;
      Changed += IsChanged ? 1 : 0;
      ++Frames;
    }
  }
  State.counters["allocs/frame"] = static_cast<double>(Allocations) / static_cast<double>(Frames);
  State.counters["changed"] = static_cast<double>(Changed);
  if (Allocations > 0) State.SkipWithError("a still frame allocated memory");
  else if (Changed > 0) State.SkipWithError("a still frame reported a change");
}

}  // namespace settimebench
}  // namespace

BENCHMARK(settimebench::BM_SetTime_vs_EvaluateAt)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("moving")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(settimebench::BM_StillFrameAllocations)->Iterations(3);
