/*
 * Fills a set of fonts and colours from a style store so that controls can read them as plain
 * fields. Build does all the reading and can be run again at another scale, overwriting what the
 * previous run left. The window variant first works out its scale from the device and then builds
 * with it.
 */
#include "controls/ControlStyles.h"

#include "imaging/Colors.h"

namespace {

TFColor StylesFColor(uint32_t C) {
  // The lowest byte goes to the first field: 0x112233 gives 0x33, 0x22, 0x11.
  return TFColor{static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C >> 16)};
}

TByteString StylesKey(std::string_view S) { return TByteString::FromString(S); }

}  // namespace

TColorStyles::TColorStyles(TStylesStore* AStore, float Scale) : Store(AStore) { Build(Scale); }

void TColorStyles::Build(float Scale) {
  TStylesStore* S = Store;
  DefState = S->GetState(StylesKey("default"), u"def", Scale);
  TextState = S->GetState(StylesKey("txt"), u"def", Scale);
  SelState = S->GetState(StylesKey("txt"), u"sel", Scale);
  InfoState = S->GetState(StylesKey("default"), u"info", Scale);
  TStyleState* Dlg = S->GetState(StylesKey("default"), u"dlg", Scale);
  Font = DefState->Font;
  TextFont = TextState->Font;
  SelFont = SelState->Font;
  DefBack = DefState->BackColour;
  TextBack = TextState->BackColour;
  SelBack = SelState->BackColour;
  DefFrame = DefState->FrameColor;
  TextFrame = TextState->FrameColor;
  SelFrame = SelState->FrameColor;
  // The dim fonts start as copies of Font, so this must come after Font is read; DimTextFont keeps
  // Font's BkColor, while DimFont takes the dialog background.
  DimFont = Font;
  DimFont.Color = FColorLerp(StylesFColor(SelBack), StylesFColor(DefFrame), 96);
  DimFont.BkColor = StylesFColor(Dlg->BackColour);
  DimTextFont = Font;
  DimTextFont.Color = DimFont.Color;
  Light3D = S->ReadColor(StylesKey("3DLight"), 0);
  HiLight3D = S->ReadColor(StylesKey("3DHiLight"), 0);
  Shadow3D = S->ReadColor(StylesKey("3DShadow"), 0);
  DkShadow3D = S->ReadColor(StylesKey("3DDkShadow"), 0);
  InfoBack = InfoState->BackColour;
  DlgBack = Dlg->BackColour;
  // A dark store takes both colours from its palette; a light one mixes the accent from the
  // selected and default backgrounds, so those must be read by now.
  if (S->IsDark()) {
    ShadeColour = S->PaletteColor(-0.2f);
    AccentColour = S->PaletteColor(0.5f);
  } else {
    ShadeColour = S->PaletteColor(0.2f);
    AccentColour = ARGBLerp(SelBack, DefBack, 96);
  }
}

TControlStyles::TControlStyles(TStylesStore* AStore, TFrameDevice* Device) : TColorStyles(AStore) {
  Build(0);
  ScaleX = Device->DpiX / 96.0;
  ScaleY = Device->DpiY / 96.0;
  // Only the horizontal scale drives the styles: 144 DPI across builds at 1.5, whatever ScaleY is.
  Build(static_cast<float>(ScaleX));
}

void TControlStyles::Dispose() {
  Cache = nullptr;
  TRefObject::Dispose();
}
