#include "media/FFMpegAudioSource.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "media/AudioSourceFactory.h"
#include "media/FFmpegStart.h"

namespace {
namespace ffaudiosource_impl {

// The link the FFmpeg link was put in front of.
TCreateAudioSourceFunc SavedCreateHook = nullptr;

// FFmpeg's channel bits of speaker-mask bits 18 to 24.
constexpr uint64_t HighSpeakerBits[] = {AV_CH_STEREO_LEFT,         AV_CH_STEREO_RIGHT,         AV_CH_WIDE_LEFT,
                                        AV_CH_WIDE_RIGHT,          AV_CH_SURROUND_DIRECT_LEFT, AV_CH_SURROUND_DIRECT_RIGHT,
                                        AV_CH_LOW_FREQUENCY_2};

// F's channel layout: the one of its mask, or the default of its channel count when the mask
// names no channels or not as many as F has.
void LayoutOfFormat(const TAudioFormat& F, AVChannelLayout& L) {
  const uint64_t Mask = ChannelLayoutOfMask(F.ChannelMask);
  if (Mask == 0 || std::popcount(Mask) != F.Channels || ff::av_channel_layout_from_mask(&L, Mask) < 0)
    ff::av_channel_layout_default(&L, F.Channels);
}

}  // namespace ffaudiosource_impl
}  // namespace

std::pair<int32_t, uint8_t> SampleKindOfAV(int32_t Format) {
  switch (Format) {
    case AV_SAMPLE_FMT_U8: return SampleKindOf(8, 0);
    case AV_SAMPLE_FMT_S16: return SampleKindOf(16, afSigned);
    case AV_SAMPLE_FMT_S32: return SampleKindOf(32, afSigned);
    case AV_SAMPLE_FMT_FLT: return SampleKindOf(32, afSigned | afFloat);
    case AV_SAMPLE_FMT_DBL: return SampleKindOf(64, afSigned | afFloat);
    case AV_SAMPLE_FMT_U8P: return SampleKindOf(8, afPlanar);
    case AV_SAMPLE_FMT_S16P: return SampleKindOf(16, afSigned | afPlanar);
    case AV_SAMPLE_FMT_S32P: return SampleKindOf(32, afSigned | afPlanar);
    case AV_SAMPLE_FMT_FLTP: return SampleKindOf(32, afSigned | afFloat | afPlanar);
    case AV_SAMPLE_FMT_DBLP: return SampleKindOf(64, afSigned | afFloat | afPlanar);
    case AV_SAMPLE_FMT_S64: return SampleKindOf(64, afSigned);
    case AV_SAMPLE_FMT_S64P: return SampleKindOf(64, afSigned | afPlanar);
    default: return SampleKindOf(0, 0);
  }
}

int32_t AVSampleFormatOf(const TAudioFormat& F) {
  const bool Planar = F.Flags & afPlanar;
  if (F.Flags & afFloat) {
    if (F.BitsPerSample == 32) return Planar ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
    if (F.BitsPerSample == 64) return Planar ? AV_SAMPLE_FMT_DBLP : AV_SAMPLE_FMT_DBL;
  } else if (F.Flags & afSigned) {
    if (F.BitsPerSample == 16) return Planar ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S16;
    if (F.BitsPerSample == 32) return Planar ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S32;
    if (F.BitsPerSample == 64) return Planar ? AV_SAMPLE_FMT_S64P : AV_SAMPLE_FMT_S64;
  } else if (F.BitsPerSample == 8) {
    return Planar ? AV_SAMPLE_FMT_U8P : AV_SAMPLE_FMT_U8;
  }
  return -1;
}

uint64_t ChannelLayoutOfMask(int32_t ChannelMask) {
  const auto M = static_cast<uint32_t>(ChannelMask);
  uint64_t L = M & 0x3FFFFu;
  for (int I = 0; I < 7; ++I)
    if (M & (1u << (18 + I))) L |= ffaudiosource_impl::HighSpeakerBits[I];
  return L;
}

