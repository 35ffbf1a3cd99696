/*
 * Draws a frame of the sweep by turning progress into an edge angle. The broom is built on the
 * first Draw and kept until Dispose; its Sweep calls back into EmitTriangle, which relies on
 * DrawTile being set for just that time.
 */
#include "scene/transitions/BroomEffect.h"

#include <array>

#include "scene/transitions/SweepFade.h"
#include "scene/transitions/TriController.h"

TBroomEffect::TBroomEffect(int32_t ADirection, float ABroomOffset) : BroomOffset(ABroomOffset), Direction(ADirection) {
  // Directions 9 to 16 are 1 to 8 run backwards: 11 becomes 3 with Reverse set.
  if (Direction > 8) {
    Reverse = true;
    Direction -= 8;
  }
}

void TBroomEffect::Dispose() {
  Broom = nullptr;
  TDrawFilter::Dispose();
}

void TBroomEffect::Draw(TEffController* Controller) {
  if (!Controller) return;
  if (!Broom) {
    const TBroomArea Area{static_cast<float>(Rect.Top), static_cast<float>(static_cast<int64_t>(Rect.Bottom) - Rect.Top),
                          static_cast<float>(Rect.Left), static_cast<float>(static_cast<int64_t>(Rect.Right) - Rect.Left)};
    // Later changes to Rect or EdgeWidth do not reach a broom already built.
    Broom = MakeBroom(Direction, Area, BroomOffset, EdgeWidth);
    if (!Broom) return;
    Broom->Sink = MakeMethod<&TBroomEffect::EmitTriangle>(this);
    float End = 0;
    Broom->GetAngles(StartAngle, End);
    AngleRange = End - StartAngle;
  }
  float P = static_cast<float>(Progress());
  if (Reverse) P = 1 - P;
  const float Angle = AngleRange * P + StartAngle;
  DrawTile = Controller->GetMultiTile();
  DrawTile->BeginDraw(true, false);
  Broom->Sweep(Angle);
  DrawTile->EndDraw();
  DrawTile = nullptr;
}

void TBroomEffect::EmitTriangle(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2) {
  if (!Broom || !DrawTile) return;
  std::array<TPointInfo, 3> T{MapToOutRect(*this, V0), MapToOutRect(*this, V2), MapToOutRect(*this, V1)};
  // The broom gives 0 behind the edge; the tile gets 255 there.
  for (TPointInfo& P : T) P.Alpha = 255 - P.Alpha;
  DrawTile->AddTriangle(T);
}
