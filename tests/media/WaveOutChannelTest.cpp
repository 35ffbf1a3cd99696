// Output channels on the pull device: the worker's pre-fill, playing, mixing, volume, position,
// the fade-out stop, the end of a source, failing sources, channels without a worker, and
// silent channels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"
#include "media/AudioSourceFactory.h"
#include "media/WaveOutChannel.h"
#include "support/LinesLog.h"
#include "tests/appframe/FakeClock.h"
#include "tests/media/MediaFixtures.h"

namespace {
namespace waveoutchannel_test {

using namespace mediatest;

const TAudioFormat Std = StdAudioFormat(44100);

TRef<TWaveOutChannel> Channel(TPullOutput& Out, std::string Pcm, bool* Freed = nullptr, int64_t ThrowAfter = -1) {
  return TWaveOutChannel::Create(Out.WaveOut.Get(), Std,
                                 TRef<TAudioSource>(new TMemorySource(Std, std::move(Pcm), Freed, ThrowAfter)));
}

// Stops the channel and waits for its worker; true when it ended.
bool StopAndWait(TWaveOutChannel& C, TPullOutput& Out, int32_t FadeMs = 1) {
  C.Stop(FadeMs);
  for (int I = 0; I < 300 && C.State() == asRunning; ++I) {
    Out.Pull(441);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return C.State() != asRunning;
}

// Waits until the worker plays the buffer: the worker enters the monitor as it starts to.
void WaitPlaying(TWaveOutChannel& C) {
  TMonitorGuard G(C);
  while (!C.Playing() && C.State() == asRunning) C.Wait();
  ASSERT_TRUE(C.Playing());
}

}  // namespace waveoutchannel_test
}  // namespace

using namespace waveoutchannel_test;

TEST(WaveOutChannel, PreFillsTwoSecondsAndPlaysAWavSampleExact) {
  InitializeFileStreams();
  TPullOutput Out;
  const std::string File = WavFixture("tone440");
  TRef<TAudioSource> Src = CreateAudioSourceFromFile(FromUtf8(File), 0);
  ASSERT_TRUE(Src);
  TRef<TWaveOutChannel> C = TWaveOutChannel::Create(Out.WaveOut.Get(), Std, std::move(Src));
  ASSERT_TRUE(C->Active());
  EXPECT_EQ(C->BufferBytes(), 352800);
  C->WaitReady();
  EXPECT_TRUE(C->Ready());
  C->SetVolume(1.0f);
  C->SetPlaying(true);
  WaitPlaying(*C);
  const std::string Data = FileBytes(File).substr(44);
  const std::vector<int16_t> S = Out.Pull(66150 + 1000);
  EXPECT_EQ(Pcm16(std::vector<int16_t>(S.begin(), S.begin() + 66150 * 2)), Data);
  for (size_t I = 66150 * 2; I < S.size(); ++I) ASSERT_EQ(S[I], 0) << I;  // after the end: zeros
  EXPECT_TRUE(StopAndWait(*C, Out));
}

TEST(WaveOutChannel, FirstFillAsksForTheFreeSpace) {
  TPullOutput Out;
  auto* Src = new TMemorySource(Std, Constant16(10, 1));
  TRef<TAudioSource> Keep = ShareRef<TAudioSource>(Src);
  TRef<TWaveOutChannel> C = TWaveOutChannel::Create(Out.WaveOut.Get(), Std, TRef<TAudioSource>(Src));
  C->WaitReady();
  ASSERT_FALSE(Src->Counts.empty());
  EXPECT_EQ(Src->Counts[0], 352796);
  EXPECT_TRUE(StopAndWait(*C, Out));
}

TEST(WaveOutChannel, ChannelsMixAndVolumesApply) {
  TPullOutput Out;
  TRef<TWaveOutChannel> A = Channel(Out, Constant16(44100, 30000));
  TRef<TWaveOutChannel> B = Channel(Out, Constant16(44100, 10000));
  A->WaitReady();
  B->WaitReady();
  A->SetPlaying(true);
  B->SetPlaying(true);
  // Both buffers play from their first byte once the workers have started them.
  WaitPlaying(*A);
  WaitPlaying(*B);
  std::vector<int16_t> S = Out.Pull(1000);
  for (int16_t V : S) ASSERT_EQ(V, 32767);
  // A volume of 0 is sent as 0.00001 (-9966), a gain that rounds 10000 to nothing.
  B->SetVolume(0.0f);
  A->SetVolume(0.5f);
  SleepMs(300);  // applied within 100 ms
  S = Out.Pull(1000);
  EXPECT_EQ(S[0], (30000 * std::lround(std::pow(10.0, -0.3) * 65536)) >> 16);
  EXPECT_TRUE(StopAndWait(*A, Out));
  EXPECT_TRUE(StopAndWait(*B, Out));
}

TEST(WaveOutChannel, PositionStartsAtZeroAndFollowsThePulledFrames) {
  TPullOutput Out;
  TRef<TWaveOutChannel> C = Channel(Out, Constant16(44100, 5));
  C->WaitReady();
  EXPECT_EQ(C->GetPosition(), 0);
  C->SetPlaying(true);
  EXPECT_LE(C->GetPosition(), 5);
  WaitPlaying(*C);
  Out.Pull(22050);
  // The next refill (at most 100 ms away) takes the device position.
  int32_t P = 0;
  for (int I = 0; I < 100 && (P = C->GetPosition()) < 500; ++I) SleepMs(5);
  EXPECT_GE(P, 500);
  EXPECT_LT(P, 700);
  EXPECT_TRUE(StopAndWait(*C, Out));
}

TEST(WaveOutChannel, StopFadesFromThePlayPositionAndEndsOnceTheFadeWasPulled) {
  TPullOutput Out;
  bool Freed = false;
  TRef<TWaveOutChannel> C = Channel(Out, Constant16(88200, 20000), &Freed);
  C->WaitReady();
  C->SetPlaying(true);
  WaitPlaying(*C);
  Out.Pull(100);
  C->Stop(30);
  SleepMs(150);  // the worker fades at once and then waits for the fade to be heard
  EXPECT_EQ(C->State(), asRunning);
  const std::vector<int16_t> S = Out.Pull(1400);
  const int64_t Step = (int64_t{1} << 30) * 2000 / (30 * 44100 * 4);
  for (int32_t I = 0; I < 2800; ++I) {
    const int64_t Level = (int64_t{1} << 30) - I * Step;
    ASSERT_EQ(S[I], Level > 0 ? ((Level >> 16) * 20000) / 16384 : 0) << I;
  }
  EXPECT_TRUE(C->WaitFor(300));
  EXPECT_TRUE(Freed);
  for (int16_t V : Out.Pull(1000)) ASSERT_EQ(V, 0);
}

TEST(WaveOutChannel, StopBeforePlayingEndsAtOnceWithoutASound) {
  TPullOutput Out;
  bool Freed = false;
  TRef<TWaveOutChannel> C = Channel(Out, Constant16(4410, 9999), &Freed);
  C->WaitReady();
  C->Stop(30);
  EXPECT_TRUE(C->WaitFor(400));
  EXPECT_TRUE(Freed);
  for (int16_t V : Out.Pull(4410)) ASSERT_EQ(V, 0);
  EXPECT_EQ(C->GetPosition(), 0);
}

TEST(WaveOutChannel, FailingSourceGivesSilenceAndTheChannelStillEnds) {
  TLinesLog* Log = InstallLinesLog();
  TPullOutput Out;
  bool Freed = false;
  // The pre-fill takes the 100 frames; the next read throws.
  TRef<TWaveOutChannel> C = Channel(Out, Constant16(100, 123), &Freed, 400);
  C->WaitReady();
  C->SetPlaying(true);
  WaitPlaying(*C);
  // Pulling makes room, and the refill after it reads again.
  const std::vector<int16_t> S = Out.Pull(400);
  for (int I = 0; I < 200; ++I) ASSERT_EQ(S[I], 123);
  for (int I = 200; I < 800; ++I) ASSERT_EQ(S[I], 0);
  ASSERT_TRUE(Log->WaitForLine(u"the source failed", 5000));
  for (int16_t V : Out.Pull(4000)) ASSERT_EQ(V, 0);
  EXPECT_TRUE(StopAndWait(*C, Out));
  EXPECT_TRUE(Freed);
}

TEST(WaveOutChannel, WithoutADeviceOrABufferThereIsNoWorker) {
  TPullOutput Out;
  struct TCase {
    const char* Name;
    TWaveOut* WaveOut;
    TAudioFormat Format;
  };
  for (const TCase& C : {TCase{"no device", nullptr, Std}, TCase{"refused buffer", Out.WaveOut.Get(), StdAudioFormat(48000)}}) {
    SCOPED_TRACE(C.Name);
    bool Freed = false;
    TRef<TWaveOutChannel> Ch =
        TWaveOutChannel::Create(C.WaveOut, C.Format, TRef<TAudioSource>(new TMemorySource(Std, Constant16(10, 1), &Freed)));
    EXPECT_FALSE(Ch->Active());
    Ch->WaitReady();  // returns at once
    EXPECT_FALSE(Ch->Ready());
    Ch->SetPlaying(true);
    EXPECT_EQ(Ch->GetPosition(), 0);
    Ch->Stop(30);
    EXPECT_FALSE(Freed);
    Ch = nullptr;
    EXPECT_TRUE(Freed);
  }
}

TEST(WaveOutChannel, NamesCountUpAcrossTheProcess) {
  TRef<TWaveOutChannel> A = TWaveOutChannel::Create(nullptr, Std, nullptr);
  TRef<TWaveOutChannel> B = TWaveOutChannel::Create(nullptr, Std, nullptr);
  EXPECT_EQ(std::stoi(ToUtf8(B->Name())), std::stoi(ToUtf8(A->Name())) + 1);
}

// On a device that plays by the clock and holds two 100 ms periods after each pull, the
// channel's position is the sound heard at the moment it is asked, between pulls and between
// the worker's refills alike.
TEST(WaveOutChannel, PositionIsTheSoundHeardWhenAsked) {
  TFakeClock Clock;
  uint32_t Now = 0;
  {
    TPullOutput Out(4410);
    Out.Device->PlayByClock(8820);
    TRef<TWaveOutChannel> C = Channel(Out, Constant16(88200, 7));
    C->WaitReady();
    C->SetPlaying(true);
    WaitPlaying(*C);
    Out.Pull(4410);
    struct TStep {
      uint32_t At;
      bool Pull;
      int32_t Ms;
    };
    for (const TStep& S : {TStep{50, false, 0}, TStep{100, true, 0}, TStep{150, false, 50}, TStep{200, true, 100},
                           TStep{260, false, 160}, TStep{300, true, 200}, TStep{360, false, 260}}) {
      Clock.Advance(S.At - Now);
      Now = S.At;
      if (S.Pull) Out.Pull(4410);
      EXPECT_EQ(C->GetPosition(), S.Ms) << S.At;
    }
    EXPECT_TRUE(StopAndWait(*C, Out));
  }
}

// A silent channel (the audio clock's) leaves the device paused, so its position stands; it
// moves with a sound that plays beside it, and stopped it ends without waiting for its fade.
TEST(WaveOutChannel, ASilentChannelLeavesTheDevicePausedAndMovesOnlyWithASound) {
  TPullOutput Out;
  TRef<TWaveOutChannel> Clock = TWaveOutChannel::Create(
      Out.WaveOut.Get(), Std, TRef<TAudioSource>(new TMemorySource(Std, Constant16(441, 0))), true);
  Clock->WaitReady();
  Clock->SetPlaying(true);
  WaitPlaying(*Clock);
  EXPECT_TRUE(Out.WaveOut->Paused());
  Out.Pull(4410);
  EXPECT_EQ(Clock->GetPosition(), 0);
  TRef<TWaveOutChannel> Sound = Channel(Out, Constant16(44100, 500));
  Sound->WaitReady();
  Sound->SetPlaying(true);
  WaitPlaying(*Sound);
  EXPECT_FALSE(Out.WaveOut->Paused());
  const std::vector<int16_t> S = Out.Pull(4410);
  EXPECT_EQ(S[0], 500) << "the sound from the first frame pulled";
  EXPECT_EQ(Clock->GetPosition(), 100);
  EXPECT_TRUE(StopAndWait(*Sound, Out));
  EXPECT_TRUE(Out.WaveOut->Paused());
  Clock->Stop(1);
  EXPECT_TRUE(Clock->WaitFor(InfiniteWait));
}