std::pair<int32_t, int32_t> ChannelsOfLayout(uint64_t Layout) {
  auto Mask = static_cast<uint32_t>(Layout & 0x3FFFFu);
  for (int I = 0; I < 7; ++I)
    if (Layout & ffaudiosource_impl::HighSpeakerBits[I]) Mask |= 1u << (18 + I);
  return {std::popcount(Mask), static_cast<int32_t>(Mask)};
}

bool IsPlanarFormat(const TAudioFormat& F) { return F.Flags & afPlanar; }

TAudioFormat FFAudioFormatOf(const TFFMpegAudio& Decoder) {
  TAudioFormat F;
  F.SampleRate = Decoder.OutSampleRate();
  const auto [Bits, Flags] = SampleKindOfAV(Decoder.OutSampleFormat());
  F.BitsPerSample = Bits;
  F.Flags = Flags;
  if (Decoder.OutChannels() == 1) {
    F.Channels = 1;
    F.ChannelMask = MonoChannelMask;
  } else if (Decoder.OutChannels() == 2) {
    F.Channels = 2;
    F.ChannelMask = StereoChannelMask;
  }
  return F;
}

bool FFmpegReady() { return InitFFmpeg(); }

TRef<TAudioSource> CreateFFmpegAudioSource(TStream* Stream, const std::u16string& FileName, bool, double StartMs) {
  if (!Stream || !InitFFmpeg()) return nullptr;
  const int64_t P0 = Stream->GetPosition();
  if (Stream->GetSize() == 0) return nullptr;
  auto Decoder = MakeRef<TFFMpegAudio>();
  // The output stays 16-bit signed, at the file's own rate, and mono for a mono file.
  const bool Opened = Decoder->Open(Stream, FileName, true);
  bool Usable = Opened && Decoder->AudioStreamCount() >= 1;
  if (Usable) {
    // What the stream declares is outside input: a stream no decoder reads, or a rate no real
    // recording has (which would cost the resampler minutes and gigabytes), is refused here.
    const TAudioStreamInfo& I = Decoder->StreamInfo();
    if (I.CodecName.empty()) {
      GetLog()->Log(u"ffmpeg: no decoder for the audio of " + FileName);
      Usable = false;
    } else if (I.SampleRate < MinAudioSampleRate || I.SampleRate > MaxAudioSampleRate) {
      GetLog()->Log(u"ffmpeg: the audio of " + FileName + u" declares " + IntToStr(I.SampleRate) +
                    u" Hz, outside " + IntToStr(MinAudioSampleRate) + u" to " + IntToStr(MaxAudioSampleRate) +
                    u" Hz; refused");
      Usable = false;
    }
  }
  if (!Usable || static_cast<double>(Decoder->Duration()) <= StartMs * 1000 ||
      IsPlanarFormat(FFAudioFormatOf(*Decoder))) {
    Decoder->Close();
    Stream->SetPosition(P0);
    return nullptr;
  }
  // The source takes its own reference to the stream (CreateAudioSource drops an owned one).
  return MakeRef<TFFMpegAudioSource>(std::move(Decoder), Stream, StartMs);
}

TRef<TAudioSource> FFmpegAudioSourceHook(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                         double StartMs) {
  TRef<TAudioSource> R = CreateFFmpegAudioSource(Stream, FileName, OwnsStream, StartMs);
  if (!R && ffaudiosource_impl::SavedCreateHook)
    R = ffaudiosource_impl::SavedCreateHook(Stream, FileName, OwnsStream, StartMs);
  return R;
}

TRef<TAudioSource> FFmpegConvertHook(TRef<TAudioSource>& Source, const TAudioFormat& Target) {
  if (!Source || IsPlanarFormat(Source->Format()) || IsPlanarFormat(Target) || !InitFFmpeg()) return nullptr;
  // Widths swresample has no format for (24 bits) and block sizes beyond the limit are left
  // to the rest of the chain.
  int32_t In = 0, Out = 0;
  if (AVSampleFormatOf(Source->Format()) < 0 || AVSampleFormatOf(Target) < 0 || Source->Format().Channels < 1 ||
      Target.Channels < 1 || !TFFMpegAudioConverter::BlockBytes(Source->Format(), Target, In, Out))
    return nullptr;
  auto C = MakeRef<TFFMpegAudioConverter>(Source, Target);
  if (!C->Ready()) return nullptr;  // logged; the source stays the caller's
  Source = nullptr;
  return C;
}

