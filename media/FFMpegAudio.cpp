#include "media/FFMpegAudio.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/TextConv.h"

int32_t FFAudioResampleMargin = 256;
int64_t FFAudioSeekPreRollUs = 200000;

namespace {
namespace ffmpegaudio_impl {

void LogFF(const std::u16string& Text) { GetLog()->Log(u"ffmpeg: " + Text); }

// The decoder's name for a codec, upper-cased ("MP2", "AAC"); empty without a decoder.
std::u16string AudioCodecDisplayName(AVCodecID Id) {
  const AVCodec* C = ff::avcodec_find_decoder(Id);
  if (!C || !C->name) return {};
  return StrUpper(FromUtf8(C->name));
}

}  // namespace ffmpegaudio_impl
}  // namespace

TFFMpegAudio::TFFMpegAudio() : FInput(MakeRef<TFFAVStream>()) { FInput->Kind = 2; }

void TFFMpegAudio::Dispose() {
  Close();
  FInput = nullptr;
  TRefObject::Dispose();
}

bool TFFMpegAudio::Open(TStream* Stream, const std::u16string& FileName, bool AdoptSourceFormat) {
  Close();
  const bool R = FInput->Open(Stream, FileName);
  if (!R && !FInput->ErrorText.empty()) ffmpegaudio_impl::LogFF(FInput->ErrorText);
  ScanStreams();
  if (AdoptSourceFormat) {
    // A rate beyond any real recording's (outside input) is not adopted: the output stays at
    // the configured rate and the frames are resampled to it.
    if (FStreamInfo.SampleRate > 0 && FStreamInfo.SampleRate <= MaxAdoptedSampleRate)
      FSampleRate = FStreamInfo.SampleRate;
    else if (FStreamInfo.SampleRate > MaxAdoptedSampleRate)
      ffmpegaudio_impl::LogFF(u"sample rate " + IntToStr(FStreamInfo.SampleRate) + u" Hz not adopted: " + FileName);
    if (FStreamInfo.Channels == 1) FChannels = 1;
  }
  ResetOutput();
  return R;
}

void TFFMpegAudio::Close() {
  FStreamIndex = -1;
  FSrcSampleRate = FSrcChannels = FSrcSampleFormat = -1;
  if (ff::av_channel_layout_uninit) {
    ff::av_channel_layout_uninit(&FSrcChannelLayout);
    ff::av_channel_layout_uninit(&FOutChannelLayout);
  }
  FChunksDecoded = 0;
  ResetOutput();
  FreeResampler();
  FreeDecoder();
  if (ff::av_frame_free) ff::av_frame_free(&FFrame);
  if (ff::av_freep) ff::av_freep(&FResampleBuffer);
  FResampleBufferSize = 0;
  if (ff::av_free) ff::av_free(FOutBuffer);
  FOutBuffer = nullptr;
  FOutCapacity = 0;
  FInput->Close();
  ScanStreams();
}

void TFFMpegAudio::FreeResampler() {
  if (FResampler && ff::swr_free) ff::swr_free(&FResampler);
  FResampler = nullptr;
}

void TFFMpegAudio::FreeDecoder() {
  if (FDecoder && ff::avcodec_free_context) ff::avcodec_free_context(&FDecoder);
  FDecoder = nullptr;
  if (FInput) FInput->Input.CodecContext = nullptr;
}

