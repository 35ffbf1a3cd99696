// Evaluation of key frames: per group a span (the key frames around the current time) moved
// incrementally as time advances, interpolation of the seventeen fields, the modifier passes,
// time scaling, and the variables through which modifier expressions read the animation.
#include <cmath>

#include "foundation/Assert.h"
#include "imaging/CubicBezier.h"
#include "show/FilterChain.h"
#include "show/KeyFrameNames.h"
#include "show/VykObjectProps.h"

namespace {
namespace keyframeeval_impl {

constexpr double TinyInterval = 0.0001;

double TimeOf(const TVykKeyFrameList& List, int32_t I) { return List.Items[static_cast<size_t>(I)]->Time; }

bool Animates(const TVykKeyFrameList& List, int32_t I, int32_t Group) {
  return (List.Items[static_cast<size_t>(I)]->Groups & (1u << Group)) != 0;
}

// 1 / (t(B) - t(A)), or 0 for an interval too short.
double IntervalRate(const TVykKeyFrameList& List, int32_t A, int32_t B) {
  const double D = TimeOf(List, B) - TimeOf(List, A);
  return D > TinyInterval ? 1.0 / D : 0.0;
}

// 1 / (L - t(K)), or 0: after the last key frame the fraction runs to 1 at the slide's end.
double TailRate(const TVykKeyFrameList& List, int32_t K, int32_t SlideLength) {
  const double D = SlideLength - TimeOf(List, K);
  return D > TinyInterval ? 1.0 / D : 0.0;
}

}  // namespace keyframeeval_impl
}  // namespace

// A span holds indices into the list, so it has to be found again whenever key frames change.
void FindGroupSpan(const TVykKeyFrameList& KeyFrames, int32_t Group, TGroupSpan& Span) {
  Span = TGroupSpan();
  for (int32_t I = 0; I < KeyFrames.Count; ++I)
    if (keyframeeval_impl::Animates(KeyFrames, I, Group)) {
      if (Span.Last < 0) Span.First = I;
      Span.Last = I;
    }
  Span.Previous = Span.Next = Span.First;
}

// Moves the span from where the preceding call left it, so a small time step visits few key
// frames. Between two key frames, Previous is at or before X and Next after it; outside them both
// rest on the nearest one. With key frames at 0, 1000 and 3000 and X = 1500, a new span ends on
// 1000 and 3000 with Rate 1/2000 and Fraction 0.25.
void UpdateGroupSpan(const TVykKeyFrameList& L, int32_t Group, TGroupSpan& S, double X, int32_t SlideLength) {
  using namespace keyframeeval_impl;
  if (S.Last < 0) return;
  // A single key frame has no interval: the fraction is 0 before it, then runs over the rest of
  // the slide. At 1000 in a slide of 5000, X = 2000 gives 0.25.
  if (S.First == S.Last) {
    S.Previous = S.Next = S.First;
    if (X < TimeOf(L, S.First)) {
      S.Rate = 0.0;
      S.Fraction = 0.0;
    } else {
      S.Rate = TailRate(L, S.First, SlideLength);
      S.Fraction = (X - TimeOf(L, S.First)) * S.Rate;
    }
    return;
  }
  if (TimeOf(L, S.Previous) <= X) {
    if (TimeOf(L, S.Next) <= X) {
      if (S.Next < S.Last) {
        S.Previous = S.Next;
        // Key frames that do not animate the group are passed over. S.Last does animate it, so
        // running out of the loop leaves both ends on S.Last.
        while (S.Next < S.Last) {
          ++S.Next;
          if (Animates(L, S.Next, Group)) {
            if (X < TimeOf(L, S.Next)) break;
            S.Previous = S.Next;
          }
        }
        S.Rate = S.Previous < S.Next ? IntervalRate(L, S.Previous, S.Next) : TailRate(L, S.Last, SlideLength);
      } else if (S.Previous != S.Next) {
        // Closing the span makes InterpolateField hold the last key value while the fraction runs
        // on for modifiers.
        S.Previous = S.Next;
        S.Rate = TailRate(L, S.Last, SlideLength);
      }
    }
  } else if (S.First < S.Previous) {
    S.Next = S.Previous;
    // If even S.First lies after X, both ends meet there and the rate becomes 0.
    while (S.Previous > S.First) {
      --S.Previous;
      if (Animates(L, S.Previous, Group)) {
        if (TimeOf(L, S.Previous) <= X) break;
        S.Next = S.Previous;
      }
    }
    S.Rate = S.Previous < S.Next ? IntervalRate(L, S.Previous, S.Next) : 0.0;
  } else if (S.Next != S.Previous) {
    S.Next = S.Previous;
    S.Rate = 0.0;
  }
  S.Fraction = (X - TimeOf(L, S.Previous)) * S.Rate;
}

