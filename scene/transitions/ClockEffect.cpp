/*
 * Turns the elapsed time into an angle and lets the arrow sweep to it. The arrow's triangles
 * arrive at EmitTriangle, which adapts them and adds them to the tile that Draw holds open.
 */
#include "scene/transitions/ClockEffect.h"

#include <array>
#include <cstdint>
#include <numbers>

#include "foundation/FloatTypes.h"
#include "scene/transitions/SweepFade.h"
#include "scene/transitions/TriController.h"

TClockEffect::TClockEffect(float ACenterFracX, float ACenterFracY, bool AMirror)
    : CenterFracX(ACenterFracX), CenterFracY(ACenterFracY), Mirror(AMirror) {}

void TClockEffect::Dispose() {
  Arrow = nullptr;
  TDrawFilter::Dispose();
}

void TClockEffect::Draw(TEffController* Controller) {
  if (!Controller) return;
  // Rect, the centre and EdgeWidth are read only here, so later changes have no effect until
  // Dispose drops the arrow.
  if (!Arrow) {
    const TArrowArea Area{static_cast<float>(Rect.Top), static_cast<float>(static_cast<int64_t>(Rect.Bottom) - Rect.Top),
                          static_cast<float>(Rect.Left), static_cast<float>(static_cast<int64_t>(Rect.Right) - Rect.Left)};
    const float CX = static_cast<float>(TruncToInt32(Area.Width * CenterFracX + Area.Left));
    const float CY = static_cast<float>(TruncToInt32(Area.Height * CenterFracY + Area.Top));
    Arrow = MakeRef<TArrow>(Area, CX, CY, EdgeWidth);
    Arrow->Sink = MakeMethod<&TClockEffect::EmitTriangle>(this);
  }
  const float Angle = static_cast<float>(static_cast<double>(Time) * 2 * std::numbers::pi * InvDuration);
  DrawTile = Controller->GetMultiTile();
  DrawTile->BeginDraw(true, false);
  Arrow->Sweep(Angle);
  DrawTile->EndDraw();
  DrawTile = nullptr;
}

void TClockEffect::EmitTriangle(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2) {
  if (!DrawTile) return;
  // Mirroring X reverses the winding, so just the unmirrored case swaps two vertices and both end
  // up wound alike. With Rect from 100 to 500, X = 150 becomes 450.
  std::array<TPointInfo, 3> T = Mirror ? std::array<TPointInfo, 3>{V0, V1, V2} : std::array<TPointInfo, 3>{V0, V2, V1};
  const float MirrorSum = static_cast<float>(static_cast<int64_t>(Rect.Left) + Rect.Right);
  for (TPointInfo& P : T) {
    P.Alpha = 255 - P.Alpha;
    if (Mirror) P.X = MirrorSum - P.X;
    P = MapToOutRect(*this, P);
  }
  DrawTile->AddTriangle(T);
}
