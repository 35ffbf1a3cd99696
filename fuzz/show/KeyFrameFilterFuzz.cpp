// Any bytes as a project file whose nested blocks are read as a key frame's colour filters
// ("Filter" blocks, chosen by name) and modifiers ("Mod" blocks): each is bound, its parameters
// described, edited and shown, the filters run over a ramp and a small colour cube, and the
// modifiers evaluated. Besides crashes, leaks and undefined behaviour it catches what a count
// or a parameter from the file could make the readers allocate or loop over.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "foundation/Assert.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "show/ColorFilters.h"
#include "show/FilterChain.h"
#include "show/ModList.h"
#include "show/ObjectMod.h"

namespace {
namespace keyframefilterfuzz {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

// The host answers every field and time with the constant 0.5.
TCalcFunc* ResolveHost(void*, const TByteString&, int32_t, int32_t, bool) { return new TMathConst(u"host", 0.5); }

void Describe(TObjectFilter& F) {
  F.GetCaption();
  const TFilterParamInfoArray Infos = F.GetParamInfos();
  Check(F.GetParamCount() >= 0 && static_cast<size_t>(F.GetParamCount()) <= Infos.size() + 16);
  for (int32_t I = -1; I <= static_cast<int32_t>(std::min<size_t>(Infos.size(), 8)); ++I) {
    const std::u16string Value = F.GetParamValue(I);
    F.SetParamValue(I, Value + u"1");
  }
  LoadFilter(F, F.Node);
}

void Walk(TIniList* List, int Depth) {
  if (!List || Depth > 4) return;
  TRef<TObjectFilter> Filters;
  TModList Mods;
  int32_t Index = 0;
  for (TIniObject* O = TIniList::FirstObject(List); O; O = List->NextObject(O)) {
    if (O->Value().CompareText(u"Mod") == 0) {
      TRef<TVykObjectMod> M = MakeRef<TVykObjectMod>();
      M->HostResolver = {&ResolveHost, nullptr};
      M->ForGroup = (Index & 1) != 0;
      M->IsTimeModifier = (Index & 2) != 0;
      M->ForValue = !M->ForGroup || M->IsTimeModifier;
      if (!LoadFilter(*M, O)) continue;
      M->ApplyValue(0.25);
      Describe(*M);
      ModListAdd(Mods, Index++ % 8, std::move(M));
    } else if (TRef<TObjectFilter> F = CreateFilter(O)) {
      Describe(*F);
      Filters = PrependFilter(std::move(F), std::move(Filters));
    }
    Walk(O, Depth + 1);
  }
  for (int32_t I = 0; I < 8; ++I) {
    double V = 1.5;
    ApplyFilterChainToValue(ModListGet(Mods, I), V);
    float S = 2.5f;
    ApplyFilterChainToSingle(ModListGet(Mods, I), S);
  }
  ModListClear(Mods);
  try {
    CombineFilterKinds(Filters.Get());
  } catch (const EAssertionFailed&) {
    // A value modifier ahead of a colour filter: a documented refusal.
  }
  FilterChainRevisionKey(Filters.Get());
  TRef<TSysBitmap> Ramp = CreateSysBitmap(256, 3, PixelFormatA8R8G8B8);
  ApplyFilterChainToPixels(Filters.Get(), *Ramp, 256, 1);
  TRef<TSysBitmap> Cube = CreateSysBitmap(8, 64, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 8; ++X) {
      uint8_t* P = Cube->ScanLine(Y) + X * 4;
      P[0] = static_cast<uint8_t>(X * 36);
      P[1] = static_cast<uint8_t>((Y % 8) * 36);
      P[2] = static_cast<uint8_t>((Y / 8) * 36);
    }
  ApplyFilterChainToPixels(Filters.Get(), *Cube, 8, 64);
  // Every pixel an enabled filter processed has alpha 255.
  bool AnyEnabled = false;
  for (const TObjectFilter* F = Filters.Get(); F; F = F->Next) AnyEnabled = AnyEnabled || !F->Disabled;
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 8 && AnyEnabled; ++X) Check(Cube->ScanLine(Y)[X * 4 + 3] == 255);
}

}  // namespace keyframefilterfuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace keyframefilterfuzz;
  static const bool Initialized = [] {
    InitializeImaging();
    InitializeColorFilters();
    InitializeObjectMods();
    return true;
  }();
  (void)Initialized;
  auto Stream = MakeRef<TMemoryStream>();
  if (Size > 0) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return 0;
  Walk(Ini.Get(), 0);
  for (int32_t I = 0; I < Ini->Sections()->GetCount() && I < 8; ++I) Walk(Ini->Sections()->GetSection(I), 0);
  return 0;
}
