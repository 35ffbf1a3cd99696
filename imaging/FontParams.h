#pragma once
// TFontParams: the description of a font with its colours, as text rendering and the
// images that carry text (icons, placeholders) pass it around. A value record.
#include <cstdint>
#include <string>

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
