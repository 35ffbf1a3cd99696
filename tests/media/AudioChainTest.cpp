// The source chain after the media start-up: MP3 names reach libmpg123, other files FFmpeg,
// then the WAV reader; without FFmpeg, MP3 and PCM WAV still play.
#include <gtest/gtest.h>

#include <string>

#include "AudioFixtures.h"
#include "foundation/TextConv.h"
#include "media/AudioSourceFactory.h"
#include "media/FFMpegAudioSource.h"
#include "media/FFmpegStart.h"
#include "media/Media.h"
#include "media/Mpg123AudioSource.h"
#include "media/WavAudioSource.h"

namespace audiochain_test {

using audiotest::AudioStream;
using audiotest::ReadToEnd;

// None stands for no source at all as well as for a source of some other class.
enum class TKind { None, Mp3, FFmpeg, Wav };

TKind KindOf(const TRef<TAudioSource>& S) {
  if (!S) return TKind::None;
  if (dynamic_cast<TMpg123AudioSource*>(S.Get())) return TKind::Mp3;
  if (dynamic_cast<TFFMpegAudioSource*>(S.Get())) return TKind::FFmpeg;
  if (dynamic_cast<TWavAudioSource*>(S.Get())) return TKind::Wav;
  return TKind::None;
}

// Fixture chooses the bytes and Name is what the chain is told, so the same bytes can be tried
// under different names.
struct TRoute {
  const char* Fixture;
  const char16_t* Name;
  TKind Want;
};

void CheckRoutes(const std::vector<TRoute>& Routes) {
  for (const TRoute& R : Routes) {
    SCOPED_TRACE(ToUtf8(R.Name));
    auto Data = AudioStream(R.Fixture);
    // Passing false leaves the stream with the caller, which the count of 1 at the end of the loop
    // body confirms.
    TRef<TAudioSource> S = CreateAudioSource(Data.Get(), R.Name, false, 0);
    EXPECT_EQ(KindOf(S), R.Want);
    if (S) {
      TRef<TAudioSource> Std = ConvertAudioSource(std::move(S), StdAudioFormat(44100));
      ASSERT_TRUE(Std);
      // At 44100 frames a second of 4 bytes each, this asks for more than 88200 bytes, over half a
      // second of sound.
      EXPECT_GT(ReadToEnd(*Std).size(), 44100u * 4 / 2);
    }
    EXPECT_EQ(Data->RefCount(), 1);
  }
}

TEST(AudioChain, Mp3ThenFFmpegThenWav) {
  ASSERT_TRUE(InitFFmpeg());
  InitializeMedia();
  // The same MP3 bytes go to another reader once they are called mono.bin, while MONO.MP3 shows
  // that letter case doesn't matter.
  CheckRoutes({
      {"stereo.mp3", u"stereo.mp3", TKind::Mp3},
      {"mono.mp3", u"MONO.MP3", TKind::Mp3},
      {"mono.mp3", u"mono.bin", TKind::FFmpeg},
      {"vorbis.ogg", u"vorbis.ogg", TKind::FFmpeg},
      {"aac48k.mp4", u"aac48k.m4a", TKind::FFmpeg},
      {"s16_44k.wav", u"s16_44k.wav", TKind::FFmpeg},
      {"surround51.wav", u"surround51.wav", TKind::FFmpeg},
      {"text.mp3", u"text.mp3", TKind::None},
  });
  // A stream handed over to the chain is released with the source.
  auto Data = AudioStream("vorbis.ogg");
  // ShareRef adds a second reference and Detach passes it to the chain, so the count is 2 until
  // the source goes.
  TRef<TAudioSource> S = CreateAudioSource(ShareRef(Data.Get()).Detach(), u"vorbis.ogg", true, 0);
  ASSERT_TRUE(S);
  EXPECT_EQ(Data->RefCount(), 2);
  S = nullptr;
  EXPECT_EQ(Data->RefCount(), 1);
}

TEST(AudioChain, WithoutFFmpegMp3AndPcmWavStillPlay) {
  SetFFmpegFolder(u"/nonexistent/ffmpeg-libraries");
  // Libraries loaded by an earlier test stay in the process, and then the fallback can't be
  // tested. The folder is reset first because GTEST_SKIP leaves the test at once.
  if (InitFFmpeg()) {
    SetFFmpegFolder(u"");
    GTEST_SKIP() << "FFmpeg was loaded earlier in this process";
  }
  InitializeMedia();
  CheckRoutes({
      {"vorbis.ogg", u"vorbis.ogg", TKind::None},
      {"s16_44k.wav", u"s16_44k.wav", TKind::Wav},
      {"stereo.mp3", u"stereo.mp3", TKind::Mp3},
      {"mono.mp3", u"mono.mp3", TKind::Mp3},
  });
  SetFFmpegFolder(u"");
}

}  // namespace audiochain_test
