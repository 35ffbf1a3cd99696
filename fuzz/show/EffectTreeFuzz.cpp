// Any bytes as a project file, read as a show's transition model and searched like a show's
// tree: the effect manager's catalogue, slides, references, option combinations and their
// sections, slide sections through the order table, clip start times and slide pictures.
// Besides crashes, leaks and undefined behaviour it catches endless recursion (references
// naming references) and runaway loops (option strings, slide counts).
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "show/SlideRandom.h"
#include "show/VykEffManager.h"
#include "show/VykUtils.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

void Exercise(TEffectProp* E) {
  if (!E) return;
  const int32_t State = E->GetCheckedState();
  Check(State >= 0 && State <= 2);
  E->GetTime();
  E->GetKind();
  E->GetStdIndex();
  E->GetParam(u"caption");
  E->GetParam(u"time");
  E->GetParam(u"speed");
  E->GetKeyList();
  const int32_t Combos = E->GetComboCount();
  Check(Combos >= 0 && Combos <= TEffectProp::MaxComboCount);
  for (int32_t C = 0; C < std::min(Combos, 8); ++C) {
    E->IsComboChecked(C);
    E->GetComboItem(C);
    E->GetComboSection(C, true);
    E->CopyComboSection(C);
  }
  auto Section = MakeRef<TIniSection>();
  E->FillBackground(Section.Get());
  E->GetEffectSection(u"x", false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  auto Stream = MakeRef<TMemoryStream>();
  if (Size > 0) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return 0;
  {
    auto M = MakeRef<TVYKEffectManager>(Ini.Get(), 0, 0);
    const int32_t Count = M->GetCount();
    for (int32_t I = 0; I < std::min(Count, 64); ++I) Exercise(M->GetEntry(I));
    M->AnyChecked();
    const int32_t Slides = std::min(M->GetSlideCount(), 64);
    for (int32_t I = -1; I < Slides; ++I) {
      M->GetSlideEffectTime(I);
      Exercise(M->GetSlideEffectCached(I));
    }
    if (TEffectProp* E = M->GetEntry(0)) E->Rename(u"renamed", u"custom");
    if (Count > 1) M->DeleteEntry(M->GetEntry(1));
  }
  for (int32_t I = -1; I < 16; ++I) {
    TIniSection* S = FindSlideSection(Ini.Get(), I);
    FindSlidePicture(S, TIniList::FindObject(Ini->FindSection(u"Main"), u"Clips"));
    ContainsVideoClip(S, u"", true);
  }
  FindVideoClipStartTime(Ini.Get(), u"");
  FinalizeSlideRandom();
  return 0;
}
