// The path rasterizer on the two jobs it does most: glyph outlines (text is rasterized every
// time a slide is produced) and a full-screen rounded box with a gradient (button themes and
// boxes). Each reports its rate, the rate of a simple reference doing the same job, "ratio"
// (our time divided by the reference's; below 1 is faster) and "allocs/iter", which must be 0
// once the helper has warmed up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench/imaging/AllocCount.h"
#include "imaging/Colors.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "imaging/RasterHelper.h"
#include "tests/support/RasterReference.h"

namespace {

using TClock = std::chrono::steady_clock;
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

void Report(benchmark::State& State, double Items, const char* Unit, TClock::duration Ours, TClock::duration Ref,
            int64_t Allocations) {
  const double O = std::chrono::duration<double>(Ours).count(), R = std::chrono::duration<double>(Ref).count();
  const double N = Items * static_cast<double>(State.iterations());
  State.counters[Unit] = O > 0 ? N / O : 0;
  State.counters[std::string("ref_") + Unit] = R > 0 ? N / R : 0;
  State.counters["ratio"] = R > 0 ? O / R : 0;
  State.counters["allocs/iter"] = static_cast<double>(Allocations) / static_cast<double>(State.iterations());
  if (Allocations > 0) State.SkipWithError("the warmed-up rasterizer allocated memory");
}

}  // namespace

static void BM_GlyphOutlines(benchmark::State& State) {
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
  TClock::duration OursTime{}, RefTime{};
  int64_t Allocations = 0;
  for (auto _ : State) {
    const int64_t Before = AllocationCount();
    const auto T0 = TClock::now();
    for (const TPath& P : Set) Helper->DrawPath(P, false);
    const auto T1 = TClock::now();
    Allocations += AllocationCount() - Before;
    for (const auto& L : Lines) ReferencePaint(*Outline, L, *Theirs, Color);
    const auto T2 = TClock::now();
    benchmark::DoNotOptimize(Ours->Rows32()[16].data());
    benchmark::DoNotOptimize(Theirs->Rows32()[16].data());
    OursTime += T1 - T0;
    RefTime += T2 - T1;
  }
  Helper->EndPaint();
  Report(State, static_cast<double>(Set.size()), "outlines/s", OursTime, RefTime, Allocations);
}
BENCHMARK(BM_GlyphOutlines);

static void BM_RoundedBoxGradient1920x1080(benchmark::State& State) {
  InitializeImaging();
  constexpr int32_t W = 1920, H = 1080;
  constexpr float R = 48, K = 0.5522847f * R, L = 0.5f, T = 0.5f, Rt = W - 0.5f, B = H - 0.5f;
  TPath Box;
  Add(Box, L + R, T, PathKindMove);
  Add(Box, Rt - R, T, PathKindLine);
  Add(Box, Rt - R + K, T, PathKindCubic), Add(Box, Rt, T + R - K, 2), Add(Box, Rt, T + R, 1);
  Add(Box, Rt, B - R, PathKindLine);
  Add(Box, Rt, B - R + K, PathKindCubic), Add(Box, Rt - R + K, B, 2), Add(Box, Rt - R, B, 1);
  Add(Box, L + R, B, PathKindLine);
  Add(Box, L + R - K, B, PathKindCubic), Add(Box, L, B - R + K, 2), Add(Box, L, B - R, 1);
  Add(Box, L, T + R, PathKindLine);
  Add(Box, L, T + R - K, PathKindCubic), Add(Box, L + R - K, T, 2), Add(Box, L + R, T, 1);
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

  TClock::duration OursTime{}, RefTime{};
  int64_t Allocations = 0;
  for (auto _ : State) {
    const int64_t Before = AllocationCount();
    const auto T0 = TClock::now();
    Helper->DrawPath(Box, false);
    const auto T1 = TClock::now();
    Allocations += AllocationCount() - Before;
    // The reference: the gradient's colour written into every pixel of the rectangle.
    for (int32_t Y = 0; Y < H; ++Y) {
      TFColorA* Row = Theirs->Rows32()[Y].data();
      for (int32_t X = 0; X < W; ++X)
        Row[X] = std::bit_cast<TFColorA>(Gradient->ColorAt({static_cast<float>(X), static_cast<float>(Y)}));
    }
    const auto T2 = TClock::now();
    benchmark::DoNotOptimize(Ours->Rows32()[H / 2].data());
    benchmark::DoNotOptimize(Theirs->Rows32()[H / 2].data());
    OursTime += T1 - T0;
    RefTime += T2 - T1;
  }
  Helper->EndPaint();
  if (!(Ours->Rows32()[H / 2][W / 2] == Theirs->Rows32()[H / 2][W / 2])) State.SkipWithError("colours differ");
  Report(State, static_cast<double>(W) * H / 1e6, "Mpix/s", OursTime, RefTime, Allocations);
}
BENCHMARK(BM_RoundedBoxGradient1920x1080)->Unit(benchmark::kMillisecond);
