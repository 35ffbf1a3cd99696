#pragma once
// FFmpeg in the audio-source machinery: the link of the source chain that plays any audio file
// FFmpeg reads (TFFMpegAudioSource over a TFFMpegAudio), the conversion hook that turns one
// PCM format into another with swresample (TFFMpegAudioConverter), and the mappings between
// TAudioFormat and FFmpeg's sample formats and channel layouts.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/Stream.h"
#include "media/AudioSource.h"
#include "media/FFMpegAudio.h"

// The pair (BitsPerSample, Flags) of an FFmpeg sample format; (0, 0) for an unknown one.
std::pair<int32_t, uint8_t> SampleKindOfAV(int32_t Format);
// The FFmpeg sample format of F's width and flags; -1 when FFmpeg has none (24 bits).
int32_t AVSampleFormatOf(const TAudioFormat& F);
// FFmpeg's channel mask of a speaker mask: bits 0 to 17 as they are, 18 to 24 to FFmpeg's
// bits 29 to 35 (stereo left ... second low-frequency channel).
uint64_t ChannelLayoutOfMask(int32_t ChannelMask);
// The reverse: (Channels, ChannelMask) of the bits that map.
std::pair<int32_t, int32_t> ChannelsOfLayout(uint64_t Layout);
bool IsPlanarFormat(const TAudioFormat& F);
// The decoder's output format: mono (mask 4), stereo (mask 3), other counts (0, 0).
TAudioFormat FFAudioFormatOf(const TFFMpegAudio& Decoder);

// The result of InitFFmpeg.
bool FFmpegReady();

// A source playing Stream's first audio stream from StartMs at the file's own rate in 16-bit
// samples; nil when FFmpeg is missing or does not read it, when it has no audio stream, no
// decoder for it or a rate outside MinAudioSampleRate to MaxAudioSampleRate (logged), or when
// it is not longer than StartMs. On nil the stream's position is put back.
TRef<TAudioSource> CreateFFmpegAudioSource(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                           double StartMs);
// The link of the source chain: CreateFFmpegAudioSource, else the link it was put in front of.
TRef<TAudioSource> FFmpegAudioSourceHook(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                         double StartMs);
// The conversion hook: a TFFMpegAudioConverter, or nil for planar formats, widths FFmpeg has
// no format for, rates whose blocks would be too large or that the resampler refuses (logged),
// or without FFmpeg.
TRef<TAudioSource> FFmpegConvertHook(TRef<TAudioSource>& Source, const TAudioFormat& Target);
// Puts FFmpegAudioSourceHook in front of the source chain and FFmpegConvertHook into the
// conversion hook.
void InstallFFmpegAudioHooks();

// The PCM of one decoder, chunk by chunk (the decoder is owned, the stream held).
class TFFMpegAudioSource : public TBlockAudioSource {
 public:
  // Seeks the decoder to StartMs when it is positive; the chunk found there comes first.
  TFFMpegAudioSource(TRef<TFFMpegAudio> Decoder, TStream* Stream, double StartMs);
  void Dispose() override;
  TFFMpegAudio* Decoder() const { return FDecoder.Get(); }

 protected:
  int32_t GetBlock(const uint8_t*& Data) override;

 private:
  TRef<TFFMpegAudio> FDecoder;
  TRef<TStream> FStream;
  bool FChunkPending = false;  // the seek's chunk is not delivered yet
};

// Converts a source to another PCM format with swresample, in blocks of k x Ratio.Num input
// frames and k x Ratio.Den output frames (at least 1024 output frames). The resampler is
// primed once with a block of zeros whose output is dropped, so every block comes out whole.
class TFFMpegAudioConverter : public TBlockAudioSource {
 public:
  TFFMpegAudioConverter(TRef<TAudioSource> Source, const TAudioFormat& Target);
  void Dispose() override;

  // False when the resampler could not be made for these formats (logged): nothing is read.
  bool Ready() const { return FResampler != nullptr; }
  // Source rate / target rate in lowest terms.
  TFraction Ratio() const { return FRatio; }
  int32_t InBytes() const { return FInBytes; }
  int32_t OutBytes() const { return FOutBytes; }
  // Bytes of one input and one output block for these formats; false when a block would pass
  // MaxConverterBlockBytes or a rate is not positive.
  static bool BlockBytes(const TAudioFormat& From, const TAudioFormat& To, int32_t& In, int32_t& Out);

 protected:
  int32_t GetBlock(const uint8_t*& Data) override;

 private:
  TRef<TAudioSource> FSource;
  TFraction FRatio;
  int32_t FInBytes = 0, FOutBytes = 0;
  std::vector<uint8_t> FInBuffer, FOutBuffer;
  SwrContext* FResampler = nullptr;
};

// The largest block a converter allocates.
constexpr int32_t MaxConverterBlockBytes = 16 << 20;
