/*
 * Renders a blurred mask from the image's level 0 through the owned drop shadow, then paints it
 * row by row into a new ARGB bitmap. Blur and painting share one progress callback, and
 * ImageFromBitmapHook must be assigned before the result can be wrapped.
 */
#include "imaging/ShadowProducer.h"

#include <cstring>

#include "foundation/Assert.h"
#include "imaging/PixelFormat.h"

TShadowProducer::TShadowProducer(const TResampleProgress& Progress)
    : FProgress(Progress), FShadow(MakeRef<TDropShadow>(Progress)) {}

void TShadowProducer::Dispose() {
  FShadow = nullptr;
  TRefObject::Dispose();
}

TRef<TImage> TShadowProducer::MakeShadow(TImage& Image) {
  auto* Source = dynamic_cast<TSysBitmap*>(
      Image.Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, &TSysBitmap::ClassInfo));
  VYK_ASSERT(Source && Source->GetBytesPerPixel() == 4, "");
  // Passed on at each call, so this replaces a blur set directly through Shadow().
  FShadow->SetBlur(FBlur);
  FShadow->Render(*Source);
  TSysBitmap* Mask = FShadow->ResultMask();
  VYK_ASSERT(Mask && Mask->GetBytesPerPixel() == 1, "");

  TRef<TSysBitmap> Result = CreateSysBitmap(Mask->Width(), Mask->Height(), PixelFormatA8R8G8B8);
  VYK_ASSERT(Result, "");
  const uint32_t ColorAlpha = FColor >> 24;
  const uint32_t Clear = FColor & 0x00FFFFFFu;
  for (int32_t Y = 0; Y < Mask->Height(); ++Y) {
    const uint8_t* M = Mask->ScanLine(Y);
    uint8_t* Out = Result->ScanLine(Y);
    for (int32_t X = 0; X < Mask->Width(); ++X, Out += 4) {
      // Only alpha is scaled: colour alpha 128 and mask 100 give 12800 / 255 = 50.
      const uint32_t V = M[X] == 255 ? FColor : Clear | (ColorAlpha * M[X] / 255) << 24;
      std::memcpy(Out, &V, 4);
    }
    if (ProgressStopped(FProgress, this)) return nullptr;
  }
  VYK_ASSERT(ImageFromBitmapHook, "");
  return ImageFromBitmapHook(Result.Detach(), true, Image.Params().FileName);
}
