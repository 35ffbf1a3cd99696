#include "text/FontUtils.h"

#include <atomic>

namespace {
std::atomic<TFontUtils*> InstalledFontUtils{nullptr};
}  // namespace

void TFontUtils::GetDefaultFont(TFontParams& Font) {
  Font = MakeFontParams(u"Arial", 9, 0, BlackTextColor, WhiteTextColor, true);
}

int32_t TFontUtils::TextWidth(const TFontParams& Font, std::u16string_view S, int32_t Start, int32_t Count) {
  int32_t L = 0, R = 0;
  return MeasureText(Font, S, Start, Count, L, R);
}

TFontUtils* FontUtils() { return InstalledFontUtils.load(std::memory_order_acquire); }

void SetFontUtils(TFontUtils* Utils) {
  TFontUtils* Old = InstalledFontUtils.exchange(Utils, std::memory_order_acq_rel);
  if (Old && Old != Utils) Old->Free();
}
