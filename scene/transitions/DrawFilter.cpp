/*
 * Sets a filter's length and clock; Init must precede SetTime, which clamps against the Duration
 * that Init stored.
 */
#include "scene/transitions/DrawFilter.h"

#include "foundation/FloatTypes.h"

void TDrawFilter::Init(const TRect& ARect, float ADuration, float AEdgeWidth) {
  Rect = ARect;
  Duration = ADuration;
  EdgeWidth = AEdgeWidth;
  InvDuration = IsNonZero(Duration) ? 1.0 / static_cast<double>(Duration) : 0.0;
  Time = 0;
}

void TDrawFilter::SetTime(float T) {
  if (T < 0) T = 0;
  if (T > Duration) T = Duration;
  Time = T;
}
