#pragma once
// Two services of the slide-object layer that the effect manager calls on effect sections.
// They stay empty (do nothing) until that layer's initialiser installs them, at start-up
// before other threads run; an installer that finds one set saves it and chains to it.
#include <functional>

class TIniSection;
class TEffectProp;

// Writes the default keys of a newly added effect section of an option combination.
using TEffectSectionDefaultsHook = std::function<void(TIniSection* Section)>;
// Completes a copied effect section: the root container and the effect's user properties,
// read through Effect's FindParam and GetParam.
using TEffectSectionCompletionHook = std::function<void(TIniSection* Section, TEffectProp* Effect)>;

extern TEffectSectionDefaultsHook EffectSectionDefaultsHook;
extern TEffectSectionCompletionHook EffectSectionCompletionHook;
