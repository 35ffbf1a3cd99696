// Any bytes as a project file whose effect catalogue ("Main" / "TheEffect") is read by the
// effect manager with the templates installed: the first option combinations of every effect
// are added (the defaults hook writes the two buffer images) and copied (the completion hook
// writes the user properties, "userprops" and "sectionfield" as the show gives them), and each
// effect's properties are also copied into a section of their own. The container never gets
// more than two keys for each key the effect holds. Catches crashes, counts that drive loops
// or allocations no check bounds, leaks and undefined behaviour.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "objects/EffectSlideTemplates.h"
#include "objects/Objects.h"
#include "show/Show.h"
#include "show/VykEffManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Initialized = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    return true;
  }();
  (void)Initialized;
  if (Size > 65536) return 0;
  TRef<TMemoryStream> Stream = MakeRef<TMemoryStream>();
  if (Size) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  TRef<TIniFile> Project = MakeRef<TIniFile>();
  if (Size && !Project->LoadFromStream(Stream.Get())) return 0;

  TRef<TVYKEffectManager> Manager = MakeRef<TVYKEffectManager>(Project.Get(), 0, 0);
  const int32_t Count = std::min(Manager->GetCount(), 16);
  for (int32_t I = 0; I < Count; ++I) {
    TEffectProp* Effect = Manager->GetEntry(I);
    if (!Effect) continue;
    const int32_t Combos = std::min(Effect->GetComboCount(), 4);
    for (int32_t C = 0; C < Combos; ++C) {
      Effect->GetComboSection(C, true);
      Effect->CopyComboSection(C);
    }
    TRef<TIniSection> Own = MakeRef<TIniSection>();
    CopyEffectUserProps(Own.Get(), Effect);
    const TIniObject* Container = TIniList::FindObjectOfType(Own.Get(), u"Container", u"Root");
    if (!Container) std::abort();
    if (Effect->GetNode() && Container->Count() > 2 * Effect->GetNode()->Count()) std::abort();
  }
  return 0;
}
