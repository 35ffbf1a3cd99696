/*
 * Pages decline every mouse hit, whatever the record says.
 */
#include "controls/StdTabControl.h"

TCreateTabControlFunc TabControlFunc = nullptr;

int32_t TFramePage::HitTest(TMouseData* Mouse) {
  (void)Mouse;
  return 0;
}
