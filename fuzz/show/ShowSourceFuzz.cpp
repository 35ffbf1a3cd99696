// Any bytes as a project file, read as an opened show reads it: the redirection and
// orientation lines into a mapped file source, then the show source with its options, slide
// table and slide ids, its timeline queried at and around every slide, across loops and far
// outside, and the per-slide end actions. Besides crashes, leaks and undefined behaviour it
// catches a slide search that does not end, slide counts that allocate without bound, any
// assertion (times that do not fit together make a damaged show, never an assertion) and a
// slide table out of order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "foundation/Assert.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "foundation/TextConv.h"
#include "show/FileAccessor.h"
#include "show/MappedFileSource.h"
#include "show/SlideRandom.h"
#include "show/VykSource.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

void ExerciseTimeline(TVykSource& S) {
  const int32_t Count = S.SlideCount();
  Check(Count >= 0 && Count <= MaxSourceSlides);
  TSlideInfo Info;
  S.GetSlideTiming(-1, Info);
  S.GetSlideTiming(-5, Info);
  if (Count == 0) {
    Check(S.SlideAtTime(1e6) == -1);
    return;
  }
  // The table stays ordered whatever the times say: each slide starts where the one before it
  // ended and ends no earlier, its incoming transition inside it.
  const TSlideInfoList& Slides = S.Slides();
  Check(Slides.size() == static_cast<size_t>(Count));
  for (size_t I = 0; I < Slides.size(); ++I) {
    Check(Slides[I].Start == (I == 0 ? 0.0 : Slides[I - 1].End));
    Check(Slides[I].Start <= Slides[I].End && Slides[I].Incoming <= Slides[I].End - Slides[I].Start);
  }
  Check(S.ShowDuration() == Slides.back().End);
  for (int32_t I = 0; I < std::min(Count, 32); ++I) {
    S.GetSlideTiming(I, Info);
    const int32_t At = S.SlideAtTime(Info.End);
    Check(At <= I);
    S.SlideAtTime(Info.Start + 0.5);
    double Loop = 0;
    S.GetEndAction(I, Loop);
    std::u16string App;
    S.GetRunApp(I, App);
  }
  for (const double T : {-1e300, -1073741824.0, 0.0, 1.0, 1e9, 1e300, std::nan(""), static_cast<double>(INFINITY)})
    Check(S.SlideAtTime(T) >= -1);
  S.GetSlideTiming(Count * 3 + 1, Info);
  double Time = 0, Smooth = 0;
  for (int32_t I = 0; I < std::min(Count, 8); ++I) S.GetTransition(I, Time, Smooth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = [] {
    InitializeFileStreams();
    return true;
  }();
  (void)Ready;
  auto Stream = MakeRef<TMemoryStream>();
  if (Size > 0) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return 0;
  auto Source = MakeRef<TMappedFileSource>();
  Source->LoadFileMap(Ini->FindSection(u"FileMap"));
  Source->LoadRotationState(Ini->FindSection(u"RotationState"));
  TImageParams Params;
  Params.FileName = u"a.jpg";
  Source->GetLoadRotation(&Params);
  auto Accessor = MakeRef<TFileAccessor>(Source.Get());
  try {
    auto Show = MakeRef<TVykSource>(Accessor.Get(), Ini.Get(), false);
    ExerciseTimeline(*Show);
  } catch (const EAssertionFailed& E) {
    std::fprintf(stderr, "%s\n", ToUtf8(E.Message()).c_str());
    std::abort();
  }
  FinalizeSlideRandom();
  return 0;
}