void TVykObjectProps::ResetSpans() {
  for (TGroupSpan& S : Spans) S = TGroupSpan();
  SeenChange = 0;
}

void TVykObjectProps::UpdateModifierRanges() {
  GroupModRange = TRowRange();
  FieldModRange = TRowRange();
  for (int32_t I = 0; I < KeyFrames.Count; ++I) {
    const TVykKeyFrame* K = KeyFrames.Items[static_cast<size_t>(I)];
    MergeModListRange(GroupModRange, K->GroupModifiers);
    MergeModListRange(FieldModRange, K->FieldModifiers);
  }
}

float TVykObjectProps::InterpolateField(int32_t Row, const TGroupSpan& Span) const {
  if (Span.Last < 0) return AnimatedFields[Row].Default;
  const TVykKeyFrame* Prev = KeyFrames.GetItem(Span.Previous);
  float U0;
  TVykKeyFrame::GetFieldValue(Prev, Row, U0);
  if (Span.Previous >= Span.Next) return U0;
  const TVykKeyFrame* Next = KeyFrames.GetItem(Span.Next);
  float U1;
  TVykKeyFrame::GetFieldValue(Next, Row, U1);
  const double T = Span.Fraction;
  if ((Row == afFrameX || Row == afFrameY) && std::fabs(U0 - U1) > 0.0001) {
    float Z0;
    float Z1;
    TVykKeyFrame::GetFieldValue(Prev, afZoom, Z0);
    TVykKeyFrame::GetFieldValue(Next, afZoom, Z1);
    // When zoom changes too, the product U * (zoom * F - 1) is interpolated and divided by the
    // factor for the current zoom. With F = 1, zoom going from 2 to 4 and U from 1 to 0, halfway
    // gives 0.5 / 2 = 0.25 instead of 0.5.
    if (std::fabs(Z0 - Z1) > 0.0001) {
      const double F = Row == afFrameX ? AspectX : AspectY;
      // EvaluateAt fills Values in ascending row order, so this is the zoom of the same evaluation
      // when afZoom precedes Row. A factor of 0 or less falls through to the straight line.
      const double R = Values[afZoom] * F - 1.0;
      if (R > 0) {
        const double A0 = (Z0 * F - 1.0) * U0;
        const double A1 = (Z1 * F - 1.0) * U1;
        return static_cast<float>((A0 + (A1 - A0) * T) / R);
      }
    }
  } else if (Row == afPosX || Row == afPosY) {
    const float S0 = Prev->Smooth;
    const float S1 = Next->Smooth;
    if (S0 > 0 || S1 > 0) {
      float B = U0;
      float A = U1;
      // Neighbours are taken by position in the list, whether or not they animate this group; at
      // the ends of the list the key value itself stands in.
      if (Span.Previous > 0) TVykKeyFrame::GetFieldValue(KeyFrames.GetItem(Span.Previous - 1), Row, B);
      if (Span.Next < KeyFrames.Count - 1) TVykKeyFrame::GetFieldValue(KeyFrames.GetItem(Span.Next + 1), Row, A);
      // With B = -10, U0 = 0, U1 = 10, A = 20 and both Smooth values 1, P1 is 3.33 and P2 is 6.67,
      // which is even motion. A Smooth of 0 puts the control point on its key value.
      const float P1 = static_cast<float>(U0 + S0 * (static_cast<double>(U1) - B) / 6.0);
      const float P2 = static_cast<float>(U1 - S1 * (static_cast<double>(A) - U0) / 6.0);
      return static_cast<float>(CubicBezierSingle(U0, P1, P2, U1, T));
    }
  }
  return static_cast<float>(U0 + (static_cast<double>(U1) - U0) * T);
}

