/*
 * Checks a filter-based bitmap resampler on small 8-bit alpha bitmaps. The helpers build uniform
 * masks, flatten a bitmap to bytes for comparison and look a kernel up by name; the tests then go
 * through Resample, which pairs the kernel with its own support before calling the scaler. Most
 * expectations follow by hand from the kernel weights, covering identity, mirrored edges, an
 * output table, cancelling through the progress callback, and refused input.
 */
#include "imaging/Resample.h"

#include <gtest/gtest.h>

#include <vector>

#include "RandomBitmap.h"
#include "foundation/TextConv.h"
#include "support/AssertText.h"

namespace resample_test {  // own scope: other files of the unity batch use the same helper names

namespace {

TRef<TSysBitmap> Mask(int32_t W, int32_t H, uint8_t Value) {
  TRef<TSysBitmap> B = CreateSysBitmap(W, H, PixelFormatA8);
  for (int32_t Y = 0; Y < H; ++Y) std::fill(B->ScanLine(Y), B->ScanLine(Y) + W, Value);
  return B;
}

std::vector<uint8_t> Bytes(const TSysBitmap& B) {
  std::vector<uint8_t> V;
  for (int32_t Y = 0; Y < B.Height(); ++Y) V.insert(V.end(), B.ScanLine(Y), B.ScanLine(Y) + B.Width());
  return V;
}

const TResampleFilterInfo& Filter(std::u16string_view Name) {
  const TResampleFilterInfo* F = FindResampleFilter(Name);
  EXPECT_NE(F, nullptr);
  return *F;
}

// Scale is destination size over source size, so 64 columns shrunk to 16 pass 0.25. It is given
// apart from the bitmap sizes and need not match them exactly: a 2-column source goes to 9 columns
// at 4.0 below.
void Resample(TSysBitmap& Src, TSysBitmap& Dst, std::u16string_view Name, float Scale,
              std::span<const uint8_t> Table = {}, const TResampleProgress& Progress = {}) {
  const TResampleFilterInfo& F = Filter(Name);
  ResampleFilter(Src, Dst, F.Filter, F.Support, Scale, nullptr, Table, Progress);
}

TEST(ResampleFilters, ValuesAndPartitionOfUnity) {
  struct TCase {
    std::u16string_view Name;
    float X, Expected;
  };
  // Box takes 0.5 but not -0.5, so a sample halfway between two taps is counted once. The integer
  // points of the cubic kernels add up to 1: B-Spline gives 2/3 + 2 * 1/6, Mitchell 8/9 + 2 *
  // 1/18.
  const TCase Cases[] = {
      {u"Box", 0.5f, 1},          {u"Box", -0.5f, 0},          {u"Triangle", 0.25f, 0.75f}, {u"Hermite", 0.5f, 0.5f},
      {u"Bell", 1.0f, 0.125f},    {u"B-Spline", 0, 2.0f / 3},  {u"B-Spline", 1, 1.0f / 6},  {u"Lanczos3", 1, 0},
      {u"Lanczos3", 0.5f, 0.6079f}, {u"Mitchell", 0, 8.0f / 9}, {u"Mitchell", 1, 1.0f / 18}, {u"Mitchell", 2, 0},
  };
  for (const TCase& C : Cases)
    EXPECT_NEAR(Filter(C.Name).Filter(C.X), C.Expected, 1e-4) << ToUtf8(std::u16string(C.Name)) << " at " << C.X;
  // Every filter but Lanczos3 sums to 1 over unit-spaced taps, wherever they fall.
  for (const TResampleFilterInfo& F : ResampleFilters) {
    // A kernel has to be zero just past its declared support, because the support is what tells
    // the scaler how far to look.
    EXPECT_EQ(F.Filter(F.Support + 0.01f), 0.0f);
    if (F.Name == u"Lanczos3") continue;
    for (float Phase : {0.0f, 0.2f, 0.45f, 0.7f}) {
      float Sum = 0;
      // At phase 0.7 the taps run from -3.3 to 4.7, so a kernel with a support of 3 or less is
      // summed whole.
      for (int J = -4; J <= 4; ++J) Sum += F.Filter(Phase + static_cast<float>(J));
      EXPECT_NEAR(Sum, 1.0f, 1e-5) << ToUtf8(std::u16string(F.Name)) << " phase " << Phase;
    }
  }
  // Lookup is case-sensitive: "B-Spline" is found above, this spelling gives null.
  EXPECT_EQ(FindResampleFilter(u"b-spline"), nullptr);
}

TEST(ResampleFilter, BoxAtScaleOneIsTheIdentity) {
  TRef<TSysBitmap> Src = CreateSysBitmap(16, 16, PixelFormatA8);
  // Each of the 256 levels occurs once, so a rounding slip at a single level shows. Level 37 lies
  // in row 2, column 5.
  for (int32_t I = 0; I < 256; ++I) Src->ScanLine(I / 16)[I % 16] = static_cast<uint8_t>(I);
  TRef<TSysBitmap> Dst = CreateSysBitmap(16, 16, PixelFormatA8);
  Resample(*Src, *Dst, u"Box", 1.0f);
  EXPECT_EQ(Bytes(*Dst), Bytes(*Src));
}

TEST(ResampleFilter, ConstantStaysConstantInsideDownAndUp) {
  // 255 would reveal a sum running over the top of a byte, 1 a sum rounded down to nothing.
  for (uint8_t Value : {255, 180, 1}) {
    TRef<TSysBitmap> Src = Mask(64, 48, Value);
    TRef<TSysBitmap> Small = CreateSysBitmap(16, 12, PixelFormatA8);
    Resample(*Src, *Small, u"B-Spline", 0.25f);
    TRef<TSysBitmap> Back = CreateSysBitmap(64, 48, PixelFormatA8);
    Resample(*Small, *Back, u"B-Spline", 4.0f);
    // Two pixels are left out at each side. The 8-pixel margin checked below is the same rim
    // enlarged by 4.
    for (int32_t Y = 2; Y < 10; ++Y)
      for (int32_t X = 2; X < 14; ++X) ASSERT_EQ(Small->ScanLine(Y)[X], Value) << int(Value) << " small " << X << "," << Y;
    for (int32_t Y = 8; Y < 40; ++Y)
      for (int32_t X = 8; X < 56; ++X) ASSERT_EQ(Back->ScanLine(Y)[X], Value) << int(Value) << " back " << X << "," << Y;
  }
}

TEST(ResampleFilter, EdgesMirrorTheSource) {
  // Columns 0, 60, 120, 180: the first pixel takes pixels 1, 0, 1 with weights 1/6, 2/3, 1/6.
  TRef<TSysBitmap> Src = CreateSysBitmap(4, 4, PixelFormatA8);
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) Src->ScanLine(Y)[X] = static_cast<uint8_t>(60 * X);
  TRef<TSysBitmap> Dst = CreateSysBitmap(4, 4, PixelFormatA8);
  Resample(*Src, *Dst, u"B-Spline", 1.0f);
  // 60 / 6 + 0 * 2 / 3 + 60 / 6 = 20. Repeating pixel 0 instead of mirroring to pixel 1 would give
  // 10.
  EXPECT_EQ(Dst->ScanLine(1)[0], 20);
  // Away from the edges a linear ramp is kept: 0 / 6 + 60 * 2 / 3 + 120 / 6 = 60.
  EXPECT_EQ(Dst->ScanLine(1)[1], 60);
  // The last pixel mirrors about the edge: pixels 2, 3, 3 (index 4 becomes 3).
  EXPECT_EQ(Dst->ScanLine(1)[3], 170);  // 120 / 6 + 180 * 2 / 3 + 180 / 6

