#pragma once
// TDrawFilter: the base of the transition filters. A filter knows the transition's length,
// the current time and its rectangle, and draws each frame into a tile controller.
#include <cstdint>

#include "foundation/Rect.h"
#include "foundation/RefObject.h"

class TEffController;

// A transition filter: Init once, then per frame SetTime and Draw.
class TDrawFilter : public TRefObject {
 public:
  // Stores the three values, computes InvDuration and starts at time 0.
  virtual void Init(const TRect& ARect, float ADuration, float AEdgeWidth);
  // Stores T clamped to 0..Duration; a NaN is stored as it is.
  virtual void SetTime(float T);
  // Draws the current state into the controller's tiles.
  virtual void Draw(TEffController* Controller) = 0;
  virtual void AfterDraw() {}

  // Time x InvDuration in double: 0 at the start, 1 at the end.
  double Progress() const { return static_cast<double>(Time) * InvDuration; }

  float Duration = 0;     // seconds
  double InvDuration = 0; // 1 / Duration, or 0 when Duration is (nearly) 0
  float Time = 0;         // seconds, within 0..Duration
  float EdgeWidth = 0;    // soft edge of shape masks, in pixels
  TRect Rect{};           // the area the geometry is computed in
  bool Reverse = false;   // run from the outside in; the caller swaps the two images
  bool ExtendEdges = false;  // the incoming image is rendered with its last column and row repeated
  TRect OutRect{};        // the area the geometry is drawn into, set by the owner before Draw
};
