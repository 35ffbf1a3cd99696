/*
 * Turns a transition descriptor into an initialised filter by searching a table of rows.
 * CreateTransitionFilter derives the size from the rectangle, asks CreateFilterForEffect for the
 * filter and then calls Init on it. The search takes the first row whose kind matches and whose
 * option is set, and calls that row's maker with two small arguments. Makers read further settings
 * from the descriptor through OptionOf, IntOf and FloatOf, so short arrays act as zeros. Because
 * the first match wins, the order of the rows within a kind is part of the behaviour.
 */
#include "scene/transitions/TransitionFactory.h"

#include <array>
#include <cstddef>
#include <span>

#include "foundation/FloatTypes.h"
#include "imaging/Colors.h"
#include "scene/transitions/BroomEffect.h"
#include "scene/transitions/CardEffects.h"
#include "scene/transitions/ClockEffect.h"
#include "scene/transitions/RandomFilter.h"
#include "scene/transitions/RollEffect.h"
#include "scene/transitions/ShapeFilters.h"
#include "scene/transitions/SlideFilters.h"
#include "show/VykEffect.h"

// While this is null, effect slides fall back to the cross-fade in MakeEffectSlide.
TSlideEffectFilterHook SlideEffectFilterHook = nullptr;

namespace {
namespace transitionfactory_impl {

// The descriptor's arrays read safely: an index past the end reads 0 (an option clear).
uint8_t OptionOf(const TVykEffect& E, size_t K) { return K < E.Options.size() ? E.Options[K] : 0; }
int32_t IntOf(const TVykEffect& E, size_t K) { return K < E.IntParams.size() ? E.IntParams[K] : 0; }
float FloatOf(const TVykEffect& E, size_t K) { return K < E.FloatParams.size() ? E.FloatParams[K] : 0.0f; }

// What each maker may read. Effect is held by reference, so the descriptor has to outlive this
// object; CreateFilterForEffect keeps it as a local for the length of one call.
struct TInput {
  TPoint Size;
  const TVykEffect& Effect;
  double Duration;
  TDrawItem* Slide;
};

using TMaker = TRef<TDrawFilter> (*)(const TInput& In, int32_t Arg1, int32_t Arg2);

// One row of the factory: for Kind, when Option is set (or always, for -1), Make(Arg1, Arg2).
struct TRow {
  int32_t Kind;
  // Index into the descriptor's Options, or Always to match on the kind alone.
  int32_t Option;
  TMaker Make;
  int32_t Arg1;
  int32_t Arg2;
};

// The percentage as a fraction: multiplied in double, then a Single.
float Percent(int32_t V) { return static_cast<float>(V * 0.01); }

TRef<TDrawFilter> MakeAlpha(const TInput&, int32_t, int32_t) { return MakeRef<TAlphaFilter>(); }

TRef<TDrawFilter> MakeClock(const TInput& In, int32_t, int32_t) {
  return MakeRef<TClockEffect>(0.5f, 0.5f, OptionOf(In.Effect, 1) != 0);
}

TRef<TDrawFilter> MakeBroomFilter(const TInput& In, int32_t D, int32_t) {
  // Option 1 selects the second group of eight modes: a row with D = 1 gives mode 1 without it and
  // 9 with it.
  const int32_t Base = OptionOf(In.Effect, 1) ? 8 : 0;
  // The width is a fraction of the mean of the area's sides: 800 x 600 with a factor of 0.1 gives
  // 700 x 0.1 = 70 pixels.
  const float W = static_cast<float>(In.Size.X + In.Size.Y) * 0.5f * FloatOf(In.Effect, 0);
  return MakeRef<TBroomEffect>(Base + D, W);
}

// Kind 3's shapes: 0 circle, 1 diamond, 2 rectangle, centred at (I0, I1) percent.
TRef<TDrawFilter> MakeCentredShape(const TInput& In, int32_t Shape, int32_t) {
  const float CX = Percent(IntOf(In.Effect, 0)), CY = Percent(IntOf(In.Effect, 1));
  const bool Reverse = OptionOf(In.Effect, 0) != 0;
  // The circle takes Reverse in its constructor, while the other two shapes have it assigned
  // afterwards. Either way it is set before CreateTransitionFilter calls Init.
  if (Shape == 0) return MakeRef<TCircleFilter>(CX, CY, Reverse);
  TRef<TDrawFilter> F;
  if (Shape == 1) {
    F = MakeRef<TRhombFilter>(CX, CY);
  } else {
    F = MakeRef<TSquareFilter>(CX, CY);
  }
  F->Reverse = Reverse;
  return F;
}

// Kind 4's bands from the middle: Arg1 0 horizontal, 1 vertical; Arg2 the Reverse flag.
TRef<TDrawFilter> MakeMiddleLines(const TInput&, int32_t Vertical, int32_t Reverse) {
  TRef<TDrawFilter> F;
  if (Vertical) {
    F = MakeRef<TVLines>(0.5f, 0.5f);
  } else {
    F = MakeRef<THLines>(0.5f, 0.5f);
  }
  F->Reverse = Reverse != 0;
  return F;
}

// Kind 5's bands from an edge: the centre (Arg1 / 2, Arg2 / 2) is 0 or 1 on each axis.
TRef<TDrawFilter> MakeEdgeHLines(const TInput&, int32_t CX, int32_t CY) {
  // The arguments serve directly as fractions of the area, so CX = 1 puts the opening line on the
  // right edge and CX = 0 on the left.
  return MakeRef<THLines>(static_cast<float>(CX), static_cast<float>(CY));
}
TRef<TDrawFilter> MakeEdgeVLines(const TInput&, int32_t CX, int32_t CY) {
  return MakeRef<TVLines>(static_cast<float>(CX), static_cast<float>(CY));
}

TRef<TDrawFilter> MakeDiag(const TInput&, int32_t Family, int32_t Variant) { return MakeRef<TDiagLines>(Family, Variant); }

TRef<TDrawFilter> MakeRandom(const TInput& In, int32_t, int32_t) {
  TRef<TRandomFilter> F = MakeRef<TRandomFilter>(IntOf(In.Effect, 0), IntOf(In.Effect, 1), IntOf(In.Effect, 3));
  const int32_t Spread = IntOf(In.Effect, 2);
  // Values up to 99 pass through unchanged; 100 and above all become 1000.
  F->Spread = Spread < 100 ? static_cast<float>(Spread) : 1000.0f;
  return F;
}

TRef<TDrawFilter> MakePush(const TInput& In, int32_t D, int32_t) { return MakeRef<TPushFilter>(D, In.Slide); }
TRef<TDrawFilter> MakeSlide(const TInput&, int32_t D, int32_t) { return MakeRef<TSlideFilter>(D); }

// The page roll's direction per option (first set wins, 1 when none is) and the options
// that make it diagonal.
struct TRollOption {
  int32_t Option;
  int32_t Direction;
};
// The order matters when several options are set: with 3 and 7 both on, option 3 comes first and
// gives direction 4.
constexpr std::array<TRollOption, 8> RollDirections{{{2, 3}, {3, 4}, {4, 4}, {5, 3}, {6, 1}, {7, 2}, {8, 2}, {9, 1}}};
constexpr std::array<int32_t, 4> DiagonalRollOptions{2, 4, 7, 9};

TRef<TDrawFilter> MakeRoll(const TInput& In, int32_t, int32_t) {
  const TVykEffect& E = In.Effect;
  int32_t Mode = 14;
  // The mode is decided apart from the direction, and one diagonal option is enough. Options 3 and
  // 7 together therefore give mode 15 with the direction of option 3.
  for (const int32_t K : DiagonalRollOptions)
    if (OptionOf(E, K)) Mode = 15;
  int32_t Direction = 1;
  for (const TRollOption& R : RollDirections) {
    if (OptionOf(E, R.Option)) {
      Direction = R.Direction;
      break;
    }
  }
  // Option 1 moves the direction from 1..4 to 5..8, so options 1 and 7 give 2 + 4 = 6. This must
  // follow the search, which overwrites Direction.
  if (OptionOf(E, 1)) Direction += 4;
  TRef<TRollEffect2> F = MakeRef<TRollEffect2>(Mode, Direction);
  F->FullTurn = IntOf(E, 0) == 1;
  // The radius is a fraction of the area's width, cut to whole pixels: 800 x 0.13 gives 104.
  F->RollRadius = TruncToInt32(static_cast<float>(In.Size.X) * FloatOf(E, 0));
  F->SolidBack = OptionOf(E, 10) != 0;
  F->BackColor = TColorToFColor(static_cast<uint32_t>(IntOf(E, 1)));
  F->Perspective = OptionOf(E, 11) != 0;
  F->DepthFactor = FloatOf(E, 1);
  return F;
}

TRef<TDrawFilter> MakeOverturn(const TInput& In, int32_t D, int32_t) {
  return MakeRef<TOverturnEffect>(D, FloatOf(In.Effect, 0), OptionOf(In.Effect, 4) != 0, OptionOf(In.Effect, 5) != 0);
}

TRef<TDrawFilter> MakeTwoSlides(const TInput& In, int32_t D, int32_t) {
  return MakeRef<TTwoSlidesEffect>(D, FloatOf(In.Effect, 0), FloatOf(In.Effect, 1), FloatOf(In.Effect, 2));
}

TRef<TDrawFilter> MakeEffectSlide(const TInput& In, int32_t, int32_t) {
  // Without an installed hook the transition still gets a usable filter. With one, its result is
  // returned as it is, so a nil from the hook reaches the caller.
  if (!SlideEffectFilterHook) return MakeRef<TAlphaFilter>();
  return SlideEffectFilterHook(In.Slide, In.Effect.CustomNode.Get(), In.Duration);
}

// Not a valid option index, so the search compares against it before converting the option to
// size_t.
constexpr int32_t Always = -1;

// The factory, kind by kind, in the order the options are tested. A kind with rows of which
// none applies makes no filter; a kind without rows makes the cross-fade.
constexpr TRow Rows[] = {
    {1, Always, MakeAlpha, 0, 0},
    {2, 6, MakeClock, 0, 0},
    {2, 2, MakeBroomFilter, 8, 0},
    {2, 3, MakeBroomFilter, 1, 0},
    {2, 4, MakeBroomFilter, 5, 0},
    {2, 5, MakeBroomFilter, 4, 0},
    {2, 7, MakeBroomFilter, 2, 0},
    {2, 8, MakeBroomFilter, 7, 0},
    {2, 9, MakeBroomFilter, 3, 0},
    {2, 10, MakeBroomFilter, 6, 0},
    {3, 2, MakeCentredShape, 0, 0},
    {3, 3, MakeCentredShape, 1, 0},
    {3, 4, MakeCentredShape, 2, 0},
    {4, 0, MakeMiddleLines, 0, 1},
    {4, 1, MakeMiddleLines, 1, 1},
    {4, 2, MakeDiag, 8, 1},
    {4, 3, MakeDiag, 8, 3},
    {4, 4, MakeMiddleLines, 0, 0},
    {4, 5, MakeMiddleLines, 1, 0},
    {4, 6, MakeDiag, 8, 2},
    {4, 7, MakeDiag, 8, 4},
    {5, 0, MakeDiag, 10, 2},
    {5, 1, MakeEdgeVLines, 0, 1},
    {5, 2, MakeDiag, 10, 3},
    {5, 3, MakeEdgeHLines, 1, 0},
    {5, 4, MakeEdgeHLines, 0, 0},
    {5, 5, MakeDiag, 10, 4},
    {5, 6, MakeEdgeVLines, 0, 0},
    {5, 7, MakeDiag, 10, 1},
    {6, Always, MakeRandom, 0, 0},
    {7, 0, MakePush, 2, 0},
    {7, 1, MakePush, 4, 0},
    {7, 2, MakePush, 1, 0},
    {7, 3, MakePush, 3, 0},
    {8, 0, MakeSlide, 2, 0},
    {8, 1, MakeSlide, 4, 0},
    {8, 2, MakeSlide, 1, 0},
    {8, 3, MakeSlide, 3, 0},
    {9, Always, MakeRoll, 0, 0},
    {10, 0, MakeOverturn, 2, 0},
    {10, 1, MakeOverturn, 4, 0},
    {10, 2, MakeOverturn, 1, 0},
    {10, 3, MakeOverturn, 3, 0},
    {11, 0, MakeTwoSlides, 2, 0},
    {11, 1, MakeTwoSlides, 4, 0},
    {11, 2, MakeTwoSlides, 1, 0},
    {11, 3, MakeTwoSlides, 3, 0},
    {12, Always, MakeEffectSlide, 0, 0},
};

}  // namespace transitionfactory_impl
}  // namespace

