#include "viewer/SlideNavigation.h"

#include <algorithm>
#include <cmath>

#include "show/VykSource.h"

namespace {

// The last slide index a walk may reach in a show that repeats.
constexpr int32_t RepeatingLastSlide = 2147483646;
// "Previous" within this many ms of a slide's full view goes one slide further back.
constexpr double PrevSlideGraceMs = 500;

// T rounded to whole milliseconds and kept within 0 .. ShowTimeLimitMs.
int64_t NavigationMs(double T) {
  if (!(T > 0)) return 0;
  if (T >= ShowTimeLimitMs) return static_cast<int64_t>(ShowTimeLimitMs);
  return std::llround(T);
}

// The time slide I is fully shown: its start plus its incoming transition.
double FullViewStart(const TVykSource& Source, int32_t I) {
  TSlideInfo Info;
  Source.GetSlideTiming(I, Info);
  return Info.Start + Info.Incoming;
}

}  // namespace

int64_t NextSlideTimeOf(const TVykSource& Source, int64_t Position, bool Paused) {
  const int32_t Count = Source.SlideCount();
  if (Count < 1) return Position;
  const bool Repeats = Source.EndMode() == emRepeat;
  const int32_t LastSlide = Repeats ? RepeatingLastSlide : Count - 1;
  int32_t I = std::min(LastSlide, Source.SlideAtTime(Position));
  // One pass over the slides (and the step into the next loop) reaches a later start in any
  // show whose slides take time; in a show of length 0 no loop starts later, so the walk
  // stops there and answers as at its last step.
  int64_t StepsLeft = static_cast<int64_t>(Count) + 1;
  TSlideInfo Info;
  double T = 0;
  do {
    ++I;
    Source.GetSlideTiming(I, Info);
    T = std::round(Info.Start);
  } while (!(T > Position) && I < LastSlide && --StepsLeft > 0);
  const bool ShowEnd = !Repeats && I >= Count;
  if (ShowEnd) return NavigationMs(T);
  if (Info.Incoming != 0) return NavigationMs(Paused ? T + std::round(Info.Incoming) : T);
  return NavigationMs(T + 1);
}

int64_t PrevSlideTimeOf(const TVykSource& Source, int64_t Position) {
  if (Source.SlideCount() < 1) return 0;
  int32_t C = Source.SlideAtTime(Position);
  TSlideInfo Info;
  Source.GetSlideTiming(C, Info);
  if (Position < Info.End) {
    if (C < 2) return 0;
    --C;
  }
  const double R = std::round(FullViewStart(Source, C));
  if (Position - R >= PrevSlideGraceMs) return NavigationMs(R);
  if (C <= 1) return 0;
  return NavigationMs(std::round(FullViewStart(Source, C - 1)));
}
