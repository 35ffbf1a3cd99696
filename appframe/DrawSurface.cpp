/*
 * Builds tiling and fractional fills out of the abstract drawing calls. TileImage repeats
 * DrawImage over a grid. FillRectF splits each axis into a partly covered first pixel, a full
 * middle and a partly covered last pixel, then fills each pairing of row band and column through
 * FillRect, with the alpha scaled by both coverages.
 */
#include "appframe/DrawSurface.h"

#include <cmath>
#include <vector>

bool TDrawSurface::IsRectVisible(const TRect&) { return true; }

void TDrawSurface::TileImage(const TRect& Rect, TImage* Image, TPoint Origin) {
  if (!Image) return;
  const int32_t W = Image->Params().Size.X, H = Image->Params().Size.Y;
  if (W <= 0 || H <= 0) return;
  const int32_t Top = Origin.Y + H * ((Rect.Top - Origin.Y) / H);
  const int32_t Left = Origin.X + W * ((Rect.Left - Origin.X) / W);
  // The 64-bit counters keep the last step from overflowing when Rect ends near the int32 limit.
  for (int64_t Y = Top; Y < Rect.Bottom; Y += H)
    for (int64_t X = Left; X < Rect.Right; X += W)
      DrawImage(Image, Rect, static_cast<int32_t>(X), static_cast<int32_t>(Y));
}

namespace {
namespace drawsurface_impl {

// The pixels an interval (A, B) touches, with the coverage of its first and last pixel.
struct TCoverSpan {
  int32_t First = 0, Last = 0;  // pixels First .. Last - 1
  int32_t FirstWeight = 0, LastWeight = 0;
};

// Truncation after adding a million in single precision: floor for values above -1e6.
int32_t CoverFloor(float V) {
  // For -0.25 the sum is 999999.75, which truncates to 999999 and gives -1; truncating directly
  // would give 0.
  const float Shifted = V + 1000000.0f;
  return static_cast<int32_t>(std::trunc(Shifted)) - 1000000;
}

int32_t CoverRound(float V) { return static_cast<int32_t>(std::nearbyint(V)); }

bool CoverSpanOf(float A, float B, TCoverSpan& S) {
  // Refuses values whose conversion to int32 could be out of range.
  if (!std::isfinite(A) || !std::isfinite(B) || std::fabs(A) > 1e9f || std::fabs(B) > 1e9f) return false;
  S.First = CoverFloor(A);
  const int32_t FloorB = CoverFloor(B);
  S.Last = B != static_cast<float>(FloorB) ? FloorB + 1 : FloorB;
  if (S.First >= S.Last) return false;
  // For 2.25 to 5.5, First is 2 with weight 256 - 64 = 192, and Last is 6 with weight 128 for
  // pixel 5.
  S.FirstWeight = 256 - CoverRound((A - static_cast<float>(S.First)) * 256.0f);
  S.LastWeight = CoverRound((B - static_cast<float>(FloorB)) * 256.0f);
  // A whole-number B has no fraction, which means its last pixel is fully covered, not uncovered.
  if (S.LastWeight == 0) S.LastWeight = 256;
  return true;
}

uint32_t CoverScaled(uint32_t Color, int32_t Weight) {
  if (Weight >= 256) return Color;
  const uint32_t A = ((Color >> 24) * static_cast<uint32_t>(Weight)) / 256;
  return (Color & 0x00FFFFFF) | (A << 24);
}

struct TCoverPart {
  int32_t Low, High;  // pixels Low .. High - 1
  uint32_t Color;     // columns: the colour; rows: unused
  int32_t Weight;     // rows: the band weight; columns: unused
};

}  // namespace drawsurface_impl
}  // namespace

void TDrawSurface::FillRectF(const TFloatRect& Rect, uint32_t Color) {
  using namespace drawsurface_impl;
  TCoverSpan Cols, Rows;
  if (!CoverSpanOf(Rect.Left, Rect.Right, Cols) || !CoverSpanOf(Rect.Top, Rect.Bottom, Rows)) return;

  std::vector<TCoverPart> Columns;
  if (Cols.Last - Cols.First == 1) {
    // Both edges fall in one pixel, so the uncovered parts add up: 2.25 to 2.75 has weights 192
    // and 192, giving 128, half a pixel.
    const int32_t W = Cols.LastWeight + Cols.FirstWeight - 256;
    if (W <= 0) return;
    Columns.push_back({Cols.First, Cols.Last, CoverScaled(Color, W), 0});
  } else {
    int32_t Low = Cols.First, High = Cols.Last;
    // Braced initialisers run left to right, so this part spans the old Low to Low + 1 and the
    // middle starts after it. The span 2.25 to 5.5 yields pixel 2, pixels 3 to 4 and pixel 5.
    if (Cols.FirstWeight < 256) Columns.push_back({Low, ++Low, CoverScaled(Color, Cols.FirstWeight), 0});
    const bool Right = Cols.LastWeight < 256;
    if (Right) --High;
    if (Low < High) Columns.push_back({Low, High, Color, 0});
    if (Right) Columns.push_back({High, High + 1, CoverScaled(Color, Cols.LastWeight), 0});
  }

  std::vector<TCoverPart> Bands;
  if (Rows.Last - Rows.First == 1) {
    const int32_t W = Rows.LastWeight + Rows.FirstWeight - 256;
    if (W <= 0) return;
    Bands.push_back({Rows.First, Rows.Last, 0, W});
  } else {
    int32_t Low = Rows.First, High = Rows.Last;
    if (Rows.FirstWeight < 256) Bands.push_back({Low, ++Low, 0, Rows.FirstWeight});
    const bool Bottom = Rows.LastWeight < 256;
    if (Bottom) --High;
    if (Low < High) Bands.push_back({Low, High, 0, 256});
    if (Bottom) Bands.push_back({High, High + 1, 0, Rows.LastWeight});
  }

  // The parts do not overlap, so no pixel is blended twice. A corner is scaled on both axes: alpha
  // 255 at column weight 192 becomes 191, then 95 at row weight 128.
  for (const TCoverPart& Band : Bands)
    for (const TCoverPart& Col : Columns)
      FillRect({Col.Low, Band.Low, Col.High, Band.High}, CoverScaled(Col.Color, Band.Weight));
}
