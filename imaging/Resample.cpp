#include "imaging/Resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/Assert.h"

namespace {

float BoxFilter(float X) { return X > -0.5f && X <= 0.5f ? 1.0f : 0.0f; }

float TriangleFilter(float X) {
  X = std::fabs(X);
  return X < 1.0f ? 1.0f - X : 0.0f;
}

float HermiteFilter(float X) {
  X = std::fabs(X);
  return X < 1.0f ? (2.0f * X - 3.0f) * X * X + 1.0f : 0.0f;
}

float BellFilter(float X) {
  X = std::fabs(X);
  if (X < 0.5f) return 0.75f - X * X;
  if (X < 1.5f) {
    const float T = X - 1.5f;
    return 0.5f * T * T;
  }
  return 0.0f;
}

float BSplineFilter(float X) {
  X = std::fabs(X);
  if (X < 1.0f) return 0.5f * X * X * X - X * X + 2.0f / 3.0f;
  if (X < 2.0f) {
    const float T = 2.0f - X;
    return T * T * T / 6.0f;
  }
  return 0.0f;
}

float Sinc(float X) {
  if (X == 0.0f) return 1.0f;
  const float P = X * std::numbers::pi_v<float>;
  return std::sin(P) / P;
}

float Lanczos3Filter(float X) { return std::fabs(X) < 3.0f ? Sinc(X) * Sinc(X / 3.0f) : 0.0f; }

// Mitchell-Netravali with B = C = 1/3.
float MitchellFilter(float X) {
  X = std::fabs(X);
  const float X2 = X * X;
  if (X < 1.0f) return (7.0f * X * X2 - 12.0f * X2 + 16.0f / 3.0f) / 6.0f;
  if (X < 2.0f) return (-7.0f / 3.0f * X * X2 + 12.0f * X2 - 20.0f * X + 32.0f / 3.0f) / 6.0f;
  return 0.0f;
}

// The contributor lists of every destination pixel along one axis, packed: pixel i uses
// entries First[i] to First[i + 1] - 1.
struct TContributors {
  std::vector<int32_t> First;
  std::vector<int32_t> Index;
  std::vector<float> Weight;
};

// A source index outside 0..N-1 mirrored into it: -j below 0, 2N - j - 1 from N on; an index
// still outside (a support wider than the source) is held at the nearest edge.
int32_t Mirror(int64_t J, int32_t N) {
  if (J < 0) J = -J;
  if (J >= N) J = 2 * static_cast<int64_t>(N) - J - 1;
  return static_cast<int32_t>(std::clamp<int64_t>(J, 0, N - 1));
}

// False when Progress asked to stop.
bool BuildContributors(TContributors& Out, int32_t DstSize, int32_t SrcSize, TResampleFilterFunc Filter,
                       float Support, float Scale, TRefObject* Sender, const TResampleProgress& Progress) {
  Out.First.assign(1, 0);
  Out.Index.clear();
  Out.Weight.clear();
  const bool Shrink = Scale < 1.0f;
  const float Width = Shrink ? Support / Scale : Support;
  const float FScale = 1.0f / Scale;
  for (int32_t I = 0; I < DstSize; ++I) {
    const float Center = static_cast<float>(I) / Scale;
    const auto Left = static_cast<int64_t>(std::floor(Center - Width));
    const auto Right = static_cast<int64_t>(std::ceil(Center + Width));
    for (int64_t J = Left; J <= Right; ++J) {
      const float Distance = Center - static_cast<float>(J);
      const float W = Shrink ? Filter(Distance / FScale) / FScale : Filter(Distance);
      if (W == 0.0f) continue;
      Out.Index.push_back(Mirror(J, SrcSize));
      Out.Weight.push_back(W);
    }
    Out.First.push_back(static_cast<int32_t>(Out.Index.size()));
    if (ProgressStopped(Progress, Sender)) return false;
  }
  return true;
}

// 255 in a source byte becomes 65525 in the work image, which the division by 257 (or the
// table index) maps back to the top value.
constexpr float WorkScale = 65525.0f / 255.0f;

}  // namespace

