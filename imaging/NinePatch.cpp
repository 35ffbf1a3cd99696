#include "imaging/NinePatch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/Assert.h"
#include "imaging/Colors.h"
#include "imaging/PixelFormat.h"

namespace {

// Rectangles in 64 bits: band edges of extreme margins may leave the 32-bit range.
struct TRect64 {
  int64_t Left, Top, Right, Bottom;
  int64_t Width() const { return Right - Left; }
  int64_t Height() const { return Bottom - Top; }
};

TRect64 Intersect(const TRect64& A, const TRect64& B) {
  return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
}
bool IsEmpty(const TRect64& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
TRect64 Wide(const TRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }
TRect Narrow(const TRect64& R) {
  auto N = [](int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); };
  return {N(R.Left), N(R.Top), N(R.Right), N(R.Bottom)};
}

// Edge K (0..3) of the bands of the span Lo..Hi with margins MLo and MHi. Margins that do not
// fit meet at the middle; a negative margin counts as 0, so no band leaves the span.
int64_t NinePatchEdge(int32_t K, int64_t Lo, int64_t Hi, int64_t MLo, int64_t MHi) {
  const int64_t Low = std::min(Lo, Hi), High = std::max(Lo, Hi);
  const int64_t Mid = std::clamp<int64_t>((Lo + MLo + Hi - MHi) / 2, Low, High);
  switch (K) {
    case 0: return Lo;
    case 1: return std::clamp<int64_t>(std::min(Lo + MLo, Mid), Low, High);
    case 2: return std::clamp<int64_t>(std::max(Hi - MHi, Mid), Low, High);
    default: return Hi;
  }
}

// Band (Column, Row) of R cut by the margins.
TRect64 NinePatchBandRect(int32_t Column, int32_t Row, const TRect64& R, const TRect& M) {
  return {NinePatchEdge(Column, R.Left, R.Right, M.Left, M.Right), NinePatchEdge(Row, R.Top, R.Bottom, M.Top, M.Bottom),
          NinePatchEdge(Column + 1, R.Left, R.Right, M.Left, M.Right),
          NinePatchEdge(Row + 1, R.Top, R.Bottom, M.Top, M.Bottom)};
}

uint32_t PixelARGB(const TFColorA& P) { return std::bit_cast<uint32_t>(P); }

bool IsUniformRect(const TDirectBitmap& B, const TRect64& R) {
  if (IsEmpty(R) || R.Left < 0 || R.Top < 0 || R.Right > B.Width() || R.Bottom > B.Height()) return false;
  const TFColorA First = B.Rows32()[R.Top][R.Left];
  for (int64_t Y = R.Top; Y < R.Bottom; ++Y) {
    const TFColorA* Row = B.Rows32()[Y].data();
    for (int64_t X = R.Left; X < R.Right; ++X)
      if (!(Row[X] == First)) return false;
  }
  return true;
}

// Fills R (inside Dest) with Color of any alpha, blended.
void FillRectBlend(TDirectBitmap& Dest, const TRect64& R, uint32_t Color) {
  const uint32_t A = Color >> 24;
  if (A == 0) return;
  if (A == 255) {
    Dest.FillRect(Narrow(R), Color);
    return;
  }
  for (int64_t Y = R.Top; Y < R.Bottom; ++Y) {
    TFColorA* Row = Dest.Rows32()[Y].data();
    for (int64_t X = R.Left; X < R.Right; ++X) BlendARGBOnto(Row[X], Color);
  }
}

// Blends the band S of Src onto the band D of Dest, of the same size, within Clip.
void CopyBandBlend(TDirectBitmap& Dest, const TDirectBitmap& Src, const TRect64& D, const TRect64& S,
                   const TRect64& Clip) {
  const TRect64 Visible = Intersect(D, Clip);
  if (IsEmpty(Visible)) return;
  TCopyBlock B;
  const TRect SrcAt = Narrow({S.Left + (Visible.Left - D.Left), S.Top + (Visible.Top - D.Top), 0, 0});
  const TPoint SrcPos{SrcAt.Left, SrcAt.Top};
  if (!ClipCopyBlock(Narrow(Visible), SrcPos, Dest.Size(), Src.Size(), B)) return;
  for (int32_t J = 0; J < B.H; ++J) {
    TFColorA* To = Dest.Rows32()[B.Y + J].data() + B.X;
    const TFColorA* From = Src.Rows32()[B.Y2 + J].data() + B.X2;
    for (int32_t I = 0; I < B.W; ++I) BlendARGBOnto(To[I], PixelARGB(From[I]));
  }
}

// Where destination offset I of a band N wide samples a source band of M pixels from Start,
// limited to Limit (the last usable source index): the two neighbours and the weight of the
// second in 1/65536.
struct TSample {
  int32_t I0, I1, W;
};
TSample SampleOf(int64_t I, int64_t N, int64_t M, int64_t Start, int64_t Limit) {
  const double A = N == 1 ? 0.0 : static_cast<double>(I) * static_cast<double>(M - 1) / static_cast<double>(N - 1);
  const double Whole = std::trunc(A);
  const int64_t I0 = std::clamp<int64_t>(static_cast<int64_t>(Whole) + Start, 0, Limit);
  const int64_t I1 = std::min(I0 + 1, Limit);
  return {static_cast<int32_t>(I0), static_cast<int32_t>(I1),
          static_cast<int32_t>(std::nearbyint((A - Whole) * 65536 - 0.5))};
}

// Stretches the band S of Src over the band D of Dest (end pixels on end pixels, bilinear in
// between), blending; only the pixels in Visible (inside D and Dest) are written, each mapped
// through its offset from D's own edges.
void StretchBand(TDirectBitmap& Dest, const TDirectBitmap& Src, const TRect64& D, const TRect64& S,
                 const TRect64& Visible, std::vector<TSample>& Columns) {
  const int64_t XLimit = std::min<int64_t>(Src.Width(), S.Right) - 1;
  const int64_t YLimit = std::min<int64_t>(Src.Height(), S.Bottom) - 1;
  if (XLimit < 0 || YLimit < 0) return;
  Columns.clear();
  for (int64_t X = Visible.Left; X < Visible.Right; ++X)
    Columns.push_back(SampleOf(X - D.Left, D.Width(), S.Width(), S.Left, XLimit));
  for (int64_t Y = Visible.Top; Y < Visible.Bottom; ++Y) {
    const TSample V = SampleOf(Y - D.Top, D.Height(), S.Height(), S.Top, YLimit);
    const TFColorA* Row0 = Src.Rows32()[V.I0].data();
    const TFColorA* Row1 = Src.Rows32()[V.I1].data();
    TFColorA* To = Dest.Rows32()[Y].data() + Visible.Left;
    for (const TSample& H : Columns) {
      const uint32_t C0 = ARGBLerp65536(PixelARGB(Row0[H.I0]), PixelARGB(Row0[H.I1]), H.W);
      const uint32_t C1 = ARGBLerp65536(PixelARGB(Row1[H.I0]), PixelARGB(Row1[H.I1]), H.W);
      BlendARGBOnto(*To++, ARGBLerp65536(C0, C1, V.W));
    }
  }
}

}  // namespace

