/*
 * Turns figures of points into pixel coverage, row by row. TOutline fixes points to 1/16 pixel and
 * stores the lines between them as edges running downwards; Finish closes the last figure and
 * orders the edges by top. Render then steps down one sub-scanline at a time, moving edges from
 * that order into an active list kept sorted by x. AddCrossing turns the crossings into inside
 * spans, Cover adds these to the row, and FlushRow reports the row and zeroes it for the next.
 */
#include "imaging/Rasterizer.h"

#include <algorithm>
#include <cmath>

#include "foundation/Assert.h"

namespace {

constexpr int32_t FixedLimit = 2147483647;

int32_t CoordToFixed(float V) {
  const double D = static_cast<double>(V) * 16;
  // NaN fails both limit tests below, so it has to be caught before the conversion.
  if (std::isnan(D)) return 0;
  if (D >= FixedLimit) return FixedLimit;
  if (D <= -FixedLimit) return -FixedLimit;
  return static_cast<int32_t>(std::lrint(D));
}

int32_t SaturateInt32(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, -FixedLimit, FixedLimit)); }

// V rounded to the nearest integer, halves to even, without a library call: adding and taking
// off 1.5 * 2^52 leaves no fraction bits. Values of 2^40 and more are left as they are (the
// caller saturates them anyway).
inline double RoundEven(double V) {
  // The 1.5 keeps the sum between 2^52 and 2^53 for negative V too; doubles there are 1 apart, so
  // the addition itself rounds: 2.5 gives 2, 3.5 gives 4. Compiler options that reorder
  // floating-point arithmetic would break this.
  constexpr double Magic = 6755399441055744.0;
  return std::fabs(V) < 1099511627776.0 ? (V + Magic) - Magic : V;
}

}  // namespace

TPoint PointToFixed(TFloatPoint P) { return {CoordToFixed(P.X), CoordToFixed(P.Y)}; }

// --- TOutline ---

TOutline::TOutline() {
  FItems.reserve(16);
  FOrder.reserve(16);
  FSortKeys.reserve(16);
}

void TOutline::Reset() {
  FItems.clear();
  FNoFigure = true;
}

void TOutline::MoveTo(TFloatPoint P) {
  // Closed figures make the directions on every sub-scanline add up to 0, so no span is left open
  // at the last crossing.
  if (!FNoFigure) LineTo(FStart);
  FNoFigure = false;
  FStart = P;
  FLast = PointToFixed(P);
}

void TOutline::LineTo(TFloatPoint P) {
  VYK_ASSERT(!FNoFigure, "TOutline.AddPoint Error: No Start Point or Closed Outline");
  const TPoint Q = PointToFixed(P);
  AddEdge(FLast, Q);
  FLast = Q;
}

// Stores the edge from its upper end and keeps the drawing direction in the sign of DY. From
// (0,32) to (16,0) gives X 16, Y 0, DY -32, Slope -0.5. Differences are taken in 64 bits because
// two saturated coordinates can lie almost 2^32 apart.
void TOutline::AddEdge(TPoint From, TPoint To) {
  const int64_t DY = static_cast<int64_t>(To.Y) - From.Y;
  if (DY == 0) return;
  TOutlineItem E;
  if (DY < 0) {
    E.X = To.X;
    E.Y = To.Y;
    E.Slope = static_cast<float>(static_cast<double>(static_cast<int64_t>(From.X) - To.X) / static_cast<double>(-DY));
  } else {
    E.X = From.X;
    E.Y = From.Y;
    E.Slope = static_cast<float>(static_cast<double>(static_cast<int64_t>(To.X) - From.X) / static_cast<double>(DY));
  }
  E.DY = SaturateInt32(DY);
  VYK_ASSERT(FItems.size() < static_cast<std::size_t>(INT32_MAX), "");
  FItems.push_back(E);
}

