/*
 * Builds the string key that tells one font face and style from another.
 */
#include "text/TextElement.h"

#include <algorithm>


// Words follow the table's order, so equal styles give equal keys: bold and italic of "Face" is
// "Face:Bold,Italic", and no style gives "Face:".
std::u16string GlyphFontKey(const std::u16string& FaceName, uint8_t Style) {
  std::u16string Key = FaceName + u":";
  static constexpr struct {
    uint8_t Bit;
    const char16_t* Word;
  } Words[] = {{TFontParams::Bold, u"Bold"},
               {TFontParams::Italic, u"Italic"},
               {TFontParams::Underline, u"Underline"},
               {TFontParams::StrikeOut, u"StrikeOut"}};
  bool First = true;
  for (const auto& W : Words) {
    if (!(Style & W.Bit)) continue;
    if (!First) Key += u",";
    Key += W.Word;
    First = false;
  }
  return Key;
}