void NinePatchReset(T9Patch& NP) { NinePatchSetup(NP, nullptr, 0, 0, 0, 0); }

void NinePatchSetup(T9Patch& NP, TBitmap* Bitmap, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  const TRect Whole = Bitmap ? TRect{0, 0, Bitmap->Width(), Bitmap->Height()} : TRect{0, 0, 0, 0};
  NinePatchInit(NP, Bitmap, Whole, Left, Top, Right, Bottom);
}

void NinePatchInit(T9Patch& NP, TBitmap* Bitmap, const TRect& SourceRect, int32_t Left, int32_t Top, int32_t Right,
                   int32_t Bottom) {
  NP.Bitmap = nullptr;
  NP.Flags = 0;
  const int64_t W = int64_t{SourceRect.Right} - SourceRect.Left, H = int64_t{SourceRect.Bottom} - SourceRect.Top;
  if (!Bitmap || W < 1 || H < 1 || W > INT32_MAX || H > INT32_MAX) {
    NP.SourceRect = {0, 0, 0, 0};
    NP.Margins = {0, 0, 0, 0};
    return;
  }
  auto Copy = MakeRef<TDirectBitmap>(static_cast<int32_t>(W), static_cast<int32_t>(H), PixelFormatA8R8G8B8);
  Copy->CopyFrom({0, 0, Copy->Width(), Copy->Height()}, *Bitmap, {SourceRect.Left, SourceRect.Top});
  NP.SourceRect = {0, 0, Copy->Width(), Copy->Height()};
  NP.Margins = {Left, Top, Right, Bottom};
  if (IsUniformRect(*Copy, NinePatchBandRect(1, 1, Wide(NP.SourceRect), NP.Margins)))
    NP.Flags |= NinePatchUniformCenter;
  NP.Bitmap = std::move(Copy);
}

void NinePatchDraw(TDirectBitmap& Dest, const TRect& DestRect, const T9Patch& NP) {
  NinePatchDrawClipped(Dest, DestRect, {0, 0, Dest.Width(), Dest.Height()}, NP);
}

void NinePatchDrawClipped(TDirectBitmap& Dest, const TRect& DestRect, const TRect& Clip, const T9Patch& NP) {
  VYK_ASSERT(Dest.PixelFormat() == PixelFormatA8R8G8B8, "");
  if (!NP.Bitmap) return;
  const TDirectBitmap& Src = *NP.Bitmap;
  VYK_ASSERT(Src.PixelFormat() == PixelFormatA8R8G8B8, "");
  const TRect64 Target = Wide(DestRect);
  const TRect64 Limit = Intersect(Wide(Clip), {0, 0, Dest.Width(), Dest.Height()});
  if (IsEmpty(Intersect(Target, Limit))) return;
  const TRect64 Source = Wide(NP.SourceRect);
  std::vector<TSample> Columns;
  for (int32_t Row = 0; Row < 3; ++Row) {
    for (int32_t Column = 0; Column < 3; ++Column) {
      const TRect64 D = NinePatchBandRect(Column, Row, Target, NP.Margins);
      const TRect64 S = NinePatchBandRect(Column, Row, Source, NP.Margins);
      if (IsEmpty(D) || IsEmpty(S)) continue;
      const TRect64 Visible = Intersect(D, Limit);
      if (IsEmpty(Visible)) continue;
      if (Row == 1 && Column == 1 && (NP.Flags & NinePatchUniformCenter) && S.Left >= 0 && S.Top >= 0 &&
          S.Left < Src.Width() && S.Top < Src.Height()) {
        FillRectBlend(Dest, Visible, PixelARGB(Src.Rows32()[S.Top][S.Left]));
      } else if (D.Width() == S.Width() && D.Height() == S.Height()) {
        CopyBandBlend(Dest, Src, D, S, Limit);
      } else {
        StretchBand(Dest, Src, D, S, Visible, Columns);
      }
    }
  }
}
