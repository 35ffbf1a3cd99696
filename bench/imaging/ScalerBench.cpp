// The software scaler and the drop-shadow blur against plain references doing the same work
// on the same pixels. "ratio" is our time over the reference's (below 1: faster); "same" is 1
// when both gave identical pixels.
// BilinearResize32: a 3840 x 2160 "A8R8G8B8" picture to 1920 x 1080; the reference computes
// every channel of every pixel from its four neighbours with the same fixed-point weights.
// DropShadow: the blurred mask of a 1920 x 1080 mask (shapes of several sizes) at blur 2, 10
// and 50; the reference pads, shrinks and enlarges with the same filter, computing every
// weight at each tap and summing down each destination column.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "imaging/DropShadow.h"
#include "imaging/Imaging.h"
#include "imaging/SysBilinearUtils.h"

namespace {

// The seed is fixed, so each run scales the same picture. Channel 0 is a ramp with 0 to 7 of
// noise, the others are smooth; at 3840 x 2160 no channel wraps (the largest, (3839 + 2159) / 24,
// is 249). Alpha is full in the left half and a vertical ramp in the right, so a slip in any one
// channel shows.
TRef<TSysBitmap> Picture32(int32_t W, int32_t H) {
  TRef<TSysBitmap> P = CreateSysBitmap(W, H, PixelFormatA8R8G8B8);
  std::mt19937 Random(5);
  for (int32_t Y = 0; Y < H; ++Y) {
    uint8_t* Row = P->ScanLine(Y);
    for (int32_t X = 0; X < W; ++X, Row += 4) {
      Row[0] = static_cast<uint8_t>(X / 16 + Random() % 8);
      Row[1] = static_cast<uint8_t>(Y / 9);
      Row[2] = static_cast<uint8_t>((X + Y) / 24);
      Row[3] = static_cast<uint8_t>(X < W / 2 ? 255 : Y / 9);
    }
  }
  return P;
}

// The scaler's definition, channel by channel.
void PlainBilinear32(const TSysBitmap& Src, TSysBitmap& Dst) {
  const int32_t SW = Src.Width(), SH = Src.Height(), DW = Dst.Width(), DH = Dst.Height();
  // The fraction becomes a weight from 0 to 256, both ends included; 256 makes Lerp return B
  // exactly. Lerp drops the remainder: 10 and 21 at weight 128 give 3968 >> 8 = 15.
  auto Weight = [](double V) { return static_cast<int32_t>(std::nearbyint((V - std::trunc(V)) * 256)); };
  auto Lerp = [](int32_t A, int32_t B, int32_t W) { return (A * (256 - W) + B * W) >> 8; };
  for (int32_t J = 0; J < DH; ++J) {
    // First and last rows of both pictures coincide, hence the "- 1" on each side; the destination
    // must be at least 2 pixels each way. For 2160 to 1080 rows the step is 2159 / 1079, so J =
    // 540 falls at about 1080.5: rows 1080 and 1081, weight 128.
    const double Y = J * (static_cast<double>(SH - 1) / (DH - 1));
    const int32_t R = static_cast<int32_t>(Y), R2 = std::min(R + 1, SH - 1), WY = Weight(Y);
    uint8_t* Out = Dst.ScanLine(J);
    for (int32_t I = 0; I < DW; ++I) {
      const double X = I * (static_cast<double>(SW - 1) / (DW - 1));
      int32_t K = static_cast<int32_t>(X), WX = Weight(X);
      // The last column would start at SW - 1 and read a pixel past the row. Starting one earlier
      // with the full weight yields exactly the last source pixel.
      if (I == DW - 1) K = SW - 2, WX = 256;
      for (int32_t C = 0; C < 4; ++C) {
        // Vertical first, then horizontal: each Lerp truncates, so the other order can change the
        // low bit and the "same" counter.
        const int32_t A = Lerp(Src.ScanLine(R)[K * 4 + C], Src.ScanLine(R2)[K * 4 + C], WY);
        const int32_t B = Lerp(Src.ScanLine(R)[K * 4 + 4 + C], Src.ScanLine(R2)[K * 4 + 4 + C], WY);
        *Out++ = static_cast<uint8_t>(Lerp(A, B, WX));
      }
    }
  }
}

// Only the pixel bytes of each row are compared, not any padding after them. The pixel size is
// taken from A, so both must have the same format.
bool SamePixels(const TSysBitmap& A, const TSysBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  const auto Bytes = static_cast<std::size_t>(A.Width()) * A.GetBytesPerPixel();
  for (int32_t Y = 0; Y < A.Height(); ++Y)
    if (!std::equal(A.ScanLine(Y), A.ScanLine(Y) + Bytes, B.ScanLine(Y))) return false;
  return true;
}

void BilinearResize32_4K_to_1080p_vs_own_loop(benchmark::State& State) {
  InitializeImaging();
  // Static, as the library may call this function several times while it settles the iteration
  // count.
  static TRef<TSysBitmap> Src = Picture32(3840, 2160);
  TRef<TSysBitmap> Ours = CreateSysBitmap(1920, 1080, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Ref = CreateSysBitmap(1920, 1080, PixelFormatA8R8G8B8);
  TBitmapParams S, D;
  InitBitmapParams(S, *Src);
  InitBitmapParams(D, *Ours);
  RunAgainst(
      State, [] {}, [&] { BilinearResize32(D, S); }, [&] { PlainBilinear32(*Src, *Ref); });
  State.counters["same"] = SamePixels(*Ours, *Ref);
}

// A 1920 x 1080 mask of filled discs and bars of several sizes.
TRef<TSysBitmap> ShapesMask() {
  TRef<TSysBitmap> M = CreateSysBitmap(1920, 1080, PixelFormatA8);
  std::mt19937 Random(3);
  for (int32_t I = 0; I < 60; ++I) {
    const int32_t CX = static_cast<int32_t>(Random() % 1920), CY = static_cast<int32_t>(Random() % 1080);
    const int32_t R = 4 + static_cast<int32_t>(Random() % 120);
    // Clipped to the mask, since centres may lie near an edge. Every third shape skips the circle
    // test and fills its whole square.
    for (int32_t Y = std::max(0, CY - R); Y < std::min(1080, CY + R); ++Y)
      for (int32_t X = std::max(0, CX - R); X < std::min(1920, CX + R); ++X)
        if ((X - CX) * (X - CX) + (Y - CY) * (Y - CY) <= R * R || I % 3 == 0) M->ScanLine(Y)[X] = 255;
  }
  return M;
}

// Resampling as a plain loop: each tap's weight computed where it is used, the vertical pass
// summing down each destination column.
void PlainResample(const TSysBitmap& Src, TSysBitmap& Dst, float Scale) {
  const TResampleFilterInfo& F = *FindResampleFilter(u"B-Spline");
  const int32_t SW = Src.Width(), SH = Src.Height(), DW = Dst.Width(), DH = Dst.Height();
  const bool Shrink = Scale < 1.0f;
  // Shrinking widens the filter by 1 / Scale so that every source pixel counts: at scale 1/3 a
  // support of 2 would reach 6 pixels each way.
  const float Width = Shrink ? F.Support / Scale : F.Support, FScale = 1.0f / Scale;
  // The two edges reflect differently: with N = 10, -1 gives 1 (the edge pixel is not repeated)
  // but 10 gives 9 (it is). The clamp catches taps further out than one reflection.
  auto Mirror = [](int64_t J, int32_t N) {
    if (J < 0) J = -J;
    if (J >= N) J = 2 * static_cast<int64_t>(N) - J - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(J, 0, N - 1));
  };
  auto Taps = [&](int32_t I, int32_t N, auto&& Use) {
    const float Center = static_cast<float>(I) / Scale;
    const auto Left = static_cast<int64_t>(std::floor(Center - Width));
    const auto Right = static_cast<int64_t>(std::ceil(Center + Width));
    for (int64_t J = Left; J <= Right; ++J) {
      const float D = Center - static_cast<float>(J);
      // Dividing by FScale offsets the larger number of taps, keeping the weights' sum near 1;
      // they are not normalized afterwards.
      const float W = Shrink ? F.Filter(D / FScale) / FScale : F.Filter(D);
      if (W != 0.0f) Use(Mirror(J, N), W);
    }
  };
  std::vector<uint16_t> Work(static_cast<std::size_t>(DW) * SH);
  for (int32_t K = 0; K < SH; ++K)
    for (int32_t I = 0; I < DW; ++I) {
      float Sum = 0;
      Taps(I, SW, [&](int32_t J, float W) { Sum += W * Src.ScanLine(K)[J]; });
      // The 16-bit intermediate keeps fractions for the second pass. A full 255 is stored as
      // 65525, and 65525 / 257 = 254.96 rounds back to 255.
      Work[static_cast<std::size_t>(K) * DW + I] =
          static_cast<uint16_t>(std::nearbyint(std::clamp(Sum, 0.0f, 255.0f) * (65525.0f / 255.0f)));
    }
  for (int32_t I = 0; I < DW; ++I)
    for (int32_t R = 0; R < DH; ++R) {
      float Sum = 0;
      Taps(R, SH, [&](int32_t J, float W) { Sum += W * Work[static_cast<std::size_t>(J) * DW + I]; });
      Dst.ScanLine(R)[I] = static_cast<uint8_t>(std::nearbyint(std::clamp(Sum, 0.0f, 65535.0f) / 257.0f));
    }
}

void PlainDropShadow(const TSysBitmap& Mask, double Blur, TRef<TSysBitmap>& Result) {
  const double Radius = Blur + 1;
  // Room for the blur to spread: blur 2 gives radius 3 and a pad of 8, blur 50 gives 128.
  const auto Pad = static_cast<int32_t>(std::ceil(Radius * 2.5));
  const int32_t PW = Mask.Width() + 2 * Pad, PH = Mask.Height() + 2 * Pad;
  TRef<TSysBitmap> Padded = CreateSysBitmap(PW, PH, PixelFormatA8);
  for (int32_t Y = 0; Y < Mask.Height(); ++Y)
    std::copy(Mask.ScanLine(Y), Mask.ScanLine(Y) + Mask.Width(), Padded->ScanLine(Y + Pad) + Pad);
  // The extra pixel covers the far edge when enlarging: at blur 2 a padded width of 1936 reduces
  // to 646, and the last column, 1935 / 3 = 645, still has its own source pixel.
  TRef<TSysBitmap> Reduced = CreateSysBitmap(static_cast<int32_t>(std::nearbyint(PW / Radius)) + 1,
                                             static_cast<int32_t>(std::nearbyint(PH / Radius)) + 1, PixelFormatA8);
  Result = CreateSysBitmap(PW, PH, PixelFormatA8);
  PlainResample(*Padded, *Reduced, static_cast<float>(1.0 / Radius));
  PlainResample(*Reduced, *Result, static_cast<float>(Radius));
}

void DropShadow_1080p_vs_own_loop(benchmark::State& State) {
  InitializeImaging();
  static TRef<TSysBitmap> Mask = ShapesMask();
  const auto Blur = static_cast<double>(State.range(0));
  auto Shadow = MakeRef<TDropShadow>(TResampleProgress());
  Shadow->SetBlur(Blur);
  TRef<TSysBitmap> Ref;
  RunAgainst(
      State, [] {}, [&] { Shadow->Render(*Mask); }, [&] { PlainDropShadow(*Mask, Blur, Ref); });
  // Ref is empty until the reference has run, so this must follow RunAgainst.
  State.counters["same"] = SamePixels(*Shadow->ResultMask(), *Ref);
}

}  // namespace

BENCHMARK(BilinearResize32_4K_to_1080p_vs_own_loop)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Each Arg registers a separate run, whose value arrives as State.range(0).
BENCHMARK(DropShadow_1080p_vs_own_loop)->Arg(2)->Arg(10)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
