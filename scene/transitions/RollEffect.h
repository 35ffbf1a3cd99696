#pragma once
// The page roll transition: the image is a sheet that unrolls from (or, reversed, rolls up
// onto) a cylinder moving across the area (see TRoller3). The strips are cut along the tile
// grid and drawn tile by tile: the front of the sheet first, then the curled part past the
// silhouette, which shows the image again or a solid colour.
#include <cstdint>
#include <vector>

#include "foundation/Ref.h"
#include "imaging/Colors.h"
#include "scene/transitions/DrawFilter.h"
#include "scene/transitions/MeshSeparator.h"
#include "scene/transitions/Roller.h"

// The roller type of a direction 1..8 in mode 14 (straight) or 15 (diagonal); anything else
// is an assertion failure.
int32_t RollerTypeOf(int32_t RollMode, int32_t Direction);

class TRollEffect2 : public TDrawFilter {
 public:
  // Directions 5..8 are the opposite motions of 1..4 (Reverse).
  TRollEffect2(int32_t ARollMode, int32_t ADirection);
  void Dispose() override;
  // Makes the separators and the roller from the clip rectangle on the first call, then
  // draws the sheet at the current position.
  void Draw(TEffController* Controller) override;

  int32_t RollMode;
  int32_t Direction;
  TRef<TRoller3> Roller;
  TRef<T2DSeparator> BackSeparator;
  TRef<T2DSeparator> FrontSeparator;
  bool FullTurn = false;
  int32_t RollRadius = 0;
  bool SolidBack = false;
  TFColor BackColor{};
  bool Perspective = false;
  float DepthFactor = 0;
  float StartPos = 0;
  float EndPos = 0;
  std::vector<int32_t> Columns;
  std::vector<int32_t> Rows;
  TEffController* Controller = nullptr;  // only while Draw runs

 private:
  bool MakeSeparators();
  void MakeRoller();
  void AddStrip(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2, bool BackFacing);
  void PaintCell(const T2DSeparator& Separator, int32_t I, int32_t J, bool Back);
};
