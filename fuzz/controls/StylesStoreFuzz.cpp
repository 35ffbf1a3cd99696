// The style store on arbitrary style texts: a store of each input in both palettes, every state
// the toolkit asks for at scales 1 and 1.5 with its box rendered, the colour of every palette
// key, and every icon (the built-in names and the input's own) rendered plain and turned. It
// must never crash, hang or allocate beyond what the text and the asked sizes call for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "controls/Controls.h"
#include "controls/StylesStore.h"
#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"

namespace {

struct TStateName {
  const char* Section;
  const char16_t* State;
};

const TStateName BuiltInStates[] = {
    {"default", u"def"},    {"default", u"hot"},      {"default", u"focused"},  {"default", u"down"},
    {"default", u"disabled"}, {"default", u"info"},   {"default", u"dlg"},      {"txt", u"def"},
    {"txt", u"sel"},        {"scroll", u"disabled"},  {"scroll", u"press"},     {"scroll", u"def"},
    {"scroll", u"hot"},     {"scroll", u"down"},      {"checkbox", u"def"},     {"radiobtn", u"def"},
    {"radiobtn", u"hot"},   {"radiobtn", u"down"},    {"radiobtn", u"press"},   {"btn", u"def"},
    {"btn", u"hot"},        {"btn", u"focused"},      {"btn", u"down"},         {"btn", u"disabled"},
    {"spdbtn", u"def"},     {"spdbtn", u"hot"},       {"spdbtn", u"down"},      {"edit", u"def"},
};

const char16_t* const BuiltInIcons[] = {u"Arrow", u"CheckBox", u"Check", u"CheckNet", u"CheckOpt", u"DropDownSep",
                                        u"DropDown"};

void ExerciseStore(TStylesStore* S) {
  for (float Scale : {1.0f, 1.5f}) {
    for (const TStateName& N : BuiltInStates) {
      TStyleState* St = S->GetState(TByteString::FromString(N.Section), N.State, Scale);
      if (TRef<TStageView> V = St->GetStage(40, 21)) {
        V->GetImage();
        V->HitTest(1, 1);
        V->HitTest(20, 10);
      }
    }
  }
  if (S->Palette)
    for (TIniItem* It : S->Palette->Items())
      if (It->IsKeyItem()) S->ReadColor(It->Key(), 0xFF000000);
  std::vector<std::u16string> Names(std::begin(BuiltInIcons), std::end(BuiltInIcons));
  if (TIniSection* Icons = S->Ini->FindSection(u"icons"))
    if (TObjectList* Objs = Icons->Objects())
      for (int32_t I = 0; I < Objs->GetCount() && I < 64; ++I)
        if (TIniObject* O = Objs->GetObject(I)) Names.push_back(O->Key().ToUnicode());
  for (const std::u16string& Name : Names)
    for (int32_t Angle : {0, 90, 180, -90})
      for (int32_t Size : {13, 26}) S->RenderIcon(Name, Size, Size, 0xFF000000, Angle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Started = [] {
    InitializeImaging();
    InitializeFileStreams();
    InitializeControls();
    return true;
  }();
  (void)Started;
  if (Size > 65536) return 0;
  for (const char16_t* Palette : {u"lightcolors", u"darkcolors"}) {
    auto Stream = MakeRef<TMemoryStream>(std::vector<uint8_t>(Data, Data + Size));
    auto Store = MakeRef<TStylesStore>(Stream.Get(), Palette);
    ExerciseStore(Store.Get());
  }
  return 0;
}
