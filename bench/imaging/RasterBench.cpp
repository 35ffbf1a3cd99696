// The path rasterizer on the two jobs it does most: glyph outlines (text is rasterized every
// time a slide is produced) and a full-screen rounded box with a gradient (button themes and
// boxes). Each reports its rate (items: outlines or pixels), "ratio" against a simple
// reference doing the same job (our time divided by the reference's; below 1 is faster) and
// "allocs/iter", which must be 0 once the helper has warmed up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench/support/AllocCount.h"
#include "bench/support/RunAgainst.h"
#include "imaging/Colors.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "imaging/RasterHelper.h"
#include "tests/support/RasterReference.h"

namespace {

using TPolyline = std::vector<TFloatPoint>;

void Add(TPath& P, float X, float Y, int32_t Kind) { P.Items[PathNewItem(P)] = {X, Y, Kind}; }

// A closed contour of N quadratic pieces round (Cx, Cy), its radius varying about R, as
// TrueType outlines are made; Reverse runs it the other way (a counter inside a glyph).
void AddContour(TPath& P, float Cx, float Cy, float R, int32_t N, bool Reverse, std::mt19937& Random) {
  auto Point = [&](double Angle, double Radius) {
    const double A = Reverse ? -Angle : Angle;
    return TFloatPoint{static_cast<float>(Cx + Radius * std::cos(A)), static_cast<float>(Cy + Radius * std::sin(A))};
  };
  auto Vary = [&] { return R * (0.8 + 0.4 * static_cast<double>(Random() % 1000) / 1000.0); };
  const TFloatPoint Start = Point(0, R);
  Add(P, Start.X, Start.Y, PathKindMove);
  for (int32_t I = 0; I < N; ++I) {
    const double Step = 2 * std::numbers::pi / N;
    const TFloatPoint C = Point((I + 0.5) * Step, Vary() * 1.1);
    const TFloatPoint E = I == N - 1 ? Start : Point((I + 1) * Step, Vary());
    Add(P, C.X, C.Y, PathKindQuadratic);
    Add(P, E.X, E.Y, PathKindLine);
  }
}

// Glyph-like outlines in a 32 x 32 cell at a 24-pixel size: one or two outer contours, some
// with a counter, at fractional positions.
std::vector<TPath> Glyphs() {
  std::mt19937 Random(97);
  std::vector<TPath> Set;
  for (int32_t G = 0; G < 24; ++G) {
    TPath P;
    const float Dx = static_cast<float>(Random() % 100) / 100.0f;
    AddContour(P, 16 + Dx, 16.3f, 11, 8 + G % 5, false, Random);
    if (G % 3 != 2) AddContour(P, 16 + Dx, 16.3f, 5.5f, 6, true, Random);
    if (G % 4 == 3) AddContour(P, 7 + Dx, 6.6f, 3, 4, false, Random);
    Set.push_back(std::move(P));
  }
  return Set;
}

// The figures of a path with every quadratic cut into 16 straight pieces.
std::vector<TPolyline> Flattened(const TPath& P) {
  std::vector<TPolyline> Figures;
  for (int32_t I = 0; I < P.Count; ++I) {
    const TPathItem& It = P.Items[I];
    if (It.Kind == PathKindMove) {
      Figures.push_back({{It.X, It.Y}});
    } else if (It.Kind == PathKindQuadratic) {
      const TFloatPoint A = Figures.back().back(), C{It.X, It.Y}, E{P.Items[I + 1].X, P.Items[I + 1].Y};
      for (int32_t K = 1; K <= 16; ++K) {
        const float T = K / 16.0f, U = 1 - T;
        Figures.back().push_back(
            {U * U * A.X + 2 * T * U * C.X + T * T * E.X, U * U * A.Y + 2 * T * U * C.Y + T * T * E.Y});
      }
      ++I;
    } else {
      Figures.back().push_back({It.X, It.Y});
    }
  }
  return Figures;
}

// The reference painter: the outline's coverage from the plain scan converter, then each
// pixel blended with the colour at its coverage, one by one.
void ReferencePaint(TOutline& Outline, const std::vector<TPolyline>& Figures, TDirectBitmap& B, uint32_t Color) {
  Outline.Reset();
  for (const TPolyline& F : Figures) {
    Outline.MoveTo(F[0]);
    for (std::size_t I = 1; I < F.size(); ++I) Outline.LineTo(F[I]);
  }
  Outline.Finish();
  const std::vector<int32_t> Cov = ReferenceCoverage(Outline.Items(), B.Width(), B.Height(), false);
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X)
      if (const int32_t C = Cov[static_cast<std::size_t>(Y) * B.Width() + X])
        BlendARGBOnto(B.Rows32()[Y][X], (Color & 0xFFFFFF) | (((Color >> 24) * C) >> 8) << 24);
}

double AlphaSum(TDirectBitmap& B) {
  double S = 0;
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (const TFColorA& P : B.Rows32()[Y]) S += P.A;
  return S;
}

// Runs Ours against Reference and reports Items per iteration and Ours' allocations.
template <class TOurs, class TReference>
void RunCounted(benchmark::State& State, double Items, TOurs&& Ours, TReference&& Reference) {
  int64_t Allocations = 0;
  RunAgainst(
      State, [] {},
      [&] {
        const int64_t Before = AllocationCount();
        Ours();
        Allocations += AllocationCount() - Before;
      },
      Reference);
  State.SetItemsProcessed(static_cast<int64_t>(Items * static_cast<double>(State.iterations())));
  State.counters["allocs/iter"] = static_cast<double>(Allocations) / static_cast<double>(State.iterations());
  if (Allocations > 0) State.SkipWithError("the warmed-up rasterizer allocated memory");
}

}  // namespace

