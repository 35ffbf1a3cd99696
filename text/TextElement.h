#pragma once
// Glyph identities and the text element that also tells its glyphs. The abstract text
// element itself is the framework's (appframe/TextServices.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"
#include "appframe/TextServices.h"

// Identity of a glyph: "Face:" plus the style words, its index in that font, its size.
struct TGlyphID {
  std::u16string Key;
  uint16_t Index = 0;
  float Size = 0;
  friend bool operator==(const TGlyphID&, const TGlyphID&) = default;
};
// The key of a font: the face name, ":", then "Bold", "Italic", "Underline", "StrikeOut" as
// set, joined by ",".
std::u16string GlyphFontKey(const std::u16string& FaceName, uint8_t Style);

// A glyph's identity, its A, B, C widths, advance, its font's ascent, descent and height, and
// its pen x from the start of the line.
struct TGlyphInfo {
  TGlyphID GlyphID;
  int32_t LeftBearing = 0;
  int32_t BlackWidth = 0;
  int32_t RightBearing = 0;
  int32_t Advance = 0;
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t Height = 0;
  int32_t X = 0;
};

// A text element that also tells its glyphs.
class TTextElementEx : public TTextElement {
 public:
  using TTextElement::TTextElement;
  virtual int32_t GetGlyphCount() = 0;
  // Glyph Index (0-based).
  virtual void GetGlyphInfo(int32_t Index, TGlyphInfo& Info) = 0;
};
