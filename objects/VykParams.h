#pragma once
// The draw item that takes its values from an animated property set: the base of every slide
// object. Its readers give the current (last evaluated) values of the seventeen animated fields.
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "scene/DrawItem.h"
#include "show/VykObjectProps.h"

// A draw item over a TVykObjectProps.
class TVykParams : public TDrawItem {
 public:
  // The current Opacity (percent).
  float GetOpacity() override;
  // Places the object from the current values; with Recursive the children too.
  virtual void UpdateLayout(bool Recursive) = 0;
  // A time of the slide (show milliseconds): 0 start, 1 start + own transition, 2 end, 3 end
  // + next transition.
  virtual double GetSlideTime(int32_t Kind) = 0;

  // Current values (degrees for angles, percent for scales and Frame.S).
  float Value(int32_t Row) const { return Props ? Props->Values[Row] : 0.0f; }
  float Angle() const { return Value(6); }
  float AngleX() const { return Value(7); }
  float AngleY() const { return Value(8); }
  TFloatPoint Center() const { return {Value(9), Value(10)}; }
  TFloatPoint Pos() const { return {Value(1), Value(2)}; }
  float PosZ() const { return Value(3); }
  float ScaleX() const { return Value(4); }
  float ScaleY() const { return Value(5); }
  float FrameS() const { return Value(14); }
  float FrameX() const { return Value(15); }
  float FrameY() const { return Value(16); }

  // The object's properties; a plain link (see TVykObject for who holds them).
  TVykObjectProps* Props = nullptr;
};

// Rows of the animated values the readers above use.
enum : int32_t {
  avOpacity = 0,
  avBlur = 11,
  avBlurDir = 12,
  avBlurBokeh = 13,
};
