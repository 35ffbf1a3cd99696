/*
 * Supplies the theme class pointer and the default without tab overlap.
 */
#include "controls/TabControlTheme.h"

const TFrameControlThemeClass* TabThemeClass = nullptr;

void TFrameTabControlTheme::TabOverlap(int32_t& Left, int32_t& Right) {
  Left = 0;
  Right = 0;
}
