/*
 * Draws an affine-mapped image by bilinear sampling in 16.16 fixed point. Setup chooses one
 * instantiation of the block template for each marker kind from the source format and the opacity;
 * a block then walks its marker's destination rectangle, stepping the source position along.
 * Blocks read the image, steps and opacity from the drawer when they run, but their mode is fixed
 * in Setup, so Setup must run again after the format or opacity changes.
 */
#include "imaging/SysBilinearDrawer.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "imaging/PixelFormat.h"

namespace {

// How a sample reaches the destination pixel.
enum TSampleMode {
  smOpaque24,  // written
  smBlend24,   // d + floor(Opacity * (s - d) / 256)
  smAlpha32,   // by the sample's alpha and the opacity
  smCopy32,    // colour written, alpha ignored
};

// Draws the pixels of one marker. Checked blocks skip samples outside the source (positions
// from -0.5 to just under size - 0.5 are inside); every block clamps the neighbour columns
// and rows into the source, so no sample reads outside it.
template <bool Checked, TSampleMode Mode>
void DrawBlock(void* Self, const TMarker& M, TSysBitmap& Dst) {
  constexpr int B = Mode == smAlpha32 || Mode == smCopy32 ? 4 : 3;
  const auto& Drawer = *static_cast<const TBilinearDrawer*>(Self);
  const TSysBitmap& Img = *Drawer.Image();
  const uint8_t* const* Rows = Img.ScanLines().data();
  const int32_t W = Img.Width(), H = Img.Height();
  const int32_t Opacity = Drawer.Opacity();
  if (Mode != smOpaque24 && Mode != smCopy32 && Opacity <= 0) return;
  const TFixedPoint StepX = Drawer.StepX(), StepY = Drawer.StepY();
  // Positions advance in unsigned arithmetic (wrapping, never overflowing).
  auto RowU = static_cast<uint32_t>(M.FixedPos.X), RowV = static_cast<uint32_t>(M.FixedPos.Y);
  for (int32_t Y = M.Y0; Y < M.Y1; ++Y, RowU += static_cast<uint32_t>(StepY.X), RowV += static_cast<uint32_t>(StepY.Y)) {
    uint8_t* Out = Dst.ScanLine(Y) + static_cast<std::size_t>(M.X0) * 3;
    uint32_t U = RowU, V = RowV;
    for (int32_t X = M.X0; X < M.X1;
         ++X, Out += 3, U += static_cast<uint32_t>(StepX.X), V += static_cast<uint32_t>(StepX.Y)) {
      // Adding half a pixel and comparing unsigned tests both ends at once: -0.5 (0xFFFF8000)
      // wraps to 0 and is inside, while one unit less becomes 0xFFFFFFFF, giving 65535, outside
      // any width up to that.
      if (Checked && (((U + 32768u) >> 16) >= static_cast<uint32_t>(W) || ((V + 32768u) >> 16) >= static_cast<uint32_t>(H)))
        continue;
      // The shift floors, so -0.25 gives column -1 with fraction 0.75; both neighbours then clamp
      // to column 0 and the edge pixel is repeated.
      const int32_t C = static_cast<int32_t>(U) >> 16, R = static_cast<int32_t>(V) >> 16;
      const int32_t C0 = std::clamp(C, 0, W - 1), C1 = std::clamp(C + 1, 0, W - 1);
      const int32_t R0 = std::clamp(R, 0, H - 1), R1 = std::clamp(R + 1, 0, H - 1);
      const uint32_t FX = U & 0xFFFF, FY = V & 0xFFFF;
      // Deriving the other weights from W11 makes the four sum to exactly 65536, so flat areas
      // keep their value and the 32-bit sums cannot overflow. Two fractions of one half give 16384
      // each.
      const uint32_t W11 = (FX * FY) >> 16, W10 = FX - W11, W01 = FY - W11, W00 = 65536 - FX - FY + W11;
      const uint8_t* P00 = Rows[R0] + static_cast<std::size_t>(C0) * B;
      const uint8_t* P10 = Rows[R0] + static_cast<std::size_t>(C1) * B;
      const uint8_t* P01 = Rows[R1] + static_cast<std::size_t>(C0) * B;
      const uint8_t* P11 = Rows[R1] + static_cast<std::size_t>(C1) * B;
      int32_t S[B];
      for (int Ch = 0; Ch < B; ++Ch)
        S[Ch] = static_cast<int32_t>((W00 * P00[Ch] + W10 * P10[Ch] + W01 * P01[Ch] + W11 * P11[Ch]) >> 16);
      int32_t Weight;
      if constexpr (Mode == smOpaque24 || Mode == smCopy32) {
        Weight = 256;
      } else if constexpr (Mode == smBlend24) {
        Weight = Opacity;
      } else {
        const int32_t A = S[3];
        if (A == 0) continue;
        // Full alpha at full opacity must become 256, since a weight of 255 would leave a trace of
        // the destination. Opacity 128 with alpha 128 gives 64, moving a channel from 100 towards
        // 200 to 125.
        if (Opacity >= 255) Weight = A == 255 ? 256 : A;
        else Weight = A == 255 ? Opacity : (Opacity * A) >> 8;
      }
      if (Weight >= 256) {
        for (int Ch = 0; Ch < 3; ++Ch) Out[Ch] = static_cast<uint8_t>(S[Ch]);
      } else {
        for (int Ch = 0; Ch < 3; ++Ch) Out[Ch] = static_cast<uint8_t>(Out[Ch] + ((Weight * (S[Ch] - Out[Ch])) >> 8));
      }
    }
  }
}

template <bool Checked, TSampleMode Mode>
TMarkerProc BlockProc(TBilinearDrawer* Self) {
  return TMarkerProc(DrawBlock<Checked, Mode>, Self);
}

bool Empty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

}  // namespace

