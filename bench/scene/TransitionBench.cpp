// The transitions' own geometry at 1920 x 1080, drawn into a one-cell controller (as the
// effecter gives the filters), against replaying the same recorded triangles into that
// controller: the ratio is the geometry's cost beside the cutting and batching.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "scene/transitions/BroomEffect.h"
#include "scene/transitions/CardEffects.h"
#include "scene/transitions/ClockEffect.h"
#include "scene/transitions/RandomFilter.h"
#include "scene/transitions/RollEffect.h"
#include "scene/transitions/TriController.h"

namespace {
namespace transitionbench {

// One tile operation as the replay needs it.
struct TReplayOp {
  int Kind;  // 0 AddTriangle, 1 AddColoredTriangle, 2 AddColoredTriangle3D, 3 AddTexturedTriangle3D
  std::array<TPointInfo, 3> V;
  std::array<T3DPointInfo, 3> P;
  std::array<TFColorA, 3> Colors;
};

// A tile that counts what reaches it and, while Log is set, records it.
class TBenchTile : public TEffTile {
 public:
  TBenchTile(TEffController* C, const TRect& R, TPoint I, int64_t* Sink, std::vector<TReplayOp>** Log)
      : TEffTile(C, R, I), FSink(Sink), FLog(Log) {}
  void BeginDraw(bool, bool) override { ++*FSink; }
  void AddTriangle(TTriangle V) override {
    *FSink += static_cast<int64_t>(V[2].Alpha) + 1;
    if (*FLog) (*FLog)->push_back({0, {V[0], V[1], V[2]}, {}, {}});
  }
  void AddColoredTriangle(TTriangle V, TTriangleColors C) override {
    *FSink += C[0].A + 1;
    if (*FLog) (*FLog)->push_back({1, {V[0], V[1], V[2]}, {}, {C[0], C[1], C[2]}});
  }
  void AddTexturedTriangle(TTriangle, TTriangle) override {}
  void AddColoredTriangle3D(T3DTriangle P, TTriangleColors C) override {
    *FSink += C[0].B + 1;
    if (*FLog) (*FLog)->push_back({2, {}, {P[0], P[1], P[2]}, {C[0], C[1], C[2]}});
  }
  void AddTexturedTriangle3D(TTriangle S, T3DTriangle P) override {
    *FSink += static_cast<int64_t>(P[1].Z) + 1;
    if (*FLog) (*FLog)->push_back({3, {S[0], S[1], S[2]}, {P[0], P[1], P[2]}, {}});
  }
  void EndDraw() override { ++*FSink; }

 private:
  int64_t* FSink;
  std::vector<TReplayOp>** FLog;
};

class TBenchController : public TEffController {
 public:
  TRef<TEffTile> CreateTile(const TRect& Rect, TPoint Index) override {
    return MakeRef<TBenchTile>(this, Rect, Index, &Sink, &Log);
  }
  void GetClipRect(TRect& R) override { R = TRect{0, 0, 1920, 1080}; }
  int64_t Sink = 0;
  std::vector<TReplayOp>* Log = nullptr;
};

// Times Draw of F at Progress against replaying what that Draw gave the tile. Filters that
// draw through the multi-tile are replayed through it, so both sides pay its cutting; the
// others are replayed straight into the tile (the page roll's own cutting along the tiles
// is part of its cost).
void RunFilter(benchmark::State& State, TDrawFilter& F, float Progress, int DrawsPerFrame, bool ThroughMultiTile) {
  F.Init(TRect{0, 0, 1920, 1080}, 1, 96);
  F.OutRect = F.Rect;
  F.SetTime(Progress);
  TRef<TBenchController> C = MakeRef<TBenchController>();
  C->SetGrid(std::vector<float>{0, 1920}, std::vector<float>{0, 1080});
  std::vector<TReplayOp> Recorded;
  C->Log = &Recorded;
  for (int I = 0; I < DrawsPerFrame; ++I) F.Draw(C.Get());
  C->Log = nullptr;
  TEffTile* Tile = C->GetTile(0, 0);
  TMultiTile* Multi = C->GetMultiTile();
  RunAgainst(
      State, [] {},
      [&] {
        for (int I = 0; I < DrawsPerFrame; ++I) F.Draw(C.Get());
        benchmark::DoNotOptimize(C->Sink);
      },
      [&] {
        TEffTile* Target = ThroughMultiTile ? static_cast<TEffTile*>(Multi) : Tile;
        Target->BeginDraw(true, false);
        for (const TReplayOp& Op : Recorded) {
          switch (Op.Kind) {
            case 0: Target->AddTriangle(Op.V); break;
            case 1: Target->AddColoredTriangle(Op.V, Op.Colors); break;
            case 2: Target->AddColoredTriangle3D(Op.P, Op.Colors); break;
            default: Target->AddTexturedTriangle3D(Op.V, Op.P); break;
          }
        }
        Target->EndDraw();
        benchmark::DoNotOptimize(C->Sink);
      });
  State.counters["triangles"] = static_cast<double>(Recorded.size());
}

void BM_RollStraight(benchmark::State& State) {
  TRef<TRollEffect2> F = MakeRef<TRollEffect2>(14, 1);
  F->RollRadius = 96;
  RunFilter(State, *F, 0.5f, 1, false);
}

void BM_RollDiagonal(benchmark::State& State) {
  TRef<TRollEffect2> F = MakeRef<TRollEffect2>(15, 2);
  F->RollRadius = 96;
  RunFilter(State, *F, 0.5f, 1, false);
}

void BM_Clock(benchmark::State& State) {
  TRef<TClockEffect> F = MakeRef<TClockEffect>(0.5f, 0.5f, false);
  RunFilter(State, *F, 0.4f, 1, true);
}

void BM_Broom(benchmark::State& State) {
  TRef<TBroomEffect> F = MakeRef<TBroomEffect>(5, 150);
  RunFilter(State, *F, 0.5f, 1, true);
}

void BM_TwoSlides(benchmark::State& State) {
  TRef<TTwoSlidesEffect> F = MakeRef<TTwoSlidesEffect>(1, 0.5f, 0.3f, 20);
  RunFilter(State, *F, 0.3f, 2, false);
}

// A mosaic whose show asks for 2,000,000,000 columns and rows: the grid is cut to 65,536
// blocks, so the frame costs what a grid of that size costs.
void BM_DamagedMosaic(benchmark::State& State) {
  TRef<TRandomFilter> F = MakeRef<TRandomFilter>(2000000000, 2000000000, 1);
  RunFilter(State, *F, 0.5f, 1, true);
  State.counters["blocks"] = static_cast<double>(F->Cols) * F->Rows;
}

}  // namespace transitionbench
}  // namespace

BENCHMARK(transitionbench::BM_RollStraight)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(transitionbench::BM_RollDiagonal)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(transitionbench::BM_Clock)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(transitionbench::BM_Broom)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(transitionbench::BM_TwoSlides)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(transitionbench::BM_DamagedMosaic)->UseManualTime()->Unit(benchmark::kMicrosecond);
