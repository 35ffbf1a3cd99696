/*
 * Works out a proportional size and renders an image at it. RenderImageToDIB picks a mip level,
 * has the image's store deliver it with or without alpha, passes the level's own size through
 * FitSize, and then draws it either bilinearly to 24 bits or by area resampling to 32.
 */
#include "appframe/ImageFit.h"

#include <algorithm>
#include <cmath>

#include "foundation/Assert.h"
#include "imaging/BitmapStore.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBilinearDrawer.h"
#include "imaging/SysBitmapResize.h"

TPoint FitSize(int32_t SrcWidth, int32_t SrcHeight, int32_t MaxWidth, int32_t MaxHeight) {
  // For 400x300 in 100x100, Fx is 0.25 and Fy 0.333, so the width takes its maximum and the height
  // becomes 75. Equal scales use the second branch.
  const double Fx = static_cast<double>(MaxWidth) / SrcWidth;
  const double Fy = static_cast<double>(MaxHeight) / SrcHeight;
  // nearbyint rounds half to even in the default rounding mode. A product without a value
  // (0 x infinity, anything x NaN) cannot become an integer: no size then.
  if (Fy > Fx) {
    const double H = std::nearbyint(SrcHeight * Fx);
    if (!std::isfinite(H)) return {0, 0};
    return {MaxWidth, static_cast<int32_t>(std::min(H, static_cast<double>(MaxHeight)))};
  }
  const double W = std::nearbyint(SrcWidth * Fy);
  if (!std::isfinite(W)) return {0, 0};
  return {static_cast<int32_t>(std::min(W, static_cast<double>(MaxWidth))), MaxHeight};
}

TRef<TFastDIB> RenderImageToDIB(TImage* Image, int32_t Width, int32_t Height, uint32_t Background, bool NoUpscale,
                                bool Opaque) {
  VYK_ASSERT(Width >= 1 && Height >= 1, u"RenderImageToDIB: Width and Height must be at least 1");
  if (!Image) return nullptr;
  const TImageParams& Params = Image->Params();
  const bool HasAlpha = Params.PixelFormat && Params.PixelFormat->HasAlpha;
  const int32_t Level = MipLevelForSize(Params.Size, Width, Height);
  auto* Bitmap = dynamic_cast<TSysBitmap*>(Image->Store()->GetLevelBitmap(
      Level, HasAlpha ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8, &TSysBitmap::ClassInfo));
  if (!Bitmap || Bitmap->Width() < 1 || Bitmap->Height() < 1) return nullptr;

  const int32_t BW = Bitmap->Width(), BH = Bitmap->Height();
  TPoint Size = FitSize(BW, BH, Width, Height);
  // A 32x32 level in a 100x100 box would fit as 100x100 and goes back to 32x32 here.
  if (NoUpscale && BW < Size.X && BH < Size.Y) Size = {BW, BH};
  // Extreme proportions can round a side to 0: a 1000x1 level in 100x100 fits as 100x0 and gives
  // nil.
  if (Size.X < 1 || Size.Y < 1) return nullptr;

  auto DIB = MakeRef<TFastDIB>();
  if (!HasAlpha || Opaque) {
    DIB->SetSize(Size.X, Size.Y, 24);
    if (HasAlpha) {
      const TFColor Fill{static_cast<uint8_t>(Background), static_cast<uint8_t>(Background >> 8),
                         static_cast<uint8_t>(Background >> 16)};
      for (int32_t Y = 0; Y < Size.Y; ++Y) std::fill_n(DIB->Row24(Y), Size.X, Fill);
    }
    auto Target = MakeRef<TDibBitmap>(DIB.Get(), false);
    auto Drawer = MakeRef<TBilinearDrawer>(8, 8);
    Drawer->SetImage(Bitmap, false);
    // The two vectors are the target steps per source pixel: 400 pixels drawn 100 wide give 0.25.
    Drawer->Prepare({0, 0, Size.X, Size.Y}, {0, 0}, {static_cast<float>(static_cast<double>(Size.X) / BW), 0},
                    {0, static_cast<float>(static_cast<double>(Size.Y) / BH)});
    Drawer->Draw(*Target);
  } else {
    DIB->SetSize(Size.X, Size.Y, 32);
    auto Target = MakeRef<TDibBitmap>(DIB.Get(), false);
    // The mask clears the alpha byte, so 0xFF336699 becomes the transparent fill 0x00336699.
    AreaResizeBitmap(*Target, *Bitmap, {0, 0, Size.X, Size.Y}, {0, 0, BW, BH}, Background & 0x00FFFFFFu);
  }
  return DIB;
}
