#pragma once
// TVideoSource2: the frame source of every video file that is not a GIF. It wraps one
// TFFMpegVideo, chooses the decoder's thread count, maps frame indexes to times, decodes forward
// for steps of up to 0.1 s and seeks for jumps. The hardware decoder slots (at most 10 at once)
// are kept as logic: no hardware decoder exists here, so the factory never asks for one.
#include <cstdint>
#include <string>

#include "media/FFMpegVideo.h"
#include "media/FrameSource.h"

// At most this many sources hold a hardware decoder slot.
constexpr int32_t MaxHWDecoders = 10;
// Takes a slot; false (and nothing taken) when all are held.
bool AcquireHWDecoder();
void ReleaseHWDecoder();
// Slots held now.
int32_t HWDecodersInUse();

// The processor count the thread choice reads (ProcessorCount unless replaced, for tests).
extern int (*VideoProcessorCount)();
// The thread count a source asks its decoder for: the processor count for codecs with threaded
// decoders when threads are allowed (8 becoming 6), else 1.
int32_t VideoThreadCount(bool SupportsThreads, bool AllowThreads);

// The name of an FFmpeg pixel format as the player reports it ("YUV420P", "Unknown #26").
std::u16string VideoPixelFormatName(int32_t Format);
// The player's codec name of an FFmpeg codec id ("H264", "OTHER").
std::u16string VideoCodecName(int32_t CodecId);

// The FFmpeg frame source.
class TVideoSource2 : public TFrameSource {
 public:
  TVideoSource2(TStream* Stream, bool OwnsStream, const std::u16string& FileName, bool AllowHW, bool AllowThreads);
  void Dispose() override;
  bool SeekFrame(int32_t Index) override;
  std::u16string GetPixelFormatName() override;
  bool GetFrame(TYUVImage* Image) override;
  bool GetFrameBitmap(TBitmap* Bitmap) override;
  bool IsHardware() override { return UseHW; }

  std::u16string FileName;
  int64_t StartPosition = 0;
  TStream* Stream = nullptr;
  bool OwnsStream = false;
  bool UseHW = false;
  bool HasFirstFrame = false;
  int32_t HWErrors = 0;
  bool AllowThreads = false;
  TRef<TFFMpegVideo> Video;  // null after a failed open
  double FrameDurationUs = 0;
  double FramesPerUs = 0;
  int32_t CurrentFrame = -1;
  int32_t LastFrameLimit = 0;  // 0: none

 private:
  bool OpenDecoder();
  TRef<TFFVideoFormatConvertor> FYUVConvertor, FBitmapConvertor, FRGBConvertor;
};

// The factory stored in CreateFrameSourceHook: a TVideoSource2, or null when FFmpeg cannot open
// or decode the file (an owned stream is then released).
TRef<TFrameSource> CreateFFmpegFrameSource(TStream* Stream, bool OwnsStream, const std::u16string& FileName,
                                           bool AllowHW, bool AllowThreads);