void TOutline::Finish() {
  if (!FNoFigure) LineTo(FStart);
  FNoFigure = true;
  // Sorted as single integers: the upper end (made unsigned) above the index.
  const std::size_t N = FItems.size();
  FSortKeys.resize(N);
  // Flipping the top bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF, 0 becomes
  // 0x80000000.
  for (std::size_t I = 0; I < N; ++I)
    FSortKeys[I] = static_cast<uint64_t>(static_cast<uint32_t>(FItems[I].Y) ^ 0x80000000u) << 32 | I;
  std::sort(FSortKeys.begin(), FSortKeys.end());
  FOrder.resize(N);
  for (std::size_t I = 0; I < N; ++I) FOrder[I] = static_cast<int32_t>(FSortKeys[I] & 0xFFFFFFFFu);
}

// --- TRasterizer ---

void TRasterizer::PrepareRow(int32_t W) {
  const std::size_t Need = static_cast<std::size_t>(W);
  if (FCoverage.size() < Need) {
    std::size_t Size = FCoverage.empty() ? Need : FCoverage.size();
    while (Size < Need) Size *= 2;
    FCoverage.assign(Size, 0);
    FRunDelta.assign(Size, 0);
  } else if (FDirty) {
    // FlushRow zeroes what it reports, so leftovers exist only if the previous Render did not
    // reach its end.
    std::fill(FCoverage.begin(), FCoverage.end(), int16_t{0});
    std::fill(FRunDelta.begin(), FRunDelta.end(), 0);
  }
  FDirty = false;
  FLow = INT32_MAX;
  FHigh = 0;
}

// Start 10, End 40 adds 6 to pixel 0 and 8 to pixel 2, and marks pixel 1 for 16: 30 columns in
// all. Spans of one sub-scanline never overlap, so a pixel gets at most 16 x 16 = 256.
void TRasterizer::Cover(int64_t Start, int64_t End) {
  // Sub-pixel columns Start..End-1, 0 <= Start < End <= FWidth16.
  const int32_t C0 = static_cast<int32_t>(Start >> 4), R0 = static_cast<int32_t>(Start & 15);
  const int32_t C1 = static_cast<int32_t>((End - 1) >> 4), R1 = static_cast<int32_t>((End - 1) & 15);
  if (C0 == C1) {
    FCoverage[C0] = static_cast<int16_t>(FCoverage[C0] + (R1 - R0 + 1));
  } else {
    FCoverage[C0] = static_cast<int16_t>(FCoverage[C0] + (16 - R0));
    FCoverage[C1] = static_cast<int16_t>(FCoverage[C1] + (R1 + 1));
    if (C1 - C0 > 1) {
      FRunDelta[C0 + 1] += 16;
      FRunDelta[C1] -= 16;
    }
  }
  FLow = std::min(FLow, C0);
  FHigh = std::max(FHigh, C1);
}

inline void TRasterizer::AddCrossing(int64_t X, int32_t Dir) {
  const int64_t Xc = std::min(X, FWidth16);
  if (FWinding == 0) FEnter = Dir;
  if (Xc > FSpanStart) {
    // FEnter has the sign of the winding, so the product is its absolute value: mask -1 accepts
    // any nonzero winding, mask 1 only odd ones. Crossings left of column 0 change the winding but
    // cover nothing.
    if (((FWinding * FEnter) & FMask) > 0) Cover(FSpanStart, Xc);
    FSpanStart = Xc;
  }
  FWinding += Dir;
}

void TRasterizer::FlushRow(TOutline& Outline, int32_t Row) {
  int16_t* Cov = FCoverage.data();
  int32_t* Delta = FRunDelta.data();
  const int32_t Low = FLow, High = FHigh;
  FLow = INT32_MAX;
  FHigh = 0;
  int32_t Run = 0;
  for (int32_t C = Low; C <= High; ++C) {
    Run += Delta[C];
    Delta[C] = 0;
    Cov[C] = static_cast<int16_t>(Cov[C] + Run);
  }
  const std::span<const int16_t> Row16(FCoverage);
  int32_t C = Low;
  while (C <= High) {
    while (C <= High && Cov[C] == 0) ++C;
    if (C > High) break;
    const int32_t First = C;
    while (C <= High && Cov[C] != 0) ++C;
    Outline.OnSpan(Outline.SpanData, Outline, Row, First, C - 1, Row16);
    // Cleared only after the callback, which reads these same cells.
    std::fill(Cov + First, Cov + C, int16_t{0});
  }
}

