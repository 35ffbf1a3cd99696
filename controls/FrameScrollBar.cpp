/*
 * Holds a scroll bar's values as shares of its track and announces changes to them. The setters
 * compare with the stored value first, so writing an equal one back stays silent.
 */
#include "controls/FrameScrollBar.h"

namespace {

// V held to 0..1; a NaN (which compares false) becomes 0.
float ScrollBarShare(float V) {
  if (!(V > 0)) return 0;
  return V > 1 ? 1 : V;
}

}  // namespace

TFrameScrollBar::TFrameScrollBar(TDrawFrame* Frame, uint8_t AKind) : TFrameControl(Frame), Kind(AKind) {
  AcceptsWheel = 0;
}

void TFrameScrollBar::SetParams(float APosition, float APageSize, bool Notify) {
  APosition = ScrollBarShare(APosition);
  APageSize = ScrollBarShare(APageSize);
  if (APosition == Position && APageSize == PageSize) return;
  Position = APosition;
  PageSize = APageSize;
  // Runs even without Notify, so a bar's look can follow values set by code.
  PositionChanged();
  if (Notify) Changed(nullptr);
}

void TFrameScrollBar::SetSmallStep(float Value) {
  if (Value == SmallStep) return;
  SmallStep = Value;
  Changed(nullptr);
}

void TFrameScrollBar::SetBigStep(float Value) {
  if (Value == BigStep) return;
  BigStep = Value;
  Changed(nullptr);
}
