/*
 * Serves mip levels: the source is asked first, and a level it lacks is built from the one above.
 * GetMipLevel fetches that upper level through GetLevelBitmap, halves it in a working format
 * chosen by the image's alpha, and converts back if needed. The level hook sees only levels the
 * source gave, not halved ones.
 */
#include "imaging/SysBitmapStore.h"

#include "foundation/Assert.h"
#include "imaging/DirectBitmap.h"
#include "imaging/SysBitmapUtils.h"

namespace {

// Checks the pointer inside the initialiser list, where the base class needs its size and format
// before the constructor body runs.
TBitmap* AssignedBitmap(TBitmap* Bitmap) {
  VYK_ASSERT(Bitmap, "");
  return Bitmap;
}

}  // namespace

TSysBitmapStore::TSysBitmapStore(std::u16string FileName, TPoint Size, TPixelFormat* PixelFormat,
                                 const TLevelHookFactory& LevelHookFactory) {
  FParams.FileName = std::move(FileName);
  FParams.Size = Size;
  FParams.PixelFormat = PixelFormat;
  // Called last because the factory may change FParams, whose format GetMipLevel reads later.
  if (LevelHookFactory) FLevelHook = LevelHookFactory(&FParams);
}

TBitmap* TSysBitmapStore::MatchLevelBitmap(TBitmap* Bitmap, TBitmapClass BitmapClass, TPixelFormat* PixelFormat) {
  auto* Wrapper = dynamic_cast<TSysDirectWrapper*>(Bitmap);
  if (Wrapper && BitmapClass && BitmapClassInheritsFrom(BitmapClass, &TDirectBitmap::ClassInfo)) {
    TDirectBitmap* Inner = Wrapper->Bitmap();
    if (Inner && Inner->IsCompatible(PixelFormat, BitmapClass)) return Inner;
  }
  return TBitmapStore::MatchLevelBitmap(Bitmap, BitmapClass, PixelFormat);
}

void TSysBitmapStore::GetMipLevel(TMipLevel& Result, int32_t Level, TPixelFormat* PixelFormat,
                                  TBitmapClass BitmapClass) {
  VYK_ASSERT(Level >= 0, "TSysBitmapStore.GetMipLevel - Index<0");
  Result = {nullptr, false, Level};
  GetSourceLevel(Result, Level);
  if (Result.Bitmap) {
    Result.Bitmap->SetOnProgress(OnProgress());
    if (FLevelHook) {
      FLevelHook(this, Result);
      // The hook may have put another bitmap in Result, or none.
      if (Result.Bitmap) Result.Bitmap->SetOnProgress(OnProgress());
    }
    return;
  }
  if (Level == 0) return;  // nothing to halve: the source must give level 0

  // Halving works on 24-bit pixels, or on premultiplied 32-bit pixels for images with alpha.
  const bool HasAlpha = FParams.PixelFormat && FParams.PixelFormat->HasAlpha;
  TPixelFormat* const SrcFmt = HasAlpha ? PixelFormatA8r8g8b8 : PixelFormatR8G8B8;
  TPixelFormat* const DstFmt = !HasAlpha ? PixelFormatR8G8B8
                               : PixelFormat == PixelFormatA8r8g8b8 ? PixelFormatA8r8g8b8
                                                                    : PixelFormatA8R8G8B8;
  TSysBitmap* Src = nullptr;
  // Declared out here because Src may point to it until the halving is done.
  TRef<TSysBitmap> Premultiplied;  // level 0 premultiplied for this call only, never cached
  if (Level == 1) {
    TBitmap* Top = GetLevelBitmap(0, nullptr, nullptr);
    auto* SysTop = dynamic_cast<TSysBitmap*>(Top);
    if (SysTop && Top->PixelFormat() == SrcFmt) {
      Src = SysTop;
    } else if (SrcFmt == PixelFormatA8r8g8b8) {
      Premultiplied = CreateSysBitmapOfSize(Top->Size(), SrcFmt);
      VYK_ASSERT(Premultiplied, "");
      Premultiplied->AssignFrom(*Top);
      Src = Premultiplied.Get();
    }
  }
  // Reached for levels from 2 on, and for a level 0 without alpha that is not a 24-bit system
  // bitmap.
  if (!Src) Src = static_cast<TSysBitmap*>(GetLevelBitmap(Level - 1, SrcFmt, &TSysBitmap::ClassInfo));

  // Rounds up, so 5 x 3 becomes 3 x 2 and a side of 1 stays 1.
  const int32_t W = (Src->Width() + 1) / 2, H = (Src->Height() + 1) / 2;
  TRef<TSysBitmap> Dst;
  // The caller's class is used only when the format asked for is the one made here; otherwise the
  // result may differ from the request.
  if ((!PixelFormat || PixelFormat == DstFmt) && BitmapClass &&
      BitmapClassInheritsFrom(BitmapClass, &TSysBitmap::ClassInfo) && CreateBitmapHook)
    Dst = RefCast<TSysBitmap>(CreateBitmapHook(W, H, DstFmt, BitmapClass, nullptr, {}));
  if (!Dst) Dst = CreateSysBitmap(W, H, DstFmt);
  VYK_ASSERT(Dst, "");
  Dst->SetOnProgress(OnProgress());

  switch (SrcFmt->BitsPerPixel) {
    case 24:
      DownsampleHalf24(*Src, *Dst);
      break;
    case 32:
      if (SrcFmt == DstFmt) {
        DownsampleHalf32(*Src, *Dst);
      } else {
        // Colours are averaged while premultiplied, so fully transparent pixels add nothing;
        // averaging straight colours would let their hidden colour bleed into edges.
        TRef<TSysBitmap> Halved = CreateSysBitmap(W, H, SrcFmt);
        VYK_ASSERT(Halved, "");
        DownsampleHalf32(*Src, *Halved);
        Dst->AssignFrom(*Halved);  // back to straight alpha
      }
      break;
    default:
      VYK_FAIL("");
  }
  Result = {std::move(Dst), true, Level};
}

TWrapperBitmapStore::TWrapperBitmapStore(std::u16string FileName, TBitmap* Bitmap, bool OwnsBitmap,
                                         const TLevelHookFactory& LevelHookFactory)
    : TSysBitmapStore(std::move(FileName), AssignedBitmap(Bitmap)->Size(), AssignedBitmap(Bitmap)->PixelFormat(),
                      LevelHookFactory),
      FBitmap(Bitmap),
      FOwnsBitmap(OwnsBitmap) {}

void TWrapperBitmapStore::Dispose() {
  // Cleared first, so a second Dispose frees nothing.
  TBitmap* Bitmap = std::exchange(FBitmap, nullptr);
  if (FOwnsBitmap && Bitmap) Bitmap->Free();
  TSysBitmapStore::Dispose();
}

void TWrapperBitmapStore::GetSourceLevel(TMipLevel& Result, int32_t Level) {
  if (Level == 0 && FBitmap) Result = {ShareRef(FBitmap), false, 0};
}
