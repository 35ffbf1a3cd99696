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

int32_t AnchorRound(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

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
  const int32_t Left = Area.Left + AnchorRound((Area.Right - Area.Left) * (A.X / 100.0 + 1) * 0.5) -
                       AnchorRound((B.X + 100.0) * W / 200.0);
  const int32_t Top = Area.Top + AnchorRound((Area.Bottom - Area.Top) * (A.Y / 100.0 + 1) * 0.5) -
                      AnchorRound((B.Y + 100.0) * H / 200.0);
  return TRect{Left, Top, Left + W, Top + H};
}
