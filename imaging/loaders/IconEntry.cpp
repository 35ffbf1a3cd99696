/*
 * Tells PNG from DIB by the signature and hands a decoded DIB's reference on to the new image.
 */
#include "imaging/loaders/IconEntry.h"

#include "imaging/ImageLoaders.h"
#include "imaging/loaders/BmpDecoder.h"

TRef<TImage> ReadIconImage(TStream* Stream) {
  if (StartsWithPngSignature(Stream)) return LoadImage(Stream, u".png");
  TRef<TDirectBitmap> Bitmap = DecodeIconDib(Stream);
  if (!Bitmap) return nullptr;
  return ImageFromBitmapHook(Bitmap.Detach(), true, u"");
}
