#pragma once
// The transition factory: turns a show's transition descriptor into the filter that draws it.
#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/Rect.h"
#include "scene/transitions/DrawFilter.h"

class TDrawItem;
class TIniSection;
class TVykEffect;

// Makes the filter of an effect slide from the incoming slide, the effect's section and the
// duration in seconds. Nil until the slide objects install it.
using TSlideEffectFilterHook = TRef<TDrawFilter> (*)(TDrawItem* Slide, TIniSection* Node, double Duration);
extern TSlideEffectFilterHook SlideEffectFilterHook;

// The filter of Effect for an area of Size, or nil when the effect selects none (the caller
// then shows the incoming slide alone). Slide is the incoming slide; only effect slides use
// it. Unknown kinds give the cross-fade.
TRef<TDrawFilter> CreateFilterForEffect(TPoint Size, const TVykEffect* Effect, double Duration, TDrawItem* Slide);
// Nil for a nil effect; otherwise the filter made for Rect's size, initialised with Rect,
// the duration in seconds and a soft edge of Smoothness times Rect's width.
TRef<TDrawFilter> CreateTransitionFilter(const TRect& Rect, const TVykEffect* Effect, double Duration, double Smoothness,
                                         TDrawItem* Slide);
