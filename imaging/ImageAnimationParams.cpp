/*
 * Fills in frame durations, compares parameter sets and computes cell rectangles for sprite-sheet
 * animation.
 */
#include "imaging/ImageAnimationParams.h"

#include <algorithm>

#include "foundation/CommaList.h"

void ParseFrameDurations(const TByteString& Text, TImageAnimationParams& Params) {
  TCommaList Items;
  Items.Init(Text, ',');
  const int32_t Count = std::max(Params.Count, 0);
  // A negative Count was raised to 0 above and gives an empty list. The 100s stay only when the
  // text has no item.
  Params.Durations.assign(static_cast<std::size_t>(Count), 100);
  const int32_t Given = Items.Count();
  if (Given == 0) return;
  int32_t Last = 0;
  for (int32_t I = 0; I < Count; ++I) {
    // With Count 4, "50,80" gives 50, 80, 80, 80; surplus items are ignored.
    if (I < Given) Last = Items.GetInt(I, 0);
    Params.Durations[I] = Last;
  }
}

bool AnimationParamsEqual(const TImageAnimationParams& A, const TImageAnimationParams& B) {
  return A.Enabled == B.Enabled && A.Columns == B.Columns && A.Rows == B.Rows && A.Count == B.Count &&
         A.RepCount == B.RepCount && A.Offset == B.Offset && A.Durations == B.Durations;
}

TFloatRect SpriteCellRect(int32_t Width, int32_t Height, int32_t Columns, int32_t Rows, int32_t Col, int32_t Row) {
  const double CellW = static_cast<double>(Width) / Columns, CellH = static_cast<double>(Height) / Rows;
  // Neighbouring cells share the same edge value: in a 100 wide, 3 column sheet, cell 1 spans
  // about 33.33 to 66.67.
  return {static_cast<float>(Col * CellW), static_cast<float>(Row * CellH), static_cast<float>(CellW * (Col + 1)),
          static_cast<float>(CellH * (Row + 1))};
}