static void BM_GlyphOutlines_vs_own_loop(benchmark::State& State) {
  InitializeImaging();
  const std::vector<TPath> Set = Glyphs();
  std::vector<std::vector<TPolyline>> Lines;
  for (const TPath& P : Set) Lines.push_back(Flattened(P));
  const uint32_t Color = 0xFF202020;
  auto Helper = MakeRef<TRasterHelper>();
  auto Outline = MakeRef<TOutline>();
  auto Ours = MakeRef<TDirectBitmap>(32, 32, PixelFormatA8R8G8B8);
  auto Theirs = MakeRef<TDirectBitmap>(32, 32, PixelFormatA8R8G8B8);

  // Both painters cover the same area (to the precision of their different flattening).
  Helper->Color = Color;
  for (std::size_t G = 0; G < Set.size(); ++G) {
    Ours->FillRect({0, 0, 32, 32}, 0);
    Theirs->FillRect({0, 0, 32, 32}, 0);
    Helper->BeginPaintOn(Ours.Get());
    Helper->DrawPath(Set[G], false);
    Helper->EndPaint();
    ReferencePaint(*Outline, Lines[G], *Theirs, Color);
    if (std::fabs(AlphaSum(*Ours) - AlphaSum(*Theirs)) > 0.01 * AlphaSum(*Theirs)) {
      State.SkipWithError("the rasterizer's glyph differs from the reference's");
      return;
    }
  }

  Helper->BeginPaintOn(Ours.Get());
  RunCounted(
      State, static_cast<double>(Set.size()),
      [&] {
        for (const TPath& P : Set) Helper->DrawPath(P, false);
        benchmark::DoNotOptimize(Ours->Rows32()[16].data());
      },
      [&] {
        for (const auto& L : Lines) ReferencePaint(*Outline, L, *Theirs, Color);
        benchmark::DoNotOptimize(Theirs->Rows32()[16].data());
      });
  Helper->EndPaint();
}
BENCHMARK(BM_GlyphOutlines_vs_own_loop)->UseManualTime();

static void BM_RoundedBoxGradient1920x1080_vs_own_loop(benchmark::State& State) {
  InitializeImaging();
  constexpr int32_t W = 1920, H = 1080;
  constexpr float R = 48, K = 0.5522847f * R, L = 0.5f, T = 0.5f, Rt = W - 0.5f, B = H - 0.5f;
  TPath Box;
  // A line to (X0, Y0), then a quarter circle by a cubic round the corner (Cx, Cy) to (X1, Y1).
  auto Side = [&](float X0, float Y0, float Cx, float Cy, float X1, float Y1) {
    Add(Box, X0, Y0, PathKindLine);
    Add(Box, X0 + (Cx - X0) * K / R, Y0 + (Cy - Y0) * K / R, PathKindCubic);
    Add(Box, X1 + (Cx - X1) * K / R, Y1 + (Cy - Y1) * K / R, PathKindLine);  // read as a point
    Add(Box, X1, Y1, PathKindLine);
  };
  Add(Box, L + R, T, PathKindMove);
  Side(Rt - R, T, Rt, T, Rt, T + R);
  Side(Rt, B - R, Rt, B, Rt - R, B);
  Side(L + R, B, L, B, L, B - R);
  Side(L, T + R, L, T, L + R, T);
  auto Gradient = MakeRef<TLinearGradient>();
  Gradient->AddStop(0, 0xFF3060C0);
  Gradient->AddStop(1, 0xFFF0C040);
  Gradient->SetLine({0, 0}, {W, H});
  Gradient->Build(1);
  auto Helper = MakeRef<TRasterHelper>();
  Helper->Gradient = Gradient.Get();
  auto Ours = MakeRef<TDirectBitmap>(W, H, PixelFormatA8R8G8B8);
  auto Theirs = MakeRef<TDirectBitmap>(W, H, PixelFormatA8R8G8B8);
  Helper->BeginPaintOn(Ours.Get());
  Helper->DrawPath(Box, false);  // warm-up

  RunCounted(
      State, static_cast<double>(W) * H,
      [&] {
        Helper->DrawPath(Box, false);
        benchmark::DoNotOptimize(Ours->Rows32()[H / 2].data());
      },
      [&] {
        // The gradient's colour written into every pixel of the rectangle.
        for (int32_t Y = 0; Y < H; ++Y) {
          TFColorA* Row = Theirs->Rows32()[Y].data();
          for (int32_t X = 0; X < W; ++X)
            Row[X] = std::bit_cast<TFColorA>(Gradient->ColorAt({static_cast<float>(X), static_cast<float>(Y)}));
        }
        benchmark::DoNotOptimize(Theirs->Rows32()[H / 2].data());
      });
  Helper->EndPaint();
  if (!(Ours->Rows32()[H / 2][W / 2] == Theirs->Rows32()[H / 2][W / 2])) State.SkipWithError("colours differ");
}
BENCHMARK(BM_RoundedBoxGradient1920x1080_vs_own_loop)->Unit(benchmark::kMillisecond)->UseManualTime();
