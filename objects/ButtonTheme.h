#pragma once
// Button themes: a small JSON text describing, for the normal, hover and pressed states of a
// button, a border (corner radius, width, colour) and a fill (a colour or a linear gradient of
// two or three colours). TButtonGenerator paints one state into a large anti-aliased image,
// which the nine-part button producer then cuts into corners, edges and a centre.
#include <cstdint>
#include <string>

#include "foundation/ByteString.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Colors.h"
#include "imaging/Image.h"

// The design size of a theme image; the bitmap painted has two more columns and rows, which
// stay transparent.
inline constexpr int32_t ThemeImageWidth = 1200;
inline constexpr int32_t ThemeImageHeight = 400;
inline constexpr TPoint ThemeImageSize{ThemeImageWidth, ThemeImageHeight};

// Fill kinds of a theme state.
inline constexpr uint8_t ThemeFillSolid = 0;          // Color1
inline constexpr uint8_t ThemeFillVertical2 = 1;      // Color1 (top) to Color2 (bottom)
inline constexpr uint8_t ThemeFillVertical3 = 2;      // Color1, Color3 (middle), Color2
inline constexpr uint8_t ThemeFillHorizontal2 = 3;    // Color1 (left) to Color2 (right)
inline constexpr uint8_t ThemeFillHorizontal3 = 4;    // Color1, Color3 (middle), Color2

// The look of one button state.
struct TButtonThemeState {
  double Radius = 0;       // corner radius: 0.5 x 400 x Radius pixels
  double BorderWidth = 0;  // border width: 0.25 x 400 x BorderWidth pixels
  TFColorA BorderColor{};
  uint8_t FillType = ThemeFillSolid;
  TFColorA Color1{};
  TFColorA Color2{};
  TFColorA Color3{};
  // Per-property flags kept beside the values; the rendering does not read them.
  uint8_t Flags[7]{};
};

// A colour text: eight hexadecimal digits giving alpha, blue, green and red in this order;
// a pair that is not two hexadecimal digits gives 0 for its byte.
TFColorA ParseThemeColor(const TByteString& Text);

// Holds a theme and paints its states.
class TButtonGenerator : public TRefObject {
 public:
  // Every state: radius 0.1, border 0.05, all colours opaque grey 128, solid fill.
  TButtonGenerator();

  // Reads a theme text. A state the text does not describe takes the theme defaults (no
  // radius, no border width, transparent border, solid opaque grey 128); a text that is not
  // JSON changes nothing.
  void LoadTheme(const std::u16string& ThemeText);
  // State 0 None, 1 Hot, 2 Pressed; any other number renders None.
  const TButtonThemeState& StateOf(int32_t State) const;
  // A new 1202 x 402 "A8R8G8B8" image of the state, without a name.
  TRef<TImage> Render(int32_t State) const;
  // The nine-part margins of the state: m = 400 x (0.25 x BorderWidth + 0.5 x Radius), rounded
  // to the nearest integer (halves to even), as the rectangle (m, m, 1200 - m, 400 - m).
  TRect GetStateMargins(int32_t State) const;

  std::u16string Name;
  TButtonThemeState None;
  TButtonThemeState Hot;
  TButtonThemeState Pressed;
};