void InstallFFmpegAudioHooks() {
  ffaudiosource_impl::SavedCreateHook = CreateAudioSourceHook;
  CreateAudioSourceHook = FFmpegAudioSourceHook;
  ConvertAudioSourceHook = FFmpegConvertHook;
}

namespace {
namespace ffaudiosource_impl {
// The decoder, once FFmpeg was found ready.
TRef<TFFMpegAudio> ReadyDecoder(TRef<TFFMpegAudio> D) {
  VYK_ASSERT(FFmpegReady(), "FFMpegDll2 not Inited");
  VYK_ASSERT(D, "TFFMpegAudioSource without a decoder");
  return D;
}
TRef<TAudioSource> ReadySource(TRef<TAudioSource> S) {
  VYK_ASSERT(FFmpegReady(), "FFMpegDll2 not Inited");
  VYK_ASSERT(S, "TFFMpegAudioConverter without a source");
  return S;
}
}  // namespace ffaudiosource_impl
}  // namespace

TFFMpegAudioSource::TFFMpegAudioSource(TRef<TFFMpegAudio> Decoder, TStream* Stream, double StartMs)
    : TBlockAudioSource(FFAudioFormatOf(*ffaudiosource_impl::ReadyDecoder(Decoder)),
                        static_cast<double>(Decoder->Duration()) / 1000.0, StartMs),
      FDecoder(std::move(Decoder)),
      FStream(ShareRef(Stream)) {
  if (StartMs > 0) FChunkPending = FDecoder->Seek(std::llround(StartMs * 1000.0));
}

void TFFMpegAudioSource::Dispose() {
  FDecoder = nullptr;
  FStream = nullptr;
  TBlockAudioSource::Dispose();
}

int32_t TFFMpegAudioSource::GetBlock(const uint8_t*& Data) {
  if (!FDecoder) return 0;
  // The chunk a seek stopped at is the first one of the data.
  if (std::exchange(FChunkPending, false) && FDecoder->ChunkValid() && FDecoder->ChunkSize() > 0) {
    Data = FDecoder->ChunkData();
    return FDecoder->ChunkSize();
  }
  // A packet that converts to nothing is no end of the data.
  while (FDecoder->DecodeChunk()) {
    if (FDecoder->ChunkSize() > 0) {
      Data = FDecoder->ChunkData();
      return FDecoder->ChunkSize();
    }
  }
  return 0;
}

bool TFFMpegAudioConverter::BlockBytes(const TAudioFormat& From, const TAudioFormat& To, int32_t& In, int32_t& Out) {
  In = Out = 0;
  if (From.SampleRate <= 0 || To.SampleRate <= 0) return false;
  const TFraction R = MakeFraction(From.SampleRate, To.SampleRate);
  const int64_t K = 1023 / R.Den + 1;
  const int64_t I = K * R.Num * BlockAlignOf(From);
  const int64_t O = K * R.Den * BlockAlignOf(To);
  if (I <= 0 || O <= 0 || I > MaxConverterBlockBytes || O > MaxConverterBlockBytes) return false;
  In = static_cast<int32_t>(I);
  Out = static_cast<int32_t>(O);
  return true;
}

