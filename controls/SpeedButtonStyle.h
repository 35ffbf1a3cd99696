#pragma once
// TSpeedButtonStyle: the sizes and drop-down glyphs of the speed buttons drawn from the style
// section "spdbtn", one object per scale.
#include <cstdint>

#include "controls/CustomStyles.h"
#include "controls/StyleSizeKeys.h"
#include "imaging/Image.h"

// The "spdbtn" section at one scale: sizes scaled and rounded, the glyphs made on first use.
class TSpeedButtonStyle : public TCustomStyle {
 public:
  using TCustomStyle::TCustomStyle;
  // Reads "def_w" (32), "def_h" (32), "drop_w" (16) and "content_marg" (5 each) and scales
  // them; each scaled size is held to 0..StyleSizeLimit too.
  void Load() override;
  // Releases the glyphs.
  void Dispose() override;
  // Glyph Index (0 "DropDown", 1 "DropDownSep") at DropWidth x DefHeight in the palette's
  // colour at 1; nil when the icon is missing or a side is 0.
  TImage* GetGlyph(int32_t Index);

  int32_t DefWidth = 0;
  int32_t DefHeight = 0;
  int32_t DropWidth = 0;
  TStyleMargins ContentMargins;  // scaled, whole pixels
  TRef<TImage> Glyphs[2];
  uint8_t GlyphsMade[2] = {0, 0};
};
