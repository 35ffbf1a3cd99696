// The FFmpeg audio decoder: output formats with and without adopting the file's, mixing down,
// chunks of several frames, seeking (refused seeks at 0, MP2 before the first chunk, the first
// chunk at or after a time), and the resampler's held samples when its output room fills.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "AudioFixtures.h"
#include "VideoFixtures.h"
#include "foundation/TextConv.h"
#include "media/FFMpegAudio.h"
#include "support/LinesLog.h"

namespace ffmpegaudio_test {

using audiotest::AsSamples;
using audiotest::AudioStream;
using videotest::RequireFFmpeg;
using videotest::TReplaceFn;

struct TOpenedAudio {
  TRef<TMemoryStream> Data;
  TRef<TFFMpegAudio> D = MakeRef<TFFMpegAudio>();
};

void OpenAudio(TOpenedAudio& O, const std::string& Name, bool Adopt) {
  O.Data = AudioStream(Name);
  ASSERT_TRUE(O.D->Open(O.Data.Get(), FromUtf8(Name), Adopt)) << Name;
}

// Every chunk to the end, joined; Sizes gets each chunk's size.
std::string DecodeAll(TFFMpegAudio& D, std::vector<int32_t>* Sizes = nullptr) {
  std::string Out;
  while (D.DecodeChunk()) {
    Out.append(reinterpret_cast<const char*>(D.ChunkData()), static_cast<size_t>(D.ChunkSize()));
    if (Sizes) Sizes->push_back(D.ChunkSize());
  }
  return Out;
}

// Energy of one channel of interleaved 16-bit stereo.
double ChannelEnergy(const std::vector<int16_t>& S, int Channel) {
  double E = 0;
  for (size_t I = static_cast<size_t>(Channel); I < S.size(); I += 2) E += double(S[I]) * S[I];
  return E;
}

TEST(FFMpegAudio, OutputFormatWithAndWithoutAdoption) {
  RequireFFmpeg();
  struct TCase {
    const char* File;
    bool Adopt;
    int32_t Rate, Channels;
    double Seconds;
  };
  const TCase Cases[] = {
      {"float48k.wav", false, 44100, 2, 2.0},   {"float48k.wav", true, 48000, 2, 2.0},
      {"surround51.wav", true, 48000, 2, 1.0},  {"surround51.wav", false, 44100, 2, 1.0},
      {"mono.mp3", true, 44100, 1, 2.0},        {"mono.mp3", false, 44100, 2, 2.0},
      {"flac44k.flac", false, 44100, 2, 2.0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.File) + (C.Adopt ? " adopted" : ""));
    TOpenedAudio O;
    OpenAudio(O, C.File, C.Adopt);
    EXPECT_EQ(O.D->OutSampleRate(), C.Rate);
    EXPECT_EQ(O.D->OutChannels(), C.Channels);
    EXPECT_EQ(O.D->OutSampleFormat(), AV_SAMPLE_FMT_S16);
    EXPECT_EQ(O.D->BytesPerSecond(), C.Rate * C.Channels * 2);
    const std::string Pcm = DecodeAll(*O.D);
    const double Frames = static_cast<double>(Pcm.size()) / (2 * C.Channels);
    // The decoded length is the file's, give or take the resampler's delay and an MP3's
    // encoder delay.
    EXPECT_NEAR(Frames, C.Seconds * C.Rate, 0.03 * C.Rate);
  }
}

TEST(FFMpegAudio, SurroundIsMixedDownToTwoChannels) {
  RequireFFmpeg();
  TOpenedAudio O;
  OpenAudio(O, "surround51.wav", true);
  EXPECT_EQ(O.D->StreamInfo().Channels, 6);
  const std::vector<int16_t> S = AsSamples(DecodeAll(*O.D));
  ASSERT_EQ(S.size(), 48000u * 2);
  // The tone is on the front left speaker only.
  EXPECT_GT(ChannelEnergy(S, 0), 1e9);
  EXPECT_LT(ChannelEnergy(S, 1), 1e-6 * ChannelEnergy(S, 0));
}

