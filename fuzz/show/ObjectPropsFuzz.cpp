// Any bytes as a project file whose objects are loaded as slide-object properties (children,
// key frames with their times, groups, pairs, modifiers and filters), evaluated forwards and
// backwards, rescaled, reloaded, edited, and their key frames released one by one. Besides
// crashes, leaks and undefined behaviour it catches evaluations that leave the field values
// unset or loops that a key-frame list from the file could make endless.
#include <cstdint>
#include <cstdlib>

#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "show/AnimatedFields.h"
#include "show/ColorFilters.h"
#include "show/ObjectMod.h"
#include "show/VykObjectProps.h"

namespace {
namespace objectpropsfuzz {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

void Exercise(TIniObject* Node, const TSlideTiming& Timing) {
  TRef<TVykObjectProps> Props = MakeRef<TVykObjectProps>();
  Props->Load(Node, Timing);
  const double Times[] = {-50, 0, 10, 500, 1000, 999, 4000, 1e12, 250, -1e12};
  for (double T : Times) Props->EvaluateAt(T, true);
  Props->ApplyAspect(640, 480);
  Props->GetKeyFrameSpan();
  Props->GetTextParams();
  Props->SetTiming(Timing, 0.37, false);
  for (double T : Times) Props->EvaluateAt(T, true);
  // The key frames' order stays sorted after scaling.
  for (int32_t I = 1; I < Props->KeyFrames.Count; ++I)
    Check(Props->KeyFrames.GetItem(I - 1)->Time <= Props->KeyFrames.GetItem(I)->Time);
  Props->Load(Node, Timing);
  if (TVykKeyFrame* K = Props->KeyFrames.GetItem(0)) {
    K->SetFieldValue(2, 12.5);
    K->SetFieldValue(0, 1.0 / 3.0);
  }
  Props->EvaluateAt(300, true);
  while (Props->KeyFrames.Count > 0) {
    Props->KeyFrames.GetItem(Props->KeyFrames.Count / 2)->Free();
    Props->EvaluateAt(300, false);
  }
}

}  // namespace objectpropsfuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace objectpropsfuzz;
  static const bool Initialized = [] {
    InitializeImaging();
    InitializeColorFilters();
    InitializeObjectMods();
    CheckAnimatedFieldTable();
    CheckObjectTypeNames();
    return true;
  }();
  (void)Initialized;
  auto Stream = MakeRef<TMemoryStream>();
  if (Size > 0) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return 0;
  const TSlideTiming Timing{Size > 0 ? static_cast<int32_t>(Data[0]) * 40 : 3000, 500, 700};
  for (int32_t I = 0; I < Ini->Sections()->GetCount() && I < 4; ++I)
    if (TIniObject* O = TIniList::FirstObject(Ini->Sections()->GetSection(I))) Exercise(O, Timing);
  return 0;
}
