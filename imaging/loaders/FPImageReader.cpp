/*
 * Grows a palette's array ahead of its colour count and passes reading progress to an optional
 * callback.
 */
#include "imaging/loaders/FPImageReader.h"

void TFPPalette::Clear() {
  FColors.clear();
  FCount = 0;
}

void TFPPalette::Add(uint32_t Color) {
  // New entries start as zero, so after 17 added colours the array holds 32, the last 15 unused.
  if (static_cast<std::size_t>(FCount) == FColors.size()) FColors.resize(FColors.empty() ? 16 : FColors.size() * 2);
  FColors[FCount++] = Color;
}

void TFPCustomImageReader::Progress(TFPImgProgressStage Stage, int32_t Percent, bool RedrawNow, const TRect& Rect,
                                    const std::u16string& Message, bool& Continue) {
  if (OnProgress) OnProgress(this, Stage, Percent, RedrawNow, Rect, Message, Continue);
}
