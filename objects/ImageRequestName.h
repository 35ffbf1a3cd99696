#pragma once
// The name an image object asks the show's file accessor for: its picture (as a mask, or a
// GIF as the sheet of its frames) or a transition buffer of the slide effect.
#include <cstdint>
#include <string>

#include "foundation/Rect.h"

// ImageName with "Mask: " in front when RestoreAlpha is 1; with AnimEnable a name whose
// extension is exactly ".gif" ends in ".gif|framesatlas" in its place.
std::u16string PictureRequestName(const std::u16string& ImageName, int32_t RestoreAlpha, bool AnimEnable);
// The design size as "<width>, <height>".
std::u16string DesignSizeText(TPoint DesignSize);
// Transition buffer Buffer of a show designed for DesignSize: "SlideEffectBuffer:<n>, <w>, <h>"
// on an effect slide, else "EffectResource:<n>, <view w>, <view h>, <w>, <h>".
std::u16string EffectBufferRequestName(int32_t Buffer, bool EffectSlide, TPoint DesignSize, TPoint ViewSize);