void TRasterizer::Render(TOutline& Outline, int32_t W, int32_t H) {
  // With no edge stored, the open figure's points share one y, so its closing line would be
  // dropped too.
  if (!Outline.OnSpan || Outline.Count() == 0) return;
  Outline.Finish();
  if (W < 1 || H < 1) return;
  FMask = Outline.EvenOdd ? 1 : -1;
  FWidth16 = static_cast<int64_t>(W) * 16;
  const int64_t Height16 = static_cast<int64_t>(H) * 16;
  PrepareRow(W);
  FDirty = true;  // until the last row is flushed
  FActive.clear();

  const std::span<const TOutlineItem> Items = Outline.Items();
  const std::span<const int32_t> Order = Outline.Order();
  const std::size_t EdgeCount = Order.size();
  std::size_t Next = 0;
  int64_t Y = std::max<int64_t>(Items[Order[0]].Y, 0);
  while (Y < Height16) {
    while (Next < EdgeCount && Items[Order[Next]].Y <= Y) {
      const TOutlineItem& E = Items[Order[Next++]];
      // An edge with Y -8 and DY 24 enters at Y 0 with Down 8 and Left 16; the 0.5 samples at the
      // sub-scanline's middle.
      const int64_t Down = Y - E.Y;  // above 0 only for edges that start above the area
      const int64_t Left = std::abs(static_cast<int64_t>(E.DY)) - Down;
      if (Left > 0)
        FActive.push_back({0, E.DY < 0 ? -1 : 1, E.X, Left, (static_cast<double>(Down) + 0.5) * E.Slope, E.Slope});
    }
    // Crossings of this sub-scanline, rounded to the nearest 1/16 pixel; finished edges leave
    // the list, the rest keep their order.
    std::size_t Kept = 0;
    int32_t Disorder = 0;
    int32_t MaxX = INT32_MIN;
    for (std::size_t I = 0; I < FActive.size(); ++I) {
      TActiveEdge A = FActive[I];
      if (A.Left <= 0) continue;
      A.X = static_cast<int32_t>(std::clamp(A.TopX + RoundEven(A.Offset), -2147483647.0, 2147483647.0));
      A.Offset += A.Slope;
      --A.Left;
      // Counts edges lying left of one before them; 0 means the list is still sorted.
      if (A.X < MaxX) ++Disorder;
      else MaxX = A.X;
      FActive[Kept++] = A;
    }
    FActive.resize(Kept);

    if (Kept > 0) {
      if (Disorder > 0) {
        const auto ByX = [](const TActiveEdge& A, const TActiveEdge& B) { return A.X < B.X; };
        if (Disorder <= 4) {
          // Nearly sorted: a stable insertion pass moves the few strays.
          for (std::size_t I = 1; I < Kept; ++I) {
            const TActiveEdge V = FActive[I];
            std::size_t J = I;
            for (; J > 0 && V.X < FActive[J - 1].X; --J) FActive[J] = FActive[J - 1];
            FActive[J] = V;
          }
        } else {
          // Order among equal X does not matter, as no width lies between them.
          std::sort(FActive.begin(), FActive.end(), ByX);
        }
      }
      FSpanStart = 0;
      FWinding = 0;
      for (const TActiveEdge& A : FActive) {
        AddCrossing(A.X, A.Dir);
        // Later crossings would be clamped to the same right edge and add nothing.
        if (A.X >= FWidth16) break;
      }
    } else if (Next >= EdgeCount) {
      break;
    } else {
      // A gap between figures: finish the row and go straight to the next edge's top.
      const int64_t Top = Items[Order[Next]].Y;
      if (Top > Y + 1) {
        // From Y 20 to Top 50 row 1 is finished; to Top 30 it stays open, as the next figure adds
        // to the same row.
        if (FLow <= FHigh && Top / 16 > Y / 16) FlushRow(Outline, static_cast<int32_t>(Y / 16));
        Y = Top;
        continue;
      }
    }
    ++Y;
    if ((Y & 15) == 0 && FLow <= FHigh) FlushRow(Outline, static_cast<int32_t>((Y - 1) / 16));
  }
  // Reports a row the loop left partway, such as row 1 when the last edge ends at Y 20.
  if (FLow <= FHigh) FlushRow(Outline, static_cast<int32_t>(std::min(Y, Height16 - 1) / 16));
  FDirty = false;
}
