#pragma once
// The simplest transitions: the cross-fade, the slide (the incoming image moves in from an
// edge) and the push (the outgoing image moves out ahead of it).
#include <cstdint>

#include "scene/transitions/DrawFilter.h"

class TDrawItem;

// Fades the incoming image in over the whole output rectangle.
class TAlphaFilter : public TDrawFilter {
 public:
  void Draw(TEffController* Controller) override;
};

// Moves the incoming image in from one edge; draws straight into the tiles.
class TSlideFilter : public TDrawFilter {
 public:
  // 1 from the left, 2 from the right, 3 from the top, 4 from the bottom; any other value
  // draws the image in place.
  explicit TSlideFilter(int32_t ADirection);
  void Draw(TEffController* Controller) override;

  int32_t Direction;
};

// The slide's drawing; the caller also draws the outgoing image through the mirrored filter.
class TPushFilter : public TSlideFilter {
 public:
  // The incoming slide is not used.
  TPushFilter(int32_t ADirection, TDrawItem* Incoming);
};

// Mirrors a slide or push filter for the outgoing image: Time := Duration - Time and the
// direction reversed (1 <-> 2, 3 <-> 4). Applying it twice restores the filter.
void SwapForPush(TSlideFilter& Filter);
