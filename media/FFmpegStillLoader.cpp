#include "media/FFmpegStillLoader.h"

#include <string_view>

#include "foundation/PathText.h"
#include "imaging/SysBitmapStore.h"
#include "imaging/loaders/GifLoader.h"
#include "media/FFMpegVideo.h"
#include "media/FFmpegStart.h"

void RegisterFFmpegImageLoader(const std::vector<std::u16string>& Extensions) {
  std::vector<std::u16string_view> Views(Extensions.begin(), Extensions.end());
  RegisterImageLoader(LoadFFmpegStill, Views);
}

TRef<TBitmapStore> LoadFFmpegStill(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                   const TLevelHookFactory& LevelHookFactory) {
  if (!Stream || !InitFFmpeg()) return nullptr;
  const int64_t Start = Stream->GetPosition();
  TRef<TSysBitmap> Bitmap;
  {
    auto Video = MakeRef<TFFMpegVideo>();
    Video->RequestHW = false;  // stills never use a hardware decoder
    // The extension hints FFmpeg's probe; the data come from the stream.
    if (Video->Open(Stream, ExtractExt(FileName))) {
      if (Video->DecodeFrame(0) && Video->OutputFrame &&
          ReuseOrCreateSizedBitmap(Bitmap, {Video->PixelFormat, Video->Width, Video->Height}) &&
          !Video->CopyFrameTo(Bitmap.Get()))
        Bitmap = nullptr;
      Video->Close();
    }
  }
  if (!Bitmap) {
    Stream->SetPosition(Start);
    return nullptr;
  }
  auto Store = MakeRef<TWrapperBitmapStore>(FileName, Bitmap.Detach(), true, LevelHookFactory);
  if (OwnsStream) Stream->Free();
  return Store;
}
