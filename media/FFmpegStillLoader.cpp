/*
 * Decodes the first frame of a still image with a short-lived TFFMpegVideo and wraps the resulting
 * bitmap in a store. The pixel bound taken from the file's size is set before the probe and
 * checked again before the decode. Success may free the stream; failure leaves it with the caller,
 * back at its starting position.
 */
#include "media/FFmpegStillLoader.h"

#include <algorithm>
#include <string_view>

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/loaders/DecodeLimits.h"
#include "foundation/PathText.h"
#include "imaging/SysBitmapStore.h"
#include "imaging/loaders/GifLoader.h"
#include "media/FFMpegVideo.h"
#include "media/FFmpegStart.h"

// For example, 8000 x 8000 is 64,000,000 pixels, more than the 16,777,216 allowed for a file of
// any size, so the file must hold at least 64,000,000 / 4096 = 15,625 bytes.
bool StillSizeAllowed(int64_t Width, int64_t Height, int64_t FileBytes, const std::u16string& FileName) {
  const int64_t Pixels = Width * Height;
  std::u16string Why;
  // Tested first because two unknown sides of -1 multiply to 1 pixel, which the test against the
  // file's size would let through.
  if (Width < 1 || Height < 1)
    Why = u"that the probe could decode within the bound of the file's size";
  else if (!DecodeSizeAllowed(Width, Height))
    Why = u"is too large to decode";
  else if (Pixels > FramePixelsAllowedFor(FileBytes))
    Why = u"is more than a file of " + IntToStr(FileBytes) + u" bytes can hold";
  if (Why.empty()) return true;
  if (Width < 1 || Height < 1)
    GetLog()->Log(u"ffmpeg: the picture of " + FileName + u" has no size " + Why + u"; declined");
  else
    GetLog()->Log(u"ffmpeg: the picture of " + FileName + u" declares " + IntToStr(Width) + u" x " + IntToStr(Height) +
                  u" pixels, which " + Why + u"; declined");
  return false;
}

void RegisterFFmpegImageLoader(const std::vector<std::u16string>& Extensions) {
  std::vector<std::u16string_view> Views(Extensions.begin(), Extensions.end());
  RegisterImageLoader(LoadFFmpegStill, Views);
}

TRef<TBitmapStore> LoadFFmpegStill(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                   const TLevelHookFactory& LevelHookFactory) {
  if (!Stream || !InitFFmpeg()) return nullptr;
  // The image may begin partway into the stream, so its size is counted from here and a failure
  // returns here.
  const int64_t Start = Stream->GetPosition();
  TRef<TSysBitmap> Bitmap;
  {
    // The enclosing block drops this reference before the stream is rewound or freed below, as the
    // decoder uses the stream without owning it.
    auto Video = MakeRef<TFFMpegVideo>();
    Video->RequestHW = false;  // stills never use a hardware decoder
    // The probe may decode the picture: no more pixels than the file may declare.
    const int64_t FileBytes = Stream->GetSize() - Start;
    Video->Input->MaxPixels = FramePixelsAllowedFor(FileBytes);
    // The extension hints FFmpeg's probe; the data come from the stream.
    if (Video->Open(Stream, ExtractExt(FileName))) {
      // The order matters: nothing is decoded before the size is accepted, and OutputFrame is
      // tested because DecodeFrame can succeed without setting it. A failure before the copy
      // leaves Bitmap null; a failed copy clears it, so no partly filled bitmap gets out.
      if (StillSizeAllowed(Video->StreamInfo.Width, Video->StreamInfo.Height, FileBytes, FileName) &&
          Video->DecodeFrame(0) && Video->OutputFrame &&
          ReuseOrCreateSizedBitmap(Bitmap, {Video->PixelFormat, Video->Width, Video->Height}) &&
          !Video->CopyFrameTo(Bitmap.Get()))
        Bitmap = nullptr;
      Video->Close();
    }
  }
  // The stream is not freed here even when OwnsStream is set, so the caller still has it after a
  // null result.
  if (!Bitmap) {
    Stream->SetPosition(Start);
    return nullptr;
  }
  auto Store = MakeRef<TWrapperBitmapStore>(FileName, Bitmap.Detach(), true, LevelHookFactory);
  if (OwnsStream) Stream->Free();
  return Store;
}
