#pragma once
// The broom transition: the incoming image appears behind an edge that turns about a pivot
// outside the area (see TBroom), drawn through the controller's multi-tile.
#include <cstdint>

#include "foundation/Ref.h"
#include "scene/transitions/Broom.h"
#include "scene/transitions/DrawFilter.h"

class TMultiTile;

class TBroomEffect : public TDrawFilter {
 public:
  // Direction 1..16: above 8 runs backwards (Reverse) with Direction - 8.
  TBroomEffect(int32_t ADirection, float ABroomOffset);
  void Dispose() override;
  // Makes the broom on the first call (none for a direction outside 1..8, and then draws
  // nothing), then sweeps it to the current progress.
  void Draw(TEffController* Controller) override;

  TRef<TBroom> Broom;
  float BroomOffset;
  int32_t Direction;
  float StartAngle = 0;
  float AngleRange = 0;
  TMultiTile* DrawTile = nullptr;  // only while Draw runs

 private:
  void EmitTriangle(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2);
};
