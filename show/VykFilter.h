#pragma once
// The transition holder of one slide: the slide's transition descriptor, its length and edge
// softness, the time the viewer has reached in it, and the filter the drawer made for it.
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "show/VykEffect.h"

// One slide's transition while it plays; the drawer caches its filter here.
class TVykFilter : public TRefObject {
 public:
  // Releases the descriptor and the cached filter.
  void Dispose() override;

  TRef<TVykEffect> Effect;
  // Length of the transition, in seconds.
  double Duration = 0;
  // Soft edge of shape transitions, as a fraction of the area's width.
  float Smoothness = 0;
  // Seconds into the transition; set by the viewer each frame.
  double Time = 0;
  // The filter the drawer made for this transition (a transition filter of the scene layer,
  // which builds above this one and casts it back); nil until the first frame draws it.
  TRef<TRefObject> Filter;
};
