// The FFmpeg audio source and converter: the source's format and start, its refusals, the
// converter's blocks and its silent tail, and the mappings between TAudioFormat and FFmpeg's
// sample formats and channel layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "AudioFixtures.h"
#include "foundation/TextConv.h"
#include "MediaFixtures.h"
#include "VideoFixtures.h"
#include "media/AudioSourceFactory.h"
#include "media/FFMpegAudioSource.h"
#include "media/Media.h"
#include "support/LinesLog.h"

namespace ffmpegaudiosource_test {

using audiotest::AsSamples;
using audiotest::AudioStream;
using audiotest::ReadToEnd;
using videotest::RequireFFmpeg;

TAudioFormat Stereo16(int32_t Rate) { return TAudioFormat{Rate, 16, afSigned, 2, StereoChannelMask}; }

bool SameFormat(const TAudioFormat& A, const TAudioFormat& B) {
  return A.SampleRate == B.SampleRate && A.BitsPerSample == B.BitsPerSample && A.Flags == B.Flags &&
         A.Channels == B.Channels && A.ChannelMask == B.ChannelMask;
}

TEST(FFMpegAudioSource, AacSourceAndItsConversionTo44100) {
  RequireFFmpeg();
  auto Data = AudioStream("aac48k.mp4");
  TRef<TAudioSource> S = CreateFFmpegAudioSource(Data.Get(), u"aac48k.mp4", false, 0);
  ASSERT_TRUE(S);
  EXPECT_TRUE(SameFormat(S->Format(), Stereo16(48000)));
  EXPECT_DOUBLE_EQ(S->Duration(), 3072);
  TRef<TAudioSource> C = FFmpegConvertHook(S, Stereo16(44100));
  ASSERT_TRUE(C);
  EXPECT_FALSE(S);  // the converter took the source
  auto* Conv = dynamic_cast<TFFMpegAudioConverter*>(C.Get());
  ASSERT_TRUE(Conv);
  EXPECT_EQ(Conv->Ratio().Num, 160);
  EXPECT_EQ(Conv->Ratio().Den, 147);
  // k = 1023 div 147 + 1 = 7: 1120 input and 1029 output frames.
  EXPECT_EQ(Conv->InBytes(), 1120 * 4);
  EXPECT_EQ(Conv->OutBytes(), 1029 * 4);
  EXPECT_TRUE(SameFormat(C->Format(), Stereo16(44100)));
  EXPECT_EQ(C->Position(), 0);
  const std::string Pcm = ReadToEnd(*C);
  EXPECT_EQ(Pcm.size() % (1029 * 4), 0u);
  // 3.072 s at 44100 Hz, rounded up to whole blocks.
  EXPECT_GE(Pcm.size() / 4, 135475u);
  EXPECT_LT(Pcm.size() / 4, 135475u + 1029);
}

TEST(FFMpegAudioSource, StartAtOrBeyondTheDurationGivesNoSource) {
  RequireFFmpeg();
  for (double StartMs : {3072.0, 3072.5, 10000.0}) {
    auto Data = AudioStream("aac48k.mp4");
    Data->SetPosition(0);
    EXPECT_FALSE(CreateFFmpegAudioSource(Data.Get(), u"aac48k.mp4", false, StartMs)) << StartMs;
    EXPECT_EQ(Data->GetPosition(), 0);
    EXPECT_EQ(Data->RefCount(), 1);
  }
  auto Data = AudioStream("aac48k.mp4");
  EXPECT_TRUE(CreateFFmpegAudioSource(Data.Get(), u"aac48k.mp4", false, 3000));
}

// The bytes from StartMs on of a linear decode of File (one chunk's worth at least).
std::string LinearFrom(const std::string& File, double StartMs) {
  auto Ref = AudioStream(File);
  auto D = MakeRef<TFFMpegAudio>();
  EXPECT_TRUE(D->Open(Ref.Get(), FromUtf8(File), true));
  std::string All;
  while (D->DecodeChunk()) All.append(reinterpret_cast<const char*>(D->ChunkData()), static_cast<size_t>(D->ChunkSize()));
  const auto At = static_cast<size_t>(std::llround(StartMs * D->OutSampleRate() / 1000) * 4);
  return At < All.size() ? All.substr(At, 16384) : std::string();
}

TEST(FFMpegAudioSource, StartsAtTheStartInsideTheChunkThatCoversIt) {
  RequireFFmpeg();
  for (const char* File : {"flac44k.flac", "aac48k.mp4"}) {
    SCOPED_TRACE(File);
    const std::string Want = LinearFrom(File, 1500);
    ASSERT_EQ(Want.size(), 16384u);
    auto Data = AudioStream(File);
    TRef<TAudioSource> S = CreateFFmpegAudioSource(Data.Get(), FromUtf8(File), false, 1500);
    ASSERT_TRUE(S);
    EXPECT_EQ(S->Position(), S->BytesOf(1500));
    EXPECT_EQ(S->Position(), S->Format().SampleRate * 3 / 2 * 4);
    auto* Source = dynamic_cast<TFFMpegAudioSource*>(S.Get());
    ASSERT_TRUE(Source);
    EXPECT_EQ(Source->Decoder()->ChunkTime(), 1500000);
    std::string Got(Want.size(), '\0');
    ASSERT_EQ(S->Read(Got.data(), static_cast<int32_t>(Got.size()) - 1, static_cast<int32_t>(Got.size())),
              static_cast<int32_t>(Got.size()));
    EXPECT_EQ(S->Position(), S->BytesOf(1500) + static_cast<int64_t>(Want.size()));
    // The samples of the linear decode from 1,500 ms: exactly for FLAC, whose frames decode
    // alone; within a little for AAC, whose frames overlap (the seek decodes a few again).
    int32_t Worst = 0;
    for (size_t I = 0; I + 1 < Got.size(); I += 2) {
      const auto A = static_cast<int16_t>(static_cast<uint8_t>(Got[I]) | (static_cast<uint8_t>(Got[I + 1]) << 8));
      const auto B = static_cast<int16_t>(static_cast<uint8_t>(Want[I]) | (static_cast<uint8_t>(Want[I + 1]) << 8));
      Worst = std::max(Worst, std::abs(A - B));
    }
    EXPECT_LE(Worst, std::string(File) == "flac44k.flac" ? 0 : 2);
  }
}

TEST(FFMpegAudioSource, ConvertedSourceEndingMidBlockEndsInSilence) {
  RequireFFmpeg();
  // 1500 frames of a constant at 48000 Hz: the second block of 1120 input frames holds 380.
  auto* Inner = new mediatest::TMemorySource(Stereo16(48000), mediatest::Constant16(1500, 12000));
  TRef<TAudioSource> S(Inner);
  TRef<TAudioSource> C = FFmpegConvertHook(S, Stereo16(44100));
  ASSERT_TRUE(C);
  const std::vector<int16_t> Out = AsSamples(ReadToEnd(*C));
  ASSERT_EQ(Out.size(), 2u * 1029 * 2);
  // The signal is there in the middle and gone at the end of the last block.
  EXPECT_NEAR(Out[2 * 700], 12000, 200);
  for (size_t F = 1500; F < 2058; ++F) {
    ASSERT_LE(std::abs(Out[2 * F]), 2) << F;
    ASSERT_LE(std::abs(Out[2 * F + 1]), 2) << F;
  }
}

TEST(FFMpegAudioSource, MonoMp3UnderAnotherNameIsAMonoSource) {
  RequireFFmpeg();
  auto Data = AudioStream("mono.mp3");
  TRef<TAudioSource> S = CreateFFmpegAudioSource(Data.Get(), u"mono.bin", false, 0);
  ASSERT_TRUE(S);
  EXPECT_TRUE(SameFormat(S->Format(), TAudioFormat{44100, 16, afSigned, 1, MonoChannelMask}));
  EXPECT_NEAR(static_cast<double>(ReadToEnd(*S).size()) / 2, 88200, 1200);
}

TEST(FFMpegAudioSource, RefusedFilesLeaveTheStreamAlone) {
  RequireFFmpeg();
  // Not audio at all, and a video without sound.
  auto Text = AudioStream("text.mp3");
  Text->SetPosition(5);
  EXPECT_FALSE(CreateFFmpegAudioSource(Text.Get(), u"text.mp3", false, 0));
  EXPECT_EQ(Text->GetPosition(), 5);
  auto Video = videotest::FixtureStream("yuv420p.nut");
  EXPECT_FALSE(CreateFFmpegAudioSource(Video.Get(), u"yuv420p.nut", false, 0));
  EXPECT_FALSE(CreateFFmpegAudioSource(nullptr, u"x.ogg", false, 0));
  auto Empty = MakeRef<TMemoryStream>();
  EXPECT_FALSE(CreateFFmpegAudioSource(Empty.Get(), u"x.ogg", false, 0));
}

TEST(FFMpegAudioSource, ConvertHookRefusals) {
  RequireFFmpeg();
  struct TCase {
    const char* Name;
    TAudioFormat From, To;
  };
  const TCase Cases[] = {
      {"planar source", TAudioFormat{48000, 16, afSigned | afPlanar, 2, 3}, Stereo16(44100)},
      {"planar target", Stereo16(48000), TAudioFormat{44100, 16, afSigned | afPlanar, 2, 3}},
      {"24-bit source", TAudioFormat{48000, 24, afSigned, 2, 3}, Stereo16(44100)},
      {"zero rate", Stereo16(0), Stereo16(44100)},
      // Coprime rates near 2^31 would need blocks of gigabytes.
      {"huge blocks", Stereo16(2147483629), Stereo16(44100)},
      // Damaged headers: a rate the resampler cannot be made for, and one whose blocks are
      // shorter than its filter (they came out short).
      {"16.7 MHz", Stereo16(16777216), Stereo16(44100)},
      {"125 Hz", Stereo16(125), Stereo16(44100)},
      {"1 Hz", Stereo16(1), Stereo16(44100)},
  };
  for (const TCase& C : Cases) {
    bool Freed = false;
    TRef<TAudioSource> S(new mediatest::TMemorySource(C.From, std::string(64, '\0'), &Freed));
    EXPECT_NO_THROW(EXPECT_FALSE(FFmpegConvertHook(S, C.To)) << C.Name);
    EXPECT_TRUE(S) << C.Name;  // left to the caller
    S = nullptr;
    EXPECT_TRUE(Freed) << C.Name;
  }
  TRef<TAudioSource> None;
  EXPECT_FALSE(FFmpegConvertHook(None, Stereo16(44100)));
}

TEST(FFMpegAudioSource, DamagedRatesThroughTheChainAreRefusalsWithAReason) {
  RequireFFmpeg();
  InitializeMedia();
  TLinesLog* Log = InstallLinesLog();
  for (int32_t Rate : {16777216, 125}) {
    SCOPED_TRACE(Rate);
    // Whatever converter of the chain takes it, reading ends and nothing raises.
    EXPECT_NO_THROW({
      TRef<TAudioSource> C = ConvertAudioSource(
          TRef<TAudioSource>(new mediatest::TMemorySource(Stereo16(Rate), std::string(4000, '\x11'))), Stereo16(44100));
      if (C) ReadToEnd(*C);
    });
  }
  EXPECT_TRUE(Log->Has(u"ffmpeg: cannot initialize an audio resample context (16777216 Hz, 2 channels to 44100 Hz)"));
  EXPECT_TRUE(Log->Has(u"ffmpeg: the rates are too far apart to convert (125 Hz, 2 channels to 44100 Hz)"));
  SetLog(nullptr);
}

TEST(FFMpegAudioSource, FloatAndMonoConversions) {
  RequireFFmpeg();
  // 32-bit float mono at 22050 Hz of a constant 0.5 becomes 16-bit mono at 44100 Hz.
  std::string Bytes;
  const float Half = 0.5f;
  for (int I = 0; I < 4410; ++I) Bytes.append(reinterpret_cast<const char*>(&Half), 4);
  TRef<TAudioSource> S(new mediatest::TMemorySource(TAudioFormat{22050, 32, afSigned | afFloat, 1, 4}, Bytes));
  TRef<TAudioSource> C = FFmpegConvertHook(S, TAudioFormat{44100, 16, afSigned, 1, 4});
  ASSERT_TRUE(C);
  const std::vector<int16_t> Out = AsSamples(ReadToEnd(*C));
  ASSERT_GE(Out.size(), 8820u);
  EXPECT_NEAR(Out[4000], 16384, 50);
}

TEST(FFMpegAudioFormats, SampleKindOfAV) {
  const std::pair<int32_t, uint8_t> Want[] = {
      {8, 0},
      {16, afSigned},
      {32, afSigned},
      {32, afSigned | afFloat},
      {64, afSigned | afFloat},
      {8, afPlanar},
      {16, afSigned | afPlanar},
      {32, afSigned | afPlanar},
      {32, afSigned | afFloat | afPlanar},
      {64, afSigned | afFloat | afPlanar},
      {64, afSigned},
      {64, afSigned | afPlanar},
  };
  for (int32_t F = 0; F < 12; ++F) {
    EXPECT_EQ(SampleKindOfAV(F), Want[F]) << F;
    // And back.
    TAudioFormat A{44100, Want[F].first, Want[F].second, 2, 3};
    EXPECT_EQ(AVSampleFormatOf(A), F) << F;
  }
  EXPECT_EQ(SampleKindOfAV(AV_SAMPLE_FMT_NB), (std::pair<int32_t, uint8_t>{0, 0}));
  EXPECT_EQ(SampleKindOfAV(-1), (std::pair<int32_t, uint8_t>{0, 0}));
  // Formats FFmpeg has no sample format for.
  EXPECT_EQ(AVSampleFormatOf(TAudioFormat{44100, 24, afSigned, 2, 3}), -1);
  EXPECT_EQ(AVSampleFormatOf(TAudioFormat{44100, 16, 0, 2, 3}), -1);
  EXPECT_EQ(AVSampleFormatOf(TAudioFormat{44100, 16, afFloat, 2, 3}), -1);
  EXPECT_EQ(AVSampleFormatOf(TAudioFormat{44100, 8, afSigned, 2, 3}), -1);
}

TEST(FFMpegAudioFormats, ChannelLayoutsBothWays) {
  const std::pair<int32_t, uint64_t> Cases[] = {
      {4, AV_CH_LAYOUT_MONO},
      {3, AV_CH_LAYOUT_STEREO},
      {0x3F, AV_CH_LAYOUT_5POINT1_BACK},
      {0x60F, AV_CH_LAYOUT_5POINT1},
      {0x3FFFF, 0x3FFFFu},
      {1 << 18, AV_CH_STEREO_LEFT},
      {1 << 19, AV_CH_STEREO_RIGHT},
      {1 << 20, AV_CH_WIDE_LEFT},
      {1 << 21, AV_CH_WIDE_RIGHT},
      {1 << 22, AV_CH_SURROUND_DIRECT_LEFT},
      {1 << 23, AV_CH_SURROUND_DIRECT_RIGHT},
      {1 << 24, AV_CH_LOW_FREQUENCY_2},
      {0x1FFFFFF, 0x3FFFFu | AV_CH_STEREO_LEFT | AV_CH_STEREO_RIGHT | AV_CH_WIDE_LEFT | AV_CH_WIDE_RIGHT |
                      AV_CH_SURROUND_DIRECT_LEFT | AV_CH_SURROUND_DIRECT_RIGHT | AV_CH_LOW_FREQUENCY_2},
  };
  for (const auto& [Mask, Layout] : Cases) {
    EXPECT_EQ(ChannelLayoutOfMask(Mask), Layout) << Mask;
    const auto [Channels, Back] = ChannelsOfLayout(Layout);
    EXPECT_EQ(Back, Mask) << Mask;
    EXPECT_EQ(Channels, __builtin_popcount(static_cast<unsigned>(Mask))) << Mask;
  }
  // Bits above 24 of a mask and FFmpeg bits 18 to 28 have no counterpart.
  EXPECT_EQ(ChannelLayoutOfMask(1 << 25), 0u);
  EXPECT_EQ(ChannelsOfLayout(uint64_t{1} << 20), (std::pair<int32_t, int32_t>{0, 0}));
}

}  // namespace ffmpegaudiosource_test
