// The style store on arbitrary style texts: a store of each input in both palettes, every state
// the toolkit asks for at scales 1 and 1.5 with its box rendered, the colour of every palette
// key, every icon (the built-in names and the input's own) rendered plain and turned, and the
// button and speed-button styles with a styled button of each and their default views at both
// scales. It must never crash, hang or allocate beyond what the text and the asked sizes call
// for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "controls/ButtonStyle.h"
#include "controls/Controls.h"
#include "controls/RootControl.h"
#include "controls/SpeedButtonStyle.h"
#include "controls/StyledButton.h"
#include "controls/StyledSpeedButton.h"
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

// A device without a window whose font is 16 pixels high at 96 DPI.
class TFuzzDevice : public TFrameDevice {
 public:
  explicit TFuzzDevice(float Dpi) : TFrameDevice(Dpi, Dpi) {}
  void SetUpdatePending(bool) override {}
  TPoint GetOrigin(TDrawFrame*) override { return {0, 0}; }
  void InvalidateRect(const TRect&) override {}
  TRef<TImageTextElement> CreateTextElement(const TTextElementParams&) override { return nullptr; }
  void GetFontMetrics(const TFontParams&, TSurfaceFontMetrics& M) override {
    M = {};
    M.LineHeight = static_cast<int32_t>(16 * DpiY / 96);
    M.Ascent = M.LineHeight * 3 / 4;
    M.Descent = M.LineHeight - M.Ascent;
  }
};

// The most pixels a view the fuzzer renders may have: larger ones are legitimate (each size
// key is held to StyleSizeLimit) but take seconds to fill; their sizes are checked instead.
constexpr int64_t RenderedPixelLimit = 1 << 20;

// A size a styled control was given beyond what the keys can call for.
void CheckSize(int32_t W, int32_t H, int32_t MaxW) {
  if (W < 0 || H < 0 || W > MaxW || H > StyleSizeLimit) __builtin_trap();
}

// Renders the state Name's view of Item at W x H and hit-tests it, within the pixel limit.
void RenderState(TStyleItem* Item, const char16_t* Name, float Scale, int32_t W, int32_t H) {
  if (int64_t(W) * H > RenderedPixelLimit) return;
  if (TRef<TStageView> V = Item->GetState(Name, Scale)->GetStage(W, H)) {
    V->GetImage();
    V->HitTest(W / 2, H / 2);
  }
}

// The button styles of S at Dpi: a styled button and a styled speed button with a drop-down
// part, each made at its default size (the button's hit view with it); with Render their
// "def" views and the glyphs too (every other state renders through the same generator, and
// the sizes are held to the same bound at every scale).
void ExerciseButtonStyles(TStylesStore* S, float Dpi, bool Render) {
  auto Device = MakeRef<TFuzzDevice>(Dpi);
  auto Root = MakeRef<TRootControl>(TDrawFrame::CreateRoot(Device.Get()).Detach(), 0);
  Root->Styles = MakeRef<TControlStyles>(S, Device.Get());
  const float Scale = static_cast<float>(Root->Styles->ScaleX);
  auto* Button = new TStyledButton(Root->CreateChildFrame());
  CheckSize(Button->Width, Button->Height, StyleSizeLimit);
  if (TButtonStyle* B = Button->Style) {
    B->GetContentRect(Button, Button->Width, Button->Height);
    if (Render) RenderState(B->Item, u"def", Scale, Button->Width, Button->Height);
  }
  auto* Speed = new TStyledSpeedButton(Root->CreateChildFrame());
  Speed->DropDown = 1;
  Speed->SetSize(0, 0);
  // The default width and the drop-down part's, each held to the limit.
  CheckSize(Speed->Width, Speed->Height, 2 * StyleSizeLimit);
  if (TSpeedButtonStyle* Sp = Speed->Style; Sp && Render) {
    RenderState(Sp->Item, u"def", Scale, Speed->Width, Speed->Height);
    if (int64_t(Sp->DropWidth) * Sp->DefHeight <= RenderedPixelLimit) {
      Sp->GetGlyph(0);
      Sp->GetGlyph(1);
    }
  }
  Root = nullptr;
  FreeDeferredHandlers();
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
    ExerciseButtonStyles(Store.Get(), 96, true);
    ExerciseButtonStyles(Store.Get(), 144, false);
  }
  return 0;
}