TRef<TDrawFilter> CreateFilterForEffect(TPoint Size, const TVykEffect* Effect, double Duration, TDrawItem* Slide) {
  namespace impl = transitionfactory_impl;
  if (!Effect) return nullptr;
  const impl::TInput In{Size, *Effect, Duration, Slide};
  // Tells the two ways of finding no row apart. Kind 3 with options 2, 3 and 4 all clear has rows
  // and ends in nil, while a kind absent from the table ends in the cross-fade.
  bool KindHasRows = false;
  for (const impl::TRow& R : impl::Rows) {
    if (R.Kind != Effect->Kind) continue;
    KindHasRows = true;
    // Returning here makes the first applicable row win: kind 2 with options 6 and 3 both set
    // makes the clock, because its row stands before the broom rows.
    if (R.Option == impl::Always || impl::OptionOf(*Effect, static_cast<size_t>(R.Option))) return R.Make(In, R.Arg1, R.Arg2);
  }
  if (!KindHasRows) return MakeRef<TAlphaFilter>();
  return nullptr;
}

TRef<TDrawFilter> CreateTransitionFilter(const TRect& Rect, const TVykEffect* Effect, double Duration, double Smoothness,
                                         TDrawItem* Slide) {
  if (!Effect) return nullptr;
  // Widened to 64 bits before subtracting, so that bounds far apart cannot overflow a 32-bit
  // integer.
  const int64_t W = static_cast<int64_t>(Rect.Right) - Rect.Left, H = static_cast<int64_t>(Rect.Bottom) - Rect.Top;
  const TPoint Size{static_cast<int32_t>(W), static_cast<int32_t>(H)};
  TRef<TDrawFilter> F = CreateFilterForEffect(Size, Effect, Duration, Slide);
  // Init comes last, once the maker has set the filter's options. The soft edge scales with the
  // width alone: 800 pixels at a Smoothness of 0.1 give 80.
  if (F) F->Init(Rect, static_cast<float>(Duration), static_cast<float>(static_cast<double>(W) * Smoothness));
  return F;
}