void TFFMpegAudio::ScanStreams() {
  FDuration = 0;
  FStreamCount = FAudioStreamCount = FFirstAudioStream = -1;
  AVFormatContext* C = FInput ? FInput->FormatContext : nullptr;
  if (!C) {
    FStreamInfo = TAudioStreamInfo();
    return;
  }
  FStreamCount = static_cast<int32_t>(C->nb_streams);
  FAudioStreamCount = 0;
  for (int32_t I = 0; I < FStreamCount; ++I) {
    if (C->streams[I]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (FAudioStreamCount++ == 0) FFirstAudioStream = I;
  }
  GetAudioStreamInfo(-1, FStreamInfo);
  TFileStreamInfo Info;
  FInput->GetFileInfo(Info);
  FDuration = Info.Duration;
}

void TFFMpegAudio::GetAudioStreamInfo(int32_t Index, TAudioStreamInfo& Info) {
  Info = TAudioStreamInfo();
  AVFormatContext* C = FInput->FormatContext;
  if (!C) return;
  if (Index < 0) {
    if (FFirstAudioStream < 0) return;
    Index = FFirstAudioStream;
  }
  if (Index >= static_cast<int32_t>(C->nb_streams)) return;
  AVStream* S = C->streams[Index];
  const AVCodecParameters* P = S->codecpar;
  if (P->codec_type != AVMEDIA_TYPE_AUDIO) return;
  Info.Language = GetMetadataValue(S->metadata, "language", {});
  Info.CodecName = ffmpegaudio_impl::AudioCodecDisplayName(P->codec_id);
  // A time base without a denominator is repaired in place, so that every later rescale works.
  if (S->time_base.den == 0) S->time_base.den = S->time_base.num != 0 ? S->time_base.num : 1;
  if (S->start_time != AV_NOPTS_VALUE) {
    Info.StartTime = S->start_time;
    Info.StartTimeUs = ff::av_rescale_q(S->start_time, S->time_base, AV_TIME_BASE_Q);
  }
  if (S->duration != AV_NOPTS_VALUE) {
    Info.Duration = S->duration;
    Info.DurationUs = ff::av_rescale_q(S->duration, S->time_base, AV_TIME_BASE_Q);
  }
  Info.BitRate = static_cast<int32_t>(P->bit_rate);
  Info.Channels = P->ch_layout.nb_channels;
  Info.SampleRate = P->sample_rate;
  Info.SampleFormat = P->format;
}

int32_t TFFMpegAudio::SelectAudioStream(int32_t Index) {
  AVFormatContext* C = FInput->FormatContext;
  if (!C) return -1;
  if (Index < 0) {
    if (FStreamIndex >= 0) {
      Index = FStreamIndex;
    } else if (FFirstAudioStream >= 0) {
      Index = FFirstAudioStream;
    } else {
      ffmpegaudio_impl::LogFF(u"No audio stream.");
      return -1;
    }
  }
  if (Index >= static_cast<int32_t>(C->nb_streams)) {
    ffmpegaudio_impl::LogFF(u"Stream index is invalid (" + IntToStr(Index) + u")");
    return -1;
  }
  if (C->streams[Index]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
    ffmpegaudio_impl::LogFF(u"Stream is not audio stream (" + IntToStr(Index) + u")");
    return -1;
  }
  if (Index != FStreamIndex) {
    ResetOutput();
    FreeResampler();
  }
  FStreamIndex = FSeekStreamIndex = Index;
  return Index;
}

AVCodecContext* TFFMpegAudio::OpenAudioDecoder(int32_t Index) {
  AVStream* S = FInput->FormatContext->streams[Index];
  VYK_ASSERT(S->codecpar->codec_type == AVMEDIA_TYPE_AUDIO, "OpenAudioDecoder: not an audio stream");
  if (FDecoder) return FDecoder;
  // A rate beyond any real recording's would make every frame resample into an output room of
  // that size: such a stream is refused before a decoder is made for it.
  const auto RateRefused = [&](int Rate) {
    if (Rate <= MaxAdoptedSampleRate) return false;
    ffmpegaudio_impl::LogFF(u"Sample rate " + IntToStr(Rate) + u" Hz of input file stream #" + IntToStr(Index) +
                            u" is above " + IntToStr(MaxAdoptedSampleRate) + u" Hz; refused");
    return true;
  };
  if (RateRefused(S->codecpar->sample_rate)) return nullptr;
  const AVCodec* D = ff::avcodec_find_decoder(S->codecpar->codec_id);
  if (!D) {
    ffmpegaudio_impl::LogFF(u"Unsupported codec (id=" + IntToStr(S->codecpar->codec_id) +
                            u") for input file stream #" + IntToStr(Index));
    return nullptr;
  }
  // FFmpeg 5 keeps no codec context on the stream: the decoder gets one of its own, made from
  // the stream's parameters, with the stream's time base for its packets.
  AVCodecContext* C = ff::avcodec_alloc_context3(D);
  if (C && ff::avcodec_parameters_to_context(C, S->codecpar) >= 0) {
    C->pkt_timebase = S->time_base;
    if (ff::avcodec_open2(C, D, nullptr) >= 0) {
      // The decoder may take the rate from the codec's own header.
      if (RateRefused(C->sample_rate)) {
        ff::avcodec_free_context(&C);
        return nullptr;
      }
      FDecoder = C;
      return C;
    }
  }
  ffmpegaudio_impl::LogFF(u"Error while opening codec for input file stream #" + IntToStr(Index));
  if (C) ff::avcodec_free_context(&C);
  return nullptr;
}

bool TFFMpegAudio::EnsureDecoder() {
  TDecoderInput& In = FInput->Input;
  if (!In.Started) {
    In.Started = true;
    In.StreamIndex = SelectAudioStream(-1);
    In.CodecContext = In.StreamIndex >= 0 ? OpenAudioDecoder(In.StreamIndex) : nullptr;
    if (In.CodecContext && !In.Packet) In.Packet = ff::av_packet_alloc();
  }
  return In.CodecContext != nullptr && In.Packet != nullptr;
}

void TFFMpegAudio::ResetOutput() {
  FOutChannels = FChannels;
  FOutSampleRate = FSampleRate;
  FOutSampleFormat = FSampleFormat;
  if (ff::av_get_bytes_per_sample) {
    FBytesPerSample = ff::av_get_bytes_per_sample(static_cast<AVSampleFormat>(FOutSampleFormat));
    FBytesPerSecond = static_cast<int32_t>(
        std::min<int64_t>(int64_t{FOutChannels} * FOutSampleRate * FBytesPerSample, INT32_MAX));
  } else {
    FBytesPerSample = FBytesPerSecond = 0;
  }
  FChunkTime = FChunkDts = FChunkPts = AV_NOPTS_VALUE;
  FChunkStreamIndex = -1;
  FChunkValid = false;
  FChunkData = nullptr;
  FChunkSize = 0;
  FChunkDuration = AV_NOPTS_VALUE;
}

bool TFFMpegAudio::DecodeChunk() {
  if ((FInput->EndOfFile && FInput->ReadErrorSeen) || !EnsureDecoder()) return false;
  if (!FFrame) FFrame = ff::av_frame_alloc();
  if (!FFrame) return false;
  ResetOutput();
  int32_t Offset = 0;
  TDecoderInput& In = FInput->Input;
  while (FInput->SendNextPacket(FInput->FormatContext, In)) {
    int R = ff::avcodec_receive_frame(FDecoder, FFrame);
    if (R == AVERROR(EAGAIN) || R == AVERROR_EOF) {
      FInput->ReleasePacket(In);
      continue;
    }
    if (R < 0) {
      FInput->ReleasePacket(In);
      return false;
    }
    SetChunkTime(In.Packet, FFrame);
    // Every frame the packet decodes into goes into this chunk. A frame that converts to
    // nothing (the resampler keeps it) does not stop the loop: frames left in the decoder
    // would make it refuse the next packet.
    int32_t N;
    do {
      N = Resample(Offset, FFrame);
      FLastPieceSize = N;
      if (N >= 0) {
        Offset += N;
        R = ff::avcodec_receive_frame(FDecoder, FFrame);
      }
    } while (N >= 0 && R == 0);
    FChunkStreamIndex = In.Packet->stream_index;
    FInput->ReleasePacket(In);
    const int Status = N < 0 ? N : R;
    const int64_t Frames = static_cast<int64_t>(FBytesPerSample) * FOutChannels;
    FChunkDuration = Frames > 0 && FOutSampleRate > 0
                         ? std::llround(static_cast<double>(FChunkSize) * 1000000.0 / Frames / FOutSampleRate)
                         : 0;
    FChunkValid = true;
    ++FChunksDecoded;
    return Status == 0 || Status == AVERROR(EAGAIN) || Status == AVERROR_EOF;
  }
  return false;
}

void TFFMpegAudio::SetChunkTime(const AVPacket* Packet, const AVFrame* Frame) {
  // The frame's own time counts the samples a decoder drops at the start (encoder delay, the
  // pre-skip of Opus); the packet's does not.
  int64_t T = Frame->best_effort_timestamp;
  if (T == AV_NOPTS_VALUE) T = Packet->dts != AV_NOPTS_VALUE ? Packet->dts : Packet->pts;
  FChunkDts = Packet->dts;
  FChunkPts = Packet->pts;
  AVFormatContext* C = FInput->FormatContext;
  if (T == AV_NOPTS_VALUE || Packet->stream_index < 0 || Packet->stream_index >= static_cast<int>(C->nb_streams)) {
    FChunkTime = AV_NOPTS_VALUE;
    return;
  }
  const AVStream* S = C->streams[Packet->stream_index];
  FChunkTime = ff::av_rescale_q(S->start_time != AV_NOPTS_VALUE ? T - S->start_time : T, S->time_base, AV_TIME_BASE_Q);
}

bool TFFMpegAudio::Append(int32_t Offset, const uint8_t* Data, int32_t Size) {
  const int64_t Need = int64_t{Offset} + Size;
  if (Size < 0 || Need > MaxAudioChunkBytes) {
    ffmpegaudio_impl::LogFF(u"a packet decodes into more than " + IntToStr(MaxAudioChunkBytes) +
                            u" bytes of audio; refused");
    return false;
  }
  if (Size > 0) {
    if (!FOutBuffer || FOutCapacity < Need) {
      void* P = ff::av_realloc(FOutBuffer, static_cast<size_t>(Need));
      if (!P) {
        ffmpegaudio_impl::LogFF(u"av_realloc() failed");
        return false;
      }
      FOutBuffer = static_cast<uint8_t*>(P);
      FOutCapacity = static_cast<int32_t>(Need);
    }
    std::memcpy(FOutBuffer + Offset, Data, static_cast<size_t>(Size));
  }
  FChunkData = FOutBuffer;
  FChunkSize = static_cast<int32_t>(Need);
  return true;
}

int32_t TFFMpegAudio::Resample(int32_t Offset, AVFrame* Frame) {
  using namespace ffmpegaudio_impl;
  const int32_t Channels = Frame->ch_layout.nb_channels;
  if (Channels <= 0 || Frame->sample_rate <= 0 || Frame->nb_samples < 0) {
    LogFF(u"Can not resample");
    return -1;
  }
  // The frame's layout, or the default one of its channel count when it names none or
  // disagrees with that count.
  AVChannelLayout Src{};
  if (Frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || !ff::av_channel_layout_check(&Frame->ch_layout) ||
      ff::av_channel_layout_copy(&Src, &Frame->ch_layout) < 0)
    ff::av_channel_layout_default(&Src, Channels);
  if (ff::av_channel_layout_compare(&Src, &FSrcChannelLayout) != 0 || Channels != FSrcChannels ||
      Frame->sample_rate != FSrcSampleRate || Frame->format != FSrcSampleFormat) {
    if (FSrcSampleRate != -1) FreeResampler();
    ff::av_channel_layout_uninit(&FSrcChannelLayout);
    FSrcChannelLayout = Src;  // takes over what Src holds
    Src = AVChannelLayout{};
    FSrcChannels = Channels;
    FSrcSampleRate = Frame->sample_rate;
    FSrcSampleFormat = Frame->format;
  }
  ff::av_channel_layout_uninit(&Src);
  if (FOutChannelLayout.nb_channels == 0) ff::av_channel_layout_default(&FOutChannelLayout, FOutChannels);

  if (ff::av_channel_layout_compare(&FSrcChannelLayout, &FOutChannelLayout) == 0 && Channels == FOutChannels &&
      Frame->sample_rate == FOutSampleRate && Frame->format == FOutSampleFormat) {
    // Already in the output format: copied as it is.
    const int Size = ff::av_samples_get_buffer_size(nullptr, Channels, Frame->nb_samples,
                                                    static_cast<AVSampleFormat>(Frame->format), 1);
    if (Size < 0) return Size;
    return Append(Offset, Frame->data[0], Size) ? Size : AVERROR(ENOMEM);
  }

  if (!FResampler) {
    SwrContext* S = nullptr;
    if (ff::swr_alloc_set_opts2(&S, &FOutChannelLayout, static_cast<AVSampleFormat>(FOutSampleFormat),
                                FOutSampleRate, &FSrcChannelLayout, static_cast<AVSampleFormat>(FSrcSampleFormat),
                                FSrcSampleRate, 0, nullptr) >= 0 &&
        S && ff::swr_init(S) < 0) {
      LogFF(u"swr_init() failed");
      ff::swr_free(&S);
    }
    FResampler = S;
  }
  if (!FResampler) {
    LogFF(u"Can not resample");
    return -1;
  }
  const int64_t OutCount64 =
      std::max<int64_t>(1, int64_t{FOutSampleRate} * Frame->nb_samples / FSrcSampleRate + FFAudioResampleMargin);
  if (OutCount64 * FOutChannels * FBytesPerSample > MaxAudioChunkBytes) {
    LogFF(u"a frame of " + IntToStr(Frame->nb_samples) + u" samples at " + IntToStr(FSrcSampleRate) +
          u" Hz converts into more than " + IntToStr(MaxAudioChunkBytes) + u" bytes; refused");
    return AVERROR(ENOMEM);
  }
  const int OutCount = static_cast<int>(OutCount64);
  const int Size = ff::av_samples_get_buffer_size(nullptr, FOutChannels, OutCount,
                                                  static_cast<AVSampleFormat>(FOutSampleFormat), 0);
  if (Size < 0) return Size;
  ff::av_fast_malloc(&FResampleBuffer, &FResampleBufferSize, static_cast<size_t>(Size));
  if (!FResampleBuffer) {
    LogFF(u"av_fast_malloc() failed");
    return AVERROR(ENOMEM);
  }
  // When the output room fills up, the resampler may still hold converted samples: they are
  // fetched with further calls that give it no new input (a null input would end the stream,
  // padding the signal), so nothing is dropped between chunks.
  const auto** In = const_cast<const uint8_t**>(Frame->extended_data);
  int InCount = Frame->nb_samples;
  int32_t Total = 0;
  for (;;) {
    uint8_t* Out = FResampleBuffer;
    const int N = ff::swr_convert(FResampler, &Out, OutCount, In, InCount);
    if (N < 0) {
      LogFF(u"swr_convert() failed");
      return N;
    }
    const int32_t Bytes = N * FOutChannels * FBytesPerSample;
    if (!Append(Offset + Total, FResampleBuffer, Bytes)) return AVERROR(ENOMEM);
    Total += Bytes;
    if (N < OutCount) break;
    InCount = 0;
  }
  return Total;
}

bool TFFMpegAudio::Seek(int64_t Time) {
  // An MP2 stream is decoded once before its first seek, which opens its decoder.
  if (!FFrame && !FDecoder && FStreamInfo.CodecName == u"MP2") DecodeChunk();
  // Decoders whose frames overlap (AAC, Vorbis, Opus) need the audio before a time to give it
  // exactly: the decode starts a little earlier, and further back when a seek lands late.
  int64_t Back = Time < 1 ? 0 : FFAudioSeekPreRollUs;
  for (;;) {
    const int64_t From = std::max<int64_t>(Time - Back, 0);
    const int R = SeekAndCut(From, Time);
    if (R > 0) return true;
    if (R < 0 || From == 0) return false;
    Back *= 2;
  }
}

int TFFMpegAudio::SeekAndCut(int64_t From, int64_t Time) {
  const bool Ok = FInput->Seek(FDecoder, FSeekStreamIndex, From, 0);
  ResetOutput();
  // A fresh decoder asked for time 0 is where it stands already.
  if (!Ok && (FChunksDecoded > 0 || From != 0)) return -1;
  bool First = true;
  for (;;) {
    if (FInput->EndOfFile || !DecodeChunk()) return -1;
    const int32_t Align = FBytesPerSample * FOutChannels;
    const int64_t Frames = Align > 0 ? FChunkSize / Align : 0;
    if (Frames == 0) continue;  // nothing converted yet
    // A chunk without a time cannot be placed: the first one with a time decides.
    if (FChunkTime == AV_NOPTS_VALUE) {
      if (Time < 1) return 1;
      continue;
    }
    if (First && From > 0 && FChunkTime > Time) return 0;  // landed past the time
    First = false;
    const int64_t End = FChunkTime + Frames * 1000000 / std::max(FOutSampleRate, 1);
    if (End <= Time) continue;
    // The chunk that covers Time: its samples before Time are dropped.
    const int64_t Drop = std::clamp<int64_t>(
        std::llround(static_cast<double>(Time - FChunkTime) * FOutSampleRate / 1000000.0), 0, Frames - 1);
    FChunkData += Drop * Align;
    FChunkSize -= static_cast<int32_t>(Drop * Align);
    FChunkTime = std::max(Time, FChunkTime);
    FChunkDuration = std::llround(static_cast<double>(Frames - Drop) * 1000000.0 / std::max(FOutSampleRate, 1));
    return 1;
  }
}
