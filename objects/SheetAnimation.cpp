#include "objects/SheetAnimation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/IniFile.h"
#include "show/VykObjectProps.h"

namespace sheetanimation_impl {

const TIniItem* SheetKey(const TVykObjectProps* Node, std::u16string_view Key) {
  return Node ? Node->FindItem(Key) : nullptr;
}

}  // namespace sheetanimation_impl

TImageAnimationParams LoadSheetAnimation(const TVykObjectProps* Node) {
  using sheetanimation_impl::SheetKey;
  TImageAnimationParams P;
  P.Enabled = TIniItem::GetBool(SheetKey(Node, u"AnimEnable"), false);
  // A grid of no columns would divide by zero and the count is limited by the cells.
  P.Columns = std::max(TIniItem::GetInt(SheetKey(Node, u"AnimColumns"), 1), 1);
  P.Rows = std::max(TIniItem::GetInt(SheetKey(Node, u"AnimRows"), 1), 1);
  P.RepCount = std::max(TIniItem::GetInt(SheetKey(Node, u"AnimRepCount"), 0), 0);
  const double Offset = TIniItem::GetFloat(SheetKey(Node, u"AnimOffset"), 0);
  P.Offset = std::isfinite(Offset) ? Offset : 0.0;
  // The durations are sized by the count: it is limited before they are parsed.
  const int64_t Cells = std::min<int64_t>(static_cast<int64_t>(P.Columns) * P.Rows, SheetMaxFrames);
  P.Count = static_cast<int32_t>(std::clamp<int64_t>(TIniItem::GetInt(SheetKey(Node, u"AnimCount"), 0), 0, Cells));
  ParseFrameDurations(TIniItem::GetBytes(SheetKey(Node, u"AnimInterval")), P);
  return P;
}

int32_t SheetFrameAt(const TImageAnimationParams& Params, double LocalTime) {
  if (!Params.Enabled || (Params.Columns == 1 && Params.Rows == 1) || Params.Durations.empty()) return 0;
  const int64_t Cells = std::min<int64_t>(static_cast<int64_t>(Params.Columns) * Params.Rows, Params.Count);
  const auto N = static_cast<int32_t>(std::min<int64_t>(Cells, static_cast<int64_t>(Params.Durations.size())));
  if (N <= 0) return 0;
  // Ends[j]: where frame j ends within a cycle; the cycle's length; the latest end of a cycle
  // (durations may be negative, so the ends need not rise).
  std::vector<int64_t> Ends(static_cast<std::size_t>(N));
  int64_t Sum = 0, Latest = INT64_MIN;
  for (int32_t J = 0; J < N; ++J) {
    Sum += Params.Durations[J];
    Ends[J] = Sum;
    Latest = std::max(Latest, Sum);
  }
  if (Sum <= 0) return 0;
  const double T = std::max(LocalTime - Params.Offset, 0.0);
  if (std::isnan(T)) return 0;

  // Beyond 2^52 ms (140,000 years) times are no longer whole milliseconds; the animation is
  // then at its end, or at frame 0 when endless.
  constexpr double FarTime = 4503599627370496.0;
  if (!(T < FarTime)) return Params.RepCount > 0 ? N - 1 : 0;
  // The end of frame E's entry counted K whole cycles on: exact, as the sums are integers.
  const auto CycleEnd = [Sum](int64_t K, int64_t E) { return static_cast<double>(K * Sum + E); };
  // Whole cycles before the one that holds T: the fewest K with T <= K x Sum + Latest.
  const double Guess = std::ceil((T - static_cast<double>(Latest)) / static_cast<double>(Sum));
  int64_t K = std::max<int64_t>(static_cast<int64_t>(Guess), 0);
  while (K > 0 && T <= CycleEnd(K - 1, Latest)) --K;
  while (T > CycleEnd(K, Latest)) ++K;
  if (Params.RepCount > 0 && K >= Params.RepCount) return N - 1;
  for (int32_t J = 0; J < N; ++J)
    if (T <= CycleEnd(K, Ends[J])) return J;
  return N - 1;
}

TFloatRect SheetFrameSource(int32_t Width, int32_t Height, int32_t Columns, int32_t Rows, int32_t Frame) {
  Columns = std::max(Columns, 1);
  Rows = std::max(Rows, 1);
  const int32_t Col = Frame % Columns, Row = Frame / Columns;
  TFloatRect R = SpriteCellRect(Width, Height, Columns, Rows, Col, Row);
  OffsetFloatRect(R, 2.0 * Col + 1, 2.0 * Row + 1);
  return R;
}
