/*
 * Scales by bilinear interpolation: each target pixel maps back to a fractional source position
 * and mixes the four source pixels around it. The column pairs and their weights are worked out
 * once into a table, which each target row reuses with its own row pair and weight. Clipping to
 * the target comes first, so the loops visit only pixels that exist.
 */
#include "imaging/SysBitmapResize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/Assert.h"
#include "imaging/Colors.h"
#include "imaging/PixelFormat.h"

namespace {

// One target column: the two source columns and the share (0 to 65535) of the second.
struct TMap {
  int32_t X0;
  int32_t X1;
  int32_t Weight;
};

// round(frac(X) * 65536 - 0.5), ties to even, kept within 0..65535.
int32_t Weight65536(double X) {
  const double W = std::nearbyint((X - std::trunc(X)) * 65536.0 - 0.5);
  return static_cast<int32_t>(std::clamp(W, 0.0, 65535.0));
}

inline uint32_t Pixel(const uint8_t* Row, int32_t X) {
  uint32_t V;
  std::memcpy(&V, Row + static_cast<std::size_t>(X) * 4, 4);
  return V;
}

}  // namespace

void AreaResizeBitmap(TSysBitmap& Dst, TSysBitmap& Src, const TRect& DstRect, const TRect& SrcRect, uint32_t BackColor) {
  VYK_ASSERT(Dst.PixelFormat() == PixelFormatA8R8G8B8, "");
  VYK_ASSERT(Src.PixelFormat() == PixelFormatA8R8G8B8, "");
  const int64_t DW = static_cast<int64_t>(DstRect.Right) - DstRect.Left - 1;
  const int64_t DH = static_cast<int64_t>(DstRect.Bottom) - DstRect.Top - 1;
  // Counting the steps between pixels, not the pixels, makes both ends meet: 4 source columns over
  // 7 target ones give 3 / 6 = 0.5, so target column 3 lies at 1.5, halfway between source columns
  // 1 and 2 (weight 32768). A single target column gets step 0.
  const double StepX = DW < 1 ? 0.0 : static_cast<double>(static_cast<int64_t>(SrcRect.Right) - SrcRect.Left - 1) / DW;
  const double StepY = DH < 1 ? 0.0 : static_cast<double>(static_cast<int64_t>(SrcRect.Bottom) - SrcRect.Top - 1) / DH;
  const int32_t LastCol = std::min(Src.Width(), SrcRect.Right) - 1;
  const int32_t LastRow = std::min(Src.Height(), SrcRect.Bottom) - 1;
  if (LastCol < 0 || LastRow < 0) return;

  // Target columns and rows that fall inside Dst.
  const int64_t V0 = std::max<int64_t>(0, -static_cast<int64_t>(DstRect.Left));
  const int64_t V1 = std::min<int64_t>(DW, static_cast<int64_t>(Dst.Width()) - 1 - DstRect.Left);
  const int64_t I0 = std::max<int64_t>(0, -static_cast<int64_t>(DstRect.Top));
  const int64_t I1 = std::min<int64_t>(DH, static_cast<int64_t>(Dst.Height()) - 1 - DstRect.Top);
  if (V1 < V0 || I1 < I0) return;

  auto Clamp = [](double V, int32_t Last) { return static_cast<int32_t>(std::clamp<double>(V, 0, Last)); };
  std::vector<TMap> Map(static_cast<std::size_t>(V1 - V0 + 1));
  // V counts from DstRect.Left even when that lies outside Dst, so clipping does not shift the
  // scale.
  for (int64_t V = V0; V <= V1; ++V) {
    const double X = static_cast<double>(V) * StepX;
    TMap& E = Map[static_cast<std::size_t>(V - V0)];
    E.X0 = Clamp(std::trunc(X) + SrcRect.Left, LastCol);
    // At the last column both indices are the same, so no pixel past it is read.
    E.X1 = std::min(E.X0 + 1, LastCol);
    E.Weight = Weight65536(X);
  }
  for (int64_t I = I0; I <= I1; ++I) {
    const double Y = static_cast<double>(I) * StepY;
    const int32_t R0 = Clamp(std::trunc(Y) + SrcRect.Top, LastRow);
    const int32_t R1 = std::min(R0 + 1, LastRow);
    const int32_t FY = Weight65536(Y);
    const uint8_t* Top = Src.ScanLine(R0);
    const uint8_t* Bottom = Src.ScanLine(R1);
    uint8_t* Out = Dst.ScanLine(static_cast<int32_t>(DstRect.Top + I)) + (DstRect.Left + V0) * 4;
    for (const TMap& E : Map) {
      const uint32_t T = ARGBLerp65536(Pixel(Top, E.X0), Pixel(Top, E.X1), E.Weight);
      const uint32_t B = ARGBLerp65536(Pixel(Bottom, E.X0), Pixel(Bottom, E.X1), E.Weight);
      uint32_t Result = ARGBLerp65536(T, B, FY);
      // Tested after both directions are mixed; a pixel with some alpha left keeps its mixed
      // colour.
      if ((Result >> 24) == 0) Result = BackColor;
      std::memcpy(Out, &Result, 4);
      Out += 4;
    }
  }
}
