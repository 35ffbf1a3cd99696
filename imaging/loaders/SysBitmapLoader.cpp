/*
 * Decodes the BMP while loading and hands the bitmap through a wrapper to a store, which then no
 * longer needs the stream.
 */
#include "imaging/loaders/SysBitmapLoader.h"

#include "imaging/ImageLoaders.h"
#include "imaging/loaders/BmpDecoder.h"
#include "imaging/loaders/LoadFailure.h"

TRef<TBitmapStore> LoadBmp(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                           const TLevelHookFactory& LevelHookFactory) {
  const int64_t Start = Stream->GetPosition();
  TRef<TBitmapStore> Store;
  try {
    if (TRef<TDirectBitmap> Bitmap = DecodeBmp(Stream, true)) {
      TRef<TSysDirectWrapper> Wrapper(new TSysDirectWrapper(Bitmap.Detach(), true));
      Store = TRef<TBitmapStore>(new TWrapperBitmapStore(FileName, Wrapper.Detach(), true, LevelHookFactory));
    }
  } catch (...) {
    LogLoadException(u"BMP", FileName);
    Store = nullptr;
  }
  // A nil decode and a caught exception both end here, rewound to Start, which need not be 0.
  if (!Store) {
    Stream->SetPosition(Start);
    return nullptr;
  }
  // Released only on success; after nil the caller still holds the stream.
  if (OwnsStream) RefRelease(Stream);
  return Store;
}

void InitializeSysBitmapLoader() { RegisterImageLoader(LoadBmp, {u".bmp", u".dib"}); }
