/*
 * Loads the sizes of a speed button from its style section, scales them to whole pixels, and
 * renders the two drop-down glyphs when they are first asked for. Load has to run before GetGlyph,
 * which takes the glyph size from the loaded values.
 */
#include "controls/SpeedButtonStyle.h"

void TSpeedButtonStyle::Load() {
  TIniSection* S = Item->Section;
  DefWidth = RoundStyleSize(ReadStyleSize(S, u"def_w", 32) * double(Scale));
  DefHeight = RoundStyleSize(ReadStyleSize(S, u"def_h", 32) * double(Scale));
  DropWidth = RoundStyleSize(ReadStyleSize(S, u"drop_w", 16) * double(Scale));
  const TStyleMargins M = ReadStyleMargins(S, 5);
  // The four margins are rounded one by one and stored back as floats, so layout works with whole
  // pixels.
  const auto Scaled = [this](float V) { return static_cast<float>(RoundStyleSize(V * double(Scale))); };
  ContentMargins = {Scaled(M.Left), Scaled(M.Top), Scaled(M.Right), Scaled(M.Bottom)};
}

void TSpeedButtonStyle::Dispose() {
  for (TRef<TImage>& G : Glyphs) G = nullptr;
  TCustomStyle::Dispose();
}

TImage* TSpeedButtonStyle::GetGlyph(int32_t Index) {
  if (Index < 0 || Index > 1) return nullptr;
  if (!GlyphsMade[Index]) {
    // Set even if nothing can be rendered, so a missing icon or an empty size is not tried again.
    GlyphsMade[Index] = 1;
    if (DropWidth > 0 && DefHeight > 0)
      Glyphs[Index] = Store->RenderIcon(Index == 0 ? u"DropDown" : u"DropDownSep", DropWidth, DefHeight,
                                        Store->PaletteColor(1), 0);
  }
  return Glyphs[Index].Get();
}