const std::array<TResampleFilterInfo, 7> ResampleFilters = {{
    {u"Box", BoxFilter, 0.5f},
    {u"Triangle", TriangleFilter, 1.0f},
    {u"Hermite", HermiteFilter, 1.0f},
    {u"Bell", BellFilter, 1.5f},
    {u"B-Spline", BSplineFilter, 2.0f},
    {u"Lanczos3", Lanczos3Filter, 3.0f},
    {u"Mitchell", MitchellFilter, 2.0f},
}};

bool ProgressStopped(const TResampleProgress& Progress, TRefObject* Sender) {
  if (!Progress) return false;
  bool Stop = false;
  Progress(Sender, Stop);
  return Stop;
}

const TResampleFilterInfo* FindResampleFilter(std::u16string_view Name) {
  for (const TResampleFilterInfo& F : ResampleFilters)
    if (F.Name == Name) return &F;
  return nullptr;
}

void ResampleFilter(TSysBitmap& Src, TSysBitmap& Dst, TResampleFilterFunc Filter, float Support, float Scale,
                    TRefObject* Sender, std::span<const uint8_t> Table, const TResampleProgress& Progress) {
  VYK_ASSERT(Src.Width() > 1 && Src.Height() > 1, "Source bitmap too small");
  VYK_ASSERT(Src.GetBytesPerPixel() == 1, "");
  VYK_ASSERT(Dst.GetBytesPerPixel() == 1, "");
  VYK_ASSERT(Table.empty() || Table.size() == 4096, "");
  // A scale or support that is not a positive finite number would make endless lists.
  VYK_ASSERT(Scale > 0 && std::isfinite(Scale) && Support >= 0 && std::isfinite(Support), "");
  const int32_t SW = Src.Width(), SH = Src.Height(), DW = Dst.Width(), DH = Dst.Height();
  if (DW < 1 || DH < 1) return;

  TContributors Cols;
  if (!BuildContributors(Cols, DW, SW, Filter, Support, Scale, Sender, Progress)) return;

  // Horizontal pass: every source row into a row of the work image, DW values of 0..65535.
  std::vector<uint16_t> Work(static_cast<std::size_t>(DW) * static_cast<std::size_t>(SH));
  for (int32_t K = 0; K < SH; ++K) {
    const uint8_t* Row = Src.ScanLine(K);
    uint16_t* Out = Work.data() + static_cast<std::size_t>(K) * static_cast<std::size_t>(DW);
    for (int32_t I = 0; I < DW; ++I) {
      float Sum = 0;
      for (int32_t E = Cols.First[I]; E < Cols.First[I + 1]; ++E) Sum += Cols.Weight[E] * Row[Cols.Index[E]];
      Sum = std::clamp(Sum, 0.0f, 255.0f);
      Out[I] = static_cast<uint16_t>(std::nearbyint(Sum * WorkScale));
    }
    if (ProgressStopped(Progress, Sender)) return;
  }

  TContributors Rows;
  if (!BuildContributors(Rows, DH, SH, Filter, Support, Scale, Sender, Progress)) return;

  // Vertical pass, a destination row at a time: each value sums its contributors in list
  // order, so the result is the same as summing down each column.
  std::vector<float> Acc(static_cast<std::size_t>(DW));
  for (int32_t R = 0; R < DH; ++R) {
    std::fill(Acc.begin(), Acc.end(), 0.0f);
    for (int32_t E = Rows.First[R]; E < Rows.First[R + 1]; ++E) {
      const float W = Rows.Weight[E];
      const uint16_t* In = Work.data() + static_cast<std::size_t>(Rows.Index[E]) * static_cast<std::size_t>(DW);
      for (int32_t I = 0; I < DW; ++I) Acc[I] += W * In[I];
    }
    uint8_t* Out = Dst.ScanLine(R);
    if (Table.empty()) {
      for (int32_t I = 0; I < DW; ++I)
        Out[I] = static_cast<uint8_t>(std::nearbyint(std::clamp(Acc[I], 0.0f, 65535.0f) / 257.0f));
    } else {
      for (int32_t I = 0; I < DW; ++I)
        Out[I] = Table[static_cast<std::size_t>(std::nearbyint(std::clamp(Acc[I], 0.0f, 65535.0f) * 4095.0f / 65535.0f))];
    }
    if (ProgressStopped(Progress, Sender)) return;
  }
}