// The order of steps matters: spans move, group modifiers change the fractions, fields are
// interpolated with them, group filters receive them, and field modifiers come last. Without key
// frames, Values is left as it is.
void TVykObjectProps::EvaluateAt(double X, bool WithChildren) {
  CurrentTime = X;
  const bool Changed = KeyFrames.ChangeCounter != SeenChange;
  SeenChange = KeyFrames.ChangeCounter;
  const double L = Timing.SlideLength;
  if (KeyFrames.Count == 1) {
    TVykKeyFrame* K = KeyFrames.Items[0];
    const double T0 = K->Time;
    // A lone key frame gives constant values, copied again just after a change, unless modifiers
    // make them depend on time.
    const bool Special = !K->Modifiers.empty() && L - T0 > 0.0001;
    if (Special || Changed) {
      Spans[fgColor].Last = (K->Groups & (1u << fgColor)) ? 0 : -1;
      if (!Special || X <= T0) {
        for (int32_t R = 0; R < AnimatedFieldCount; ++R) TVykKeyFrame::GetFieldValue(K, R, Values[R]);
      } else {
        for (int32_t G = 0; G < FieldGroupCount; ++G)
          if (K->Groups & (1u << G)) Spans[G].Fraction = (X - T0) / (L - T0);
        // A separate loop, because an expression can read another group's fraction through
        // TTimeGetter; in a merged loop, later groups would still show old ones.
        for (int32_t G = 0; G < FieldGroupCount; ++G)
          if (K->Groups & (1u << G)) ApplyFilterChainToValue(ModListGet(K->GroupModifiers, G), Spans[G].Fraction);
        for (int32_t R = 0; R < AnimatedFieldCount; ++R)
          if (TVykKeyFrame::GetFieldValue(K, R, Values[R]))
            ApplyFilterChainToSingle(ModListGet(K->FieldModifiers, R), Values[R]);
      }
    }
  } else if (KeyFrames.Count >= 2) {
    if (Changed) {
      UpdateModifierRanges();
      for (int32_t G = 0; G < FieldGroupCount; ++G) FindGroupSpan(KeyFrames, G, Spans[G]);
    }
    // Clamping keeps the fraction after the last key frame from passing 1; CurrentTime and the
    // children still get X as given.
    double C = X;
    if (C > L) C = L;
    if (C < 0) C = 0;
    for (int32_t G = 0; G < FieldGroupCount; ++G) UpdateGroupSpan(KeyFrames, G, Spans[G], C, Timing.SlideLength);
    const int32_t GroupEnd = std::min<int32_t>(GroupModRange.End, FieldGroupCount);
    for (int32_t G = GroupModRange.First; G < GroupEnd; ++G)
      ApplyFilterChainToValue(ModListGet(KeyFrames.Items[static_cast<size_t>(Spans[G].Previous)]->GroupModifiers, G),
                              Spans[G].Fraction);
    // All rows are filled before the field modifiers run, so a TFieldGetter in an expression finds
    // a value of this evaluation.
    for (int32_t R = 0; R < AnimatedFieldCount; ++R) Values[R] = InterpolateField(R, Spans[AnimatedFields[R].Group]);
    for (int32_t G = GroupModRange.First; G < GroupEnd; ++G) {
      const TVykKeyFrame* K = KeyFrames.Items[static_cast<size_t>(Spans[G].Previous)];
      ApplyFilterChainToGroup(ModListGet(K->GroupModifiers, G), K->Index, Spans[G].Fraction);
    }
    const int32_t FieldEnd = std::min<int32_t>(FieldModRange.End, AnimatedFieldCount);
    // A group no key frame animates has its span on key frame 0.
    for (int32_t R = FieldModRange.First; R < FieldEnd; ++R) {
      const TGroupSpan& S = Spans[AnimatedFields[R].Group];
      ApplyFilterChainToSingle(ModListGet(KeyFrames.Items[static_cast<size_t>(S.Previous)]->FieldModifiers, R),
                               Values[R]);
    }
  }
  if (WithChildren)
    for (int32_t I = 0; I < Children.Count; ++I)
      if (TVykObjectProps* Child = Children.Items[static_cast<size_t>(I)].Get()) Child->EvaluateAt(X, true);
}

