// Cutting a circle transition's triangles to a 4 x 4 grid of tiles: the separator behind the
// multi-tile against a plain Sutherland-Hodgman clip of every triangle to every cell.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "scene/transitions/ShapeFilters.h"
#include "scene/transitions/TriController.h"

namespace {
namespace separatorbench {

// Tiles that only count what reaches them.
class TCountingTile : public TEffTile {
 public:
  TCountingTile(TEffController* C, const TRect& R, TPoint I, int64_t* Sink) : TEffTile(C, R, I), FSink(Sink) {}
  void BeginDraw(bool, bool) override {}
  // Adds the third point's alpha, cut to an integer, plus 1, so a piece with alpha 0 still counts;
  // ClipEveryCell sums its pieces the same way.
  void AddTriangle(TTriangle V) override { *FSink += static_cast<int64_t>(V[2].Alpha) + 1; }
  void AddColoredTriangle(TTriangle, TTriangleColors) override {}
  void AddTexturedTriangle(TTriangle, TTriangle) override {}
  void AddColoredTriangle3D(T3DTriangle, TTriangleColors) override {}
  void AddTexturedTriangle3D(TTriangle, T3DTriangle) override {}
  void EndDraw() override {}

 private:
  int64_t* FSink;
};

class TCountingController : public TEffController {
 public:
  TRef<TEffTile> CreateTile(const TRect& Rect, TPoint Index) override {
    // Each tile made here gets the address of this controller's Sink, so the pieces of all 16
    // cells add up in one number, and the controller has to outlive any drawing into its tiles.
    return MakeRef<TCountingTile>(this, Rect, Index, &Sink);
  }
  void GetClipRect(TRect& R) override { R = TRect{0, 0, 1920, 1080}; }
  int64_t Sink = 0;
};

// Five bounds make four cells: 1920 / 4 = 480 wide here and 1080 / 4 = 270 high below.
const std::vector<float> GridX = {0, 480, 960, 1440, 1920};
const std::vector<float> GridY = {0, 270, 540, 810, 1080};

void Collect(void* Object, TTriangle V) {
  // Object is the vector that CircleTriangles binds into EmitTarget.
  auto* Out = static_cast<std::vector<std::array<TPointInfo, 3>>*>(Object);
  Out->push_back({V[0], V[1], V[2]});
}

// The triangles of a circle filter with 256 segments: the core and 14 rings.
std::vector<std::array<TPointInfo, 3>> CircleTriangles() {
  std::vector<std::array<TPointInfo, 3>> Triangles;
  TRef<TCircleFilter> F = MakeRef<TCircleFilter>(0.5f, 0.5f, false);
  F->Init(TRect{0, 0, 1920, 1080}, 1, 60);
  F->OutRect = F->Rect;
  F->Segments = 256;
  // Has to be set before EmitBands, whose triangles reach Collect through it.
  F->EmitTarget = TMethod<void(TTriangle)>(&Collect, &Triangles);
  F->EmitBands(500, 560);
  return Triangles;
}

// Clips Poly to X >= Lo (Axis 0, Sign 1), X <= Hi (Sign -1), and likewise on Y.
void ClipPlane(std::vector<TPointInfo>& Poly, std::vector<TPointInfo>& Out, int Axis, float Bound, float Sign) {
  Out.clear();
  const size_t N = Poly.size();
  for (size_t I = 0; I < N; ++I) {
    const TPointInfo& A = Poly[I];
    const TPointInfo& B = Poly[(I + 1) % N];
    // Sign turns either side into the same test: a distance of 0 or more is inside, so a point on
    // the bound is kept.
    const float DA = Sign * ((Axis == 0 ? A.X : A.Y) - Bound);
    const float DB = Sign * ((Axis == 0 ? B.X : B.Y) - Bound);
    if (DA >= 0) Out.push_back(A);
    if ((DA >= 0) != (DB >= 0)) {
      // One distance is negative and the other is not, so the divisor can't be 0. With Bound 480,
      // Sign 1, A.X 400 and B.X 560 they are -80 and 80, T is 0.5 and the new point lies at X 480,
      // its alpha interpolated alike.
      const double T = static_cast<double>(DA) / (static_cast<double>(DA) - DB);
      Out.push_back(PointInfo(static_cast<float>(A.X + (B.X - A.X) * T), static_cast<float>(A.Y + (B.Y - A.Y) * T),
                              static_cast<float>(A.Alpha + (B.Alpha - A.Alpha) * T)));
    }
  }
  // The result goes back in Poly, and the old points' buffer becomes scratch space for the next
  // plane.
  Poly.swap(Out);
}

int64_t ClipEveryCell(const std::vector<std::array<TPointInfo, 3>>& Triangles) {
  int64_t Sink = 0;
  std::vector<TPointInfo> Poly, Scratch;
  for (size_t IY = 0; IY + 1 < GridY.size(); ++IY) {
    for (size_t IX = 0; IX + 1 < GridX.size(); ++IX) {
      for (const auto& T : Triangles) {
        Poly.assign(T.begin(), T.end());
        ClipPlane(Poly, Scratch, 0, GridX[IX], 1);
        if (Poly.size() >= 3) ClipPlane(Poly, Scratch, 0, GridX[IX + 1], -1);
        if (Poly.size() >= 3) ClipPlane(Poly, Scratch, 1, GridY[IY], 1);
        if (Poly.size() >= 3) ClipPlane(Poly, Scratch, 1, GridY[IY + 1], -1);
        // Fans the clipped polygon out from point 0: 5 points give K = 1 to 3, three triangles,
        // and fewer than 3 points give none.
        for (size_t K = 1; K + 1 < Poly.size(); ++K) Sink += static_cast<int64_t>(Poly[K + 1].Alpha) + 1;
      }
    }
  }
  return Sink;
}

void BM_SeparateCircleOnGrid(benchmark::State& State) {
  const auto Triangles = CircleTriangles();
  TRef<TCountingController> C = MakeRef<TCountingController>();
  C->SetGrid(GridX, GridY);
  TMultiTile* Multi = C->GetMultiTile();
  int64_t Reference = 0;
  // The setup step is empty because both sums simply keep growing from run to run.
  RunAgainst(
      State, [] {},
      [&] {
        Multi->BeginDraw(true, false);
        for (const auto& T : Triangles) Multi->AddTriangle(T);
        Multi->EndDraw();
        benchmark::DoNotOptimize(C->Sink);
      },
      [&] {
        Reference += ClipEveryCell(Triangles);
        benchmark::DoNotOptimize(Reference);
      });
  State.counters["triangles"] = static_cast<double>(Triangles.size());
}

}  // namespace separatorbench
}  // namespace

BENCHMARK(separatorbench::BM_SeparateCircleOnGrid)->UseManualTime()->Unit(benchmark::kMicrosecond);
