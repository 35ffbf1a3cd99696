/*
 * Composes the text names under which an image object requests its picture or a transition buffer.
 */
#include "objects/ImageRequestName.h"

#include <string_view>

#include "foundation/NumberText.h"

std::u16string PictureRequestName(const std::u16string& ImageName, int32_t RestoreAlpha, bool AnimEnable) {
  std::u16string Name = RestoreAlpha == 1 ? u"Mask: " + ImageName : ImageName;
  constexpr std::u16string_view Gif = u".gif";
  // The comparison is case-sensitive, so "a.GIF" gets no suffix. A masked, animated "a.gif"
  // becomes "Mask: a.gif|framesatlas".
  if (AnimEnable && Name.size() >= Gif.size() && std::u16string_view(Name).substr(Name.size() - Gif.size()) == Gif)
    Name += u"|framesatlas";
  return Name;
}

std::u16string DesignSizeText(TPoint DesignSize) {
  return IntToStr(DesignSize.X) + u", " + IntToStr(DesignSize.Y);
}

std::u16string EffectBufferRequestName(int32_t Buffer, bool EffectSlide, TPoint DesignSize, TPoint ViewSize) {
  // ViewSize plays no part here: buffer 2 at 800 x 600 gives "SlideEffectBuffer:2, 800, 600".
  if (EffectSlide) return u"SlideEffectBuffer:" + IntToStr(Buffer) + u", " + DesignSizeText(DesignSize);
  return u"EffectResource:" + IntToStr(Buffer) + u", " + IntToStr(ViewSize.X) + u", " + IntToStr(ViewSize.Y) +
         u", " + DesignSizeText(DesignSize);
}