TEST(FFMpegAudio, StreamInfoAndNoAudioStream) {
  RequireFFmpeg();
  TOpenedAudio O;
  OpenAudio(O, "aac48k.mp4", false);
  const TAudioStreamInfo& I = O.D->StreamInfo();
  EXPECT_EQ(I.CodecName, u"AAC");
  EXPECT_EQ(I.SampleRate, 48000);
  EXPECT_EQ(I.Channels, 2);
  EXPECT_EQ(I.SampleFormat, AV_SAMPLE_FMT_FLTP);
  EXPECT_EQ(O.D->Duration(), 3072000);
  EXPECT_EQ(O.D->AudioStreamCount(), 1);

  TLinesLog* Log = InstallLinesLog();
  auto Video = videotest::FixtureStream("yuv420p.nut");
  auto D = MakeRef<TFFMpegAudio>();
  ASSERT_TRUE(D->Open(Video.Get(), u"yuv420p.nut", true));
  EXPECT_EQ(D->AudioStreamCount(), 0);
  EXPECT_FALSE(D->DecodeChunk());
  EXPECT_TRUE(Log->Has(u"ffmpeg: No audio stream."));
}

// avcodec_receive_frame that hands out every frame twice: each packet decodes into two frames.
decltype(ff::avcodec_receive_frame) RealReceive = nullptr;
bool RepeatPending = false;
int ReceiveTwice(AVCodecContext* C, AVFrame* F) {
  if (RepeatPending) {
    RepeatPending = false;
    return 0;  // the frame still holds the previous one
  }
  const int R = RealReceive(C, F);
  RepeatPending = R == 0;
  return R;
}

TEST(FFMpegAudio, PacketOfTwoFramesGivesOneChunkHoldingBoth) {
  RequireFFmpeg();
  // FLAC at 44100 Hz 16-bit stereo is the output format: frames are copied as they are.
  TOpenedAudio Plain;
  OpenAudio(Plain, "flac44k.flac", false);
  std::vector<int32_t> PlainSizes;
  const std::string Once = DecodeAll(*Plain.D, &PlainSizes);

  RealReceive = ff::avcodec_receive_frame;
  RepeatPending = false;
  TReplaceFn R(ff::avcodec_receive_frame, ReceiveTwice);
  TOpenedAudio Twice;
  OpenAudio(Twice, "flac44k.flac", false);
  std::vector<int32_t> Sizes;
  std::string Doubled;
  size_t Pos = 0;
  while (Twice.D->DecodeChunk()) {
    const std::string Chunk(reinterpret_cast<const char*>(Twice.D->ChunkData()), static_cast<size_t>(Twice.D->ChunkSize()));
    Sizes.push_back(Twice.D->ChunkSize());
    ASSERT_LT(Sizes.size(), PlainSizes.size() + 1);
    const size_t N = static_cast<size_t>(PlainSizes[Sizes.size() - 1]);
    EXPECT_EQ(Chunk, Once.substr(Pos, N) + Once.substr(Pos, N)) << "chunk " << Sizes.size();
    Pos += N;
  }
  EXPECT_EQ(Sizes.size(), PlainSizes.size());
}

std::vector<int> SeekCalls;
int RefuseSeek(AVFormatContext*, int, int64_t, int Flags) {
  SeekCalls.push_back(Flags);
  return AVERROR(EPERM);
}

TEST(FFMpegAudio, RefusedSeekToZeroOnAFreshDecoderSucceeds) {
  RequireFFmpeg();
  TOpenedAudio Plain;
  OpenAudio(Plain, "aac48k.mp4", true);
  ASSERT_TRUE(Plain.D->DecodeChunk());
  const std::string First(reinterpret_cast<const char*>(Plain.D->ChunkData()), static_cast<size_t>(Plain.D->ChunkSize()));

  TLinesLog* Log = InstallLinesLog();
  SeekCalls.clear();
  TReplaceFn R(ff::av_seek_frame, RefuseSeek);
  TOpenedAudio O;
  OpenAudio(O, "aac48k.mp4", true);
  EXPECT_TRUE(O.D->Seek(0));
  EXPECT_FALSE(SeekCalls.empty());
  EXPECT_TRUE(Log->Has(u"ffmpeg: Could not seek to position"));
  EXPECT_EQ(O.D->ChunksDecoded(), 1);
  ASSERT_TRUE(O.D->ChunkValid());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(O.D->ChunkData()), static_cast<size_t>(O.D->ChunkSize())), First);
  // Once something was decoded, or for another time, a refused seek fails.
  EXPECT_FALSE(O.D->Seek(0));
  TOpenedAudio Other;
  OpenAudio(Other, "aac48k.mp4", true);
  EXPECT_FALSE(Other.D->Seek(500000));
}