  // A support wider than a tiny source stays inside it.
  TRef<TSysBitmap> Tiny = RandomBitmap(2, 2, PixelFormatA8, 3);
  TRef<TSysBitmap> Big = CreateSysBitmap(9, 9, PixelFormatA8);
  // No pixel is compared; the calls only have to return. With two columns a single mirroring is
  // not enough, as index -2 would become 2, which is still outside.
  Resample(*Tiny, *Big, u"Lanczos3", 4.0f);
  TRef<TSysBitmap> Dot = CreateSysBitmap(1, 1, PixelFormatA8);
  Resample(*Tiny, *Dot, u"Lanczos3", 0.1f);
}

TEST(ResampleFilter, OutputTableReshapesValues) {
  std::vector<uint8_t> Invert(4096);
  // The table has 4096 entries over the full value range: entry 0 gives 255, entry 2048 gives 128,
  // entry 4095 gives 0.
  for (int32_t K = 0; K < 4096; ++K) Invert[K] = static_cast<uint8_t>(255 - K * 255 / 4095);
  TRef<TSysBitmap> Src = CreateSysBitmap(16, 16, PixelFormatA8);
  for (int32_t I = 0; I < 256; ++I) Src->ScanLine(I / 16)[I % 16] = static_cast<uint8_t>(I);
  TRef<TSysBitmap> Dst = CreateSysBitmap(16, 16, PixelFormatA8);
  Resample(*Src, *Dst, u"Box", 1.0f, Invert);
  // One level of slack covers the rounding on the way to a 12-bit index and back to a byte.
  for (int32_t I = 0; I < 256; ++I) ASSERT_NEAR(Dst->ScanLine(I / 16)[I % 16], 255 - I, 1) << I;
  std::vector<uint8_t> Short(100);
  EXPECT_EQ(AssertTextOf([&] { Resample(*Src, *Dst, u"Box", 1.0f, Short); }), u"Assertion failed");
}

TEST(ResampleFilter, StopEndsAtOnce) {
  TRef<TSysBitmap> Src = Mask(20, 20, 200);
  // The stops fall in different phases: 1 and 10 in the columns, 31 in the row set-up, 45 among
  // the destination rows.
  for (int32_t StopAt : {1, 10, 31, 45}) {
    TRef<TSysBitmap> Dst = Mask(10, 10, 0);
    struct TCounter {
      int32_t Calls = 0, StopAt = 0;
      // Stop is true only on call number StopAt. A further call would raise Calls beyond it, so
      // the equality check below proves that nothing was called after the stop.
      void Progress(TRefObject*, bool& Stop) { Stop = ++Calls == StopAt; }
    } Counter{0, StopAt};
    Resample(*Src, *Dst, u"Triangle", 0.5f, {}, MakeMethod<&TCounter::Progress>(&Counter));
    EXPECT_EQ(Counter.Calls, StopAt);
    // Columns (10 calls), source rows (20), rows (10), then destination rows: only rows whose
    // call came before the stop were written.
    const int32_t Written = std::max(0, StopAt - 40);
    // A stop at 45 gives Written = 5, so rows 0 to 4 are non-zero and the rest keep 0. The earlier
    // stops leave the whole destination at 0.
    for (int32_t Y = 0; Y < 10; ++Y) EXPECT_EQ(Dst->ScanLine(Y)[5] != 0, Y < Written) << StopAt << " row " << Y;
  }
}

TEST(ResampleFilter, RefusesTooSmallSourcesAndOtherFormats) {
  TRef<TSysBitmap> Dst = Mask(4, 4, 0);
  // One dimension of 1 is enough for refusal, and it has its own message, unlike the format and
  // scale checks below.
  for (TPoint Size : {TPoint{1, 5}, TPoint{5, 1}, TPoint{1, 1}}) {
    TRef<TSysBitmap> Src = Mask(Size.X, Size.Y, 9);
    EXPECT_EQ(AssertTextOf([&] { Resample(*Src, *Dst, u"Box", 1.0f); }), u"Source bitmap too small");
  }
  TRef<TSysBitmap> Rgb = CreateSysBitmap(4, 4, PixelFormatR8G8B8);
  TRef<TSysBitmap> Src = Mask(4, 4, 9);
  EXPECT_EQ(AssertTextOf([&] { Resample(*Rgb, *Dst, u"Box", 1.0f); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { Resample(*Src, *Rgb, u"Box", 1.0f); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { Resample(*Src, *Dst, u"Box", 0.0f); }), u"Assertion failed");
}

}  // namespace
}  // namespace resample_test
