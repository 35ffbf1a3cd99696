// Pixel conversions of the loading path against a plain per-byte loop doing the same job on
// the same rows. Each benchmark reports "Mpix/s" (ours), "ref_Mpix/s" and "ratio": our time
// divided by the reference's (below 1: faster than the plain loop).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "imaging/Imaging.h"
#include "imaging/PixelConverters.h"
#include "imaging/PixelFormat.h"

namespace {

constexpr int32_t RowPixels = 1920;
constexpr int32_t Rows = 270;

// Rows of random pixels of Bpp bytes; with alpha, a quarter opaque and a sixteenth transparent,
// and premultiplied colours never above their alpha.
std::vector<uint8_t> Pixels(int32_t Bpp, bool Premultiplied) {
  std::mt19937 Random(20240611);
  std::vector<uint8_t> P(static_cast<std::size_t>(RowPixels) * Rows * Bpp);
  for (auto& B : P) B = static_cast<uint8_t>(Random());
  if (Bpp == 4) {
    for (std::size_t I = 0; I < P.size(); I += 4) {
      const uint32_t R = Random() % 16;
      uint8_t& A = P[I + 3];
      A = R < 4 ? 255 : R == 4 ? 0 : A;
      if (Premultiplied)
        for (int C = 0; C < 3; ++C) P[I + C] = std::min(P[I + C], A);
    }
  }
  return P;
}

using TRowProc = void (*)(uint8_t* Dst, const uint8_t* Src, int32_t Count);

void PlainRGBToRGBA(uint8_t* D, const uint8_t* S, int32_t Count) {
  for (int32_t I = 0; I < Count; ++I, S += 3, D += 4) {
    D[0] = S[0];
    D[1] = S[1];
    D[2] = S[2];
    D[3] = 255;
  }
}

void PlainPremultiply(uint8_t* D, const uint8_t* S, int32_t Count) {
  for (int32_t I = 0; I < Count; ++I, S += 4, D += 4) {
    const uint32_t A = S[3];
    for (int C = 0; C < 3; ++C) D[C] = static_cast<uint8_t>(A == 255 ? S[C] : (S[C] * A) >> 8);
    D[3] = static_cast<uint8_t>(A);
  }
}

void PlainUnpremultiply(uint8_t* D, const uint8_t* S, int32_t Count) {
  for (int32_t I = 0; I < Count; ++I, S += 4, D += 4) {
    const uint32_t A = S[3];
    for (int C = 0; C < 3; ++C)
      D[C] = static_cast<uint8_t>(A == 0 || A == 255 ? S[C] : std::min<uint32_t>((S[C] * (65280 / A)) >> 8, 255));
    D[3] = static_cast<uint8_t>(A);
  }
}

}  // namespace

// Converts every row from Src to Dst with the program's converter and with Reference
// alternately; reports both speeds and their ratio, and an error when the results differ.
static void BM_Convert_vs_own_loop(benchmark::State& State, const char16_t* Dst, const char16_t* Src, bool Premultiplied,
                       TRowProc Reference) {
  InitializeImaging();
  TPixelFormat* DstFormat = FindPixelFormat(Dst);
  TPixelFormat* SrcFormat = FindPixelFormat(Src);
  const auto* Conv = static_cast<const TConvertOperator*>(GetPixelConverter(DstFormat, SrcFormat));
  const int32_t SrcBpp = SrcFormat->BytesPerPixel, DstBpp = DstFormat->BytesPerPixel;
  const std::vector<uint8_t> In = Pixels(SrcBpp, Premultiplied);
  std::vector<uint8_t> Ours(static_cast<std::size_t>(RowPixels) * Rows * DstBpp), Theirs(Ours.size());
  auto Pass = [&](std::vector<uint8_t>& Out, auto&& Row) {
    for (int32_t Y = 0; Y < Rows; ++Y)
      Row(Out.data() + static_cast<std::size_t>(Y) * RowPixels * DstBpp,
          In.data() + static_cast<std::size_t>(Y) * RowPixels * SrcBpp, RowPixels);
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  };
  using TClock = std::chrono::steady_clock;
  TClock::duration OursTime{}, RefTime{};
  for (auto _ : State) {
    const auto T0 = TClock::now();
    Pass(Ours, [Conv](uint8_t* D, const uint8_t* S, int32_t N) { Conv->Convert(D, S, N); });
    const auto T1 = TClock::now();
    Pass(Theirs, Reference);
    const auto T2 = TClock::now();
    OursTime += T1 - T0;
    RefTime += T2 - T1;
  }
  if (Ours != Theirs) State.SkipWithError("the conversion differs from the reference");
  const double Count = double(RowPixels) * Rows * double(State.iterations());
  const double OursSeconds = std::chrono::duration<double>(OursTime).count();
  const double RefSeconds = std::chrono::duration<double>(RefTime).count();
  State.counters["Mpix/s"] = OursSeconds > 0 ? Count / OursSeconds / 1e6 : 0;
  State.counters["ref_Mpix/s"] = RefSeconds > 0 ? Count / RefSeconds / 1e6 : 0;
  State.counters["ratio"] = RefSeconds > 0 ? OursSeconds / RefSeconds : 0;
}

BENCHMARK_CAPTURE(BM_Convert_vs_own_loop, R8G8B8_to_A8R8G8B8, u"A8R8G8B8", u"R8G8B8", false, PlainRGBToRGBA);
BENCHMARK_CAPTURE(BM_Convert_vs_own_loop, A8R8G8B8_to_A8r8g8b8, u"A8r8g8b8", u"A8R8G8B8", false, PlainPremultiply);
BENCHMARK_CAPTURE(BM_Convert_vs_own_loop, A8r8g8b8_to_A8R8G8B8, u"A8R8G8B8", u"A8r8g8b8", true, PlainUnpremultiply);
