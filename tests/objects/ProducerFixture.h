#pragma once
// A show for the slide-producer tests: a project written as tree text, a source over it and a
// producer with a host of its own, its view set and its timing given.
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "objects/SlideProducer.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/ShowTreeText.h"
#include "show/VykSource.h"

namespace producer_fixtures {

// A show whose slides end at Ends (ms), with transitions of TransitionMs; MainLines go into
// "Main", SlideLines[I] (when given) into slide I's section before its root container, and
// Extra after the slides. Count < 0: as many slides as Ends.
inline std::string ProducerShow(const std::vector<int>& Ends, const std::string& MainLines = "",
                                const std::vector<std::string>& SlideLines = {}, const std::string& Extra = "",
                                int TransitionMs = 1500, int Count = -1) {
  std::string S = "[Main]\n" + MainLines + "[Times]\nopt_slidescount=" +
                  std::to_string(Count >= 0 ? Count : static_cast<int>(Ends.size())) + "\n";
  for (size_t I = 0; I < Ends.size(); ++I)
    S += "opt_synchpos" + std::to_string(I + 1) + "=" + std::to_string(Ends[I]) + "\n";
  for (size_t I = 0; I < Ends.size(); ++I) {
    S += "[Slide" + std::to_string(I + 1) + "]\n" + (I < SlideLines.size() ? SlideLines[I] : "") +
         "object TheEffect:AnEffect\nref=dissolve\ntime=" + std::to_string(TransitionMs) +
         "\nend\nobject Container:Root\nGUID={root" + std::to_string(I + 1) + "}\nend\n";
  }
  return S + Extra;
}

// A source and a producer over the show Text.
struct TProducerShow {
  explicit TProducerShow(const std::string& Text, TPoint View = {1920, 1080}) {
    Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
    Source = MakeRef<TVykSource>(Accessor.Get(), ShowTreeOf(Text).Detach(), true);
    Producer = MakeRef<TSlideProducer>(Source.Get(), false, TGetEffectResourceMethod());
    Producer->SetViewParams(View, 100, 100, false);
    Producer->CurrentTiming = MakeRef<TTiming>();
  }

  // Declared in the order they depend on each other: they go in reverse.
  TRef<TFileAccessor> Accessor;
  TRef<TVykSource> Source;
  TRef<TSlideProducer> Producer;
};

}  // namespace producer_fixtures
