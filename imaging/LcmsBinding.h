#pragma once
// The Little CMS entry points the colour transforms use, kept in one shared object, and the
// one operation over them: converting a block of pixels from one bitmap into another between
// two ICC profiles given as whole byte arrays.
#include <lcms2.h>

#include <cstdint>
#include <span>

#include "foundation/Rect.h"
#include "foundation/RefObject.h"
#include "imaging/SysBitmap.h"

// The library's entry points, bound when the object is made to the functions linked into
// the program. The library is available when the first entry is bound.
class TLcmsDll : public TRefObject {
 public:
  TLcmsDll();
  bool Available() const { return cmsGetColorSpace != nullptr; }

  decltype(&::cmsGetColorSpace) cmsGetColorSpace = nullptr;
  decltype(&::cmsGetDeviceClass) cmsGetDeviceClass = nullptr;
  decltype(&::cmsGetProfileInfo) cmsGetProfileInfo = nullptr;
  decltype(&::cmsCloseProfile) cmsCloseProfile = nullptr;
  decltype(&::cmsOpenProfileFromMem) cmsOpenProfileFromMem = nullptr;
  decltype(&::cmsSetAdaptationState) cmsSetAdaptationState = nullptr;
  decltype(&::cmsCreateTransform) cmsCreateTransform = nullptr;
  decltype(&::cmsDoTransform) cmsDoTransform = nullptr;
  decltype(&::cmsDeleteTransform) cmsDeleteTransform = nullptr;
};

// The shared binding, made on first use.
TLcmsDll* GetLcms();

// How the library may precalculate a transform: 0 as it sees fit (what the program uses),
// 1 not at all, 2 in high resolution, 3 in low resolution.
constexpr int32_t LcmsPrecalcModes = 4;

// Converts the block of Src at SrcPos, of DstRect's size, into DstRect of Dst (clipped to
// both) from the profile SrcProfileData to DstProfileData. Dst and Src may be one bitmap. Both
// must share one pixel format of 24 or 32 bits (blue, green, red[, alpha]). True when the
// library converted the pixels; when it could not (a profile it cannot open or an empty one)
// the block is copied unchanged and the answer is false. Formats it cannot serve, or nothing
// left after clipping, answer false without touching Dst.
bool TransformBitmapRect(TSysBitmap& Dst, TSysBitmap& Src, const TRect& DstRect, TPoint SrcPos,
                         std::span<const uint8_t> DstProfileData, std::span<const uint8_t> SrcProfileData,
                         int32_t Mode);
