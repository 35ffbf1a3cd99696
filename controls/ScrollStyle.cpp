/*
 * Derives the scroll bar's size from the scale and renders its arrows on demand, keeping one image
 * per direction and colour state.
 */
#include "controls/ScrollStyle.h"

#include "foundation/FloatTypes.h"

void TScrollStyle::Load() { ArrowSize = RoundToInt32(16.0 * double(Scale)); }

void TScrollStyle::Dispose() {
  for (auto& Row : ArrowGlyphs)
    for (TRef<TImage>& G : Row) G = nullptr;
  TCustomStyle::Dispose();
}

int32_t TScrollStyle::ArrowGlyphSide() const {
  int32_t Side = RoundToInt32(ArrowSize / 2.0);
  // Unequal parity would leave an odd gap: ArrowSize 17 halves to 8 and becomes 9, which leaves 4
  // pixels on both sides.
  if ((Side & 1) != (ArrowSize & 1)) ++Side;
  return Side;
}

TImage* TScrollStyle::GetArrowGlyph(int32_t Direction, int32_t ColourState) {
  if (Direction < 0 || Direction > 3 || ColourState < 0 || ColourState > 2) return nullptr;
  if (!GlyphsMade[Direction][ColourState]) {
    // Set before rendering, so a missing icon is not looked up again on later calls.
    GlyphsMade[Direction][ColourState] = 1;
    uint32_t Colour;
    if (ColourState == sacSelected) Colour = Store->ReadColor(TByteString::FromString("selcolor"), Store->PaletteColor(1));
    else Colour = Store->PaletteColor(ColourState == sacDimmed ? 0.5f : 1.0f);
    const int32_t Side = ArrowGlyphSide();
    // The angle comes to -180 for left, -90 for up, 0 for right and 90 for down.
    if (Side > 0) ArrowGlyphs[Direction][ColourState] = Store->RenderIcon(u"Arrow", Side, Side, Colour, Direction * 90 - 180);
  }
  return ArrowGlyphs[Direction][ColourState].Get();
}
