/*
 * Supplies the parts of the font service that need no platform code, building them on the abstract
 * GetFontMetrics and MeasureText that a derived class provides.
 */
#include "text/FontUtils.h"

#include "text/ImageTextElement.h"

void TTextFontUtils::GetDefaultFont(TFontParams& Font) {
  Font = MakeFontParams(u"Arial", 9, 0, BlackTextColor, WhiteTextColor, true);
}

int32_t TTextFontUtils::TextWidth(const TFontParams& Font, std::u16string_view S, int32_t Start, int32_t Count) {
  int32_t L = 0, R = 0;
  // MeasureText's result is returned unchanged; the two overhangs are received only because the
  // call requires them.
  return MeasureText(Font, S, Start, Count, L, R);
}

void TTextFontUtils::SurfaceFontMetrics(const TFontParams& Font, TSurfaceFontMetrics& Metrics) {
  TFontMetrics M;
  GetFontMetrics(M, Font);
  Metrics = {M.Ascent, M.Descent, M.Height, TextWidth(Font, u"x", 1, 1)};
}

TRef<TImageTextElement> TTextFontUtils::CreateImageTextElement(const TTextElementParams& Params) {
  // The leading :: selects the free function; without it the name would find this member. Text
  // positions are 1-based, so 1 and the size cover the whole text.
  return ::CreateImageTextElement(Params.Text, 1, static_cast<int32_t>(Params.Text.size()), Params.Font,
                                  Params.Direction);
}

// The cast yields nil both when no service is installed and when the installed one is of another
// class.
TTextFontUtils* TextFontUtils() { return dynamic_cast<TTextFontUtils*>(FontUtils()); }