void TBilinearDrawer::SetImage(TSysBitmap* Image, bool OwnsImage) {
  const TPixelFormat* Format = Image ? Image->PixelFormat() : nullptr;
  // A null Image gives a null format, which the assertion rejects too.
  VYK_ASSERT(Format == PixelFormatR8G8B8 || Format == PixelFormatA8R8G8B8, "Unsupported PixelFormat");
  TImageDrawer::SetImage(Image, OwnsImage);
}

bool TBilinearDrawer::Setup() {
  FSourceRect = {0, 0, FSrcSize.X, FSrcSize.Y};
  if (!FImage || Empty(FSourceRect)) return false;
  // Leaves out the last column and row, whose right and lower neighbours lie outside the source.
  FInnerRect = {0, 0, FSrcSize.X - 1, FSrcSize.Y - 1};
  const bool Opaque = FOpacity >= 255;
  if (FImage->PixelFormat() == PixelFormatR8G8B8) {
    FExtraRect = Opaque ? FInnerRect : TRect{0, 0, 0, 0};
    FProcs[mkEdge] = Opaque ? BlockProc<true, smOpaque24>(this) : BlockProc<true, smBlend24>(this);
    FProcs[mkInner] = FProcs[mkExtra] = Opaque ? BlockProc<false, smOpaque24>(this) : BlockProc<false, smBlend24>(this);
  } else if (FImage->PixelFormat() == PixelFormatA8R8G8B8) {
    FExtraRect = {0, 0, 0, 0};
    FProcs[mkEdge] = BlockProc<true, smAlpha32>(this);
    FProcs[mkInner] = BlockProc<false, smAlpha32>(this);
    // The copying form ignores alpha, so it matches the mkInner result only where samples have
    // alpha 255.
    FProcs[mkExtra] = Opaque ? BlockProc<false, smCopy32>(this) : BlockProc<false, smAlpha32>(this);
  } else {
    VYK_FAIL("Unsupported PixelFormat");
  }
  return true;
}
