#pragma once
// The clock transition: the incoming image appears inside a wedge that opens clockwise from
// twelve o'clock (counter-clockwise with Mirror) around a centre point (see TArrow), drawn
// through the controller's multi-tile.
#include "foundation/Ref.h"
#include "scene/transitions/Arrow.h"
#include "scene/transitions/DrawFilter.h"

class TMultiTile;

class TClockEffect : public TDrawFilter {
 public:
  // The centre as fractions of the area's width and height.
  TClockEffect(float ACenterFracX, float ACenterFracY, bool AMirror);
  void Dispose() override;
  // Makes the arrow on the first call, then sweeps it to the current angle.
  void Draw(TEffController* Controller) override;

  TRef<TArrow> Arrow;
  float CenterFracX;
  float CenterFracY;
  bool Mirror;
  TMultiTile* DrawTile = nullptr;  // only while Draw runs

 private:
  void EmitTriangle(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2);
};