// Key times are multiplied in place, so calls add up: two with Scale 2 give four times the
// original times. A Scale below 0.0001, zero and negatives included, counts as 1.
void TVykObjectProps::SetTiming(const TSlideTiming& NewTiming, double Scale, bool Flag) {
  Timing = NewTiming;
  if (Scale < 0.0001) Scale = 1.0;
  TimeScale = Scale;
  const bool WasChanged = KeyFrames.IsChanged();
  bool OutOfOrder = false;
  for (int32_t I = 0; I < KeyFrames.Count; ++I) {
    TVykKeyFrame* K = KeyFrames.Items[static_cast<size_t>(I)];
    K->Time = std::nearbyint(Scale * K->Time);
    // Scaling by a positive factor and rounding can make times equal but not swap them, so this
    // catches a list that was unsorted on entry.
    if (I > 0 && K->Time < KeyFrames.Items[static_cast<size_t>(I - 1)]->Time) OutOfOrder = true;
  }
  if (OutOfOrder) SortKeyFrames();
  KeyFrames.MarkChanged(WasChanged);
  // The spans hold rates derived from the old times.
  ResetSpans();
  for (int32_t I = 0; I < Children.Count; ++I)
    if (TVykObjectProps* Child = Children.Items[static_cast<size_t>(I)].Get()) Child->SetTiming(NewTiming, Scale, Flag);
}

// ---- Variables of modifier expressions

TTimeGetter::TTimeGetter(const TByteString& Name, TVykObjectProps* Owner, int32_t Index)
    : TCalcFunc(Name.ToUnicode(), 0, false), Owner(Owner), Index(Index) {}

// The fraction is read live: during a group modifier pass, groups with a lower number have already
// been through theirs.
void TTimeGetter::Calc(TCalcStack& Stack) { Stack.Push(Owner->Spans[Index].Fraction); }

TFieldGetter::TFieldGetter(const TByteString& Name, TVykObjectProps* Owner, int32_t Index)
    : TCalcFunc(Name.ToUnicode(), 0, false), Owner(Owner), Index(Index) {}

void TFieldGetter::Calc(TCalcStack& Stack) { Stack.Push(Owner->Values[Index]); }

TCalcFunc* ResolveKeyFrameName(void* Context, const TByteString& Text, int32_t Start, int32_t Count, bool TimeForm) {
  auto* Owner = static_cast<TVykObjectProps*>(Context);
  if (!Owner) return nullptr;
  if (Start < 0) Start = 0;
  Count = Text.RangeCount(Start, Count);
  if (Count <= 0) return nullptr;
  const TByteString Name = Text.Copy(Start, Count);
  if (TimeForm) {
    const int32_t G = FindFieldGroup(Name, Name.Length());
    return G >= 0 ? new TTimeGetter(Name, Owner, G) : nullptr;
  }
  const std::string_view V = Name.View();
  const size_t Dot = V.rfind('.');
  // For "Pos.X" P is 3, so "Pos" selects the group, while FindGroupField gets the whole name.
  // Without a dot the whole name serves for both.
  const int32_t P = Dot == std::string_view::npos ? Name.Length() : static_cast<int32_t>(Dot);
  const int32_t G = FindFieldGroup(Name, P);
  if (G < 0) return nullptr;
  const int32_t R = FindGroupField(G, Name);
  return R >= 0 ? new TFieldGetter(Name, Owner, R) : nullptr;
}
