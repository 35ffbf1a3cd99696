#include "imaging/LcmsBinding.h"

#include <cstring>
#include <vector>

#include "foundation/Assert.h"

namespace {

// The transform flags of each precalculation mode.
constexpr cmsUInt32Number PrecalcFlags[LcmsPrecalcModes] = {0, cmsFLAGS_NOOPTIMIZE, cmsFLAGS_HIGHRESPRECALC,
                                                             cmsFLAGS_LOWRESPRECALC};

// Runs Row(I) for the rows of a block moved within one bitmap or between two, in the order
// that reads every source row before it is overwritten: from the last row when the source
// rows lie above the destination rows of the same bitmap.
template <class TRow>
void ForEachBlockRow(bool SameBitmap, int32_t DstY, int32_t SrcY, int32_t H, TRow&& Row) {
  if (SameBitmap && SrcY < DstY) {
    for (int32_t I = H - 1; I >= 0; --I) Row(I);
  } else {
    for (int32_t I = 0; I < H; ++I) Row(I);
  }
}

}  // namespace

TLcmsDll::TLcmsDll()
    : cmsGetColorSpace(&::cmsGetColorSpace),
      cmsGetDeviceClass(&::cmsGetDeviceClass),
      cmsGetProfileInfo(&::cmsGetProfileInfo),
      cmsCloseProfile(&::cmsCloseProfile),
      cmsOpenProfileFromMem(&::cmsOpenProfileFromMem),
      cmsSetAdaptationState(&::cmsSetAdaptationState),
      cmsCreateTransform(&::cmsCreateTransform),
      cmsDoTransform(&::cmsDoTransform),
      cmsDeleteTransform(&::cmsDeleteTransform) {}

TLcmsDll* GetLcms() {
  // Made once by the first caller (other threads wait for it) and kept to the end.
  static TLcmsDll* const Binding = new TLcmsDll;
  return Binding;
}

bool TransformBitmapRect(TSysBitmap& Dst, TSysBitmap& Src, const TRect& DstRect, TPoint SrcPos,
                         std::span<const uint8_t> DstProfileData, std::span<const uint8_t> SrcProfileData,
                         int32_t Mode) {
  VYK_ASSERT(Mode >= 0 && Mode < LcmsPrecalcModes, "");
  TLcmsDll* L = GetLcms();
  if (!L || !L->Available()) return false;
  TPixelFormat* Format = Src.PixelFormat();
  if (Dst.PixelFormat() != Format || (Format->BitsPerPixel != 24 && Format->BitsPerPixel != 32)) return false;
  TCopyBlock B;
  if (!ClipCopyBlock(DstRect, SrcPos, Dst.Size(), Src.Size(), B)) return false;
  const int32_t X = B.X, Y = B.Y, W = B.W, H = B.H, X2 = B.X2, Y2 = B.Y2;

  const bool SameBitmap = &Dst == &Src;
  const std::size_t Bpp = static_cast<std::size_t>(Format->BytesPerPixel);
  const std::size_t RowBytes = static_cast<std::size_t>(W) * Bpp;
  auto DstRow = [&](int32_t I) { return Dst.ScanLine(Y + I) + static_cast<std::size_t>(X) * Bpp; };
  auto SrcRow = [&](int32_t I) { return Src.ScanLine(Y2 + I) + static_cast<std::size_t>(X2) * Bpp; };

  L->cmsSetAdaptationState(0);
  bool Converted = false;
  if (!SrcProfileData.empty() && !DstProfileData.empty()) {
    cmsHPROFILE SrcProfile = L->cmsOpenProfileFromMem(SrcProfileData.data(),
                                                       static_cast<cmsUInt32Number>(SrcProfileData.size()));
    cmsHPROFILE DstProfile = L->cmsOpenProfileFromMem(DstProfileData.data(),
                                                       static_cast<cmsUInt32Number>(DstProfileData.size()));
    if (SrcProfile && DstProfile) {
      const cmsUInt32Number Layout = Format->BitsPerPixel == 24 ? TYPE_BGR_8 : TYPE_BGRA_8;
      cmsHTRANSFORM Transform =
          L->cmsCreateTransform(SrcProfile, Layout, DstProfile, Layout, INTENT_PERCEPTUAL, PrecalcFlags[Mode]);
      if (Transform) {
        // Each row is converted in a buffer holding a copy of the source row: a block moved
        // within one bitmap never reads pixels it has already written, and the alpha bytes,
        // which the library leaves alone, come along from the source.
        std::vector<uint8_t> Buffer(RowBytes);
        ForEachBlockRow(SameBitmap, Y, Y2, H, [&](int32_t I) {
          std::memcpy(Buffer.data(), SrcRow(I), RowBytes);
          L->cmsDoTransform(Transform, Buffer.data(), Buffer.data(), static_cast<cmsUInt32Number>(W));
          std::memcpy(DstRow(I), Buffer.data(), RowBytes);
        });
        L->cmsDeleteTransform(Transform);
        Converted = true;
      }
    }
    if (DstProfile) L->cmsCloseProfile(DstProfile);
    if (SrcProfile) L->cmsCloseProfile(SrcProfile);
  }
  if (!Converted && !(SameBitmap && X == X2 && Y == Y2))
    ForEachBlockRow(SameBitmap, Y, Y2, H, [&](int32_t I) { std::memmove(DstRow(I), SrcRow(I), RowBytes); });
  return Converted;
}
