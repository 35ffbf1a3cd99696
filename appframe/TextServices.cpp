#include "appframe/TextServices.h"

namespace {
TFontUtils* InstalledFontUtils = nullptr;
}  // namespace

TFontUtils* FontUtils() { return InstalledFontUtils; }

void SetFontUtils(TFontUtils* Utils) {
  TFontUtils* Old = InstalledFontUtils;
  InstalledFontUtils = Utils;
  if (Old && Old != Utils) Old->Free();
}