// The times of every chunk of a linear decode.
std::vector<int64_t> ChunkTimes(const std::string& File) {
  TOpenedAudio O;
  OpenAudio(O, File, true);
  std::vector<int64_t> T;
  while (O.D->DecodeChunk()) T.push_back(O.D->ChunkTime());
  return T;
}

TEST(FFMpegAudio, SeekCutsTheChunkThatCoversTheTime) {
  RequireFFmpeg();
  for (const char* File : {"aac48k.mp4", "tone.mp2", "flac44k.flac", "vorbis.ogg"}) {
    SCOPED_TRACE(File);
    // The linear decode: each chunk's time and bytes.
    std::vector<std::pair<int64_t, std::string>> Chunks;
    {
      TOpenedAudio O;
      OpenAudio(O, File, true);
      while (O.D->DecodeChunk())
        Chunks.emplace_back(O.D->ChunkTime(), std::string(reinterpret_cast<const char*>(O.D->ChunkData()),
                                                          static_cast<size_t>(O.D->ChunkSize())));
    }
    ASSERT_GT(Chunks.size(), 10u);
    for (int64_t T : {int64_t{1}, int64_t{700000}, int64_t{1500000}, int64_t{1733333}}) {
      SCOPED_TRACE(T);
      TOpenedAudio O;
      OpenAudio(O, File, true);
      // MP2 is decoded once before its first seek (no chunk was read yet).
      ASSERT_TRUE(O.D->Seek(T));
      EXPECT_EQ(O.D->ChunkTime(), T);
      ASSERT_GT(O.D->ChunkSize(), 0);
      // The linear chunk that covers T, from T on: FLAC frames decode alone, so the bytes are
      // the same; the others overlap their predecessors, which a seek decodes again.
      size_t C = 0;
      while (C + 1 < Chunks.size() && Chunks[C + 1].first <= T) ++C;
      const int32_t Align = O.D->BytesPerSample() * O.D->OutChannels();
      const auto Skip = static_cast<size_t>(
          std::llround(static_cast<double>(T - Chunks[C].first) * O.D->OutSampleRate() / 1e6) * Align);
      ASSERT_LT(Skip, Chunks[C].second.size());
      EXPECT_EQ(static_cast<size_t>(O.D->ChunkSize()), Chunks[C].second.size() - Skip);
      if (std::string(File) == "flac44k.flac") {
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(O.D->ChunkData()),
                                static_cast<size_t>(O.D->ChunkSize())) == Chunks[C].second.substr(Skip));
      }
    }
  }
}

TEST(FFMpegAudio, Mp2CanBeSoughtBeforeItsFirstChunk) {
  RequireFFmpeg();
  TOpenedAudio O;
  OpenAudio(O, "tone.mp2", false);
  EXPECT_EQ(O.D->StreamInfo().CodecName, u"MP2");
  ASSERT_TRUE(O.D->Seek(2000000));
  EXPECT_EQ(O.D->ChunkTime(), 2000000);
  // The chunks go on from there to the end (about one second more).
  const std::string Rest = DecodeAll(*O.D);
  EXPECT_NEAR(static_cast<double>(Rest.size()) / 4, 44100.0, 2000.0);
}

// swr_convert that notes each call whose output filled the whole room it was given.
decltype(ff::swr_convert) RealConvert = nullptr;
int FilledCalls = 0, HeldFetches = 0;
int NoteConvert(SwrContext* S, uint8_t** Out, int OutCount, const uint8_t** In, int InCount) {
  const int N = RealConvert(S, Out, OutCount, In, InCount);
  if (N == OutCount && InCount > 0) ++FilledCalls;
  if (InCount == 0 && In) ++HeldFetches;
  return N;
}

TEST(FFMpegAudio, ResamplerFillingItsOutputKeepsTheSamplesItHolds) {
  RequireFFmpeg();
  TOpenedAudio Free;
  OpenAudio(Free, "aac48k.mp4", false);
  const std::string Want = DecodeAll(*Free.D);

  RealConvert = ff::swr_convert;
  FilledCalls = HeldFetches = 0;
  TReplaceFn R(ff::swr_convert, NoteConvert);
  const int32_t SavedMargin = FFAudioResampleMargin;
  FFAudioResampleMargin = 0;
  TOpenedAudio Tight;
  OpenAudio(Tight, "aac48k.mp4", false);
  const std::string Got = DecodeAll(*Tight.D);
  FFAudioResampleMargin = SavedMargin;
  // 1024 frames at 48000 Hz give room for 940 at 44100 Hz: the resampler fills it.
  EXPECT_GT(FilledCalls, 10);
  EXPECT_GE(HeldFetches, FilledCalls);
  EXPECT_EQ(Got.size(), Want.size());
  EXPECT_TRUE(Got == Want);
}

