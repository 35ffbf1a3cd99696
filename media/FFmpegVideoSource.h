#pragma once
// TVideoSource2: the frame source of every video file that is not a GIF. It wraps one
// TFFMpegVideo and chooses the decoder's thread count. Frame number N stands for the moments
// that round to N frame durations into the video (at the nominal rate): the frame it gives is
// the last one whose own time is at or before the end of that stretch, so a video whose rate
// varies keeps to its own times, and a constant-rate video gives its N-th frame. It decodes
// forward for steps of up to 0.1 s and for steps that pass no key frame, and seeks for other
// jumps. The hardware decoder slots (at most 10 at once) are kept as logic: no hardware
// decoder exists here, so the factory never asks for one.
#include <cstdint>
#include <string>

#include "media/FFMpegVideo.h"
#include "media/FrameSource.h"

// A step forward the container's index cannot vouch for decodes on up to this far (microseconds).
constexpr int64_t MaxBlindStepUs = 2000000;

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
  int32_t CurrentFrame = -1;   // the frame number last made current
  int32_t LastFrameLimit = 0;  // the number of the last frame; 0: not known

 private:
  bool OpenDecoder();
  // The end of the moments frame number N stands for, (N + 0.5) frame durations, in
  // microseconds: the latest frame time N shows.
  int64_t ShownUntil(int32_t N) const;
  // Decoding on from the current frame to Time beats seeking: a step of up to 0.1 s, or one
  // that passes no key frame (by the container's index; without the index covering Time, for
  // steps of up to MaxBlindStepUs).
  bool DecodesOnTo(int64_t Time) const;
  TRef<TFFVideoFormatConvertor> FYUVConvertor, FBitmapConvertor, FRGBConvertor;
};

// The factory stored in CreateFrameSourceHook: a TVideoSource2, or null when FFmpeg cannot open
// or decode the file (an owned stream is then released).
TRef<TFrameSource> CreateFFmpegFrameSource(TStream* Stream, bool OwnsStream, const std::u16string& FileName,
                                           bool AllowHW, bool AllowThreads);