TFFMpegAudioConverter::TFFMpegAudioConverter(TRef<TAudioSource> Source, const TAudioFormat& Target)
    : TBlockAudioSource(Target, ffaudiosource_impl::ReadySource(Source)->Duration(), Source->GetPositionMs()),
      FSource(std::move(Source)) {
  using namespace ffaudiosource_impl;
  const TAudioFormat& From = FSource->Format();
  FRatio = MakeFraction(From.SampleRate, Target.SampleRate);
  if (FRatio.Num > 0 && FRatio.Den > 0) {
    VYK_ASSERT(BlockBytes(From, Target, FInBytes, FOutBytes), "Cannot size the audio conversion blocks.");
    FInBuffer.assign(static_cast<size_t>(FInBytes), 0);
    FOutBuffer.assign(static_cast<size_t>(FOutBytes), 0);
  }
  AVChannelLayout InLayout{}, OutLayout{};
  LayoutOfFormat(Target, OutLayout);
  LayoutOfFormat(From, InLayout);
  const int R = ff::swr_alloc_set_opts2(&FResampler, &OutLayout, static_cast<AVSampleFormat>(AVSampleFormatOf(Target)),
                                        Target.SampleRate, &InLayout,
                                        static_cast<AVSampleFormat>(AVSampleFormatOf(From)), From.SampleRate, 0, nullptr);
  ff::av_channel_layout_uninit(&InLayout);
  ff::av_channel_layout_uninit(&OutLayout);
  // Formats and rates the resampler does not take come from outside input: the converter is
  // then not Ready (logged), and the hook gives no converter.
  auto FailWith = [this, &From, &Target](const char16_t* Text) {
    if (FResampler) ff::swr_free(&FResampler);
    FResampler = nullptr;
    GetLog()->Log(u"ffmpeg: " + std::u16string(Text) + u" (" + IntToStr(From.SampleRate) + u" Hz, " +
                  IntToStr(From.Channels) + u" channels to " + IntToStr(Target.SampleRate) + u" Hz)");
  };
  if (R < 0 || !FResampler) {
    FailWith(u"cannot create an audio resample context");
    return;
  }
  if (ff::swr_init(FResampler) < 0) {
    FailWith(u"cannot initialize an audio resample context");
    return;
  }
  if (FInBytes > 0) {
    // Priming: one block of silence fills the resampler's delay line, so that every block
    // after it comes out whole. Its output is dropped.
    const auto* In = FInBuffer.data();
    uint8_t* Out = FOutBuffer.data();
    if (ff::swr_convert(FResampler, &Out, FOutBytes / FBlockAlign, &In, FInBytes / BlockAlignOf(From)) < 0) {
      FailWith(u"cannot prime an audio resample context");
      return;
    }
  }
  // An input block shorter than the resampler's filter (32 taps) comes out short: rates so far
  // below the target's (a few hundred hertz) are refused.
  if (FInBytes / BlockAlignOf(From) < 32) FailWith(u"the rates are too far apart to convert");
}

void TFFMpegAudioConverter::Dispose() {
  FSource = nullptr;
  if (FResampler && ff::swr_free) ff::swr_free(&FResampler);
  FResampler = nullptr;
  TBlockAudioSource::Dispose();
}

int32_t TFFMpegAudioConverter::GetBlock(const uint8_t*& Data) {
  if (!FSource || FInBytes <= 0 || !FResampler) return 0;
  const int32_t N = FSource->Read(FInBuffer.data(), FInBytes - 1, FInBytes);
  if (N <= 0) return 0;
  // The last block of the source is filled up with silence.
  if (N < FInBytes) std::memset(FInBuffer.data() + N, 0, static_cast<size_t>(FInBytes - N));
  const int32_t OutFrames = FOutBytes / FBlockAlign;
  const auto* In = FInBuffer.data();
  uint8_t* Out = FOutBuffer.data();
  const int M = ff::swr_convert(FResampler, &Out, OutFrames, &In, FInBytes / FSource->BlockAlign());
  if (M != OutFrames) {
    // Damaged or extreme input, no programming error: the converted sound ends here.
    GetLog()->Log(u"ffmpeg: swr_convert gave " + IntToStr(M) + u" of " + IntToStr(OutFrames) +
                  u" frames; the audio conversion ends");
    FInBytes = 0;
    return 0;
  }
  Data = FOutBuffer.data();
  return M * FBlockAlign;
}
