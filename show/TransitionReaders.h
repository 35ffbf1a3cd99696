#pragma once
// The readers that turn a slide's effect (a family name and its parameters in the effect
// model) into a transition descriptor. One reader per family, plus the custom kind 12 that
// plays an effect slide. Flags in "action" and "direction" are characters, "1" for set.
#include <cstdint>
#include <string_view>

#include "foundation/Ref.h"
#include "show/VykEffect.h"

class TEffectProp;

// Kinds for the names that build no descriptor of their own.
enum : int32_t {
  vtkQuick = 0,    // "quick": a cut, no descriptor
  vtkRandom = -1,  // "default", "defowntime": drawn from the random pool
};

// The kind of a family name, compared case-insensitively: 1 .. 11 for the named families,
// vtkQuick, vtkRandom, or vtkCustom for any other name.
int32_t TransitionKindOfName(std::u16string_view Name);
// The kind of a standard index (TEffectProp::GetStdIndex): 0, 1 -> vtkRandom; 2 -> dissolve;
// 3 -> vtkQuick; 4 .. 13 -> hourhand .. swap; any other -> vtkCustom.
int32_t TransitionKindOfStdIndex(int32_t StdIndex);

// The descriptor of kind 1 .. 12 read from Effect's parameters; nil when it enables no variant,
// for other kinds and for a nil Effect.
TRef<TVykEffect> ReadTransition(TEffectProp* Effect, int32_t Kind);
// Kind 12 with the section of the first enabled option combination (none: CustomNode nil).
TRef<TVykEffect> ReadCustomTransition(TEffectProp* Effect);
// Kind 12 with the section of combination C.
TRef<TVykEffect> CustomTransitionOfCombo(TEffectProp* Effect, int32_t C);

// Flag K (from 0) of a flag text: its character K is "1".
bool TransitionFlagAt(std::u16string_view Flags, int32_t K);
