#pragma once
// The parameters of an object's shadow image. The object base fills Size, CurvePreset and
// AlongObjectAxes from its keys; the image kinds fill the rest.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/FloatTypes.h"

// What a shadow image is made from and how it is drawn along the object.
struct TShadowParams {
  // The part of the source image that casts the shadow, in source pixels.
  TFloatRect Rect{0, 0, 0, 0};
  // The image whose alpha casts the shadow, or "N\\A" for none.
  std::u16string SourceName;
  // The blur size.
  float Size = 0;
  uint8_t FillAlpha = 0;
  float MarginX = 0;
  float MarginY = 0;
  // The contour curve's preset number.
  int32_t CurvePreset = 0;
  uint8_t GradAlpha1 = 0;
  uint8_t GradAlpha2 = 0;
  uint8_t GradType = 0;
  int32_t MipLevel = 0;
  // The source is a text image whose lines cast separate shadows.
  bool TextSource = false;
  // The drawing offset follows the object's own axes.
  bool AlongObjectAxes = false;
  bool NoSource = false;
  // Cached keys, cleared by every setter that changes a value.
  std::u16string Key;
  std::u16string NormalizedKey;

  // Each stores the value and clears both keys when it differs from the one held.
  void SetMipLevel(int32_t Value);
  void SetSize(float Value);
  void SetCurvePreset(int32_t Value);
  void SetTextSource(bool Value);
  void SetFillAlpha(uint8_t Value);
  void SetGradAlpha1(uint8_t Value);
  void SetGradAlpha2(uint8_t Value);
  void SetMargins(float X, float Y);
  void SetRect(const TFloatRect& Value);
  void SetGradType(uint8_t Value);
};

// The source name of a shadow cast by the rectangle itself.
inline constexpr std::u16string_view ShadowNoSource = u"N\\A";
inline constexpr std::u16string_view ShadowNamePrefix = u"Shadow: ";

// "Shadow: " and the fourteen fields Rect (four), MarginX, MarginY (two decimals, trailing
// zeros cut), FillAlpha, Size (two decimals), CurvePreset, GradType, GradAlpha1, GradAlpha2,
// MipLevel, TextSource ("1" or "0"), joined by ":"; made when Key is empty and kept there.
const std::u16string& ShadowKey(TShadowParams& Params);
// ShadowKey + ":" + SourceName: the name a shadow image is asked for under.
std::u16string ShadowImageName(TShadowParams& Params);
// The parameters a shadow image name carries ("Shadow: " may lead it): the fields in the
// order above, the rest of the name as SourceName. A field that is no finite number (or not
// one the field can hold) gives 0, except FillAlpha (255) and GradType (8); TextSource is
// true only for "1".
TShadowParams ParseShadowName(std::u16string_view Name);

// Shadows are worked on at most this many pixels and this many pixels a side.
inline constexpr float ShadowMaxWorkPixels = 700000.0f;
inline constexpr float ShadowMaxWorkSide = 10000.0f;
// The downsampling factor of a W x H working size (2 to the number of halvings: while W x H
// exceeds the pixel limit, then while a side exceeds the side limit); W and H become the
// reduced size. Sizes no halving brings within the limits (infinite) stop after 300.
// ShadowDownsampleFactor gives the factor alone.
double ShadowReduceSize(float& W, float& H);
double ShadowDownsampleFactor(float W, float H);
