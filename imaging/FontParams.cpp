/*
 * Builds font records, compares them and copies just the parts that differ, so the result of the
 * masked copy tells the caller whether anything changed.
 */
#include "imaging/FontParams.h"

TFontParams MakeFontParams(std::u16string_view Name, float Size, uint8_t Style, TFColor Color, TFColor BkColor,
                           bool Transparent) {
  TFontParams F;
  F.Name = Name;
  F.Size = Size;
  F.Style = Style;
  F.Color = Color;
  F.BkColor = BkColor;
  F.Transparent = Transparent;
  return F;
}

bool FontParamsAssign(TFontParams& Dest, const TFontParams& Source, uint32_t Mask) {
  bool Changed = false;
  if ((Mask & fpaName) && Dest.Name != Source.Name) {
    Dest.Name = Source.Name;
    Changed = true;
  }
  // Not "!=": a NaN on either side counts as a difference.
  if ((Mask & fpaSize) && !(Dest.Size == Source.Size)) {
    Dest.Size = Source.Size;
    Changed = true;
  }
  if ((Mask & fpaStyle) && Dest.Style != Source.Style) {
    Dest.Style = Source.Style;
    Changed = true;
  }
  // The three colour fields move together. When both sides are transparent, a different BkColor
  // alone is no difference: Dest keeps its own and the result stays false.
  if ((Mask & fpaColors) && !FontColorsEqual(Dest, Source)) {
    Dest.Color = Source.Color;
    Dest.BkColor = Source.BkColor;
    Dest.Transparent = Source.Transparent;
    Changed = true;
  }
  return Changed;
}

bool FontParamsSameFont(const TFontParams& A, const TFontParams& B) {
  return A.Name == B.Name && A.Size == B.Size && A.Style == B.Style;
}

bool FontColorsEqual(const TFontParams& A, const TFontParams& B) {
  // The first test has already made both flags equal, so looking at A.Transparent is enough.
  return A.Transparent == B.Transparent && A.Color == B.Color && (A.Transparent || A.BkColor == B.BkColor);
}
