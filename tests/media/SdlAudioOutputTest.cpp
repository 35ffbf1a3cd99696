// The SDL2 output at start-up, kept short because SDL's drivers run in real time: no driver, a
// driver that finds nothing (and keeps quiet about it), the dummy driver's moving positions
// (the device paused while no sound plays), and the disk driver's file holding what was played.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"
#include "media/AudioSourceFactory.h"
#include "media/Media.h"
#include "media/WaveOutChannel.h"
#include "support/LinesLog.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "tests/media/MediaFixtures.h"

namespace {
namespace sdlaudiooutput_test {

using namespace mediatest;

}  // namespace sdlaudiooutput_test
}  // namespace

using namespace sdlaudiooutput_test;

TEST(SdlAudioOutput, NoDriverLeavesNoDevice) {
  TLinesLog* Log = InstallLinesLog();
  TScopedEnv Driver("SDL_AUDIODRIVER", "no_such_driver");
  InitializeMedia();
  InitializeMedia();
  EXPECT_FALSE(OpenAudioOutput(u"Media tests"));
  EXPECT_FALSE(GetWaveOut());
  EXPECT_TRUE(Log->Has(u"No sound device: "));
  bool Freed = false;
  TRef<TWaveOutChannel> C = TWaveOutChannel::Create(
      GetWaveOut().Get(), StdAudioFormat(44100),
      TRef<TAudioSource>(new TMemorySource(StdAudioFormat(44100), Constant16(10, 1), &Freed)));
  EXPECT_FALSE(C->Active());
  C->WaitReady();
  C = nullptr;
  EXPECT_TRUE(Freed);
}

// ALSA's driver on a device that does not exist: the library's own error lines would go to
// standard error; the log says why there is no sound instead.
TEST(SdlAudioOutput, ADriverThatFindsNothingWritesNothingToStandardError) {
  TLinesLog* Log = InstallLinesLog();
  TScopedEnv Driver("SDL_AUDIODRIVER", "alsa");
  TScopedEnv Device("AUDIODEV", "vyk_no_such_device");
  TTempDir Dir;
  const std::string ErrFile = Dir.File("stderr.txt");
  fflush(stderr);
  const int Saved = dup(2);
  const int Err = open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(Err, 0);
  dup2(Err, 2);
  close(Err);
  const bool Opened = OpenAudioOutput(u"Media tests");
  fflush(stderr);
  dup2(Saved, 2);
  close(Saved);
  EXPECT_FALSE(Opened);
  EXPECT_EQ(TTempDir::Read(ErrFile), "");
  EXPECT_TRUE(Log->Has(u"No sound device: ")) << "the log says why";
  SetWaveOut(nullptr);
}

TEST(SdlAudioOutput, DummyDriverMovesPositionsWithTheClock) {
  TScopedEnv Driver("SDL_AUDIODRIVER", "dummy");
  ASSERT_TRUE(OpenAudioOutput(u"Media tests"));
  TRef<TWaveOut> W = GetWaveOut();
  ASSERT_TRUE(W);
  TAudioFormat F = W->GetFormat();
  EXPECT_TRUE(SameAudioFormat(F, StdAudioFormat(44100)));
  TAudioDevice* Device = static_cast<TSdlAudioWaveOut*>(W.Get())->Device();
  // SDL calls no callback before a sound plays.
  EXPECT_EQ(Device->Status(), TAudioDeviceStatus::Paused);
  TRef<TWaveOutBuf> B = W->CreateBuffer(F, 352800);
  ASSERT_TRUE(B);
  B->OnFill = [](uint8_t* D, int32_t, int32_t Count) {
    std::memset(D, 0, static_cast<size_t>(Count));
    return Count;
  };
  B->PushData();
  const auto T0 = std::chrono::steady_clock::now();
  B->Play();
  EXPECT_EQ(Device->Status(), TAudioDeviceStatus::Playing);
  // Until 300 ms were heard: SDL's audio thread runs no faster than the clock, but a busy
  // machine may hold it up for any time (the minute is only a guard against a hang).
  const int64_t Heard = 300 * 441 / 10 * 4;
  int64_t Last = 0;
  while (Last < Heard && std::chrono::steady_clock::now() - T0 < std::chrono::minutes(1)) {
    const int64_t P = B->GetPlayPosition();
    ASSERT_GE(P, Last);  // the estimate between periods never runs ahead of the next period
    Last = P;
    SleepMs(3);
  }
  const double Secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  EXPECT_GE(Last, Heard) << "the position stood";
  // The position never runs ahead of the clock.
  EXPECT_LT(Last, static_cast<int64_t>((Secs + 0.05) * 44100) * 4);
  B->Stop();
  EXPECT_EQ(Device->Status(), TAudioDeviceStatus::Paused);
  B = nullptr;
  W = nullptr;
  SetWaveOut(nullptr);
}

TEST(SdlAudioOutput, DiskDriverWritesWhatAChannelPlayed) {
  InitializeFileStreams();
  TTempDir Dir;
  const std::string OutFile = Dir.File("played.raw");
  TScopedEnv Driver("SDL_AUDIODRIVER", "disk");
  TScopedEnv File("SDL_DISKAUDIOFILE", OutFile.c_str());
  ASSERT_TRUE(OpenAudioOutput(u"Media tests"));
  const std::string Wav = WavFixture("tone440");
  {
    TRef<TAudioSource> Src = CreateAudioSourceFromFile(FromUtf8(Wav), 0);
    ASSERT_TRUE(Src);
    TRef<TWaveOutChannel> C = TWaveOutChannel::Create(GetWaveOut().Get(), StdAudioFormat(44100), std::move(Src));
    C->WaitReady();
    C->SetPlaying(true);
    // Until 600 ms were mixed, however slowly SDL's thread runs on a busy machine (the minute
    // is only a guard against a hang); closing the device writes every mixed period.
    const auto T0 = std::chrono::steady_clock::now();
    while (C->GetPosition() < 600 && std::chrono::steady_clock::now() - T0 < std::chrono::minutes(1)) SleepMs(10);
    EXPECT_GE(C->GetPosition(), 600) << "the position stood";
    C->Stop(1);
    EXPECT_TRUE(C->WaitFor(InfiniteWait));
  }
  SetWaveOut(nullptr);  // closes the device and its file
  const std::string Played = TTempDir::Read(OutFile);
  // Half a second of the tone from its second frame on (its first frame is silence).
  const std::string Half = FileBytes(Wav).substr(44 + 4, 22050 * 4);
  EXPECT_NE(Played.find(Half), std::string::npos) << "played " << Played.size() << " bytes";
}
