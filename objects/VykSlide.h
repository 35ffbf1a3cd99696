#pragma once
// TVykSlide: the root of a slide's object tree and the draw item the engine draws for one
// slide. Here the part the object base relies on: its own properties, its times on the show
// timeline, the answers it gives its objects (size, placement, host, slide times, opacity,
// blur option) and its timing. Loading, backgrounds, screen-size preparation, drawing and
// preloading complete it.
#include <cstdint>
#include <limits>

#include "foundation/Ref.h"
#include "objects/VykObject.h"

// The per-show service object of a show's slides and objects.
class TVykSlideHost;
// Builds the slides of a show.
class TSlideProducer;

// Slide times of GetSlideTime.
enum : int32_t { stStart = 0, stStartAfterTransition = 1, stEnd = 2, stEndWithTransition = 3 };

// The root object of a slide.
class TVykSlide : public TVykObject {
 public:
  // A slide for Host (assigned: assertion), the loop Index
  // (how many whole runs of the show lie before it) and its Producer, with properties of its
  // own; PosMode "Absolute". The slide's container holds the answered reference.
  static TRef<TVykSlide> Create(TVykSlideHost* Host, int32_t Index, TSlideProducer* Producer);

  // The object base's Dispose (children), then the slide's own properties, and with them
  // every object of the tree.
  void Dispose() override;
  // 0 start, 1 start + own transition, 2 end, 3 end + next transition; any other Kind is an
  // assertion failure.
  double GetSlideTime(int32_t Kind) override;
  // Its own Size.
  TFloatPoint GetParentSize() override;
  // Origin (W/2, H/2, 0) and the unit axes.
  T3DBasis GetParentPlacement() override;
  // A slide itself is never hit.
  bool PointToLocal(TFloatPoint Point, float& LocalX, float& LocalY) override;
  // The slide's local time = Time - start, then the object's Animate.
  void Animate(double Time, bool Recursive) override;
  TVykSlideHost* GetHost() override;
  TVykSlide* GetSlide() override;
  // Nothing at the time last given (with the blur option off) unless something changed.
  void SetTime(double Time, bool Recursive) override;
  // The factor of its objects' opacity: 100.
  virtual float GetSlideOpacity();

  TVykSlideHost* Host = nullptr;
  TSlideProducer* Producer = nullptr;
  // Show time - start, ms.
  double SlideTime = 0.0;
  // The time last given to SetTime.
  double LastTime = std::numeric_limits<double>::quiet_NaN();
  int32_t LoopIndex = 0;
  // Index in the show; -1 for dialogs and effect slides.
  int32_t SlideNumber = -1;
  // Show milliseconds.
  double Start = 0.0;
  double End = 0.0;
  double OwnTransition = 0.0;
  double NextTransition = 0.0;
  bool BlurOption = false;
  bool EffectSlide = false;
  // The slide's own properties (their Object slot stays empty: a counted link back to the
  // slide would be a cycle).
  TRef<TVykObjectProps> OwnProps;
};
