// MP3 through libmpg123: which names the link takes, the mono and stereo sources (the gapless
// length, the samples against the ffmpeg tool's decoding), the start seek, the reader's seek
// rules and its cache during the scan, and data that is not MPEG audio.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AudioFixtures.h"
#include "foundation/Assert.h"
#include "foundation/MemoryStream.h"
#include "foundation/TextConv.h"
#include "media/AudioSourceFactory.h"
#include "media/Mono2StereoResampler.h"
#include "media/Mpg123AudioSource.h"
#include "support/LinesLog.h"

namespace mp3source_test {

using audiotest::AsSamples;
using audiotest::AudioFixtureBytes;
using audiotest::AudioStream;
using audiotest::ReadToEnd;

// A memory stream that counts the reads that reach it.
class TCountingStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override {
    ++Reads;
    return TMemoryStream::Read(Buffer, High, Offset, Count);
  }
  int Reads = 0;
};

// A stream whose reads fail.
class TFailingStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  int32_t Read(void*, int32_t, int32_t, int32_t) override { throw EStreamReadError(); }
};

TRef<TAudioSource> Mp3Source(const std::string& Fixture, const std::u16string& Name, double StartMs = 0) {
  auto Data = AudioStream(Fixture);
  return Mp3AudioSourceHook(Data.Get(), Name, false, StartMs);
}

TEST(Mp3Source, TakesMp3NamesInAnyCase) {
  for (const char16_t* Name : {u"a.mp3", u"B.MP3", u"dir\\c.Mp3", u"/x/y/d.mP3"}) {
    TRef<TAudioSource> S = Mp3Source("stereo.mp3", Name);
    EXPECT_TRUE(dynamic_cast<TMpg123AudioSource*>(S.Get())) << ToUtf8(Name);
  }
  // Other names go on along the chain: to no link at all, or to a reader that another test of
  // the process installed before (FFmpeg's), never to the mp3 reader.
  for (const char16_t* Name : {u"a.mp2", u"a.mp3.bin", u"mp3", u"a.mpeg"})
    EXPECT_FALSE(dynamic_cast<TMpg123AudioSource*>(Mp3Source("stereo.mp3", Name).Get())) << ToUtf8(Name);
}

TEST(Mp3Source, MonoFileIsAMonoSourceDuplicatedByTheChain) {
  TRef<TAudioSource> S = Mp3Source("mono.mp3", u"mono.mp3");
  ASSERT_TRUE(S);
  const TAudioFormat& F = S->Format();
  EXPECT_EQ(F.SampleRate, 44100);
  EXPECT_EQ(F.BitsPerSample, 16);
  EXPECT_EQ(F.Flags, afSigned);
  EXPECT_EQ(F.Channels, 1);
  EXPECT_EQ(F.ChannelMask, MonoChannelMask);
  TRef<TAudioSource> Stereo = ConvertAudioSource(std::move(S), StdAudioFormat(44100));
  ASSERT_TRUE(dynamic_cast<TMono2StereoResampler*>(Stereo.Get()));
  const std::vector<int16_t> Out = AsSamples(ReadToEnd(*Stereo));
  ASSERT_EQ(Out.size(), 88200u * 2);
  int Loud = 0;
  for (size_t I = 0; I < Out.size(); I += 2) {
    ASSERT_EQ(Out[I], Out[I + 1]) << I;
    Loud += std::abs(Out[I]) > 3000;  // the tone peaks at 4096
  }
  EXPECT_GT(Loud, 10000);
}

TEST(Mp3Source, StereoFileHasItsGaplessLengthAndFFmpegsSamples) {
  TRef<TAudioSource> S = Mp3Source("stereo.mp3", u"stereo.mp3");
  ASSERT_TRUE(S);
  auto* Decoder = dynamic_cast<TMpg123AudioSource*>(S.Get())->Decoder();
  EXPECT_EQ(Decoder->SampleCount(), 88200);
  EXPECT_DOUBLE_EQ(S->Duration(), 2000);
  EXPECT_EQ(Decoder->Channels(), 2);
  EXPECT_EQ(Decoder->BitRate(), 192);
  const std::vector<int16_t> Ours = AsSamples(ReadToEnd(*S));
  const std::vector<int16_t> Ref = AsSamples(AudioFixtureBytes("stereo_mp3.s16"));
  ASSERT_EQ(Ours.size(), 88200u * 2);
  ASSERT_EQ(Ref.size(), Ours.size());
  int Worst = 0;
  for (size_t I = 0; I < Ours.size(); ++I) Worst = std::max(Worst, std::abs(Ours[I] - Ref[I]));
  EXPECT_LE(Worst, 1);
  EXPECT_TRUE(Decoder->AtEnd());
  EXPECT_EQ(Decoder->Position(), 88200);
}

TEST(Mp3Source, StartSeeksToTheWholeMillisecond) {
  TRef<TAudioSource> S = Mp3Source("stereo.mp3", u"stereo.mp3", 1500.4);
  ASSERT_TRUE(S);
  EXPECT_EQ(dynamic_cast<TMpg123AudioSource*>(S.Get())->Decoder()->Position(), 66150);
  EXPECT_EQ(S->Position(), S->BytesOf(1500.4));
  // The data from there are the file's from frame 66150 on.
  const std::vector<int16_t> Rest = AsSamples(ReadToEnd(*S));
  const std::vector<int16_t> Ref = AsSamples(AudioFixtureBytes("stereo_mp3.s16"));
  ASSERT_EQ(Rest.size(), (88200u - 66150) * 2);
  int Worst = 0;
  for (size_t I = 0; I < Rest.size(); ++I) Worst = std::max(Worst, std::abs(Rest[I] - Ref[66150 * 2 + I]));
  EXPECT_LE(Worst, 1);
}

