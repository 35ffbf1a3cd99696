#include "viewer/Anchors.h"

#include <cmath>

namespace {

struct TAnchorRow {
  float AX, AXd, AY, AYd;  // A = (AX + AXd * d, AY + AYd * d)
  float BX, BY;
};

// Codes 0 to 7; any other code is the centre.
constexpr TAnchorRow AnchorTable[8] = {
    {-100, 1, -100, 1, -100, -100},  // Left-Top
    {0, 0, -100, 1, 0, -100},        // Top
    {100, -1, -100, 1, 100, -100},   // Right-Top
    {100, -1, 0, 0, 100, 0},         // Right
    {100, -1, 100, -1, 100, 100},    // Right-Bottom
    {0, 0, 100, -1, 0, 100},         // Bottom
    {-100, 1, 100, -1, -100, 100},   // Left-Bottom
    {-100, 1, 0, 0, -100, 0},        // Left
};

double AnchorRound(double V) { return std::nearbyint(V); }

// An edge computed from show values, kept inside Int32 with room for the extent after it.
int32_t AnchorEdge(double V, int32_t Extent) {
  const double Low = -2147483648.0, High = 2147483647.0 - (Extent > 0 ? Extent : 0);
  if (!(V >= Low)) return static_cast<int32_t>(Low);
  return static_cast<int32_t>(V > High ? High : V);
}

}  // namespace

void AnchorOffsets(int32_t Code, float D, TFloatPoint& A, TFloatPoint& B) {
  if (Code < 0 || Code > 7) {
    A = TFloatPoint{0, 0};
    B = TFloatPoint{0, 0};
    return;
  }
  const TAnchorRow& R = AnchorTable[Code];
  A = TFloatPoint{R.AX + R.AXd * D, R.AY + R.AYd * D};
  B = TFloatPoint{R.BX, R.BY};
}

TRect AnchoredRect(const TFloatPoint& A, const TFloatPoint& B, const TRect& Area, int32_t W, int32_t H) {
  // In double: offsets and areas from a show may put the object far outside Int32.
  const double AW = static_cast<double>(Area.Right) - Area.Left, AH = static_cast<double>(Area.Bottom) - Area.Top;
  const int32_t Left =
      AnchorEdge(Area.Left + AnchorRound(AW * (A.X / 100.0 + 1) * 0.5) - AnchorRound((B.X + 100.0) * W / 200.0), W);
  const int32_t Top =
      AnchorEdge(Area.Top + AnchorRound(AH * (A.Y / 100.0 + 1) * 0.5) - AnchorRound((B.Y + 100.0) * H / 200.0), H);
  return TRect{Left, Top, Left + W, Top + H};
}
