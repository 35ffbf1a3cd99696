// The texts of an options list's choice prop on arbitrary input (read as UTF-8): the input as
// the prop's "|"-separated choices, then as its value text, each choice and a few indexes as
// value texts, each read back. It must never crash or hang, keep no more choices than its
// bound, and read back every choice it was given as a value text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/Controls.h"
#include "controls/FrameOptionsList.h"
#include "controls/RootControl.h"
#include "controls/StylesStore.h"
#include "foundation/ByteString.h"
#include "foundation/FileStream.h"
#include "foundation/ResourceStream.h"
#include "imaging/Imaging.h"

namespace {

// A device without a window whose font is 16 pixels high.
class TOptionsFuzzDevice : public TFrameDevice {
 public:
  TOptionsFuzzDevice() : TFrameDevice(96, 96) {}
  void SetUpdatePending(bool) override {}
  TPoint GetOrigin(TDrawFrame*) override { return {0, 0}; }
  void InvalidateRect(const TRect&) override {}
  TRef<TImageTextElement> CreateTextElement(const TTextElementParams&) override { return nullptr; }
  void GetFontMetrics(const TFontParams&, TSurfaceFontMetrics& M) override {
    M = {};
    M.LineHeight = 16;
    M.Ascent = 12;
    M.Descent = 4;
  }
};

// The value text of Prop after S was given as one must be S when S is one of its choices.
void SetAndCheck(TOptionsProp* Prop, const std::u16string& S) {
  Prop->SetValueText(S);
  const std::u16string Back = Prop->GetValueText();
  for (int32_t I = 0; I < Prop->Choices.Count(); ++I)
    if (Prop->Choices.GetUnicode(I) == S) {
      if (Back != S) __builtin_trap();
      return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TStylesStore* Store = [] {
    InitializeImaging();
    InitializeFileStreams();
    InitializeControls();
    TRef<TResourceStream> S = LoadResourceStream(u"STYLES");
    return MakeRef<TStylesStore>(S.Get(), u"lightcolors").Detach();
  }();
  if (Size > 65536) return 0;
  const std::u16string Text = TByteString::FromBuffer(Data, static_cast<int32_t>(Size)).ToUnicode();
  auto Device = MakeRef<TOptionsFuzzDevice>();
  auto Root = MakeRef<TRootControl>(TDrawFrame::CreateRoot(Device.Get()).Detach(), 0);
  Root->Styles = MakeRef<TControlStyles>(Store, Device.Get());
  Root->SetSize(400, 300);
  TFrameOptionsList* List = CreateOptionsList(Root.Get());
  List->SetBounds({0, 0, 400, 300});
  TOptionsProp* Prop = List->AddProp(List->AddLine(0), CreateComboProp, Text);
  if (Prop->Choices.Count() > 4096) __builtin_trap();
  SetAndCheck(Prop, Text);
  for (int32_t I = 0; I < Prop->Choices.Count() && I < 64; ++I) SetAndCheck(Prop, Prop->Choices.GetUnicode(I));
  for (const char16_t* Index : {u"0", u"1", u"2", u"-1", u"4096", u"2147483648"}) SetAndCheck(Prop, Index);
  Prop->GetChoicesText();
  Prop->SetCaptionText(u"");
  SetAndCheck(Prop, Text);
  Root = nullptr;
  FreeDeferredHandlers();
  return 0;
}
