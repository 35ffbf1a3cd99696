#pragma once
// The common base of the viewer's navigation bars, and the small never-failing readers of
// parameters out of tree-document values that the bars, the slide objects and the video
// object share: colours, integer pairs, float tuples, font-style flags and sized-text keys;
// plus a hue/saturation/lightness shift of bitmaps (the tint of bar and button images).
// Whatever a reader cannot read yields the caller's default.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/Rect.h"
#include "foundation/RefObject.h"
#include "imaging/Colors.h"
#include "imaging/SysBitmap.h"

// The base of the navigation bars; the bars add their drawing and input.
class TCustomNavBar : public TRefObject {
 public:
  // Items becomes the first Count of Values (0 <= Count <= Values.size(), asserted). The bars
  // extend it and rebuild their cells afterwards.
  virtual void SetItems(std::span<const int32_t> Values, int32_t Count);

  std::vector<int32_t> Items;
};

using TFloat3 = std::array<float, 3>;
using TFloat4 = std::array<float, 4>;

// True exactly for "1".
bool StrIsOne(std::u16string_view S);
// X with at most 6 decimals, trailing zeros and a bare point removed.
std::u16string FloatToStr6(double X);

// Every parser takes a tree-document item (nil reads as an empty value) and splits its value
// at ",". Exactly two fields, each a decimal integer or, when empty or invalid, the matching
// member of Default; any other number of fields gives Default.
TPoint ParseIntPair(const TIniItem* Item, TPoint Default);
// Exactly three (four) fields, each a float or the matching member of Default; else Default.
TFloat3 ParseFloat3(const TIniItem* Item, const TFloat3& Default);
TFloat4 ParseFloat4(const TIniItem* Item, const TFloat4& Default);
// The colour the value names (ByteStrToARGBDef), as ARGB.
uint32_t ParseColorValue(const TIniItem* Item, uint32_t Default);
// ParseColorValue with Default made opaque; the alpha of the result is dropped.
TFColor ParseColorBytes(const TIniItem* Item, TFColor Default);
// The OR of the TFontParams style bits Bold, Italic, Underline and StrikeOut for fields that
// are exactly "Bold", "Italic", "Underline" and "StrikeOut"; other fields are ignored.
uint8_t ParseFontStyleBits(const TIniItem* Item);
// A GDI colour value 0x00BBGGRR as bytes.
TFColor ColorIntToRGBBytes(int32_t Value);
// Reads a key "TextWithSize:" W ":" H ":" text; the caller matched the 13-character prefix.
// Fields are separated by ":" and spaces at the start of each are skipped; W and H are
// decimal integers (0 when invalid); Rest is everything from the third field's first
// non-space character to the end, colons included. Outputs whose field is absent keep their value.
void ParseSizedText(std::u16string_view Text, int32_t& W, int32_t& H, std::u16string& Rest);

// The hue/saturation/lightness form used by AdjustBitmapHSL: all three run from 0 to 255, the
// hue on a circle of 42.5 per sextant.
void RGBToHSL(int32_t R, int32_t G, int32_t B, int32_t& H, int32_t& S, int32_t& L);
void HSLToRGB(int32_t H, int32_t S, int32_t L, int32_t& R, int32_t& G, int32_t& B);

// Shifts the hue (Hue in degrees, 360 a full turn), saturation and lightness (both in percent,
// clamped) of the pixels of Rect (clipped to the bitmap; right and bottom exclusive) in place;
// alpha is untouched. Nothing when all three are 0 or the bitmap is not "A8R8G8B8". After each
// row the load callback (imaging/FrameworkServices.h) is called with ThrottleArg; false stops.
void AdjustBitmapHSL(TSysBitmap& Bitmap, const TRect& Rect, void* ThrottleArg, int32_t Hue, int32_t Saturation,
                     int32_t Lightness);
