#pragma once
// TFontParams: the description of a font with its colours, as text rendering and the
// images that carry text (icons, placeholders) pass it around. A value record.
#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/Colors.h"

struct TFontParams {
  // Bits of Style.
  static constexpr uint8_t Bold = 1;
  static constexpr uint8_t Italic = 2;
  static constexpr uint8_t Underline = 4;
  static constexpr uint8_t StrikeOut = 8;

  std::u16string Name;  // face name
  float Size = 0;       // points
  uint8_t Style = 0;
  TFColor Color{};      // text colour
  TFColor BkColor{};    // background colour
  bool Transparent = false;  // true: the background is not painted
};

// The record of those values.
TFontParams MakeFontParams(std::u16string_view Name, float Size, uint8_t Style, TFColor Color, TFColor BkColor,
                           bool Transparent);
// Mask bits of FontParamsAssign.
constexpr uint32_t fpaName = 1, fpaSize = 2, fpaStyle = 4, fpaColors = 8;
// Copies the groups of Source selected by Mask that differ from Dest (a NaN size always
// differs; the colour part is copied as one unit); true when anything was copied.
bool FontParamsAssign(TFontParams& Dest, const TFontParams& Source, uint32_t Mask);
// Name (case counts), Size (a NaN is never equal) and Style equal.
bool FontParamsSameFont(const TFontParams& A, const TFontParams& B);
// The colour parts draw alike: Transparent and Color equal, BkColor too when the background
// is painted.
bool FontColorsEqual(const TFontParams& A, const TFontParams& B);
inline bool FontParamsSameColors(const TFontParams& A, const TFontParams& B) { return FontColorsEqual(A, B); }