TEST(FFMpegAudio, UnopenableDataAndClose) {
  RequireFFmpeg();
  TLinesLog* Log = InstallLinesLog();
  auto Text = AudioStream("text.mp3");
  auto D = MakeRef<TFFMpegAudio>();
  EXPECT_FALSE(D->Open(Text.Get(), u"text.mp3", true));
  EXPECT_FALSE(D->DecodeChunk());
  EXPECT_EQ(D->Duration(), 0);
  EXPECT_TRUE(Log->Has(u"ffmpeg: "));
  // A decoder closed after decoding can open another file.
  TOpenedAudio O;
  OpenAudio(O, "vorbis.ogg", true);
  ASSERT_TRUE(O.D->DecodeChunk());
  O.D->Close();
  EXPECT_EQ(O.D->ChunksDecoded(), 0);
  EXPECT_FALSE(O.D->DecodeChunk());
  auto Flac = AudioStream("flac44k.flac");
  ASSERT_TRUE(O.D->Open(Flac.Get(), u"flac44k.flac", true));
  EXPECT_EQ(DecodeAll(*O.D).size(), 88200u * 4);
}

// A PCM WAVE file of 16-bit stereo at Rate Hz holding Frames frames of silence.
std::vector<uint8_t> SilentWav(uint32_t Rate, uint32_t Frames) {
  std::vector<uint8_t> B;
  auto U32 = [&B](uint32_t V) {
    for (int I = 0; I < 4; ++I) B.push_back(static_cast<uint8_t>(V >> (8 * I)));
  };
  auto U16 = [&B](uint16_t V) {
    B.push_back(static_cast<uint8_t>(V));
    B.push_back(static_cast<uint8_t>(V >> 8));
  };
  auto Text = [&B](const char* T) { B.insert(B.end(), T, T + 4); };
  Text("RIFF");
  U32(36 + Frames * 4);
  Text("WAVE");
  Text("fmt ");
  U32(16);
  U16(1);
  U16(2);
  U32(Rate);
  U32(Rate * 4);
  U16(4);
  U16(16);
  Text("data");
  U32(Frames * 4);
  B.resize(B.size() + Frames * 4, 0);
  return B;
}

// A rate beyond any recording's is neither adopted nor decoded: the decoder refuses the stream
// where it opens it, so not one frame is resampled from it (adopting or not).
TEST(FFMpegAudio, RatesBeyondAnyRecordingAreNotAdoptedAndTheirStreamsRefused) {
  RequireFFmpeg();
  TLinesLog* Log = InstallLinesLog();
  for (const bool Adopt : {true, false}) {
    for (uint32_t Rate : {768000u, 768001u, 1767142514u, 2147483647u}) {
      SCOPED_TRACE(testing::Message() << Rate << (Adopt ? " adopted" : ""));
      auto Data = MakeRef<TMemoryStream>(SilentWav(Rate, 4000));
      auto D = MakeRef<TFFMpegAudio>();
      ASSERT_TRUE(D->Open(Data.Get(), u"rate.wav", Adopt));
      const int32_t Want = Rate <= 768000 && Adopt ? static_cast<int32_t>(Rate) : 44100;
      EXPECT_EQ(D->OutSampleRate(), Want);
      EXPECT_EQ(D->BytesPerSecond(), Want * 4);
      EXPECT_EQ(D->DecodeChunk(), Rate <= 768000);
    }
  }
  EXPECT_TRUE(Log->Has(u"ffmpeg: sample rate 768001 Hz not adopted: rate.wav"));
  EXPECT_EQ(Log->Count(u"ffmpeg: Sample rate 768001 Hz of input file stream #0 is above 768000 Hz; refused"), 2);
  EXPECT_EQ(Log->Count(u"ffmpeg: Sample rate 2147483647 Hz of input file stream #0 is above 768000 Hz; refused"), 2);
}

}  // namespace ffmpegaudio_test
