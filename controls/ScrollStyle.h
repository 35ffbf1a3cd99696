#pragma once
// TScrollStyle: the scroll bars' size and arrow glyphs, drawn from the style section "scroll",
// one object per scale. The section's states draw the thumb and the arrow buttons.
#include <cstdint>

#include "controls/CustomStyles.h"
#include "imaging/Image.h"

// Arrow directions and colour states of TScrollStyle::GetArrowGlyph.
enum : int32_t { sadLeft = 0, sadUp = 1, sadRight = 2, sadDown = 3 };
enum : int32_t { sacNormal = 0, sacSelected = 1, sacDimmed = 2 };

// The "scroll" section at one scale.
class TScrollStyle : public TCustomStyle {
 public:
  using TCustomStyle::TCustomStyle;
  // ArrowSize: 16 scaled, rounded to the nearest (halves to even).
  void Load() override;
  // Releases the glyphs.
  void Dispose() override;
  // The icon "Arrow" pointing in Direction (sad*), square of ArrowGlyphSide, in the colour of
  // ColourState (sac*: the palette key "selcolor", the palette colour at 0.5 or at 1); made on
  // first use; nil for values outside or a missing icon.
  TImage* GetArrowGlyph(int32_t Direction, int32_t ColourState);
  // Half of ArrowSize rounded, made of the same parity as ArrowSize so it centres exactly.
  int32_t ArrowGlyphSide() const;

  // The bar's thickness, the length of each arrow button and the least thumb length.
  int32_t ArrowSize = 16;
  TRef<TImage> ArrowGlyphs[4][3];
  uint8_t GlyphsMade[4][3] = {};
};
