#pragma once
// The layout parameters of a text image and the shared defaults the text keys and the
// producer start from.
#include <cstdint>
#include <string>

#include "foundation/FloatTypes.h"
#include "imaging/FontParams.h"

// Font, style, alignment, spacing, colour, scale and offset of one text image.
struct TTextParams {
  std::u16string FontName;
  uint8_t Style = 0;         // TFontParams style bits: 1 bold, 2 italic, 4 underline, 8 strike-out
  uint8_t Alignment = 0;     // 0 left, 1 centre, 2 right
  int32_t LineSpacing = 0;   // extra spacing between lines, 100 = one whole line
  uint32_t Color = 0;        // text colour as ARGB; only the text object reads it
  double Scale = 1.0;        // image pixels per pixel of the vector outlines
  double HeightRatio = 1.0;  // measured text height over the height stored for the object
  TFloatPoint Offset{};      // added to every line origin, in image pixels
};

// The text a new text object shows.
extern const std::u16string DefaultText;
// "Arial", no style, centred, no extra spacing, opaque white, scale and height ratio 1.
extern const TTextParams DefaultTextParams;
// "Arial" at 72 points, black on white, transparent: the font run-time vector texts start from.
extern const TFontParams DefaultFontParams;