TEST(Mp3Source, SeekCallbackRules) {
  auto Data = MakeRef<TMemoryStream>(std::vector<uint8_t>(1000, 7));
  auto R = MakeRef<TMP3Source>(Data.Get());
  void* H = R.Get();
  struct TCase {
    off_t Offset;
    int Whence;
    off_t Want;
  };
  // Each row starts where the row before it left the reader.
  const TCase Cases[] = {
      {-128, SEEK_END, 872}, {5, 7, 0},         {9, -1, 0},           {10, SEEK_CUR, 882},
      {-5, SEEK_SET, 0},     {400, SEEK_SET, 400}, {5000, SEEK_SET, 1000}, {-2000, SEEK_CUR, 0},
      {10, SEEK_END, 1000},  {-1000, SEEK_END, 0},
  };
  int64_t Pos = 0;
  for (const TCase& C : Cases) {
    EXPECT_EQ(TMP3Source::SeekCallback(H, C.Offset, C.Whence), C.Want) << C.Offset << " " << C.Whence;
    if (C.Whence >= 0 && C.Whence <= 2) Pos = C.Want;
    EXPECT_EQ(R->Position(), Pos) << C.Offset << " " << C.Whence;
  }
  // Reads come from the reader's position, whatever the stream's own.
  TMP3Source::SeekCallback(H, 995, SEEK_SET);
  Data->SetPosition(0);
  char Buf[16];
  EXPECT_EQ(TMP3Source::ReadCallback(H, Buf, sizeof Buf), 5);
  EXPECT_EQ(R->Position(), 1000);
  EXPECT_EQ(TMP3Source::ReadCallback(H, Buf, sizeof Buf), 0);
  // A stream that throws gives -1.
  auto Broken = MakeRef<TFailingStream>(std::vector<uint8_t>(100, 0));
  auto B = MakeRef<TMP3Source>(Broken.Get());
  EXPECT_EQ(TMP3Source::ReadCallback(B.Get(), Buf, sizeof Buf), -1);
}

TEST(Mp3Source, TheScanReadsThroughTheCacheOnly) {
  const std::string Bytes = AudioFixtureBytes("stereo.mp3");
  auto Counting = MakeRef<TCountingStream>(std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
  TLinesLog* Log = InstallLinesLog();
  auto D = MakeRef<TMP3Decoder>();
  ASSERT_TRUE(D->Open(Counting.Get(), u"stereo.mp3"));
  // About 50 kB: two blocks of the cache, then libmpg123's reads after the scan (the first
  // frames again to find the format).
  EXPECT_LE(Counting->Reads, 12);
  EXPECT_FALSE(D->Reader()->CacheEnabled());
  EXPECT_TRUE(Log->Has(u"Open. Begin. ThreadID: "));
  EXPECT_TRUE(Log->Has(u"After mpg123_scan(). Time = "));
  EXPECT_TRUE(Log->Has(u"Open. End ("));
  // The reader holds the stream until the decoder closes.
  EXPECT_EQ(Counting->RefCount(), 2);
  D->Close();
  EXPECT_EQ(Counting->RefCount(), 1);
}

TEST(Mp3Source, TextRenamedMp3FallsThroughEveryDecoder) {
  TLinesLog* Log = InstallLinesLog();
  auto Text = AudioStream("text.mp3");
  Text->SetPosition(0);
  EXPECT_FALSE(Mp3AudioSourceHook(Text.Get(), u"text.mp3", false, 0));
  // libmpg123 1.31 scans such data without complaint and finds no format in it.
  EXPECT_TRUE(Log->Has(u"mpg123_scan() failed: ") ||
              Log->Has(u"Cannot detect SamplesCount for MP3. mpg123_length() returns 0") ||
              Log->Has(u"mpg123_getformat() failed: -12"));
  EXPECT_EQ(Text->GetPosition(), 0);
  EXPECT_EQ(Text->RefCount(), 1);
}

TEST(Mp3Source, ReadErrorEndsTheData) {
  // A file cut in the middle of a frame still ends cleanly.
  const std::string Bytes = AudioFixtureBytes("stereo.mp3");
  auto Cut = MakeRef<TMemoryStream>(std::vector<uint8_t>(Bytes.begin(), Bytes.begin() + Bytes.size() / 2 + 77));
  TRef<TAudioSource> S = Mp3AudioSourceHook(Cut.Get(), u"cut.mp3", false, 0);
  ASSERT_TRUE(S);
  const std::string Pcm = ReadToEnd(*S);
  EXPECT_NEAR(static_cast<double>(Pcm.size()) / 4, 44100, 3000);
}

TEST(Mp3Source, FormatOfDecoderRefusesOtherChannelCounts) {
  auto D = MakeRef<TMP3Decoder>();
  EXPECT_THROW(Mp3AudioFormatOf(*D), EAssertionFailed);
}

}  // namespace mp3source_test
