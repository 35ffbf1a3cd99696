#pragma once
// TDrawContainer: one produced slide of a show, ready to draw: the slide, its times on the
// show timeline (already shifted for loops), the loop's time offset and its transition
// holder, under the index it was asked for.
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "objects/VykSlide.h"
#include "show/VykFilter.h"
#include "show/VykSource.h"

// A produced slide and the times it plays at.
class TDrawContainer : public TRefObject {
 public:
  // Releases the slide (disposing its tree), the holder and the timing reference.
  void Dispose() override;
  // The slide at Time - LoopOffset (recursive); the holder's Time, in seconds, at
  // (Time - Begin) / 1000. Time is in show milliseconds.
  void SetTime(double Time);

  // The slide's size in slide units (its GetSlideSize).
  TFloatPoint SlideSize{0, 0};
  // The show's timing, shared with the producer that made the container.
  TRef<TTiming> Timing;
  // Nil when the index has no slide.
  TRef<TVykSlide> Slide;
  // Show milliseconds.
  double Begin = 0;
  double End = 0;
  double OwnTransition = 0;
  double NextTransition = 0;
  // Loops x show length: what the slide's own times lie behind the container's.
  double LoopOffset = 0;
  // The slide's transition holder; nil without a slide.
  TRef<TVykFilter> Filter;
  // The index asked for, not wrapped into the show.
  int32_t Index = 0;
};
