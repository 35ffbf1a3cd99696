#pragma once
// TCheckBoxStyle and TRadioButtonStyle: the glyph box, the gap to the caption and the state
// glyphs of the check boxes ("checkbox") and radio buttons ("radiobtn") at one scale.
#include <cstdint>
#include <string_view>

#include "appframe/DrawRect.h"
#include "controls/CustomStyles.h"
#include "imaging/Image.h"

// The "checkbox" section at one scale: the glyph box and gap scaled and rounded (halves to
// even), the glyphs rendered on first use.
class TCheckBoxStyle : public TCustomStyle {
 public:
  using TCustomStyle::TCustomStyle;
  // BoxRect (0, 0, 13 x Scale, 13 x Scale) and Gap 6 x Scale.
  void Load() override;
  // Releases the glyphs.
  void Dispose() override;

  // The icon of State (cbsUnchecked, cbsGrayed, cbsChecked): "CheckBox", "CheckNet", "Check".
  virtual std::u16string_view GetIconName(int32_t State);
  // The icon of State at the box's size in the palette colour at 1 (0.5 while disabled),
  // rendered once; nil for a state outside 0..2, a missing icon or an empty box.
  TImage* GetGlyph(int32_t State, bool Enabled);
  // BoxRect in a control Width wide; mirrored to the right edge when RightToLeft.
  TRect GetBoxRect(int32_t Width, bool RightToLeft);
  // The caption's place beside the box (the box's top and bottom), at most CaptionWidth wide
  // and inside the control.
  TRect GetCaptionRect(int32_t Width, bool RightToLeft, int32_t CaptionWidth);
  // (CaptionWidth + Gap + box width, box height).
  TPoint GetSize(int32_t CaptionWidth);

  TRect BoxRect{0, 0, 0, 0};
  int32_t Gap = 0;
  TRef<TImage> Glyphs[2][3];  // [disabled, enabled][state]
  uint8_t GlyphsMade[2][3] = {};
};

// The "radiobtn" section: the circle "CheckOpt" for every state.
class TRadioButtonStyle : public TCheckBoxStyle {
 public:
  using TCheckBoxStyle::TCheckBoxStyle;
  std::u16string_view GetIconName(int32_t State) override;
};
