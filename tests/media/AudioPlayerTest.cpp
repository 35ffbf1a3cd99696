// The audio player: its clock on a test tick and a test clock channel, and its channels on the
// pull device (position, pause and resume, seeking, volumes, the closing fade, unreadable files).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"
#include "media/AudioPlayer.h"
#include "media/Media.h"
#include "support/TempDir.h"
#include "tests/media/MediaFixtures.h"

namespace {
namespace audioplayer_test {

using namespace mediatest;

uint32_t FakeNow = 0;
uint32_t FakeTick() { return FakeNow; }

// The play position the clock reads, and whether the device moves it, set by the test.
class TFakeClockChannel : public TClockChannel {
 public:
  std::atomic<int64_t> Position{0};
  std::atomic<bool> Moves{true};
  int64_t GetPosition() override { return Position; }
  bool Moving() override { return Moves; }
  void Stop(int32_t) override {}
};

class TClockPlayer : public TAudioPlayer {
 public:
  TClockPlayer() : TAudioPlayer(44100) {}
  TRef<TFakeClockChannel> Channel = MakeRef<TFakeClockChannel>();

 protected:
  TRef<TClockChannel> CreateClockChannel() override { return Channel; }
};

// The test tick from FakeNow = Start; restores the system tick when it goes.
struct TTestTick {
  explicit TTestTick(uint32_t Start) {
    FakeNow = Start;
    SetTickSource(FakeTick);
  }
  ~TTestTick() { SetTickSource(SystemTick32); }
};

std::string PlayerWavBytes(const std::string& Pcm) {
  auto U32 = [](uint32_t V) { return std::string(reinterpret_cast<const char*>(&V), 4); };
  auto U16 = [](uint16_t V) { return std::string(reinterpret_cast<const char*>(&V), 2); };
  const std::string Fmt = U16(1) + U16(2) + U32(44100) + U32(44100 * 4) + U16(4) + U16(16);
  const std::string Body = "WAVEfmt " + U32(16) + Fmt + "data" + U32(static_cast<uint32_t>(Pcm.size())) + Pcm;
  return "RIFF" + U32(static_cast<uint32_t>(Body.size())) + Body;
}

// The pull device made current for the player, with files to play.
struct TPlayerRig {
  TPullOutput Out;
  TTempDir Dir;
  TRef<TAudioPlayer> Player;
  TPlayerRig() {
    InitializeFileStreams();
    SetWaveOut(ShareRef(Out.WaveOut.Get()).Detach());
    Player = MakeRef<TAudioPlayer>(0);
  }
  ~TPlayerRig() {
    Player = nullptr;
    SetWaveOut(nullptr);
  }
  // Ms of a rising signal: both samples of frame i are i / 8.
  std::u16string Ramp(const std::string& Name, int32_t Ms) {
    return FromUtf8(Dir.Write(Name, PlayerWavBytes(Stereo16(Ms * 441 / 10, [](int32_t I) { return I / 8; },
                                                      [](int32_t I) { return I / 8; }))));
  }
  std::u16string Constant(const std::string& Name, int32_t Ms, int16_t V) {
    return FromUtf8(Dir.Write(Name, PlayerWavBytes(Constant16(Ms * 441 / 10, V))));
  }
  // Pulls until the channel's position reaches Ms (or 3 s of sound went by).
  void PlayTo(TChannel& C, int32_t Ms) {
    for (int I = 0; I < 300 && C.GetPosition() < Ms; ++I) {
      Out.Pull(441);
      SleepMs(2);
    }
  }
  // The first non-silent left sample pulled (0 when none comes within 10 s): pulled a period at
  // a time until the channel's worker plays, however late a busy machine lets it start.
  int16_t FirstSound() {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < Until) {
      const std::vector<int16_t> S = Out.Pull(441);
      for (size_t I = 0; I < S.size(); I += 2)
        if (S[I] != 0) return S[I];
      SleepMs(2);
    }
    return 0;
  }
};

TAudioChannel& AsAudio(TChannel& C) { return static_cast<TAudioChannel&>(C); }

}  // namespace audioplayer_test
}  // namespace

using namespace audioplayer_test;

TEST(AudioClock, SystemTimerFirstThenAnchoredAndCorrectedByMilliseconds) {
  TTestTick Tick(5000);
  auto P = MakeRef<TClockPlayer>();
  EXPECT_EQ(P->GetTime(), 0);
  EXPECT_EQ(P->ClockState(), 1);
  P->Channel->Position = 9999;  // not looked at before 2000 ms
  FakeNow += 1999;
  EXPECT_EQ(P->GetTime(), 1999);
  EXPECT_EQ(P->ClockState(), 1);
  FakeNow += 2;
  P->Channel->Position = 2013;  // anchored 12 ms ahead
  EXPECT_EQ(P->GetTime(), 2001);
  EXPECT_EQ(P->ClockState(), 2);
  // The channel now runs 12 ms further ahead: one millisecond more per call, until the
  // difference is below 10 ms.
  const double WantOffset[] = {1, 2, 3, 3, 3};
  const double WantTime[] = {2011, 2022, 2033, 2044, 2054};
  for (int I = 0; I < 5; ++I) {
    FakeNow += 10;
    P->Channel->Position = 2013 + 10 * (I + 1) + 12;
    EXPECT_EQ(P->GetTime(), WantTime[I]) << I;
    EXPECT_EQ(P->ClockOffset(), WantOffset[I]) << I;
  }
}

TEST(AudioClock, NeverGoesBackReanchorsAfterAPauseAndRebasesContinuously) {
  TTestTick Tick(100);
  auto P = MakeRef<TClockPlayer>();
  P->GetTime();
  FakeNow += 2001;
  P->Channel->Position = 2001;
  EXPECT_EQ(P->GetTime(), 2001);
  // The channel falls 20 ms behind: the offset drops, but the time stays where it was.
  P->Channel->Position = 1981;
  EXPECT_EQ(P->GetTime(), 2001);
  EXPECT_EQ(P->ClockOffset(), -1);
  EXPECT_EQ(P->GetTime(), 2001);
  EXPECT_EQ(P->ClockOffset(), -2);
  // 1.5 s without a call: the clock re-anchors to the channel instead of correcting.
  FakeNow += 1500;
  P->Channel->Position = 1981 + 1500 + 50;
  EXPECT_EQ(P->GetTime(), 3499);
  EXPECT_EQ(P->ClockOffset(), -2);
  FakeNow += 10;
  P->Channel->Position += 10;
  EXPECT_EQ(P->GetTime(), 3509);
  EXPECT_EQ(P->ClockOffset(), -2);
  // Past 10^9 ms the start moves on by 10^9 and the offset takes it over.
  FakeNow += 999999000;
  P->Channel->Position += 999999000;
  EXPECT_EQ(P->GetTime(), 1000002509);
  EXPECT_EQ(P->ClockOffset(), 1000000000 - 2);
  FakeNow += 5;
  P->Channel->Position += 5;
  EXPECT_EQ(P->GetTime(), 1000002514);
  EXPECT_EQ(P->ClockOffset(), 1000000000 - 2);
}

// While the device stands paused (no sound plays) the channel stands still: the timer alone
// runs the clock, without corrections and without a jump, and the clock anchors itself to the
// channel 2000 ms after the device moves again.
TEST(AudioClock, WhileTheDevicePausesTheTimerRunsItAloneAndItAnchorsAfreshAfterwards) {
  TTestTick Tick(1000);
  auto P = MakeRef<TClockPlayer>();
  P->Channel->Moves = false;
  EXPECT_EQ(P->GetTime(), 0);
  FakeNow += 5000;
  EXPECT_EQ(P->GetTime(), 5000);
  EXPECT_EQ(P->ClockState(), 1) << "a device that never moved";
  // Sound starts: 2000 ms from the first call that sees the device moving.
  P->Channel->Moves = true;
  P->Channel->Position = 40;
  EXPECT_EQ(P->GetTime(), 5000);
  FakeNow += 2000;
  P->Channel->Position = 2040;
  EXPECT_EQ(P->GetTime(), 7000);
  EXPECT_EQ(P->ClockState(), 1);
  FakeNow += 1;
  P->Channel->Position = 2041;
  EXPECT_EQ(P->GetTime(), 7001);
  EXPECT_EQ(P->ClockState(), 2);
  // The channel falls 12 ms behind: corrected by a millisecond a call, from the next one.
  FakeNow += 10;
  P->Channel->Position = 2039;
  EXPECT_EQ(P->GetTime(), 7011);
  EXPECT_EQ(P->ClockOffset(), -1);
  // The sound stops: the channel stands, the timer runs on with the offset it had.
  P->Channel->Moves = false;
  for (int I = 1; I <= 50; ++I) {
    FakeNow += 100;
    EXPECT_EQ(P->GetTime(), 7010 + 100 * I) << I;
  }
  EXPECT_EQ(P->ClockOffset(), -1);
  EXPECT_EQ(P->ClockState(), 1);
  // Sound again: compared afresh 2000 ms later, from where the channel stands then.
  P->Channel->Moves = true;
  P->Channel->Position = 100;
  EXPECT_EQ(P->GetTime(), 12010);
  FakeNow += 2001;
  P->Channel->Position = 2101;
  EXPECT_EQ(P->GetTime(), 14011);
  EXPECT_EQ(P->ClockState(), 2);
  FakeNow += 10;
  P->Channel->Position = 2111;
  EXPECT_EQ(P->GetTime(), 14021);
  EXPECT_EQ(P->ClockOffset(), -1);
}

// The engine's thread and the music player's thread read the clock at once: each sees it
// rise, and the state stays whole.
TEST(AudioClock, TwoThreadsReadAClockThatNeverGoesBack) {
  auto P = MakeRef<TClockPlayer>();
  auto Reader = [&P](bool* Ok) {
    double Last = -1;
    for (int I = 0; I < 20000; ++I) {
      P->Channel->Position = static_cast<int32_t>(I / 4);
      const double T = P->GetTime();
      if (T < Last) *Ok = false;
      Last = T;
    }
  };
  bool OkA = true, OkB = true;
  std::thread A(Reader, &OkA), B(Reader, &OkB);
  A.join();
  B.join();
  EXPECT_TRUE(OkA);
  EXPECT_TRUE(OkB);
  EXPECT_GE(P->ClockState(), 1);
}

TEST(AudioClock, WithoutADeviceTheClockIsTheRawTick) {
  SetWaveOut(nullptr);
  TTestTick Tick(77);
  auto P = MakeRef<TAudioPlayer>(0);
  EXPECT_FALSE(P->IsAvailable());
  EXPECT_EQ(P->CreateChannel(u"a.wav", 0), nullptr);
  FakeNow += 1234;
  EXPECT_EQ(P->GetTime(), 1234);
  EXPECT_EQ(P->ClockState(), -1);
  FakeNow += 5000;
  EXPECT_EQ(P->GetTime(), 6234);
  EXPECT_EQ(P->Format().SampleRate, 44100);
}

TEST(AudioClock, HookMakesAnAudioPlayerAndTheClockRunsOnTheDevice) {
  InitializeMedia();
  ASSERT_NE(CreateMusicPlayerHook, nullptr);
  TPlayerRig Rig;
  TRef<TMusicPlayer> P = CreateMusicPlayerHook();
  ASSERT_NE(dynamic_cast<TAudioPlayer*>(P.Get()), nullptr);
  EXPECT_TRUE(P->IsAvailable());
  const double T0 = P->GetTime();
  EXPECT_EQ(static_cast<TAudioPlayer*>(P.Get())->ClockState(), 1);
  SleepMs(20);
  EXPECT_GE(P->GetTime(), T0);
}

TEST(AudioChannel, PositionPauseResumeAndSeek) {
  TPlayerRig Rig;
  const std::u16string File = Rig.Ramp("ramp.wav", 3000);
  TRef<TChannel> C = Rig.Player->CreateChannel(File, 1000);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(Rig.Player->ChannelCount(), 1);
  EXPECT_EQ(C->GetDuration(), 3000);
  EXPECT_FALSE(C->IsPlaying());
  EXPECT_EQ(C->GetPosition(), 1000);
  ASSERT_TRUE(C->Play());
  EXPECT_FALSE(C->Play());
  // Position = StartMs + the output channel's position; the first sound is frame 44100.
  EXPECT_NEAR(Rig.FirstSound(), 44100 / 8, 2);
  Rig.PlayTo(*C, 1300);
  EXPECT_GE(C->GetPosition(), 1300);

  // Paused: a new output channel waits at the paused position; playing resumes there.
  ASSERT_TRUE(C->Pause(1));
  EXPECT_FALSE(C->IsPlaying());
  EXPECT_FALSE(C->Pause(1));
  const int32_t At = C->GetPosition();
  EXPECT_EQ(AsAudio(*C).StartMs(), At);
  EXPECT_TRUE(AsAudio(*C).HasOutput());
  Rig.Out.Pull(4410);  // the old channel's fade
  SleepMs(50);
  Rig.Out.Pull(4410);
  for (int16_t V : Rig.Out.Pull(4410)) ASSERT_EQ(V, 0);
  ASSERT_TRUE(C->Play());
  EXPECT_NEAR(Rig.FirstSound(), At * 441 / 80, 6);

  // Seeking while playing plays on from the new position.
  ASSERT_TRUE(C->SetPosition(2500));
  EXPECT_TRUE(C->IsPlaying());
  EXPECT_GE(C->GetPosition(), 2500);
  // The old channel fades out over 30 ms once the player has taken the seek in; the new one
  // plays from 2500 ms once its decoder has filled it (both late on a loaded machine). Blocks
  // are pulled until one is the bare ramp (every sample at least the ramp at 2500 ms, rising by
  // 0 or 1 a frame: nothing of the old channel mixed in); its first sample lies between the
  // ramp at 2500 ms and the ramp at 2500 ms plus every frame pulled before it.
  const int32_t SeekFrame = 2500 * 441 / 10;
  int32_t Before = 0;
  int16_t Fresh = 0;
  for (int I = 0; I < 1000 && Fresh == 0; ++I) {
    const std::vector<int16_t> S = Rig.Out.Pull(441);
    bool Bare = S.size() >= 4;
    for (size_t J = 0; Bare && J < S.size(); J += 2) {
      Bare = S[J] >= SeekFrame / 8 - 2;
      if (Bare && J + 2 < S.size()) Bare = S[J + 2] - S[J] == 0 || S[J + 2] - S[J] == 1;
    }
    if (Bare) {
      Fresh = S[0];
    } else {
      Before += 441;
      SleepMs(2);
    }
  }
  EXPECT_GE(Fresh, SeekFrame / 8 - 2);
  EXPECT_LE(Fresh, (SeekFrame + Before) / 8 + 2);
  // Seeking while paused leaves it paused.
  ASSERT_TRUE(C->Pause(1));
  EXPECT_TRUE(C->SetPosition(100));
  EXPECT_FALSE(C->IsPlaying());
  EXPECT_EQ(C->GetPosition(), 100);
  C = nullptr;
  EXPECT_EQ(Rig.Player->ChannelCount(), 0);
}

// A device that has stood still for a while before the pause (a starved sound thread, a device
// behind the clock): play goes on from where the sound stopped, not from where the clock says
// it should be by now (that would leave out what was never heard). Five pauses, each after
// 150 ms without a pull; the ramp tells which frame was heard last and which comes first.
TEST(AudioChannel, PauseAfterTheDeviceStoodStillResumesWhereTheSoundStopped) {
  TPlayerRig Rig;
  TRef<TChannel> C = Rig.Player->CreateChannel(Rig.Ramp("ramp.wav", 5000), 0);
  ASSERT_TRUE(C->Play());
  int16_t Heard = Rig.FirstSound();
  ASSERT_GT(Heard, 0);
  for (int Round = 0; Round < 5; ++Round) {
    for (int16_t V : Rig.Out.Pull(4410)) Heard = std::max(Heard, V);
    SleepMs(150);
    ASSERT_TRUE(C->Pause(1));
    // The fade, then silence; the ramp only rises, so the loudest sample is the last one heard
    // in full.
    bool Silent = false;
    for (int I = 0; I < 100 && !Silent; ++I) {
      const std::vector<int16_t> S = Rig.Out.Pull(441);
      Silent = std::all_of(S.begin(), S.end(), [](int16_t V) { return V == 0; });
      for (int16_t V : S) Heard = std::max(Heard, V);
      if (!Silent) SleepMs(2);
    }
    ASSERT_TRUE(Silent) << Round;
    ASSERT_TRUE(C->Play());
    const int16_t Resumed = Rig.FirstSound();
    // Within 2 ms of frames (the position is kept in whole milliseconds; the fade is 1 ms).
    EXPECT_NEAR(Resumed, Heard, 2 * 441 / 80) << "round " << Round;
    Heard = Resumed;
  }
}

TEST(AudioChannel, PauseAfterTheEndKeepsThePositionWithoutAnOutputChannel) {
  TPlayerRig Rig;
  TRef<TChannel> C = Rig.Player->CreateChannel(Rig.Constant("short.wav", 300, 100), 0);
  ASSERT_TRUE(C->Play());
  Rig.PlayTo(*C, 400);
  const int32_t At = C->GetPosition();
  ASSERT_GE(At, 300);
  ASSERT_TRUE(C->Pause(1));
  EXPECT_FALSE(AsAudio(*C).HasOutput());
  // Held where the sound stopped (past the end; the clock's position At may lag or lead it, as
  // the pulls run faster than real time or stand still).
  EXPECT_GE(AsAudio(*C).StartMs(), 300);
  EXPECT_EQ(C->GetPosition(), AsAudio(*C).StartMs());
  EXPECT_FALSE(C->Play());
}

TEST(AudioChannel, ChannelAndPlayerVolumesMultiply) {
  TPlayerRig Rig;
  TRef<TChannel> C = Rig.Player->CreateChannel(Rig.Constant("loud.wav", 3000, 20000), 0);
  C->SetVolume(0.5f);
  Rig.Player->SetVolume(0.5f);
  EXPECT_EQ(C->GetVolume(), 0.5f);
  ASSERT_TRUE(C->Play());
  Rig.FirstSound();
  SleepMs(250);  // volumes apply within 100 ms
  Rig.Out.Pull(4410);
  SleepMs(150);
  const std::vector<int16_t> S = Rig.Out.Pull(441);
  EXPECT_NEAR(S[0], 5000, 60);
  Rig.Player->SetVolume(1.0f);
  SleepMs(250);
  Rig.Out.Pull(4410);
  SleepMs(150);
  EXPECT_NEAR(Rig.Out.Pull(441)[0], 10000, 120);
}

TEST(AudioChannel, ReleasingAChannelFadesItOutOver30Ms) {
  TPlayerRig Rig;
  TRef<TChannel> C = Rig.Player->CreateChannel(Rig.Constant("c.wav", 3000, 20000), 0);
  ASSERT_TRUE(C->Play());
  ASSERT_EQ(Rig.FirstSound(), 20000);
  C = nullptr;
  SleepMs(150);
  const std::vector<int16_t> S = Rig.Out.Pull(2000);
  EXPECT_GT(S[0], 15000);
  for (size_t I = 2; I < S.size(); I += 2) ASSERT_LE(S[I], S[I - 2]) << I;
  EXPECT_EQ(S[1323 * 2 + 40], 0);
  EXPECT_GT(S[1200 * 2], 0);
}

TEST(AudioChannel, UnreadableFileGivesASilentChannelAtItsStart) {
  TPlayerRig Rig;
  const std::u16string Junk = FromUtf8(Rig.Dir.Write("junk.wav", std::string(3000, 'j')));
  for (const std::u16string& Name : {Junk, FromUtf8(Rig.Dir.File("missing.wav"))}) {
    TRef<TChannel> C = Rig.Player->CreateChannel(Name, 700);
    ASSERT_NE(C, nullptr);
    EXPECT_FALSE(AsAudio(*C).HasOutput());
    EXPECT_EQ(C->GetPosition(), 700);
    EXPECT_FALSE(C->Play());
    EXPECT_FALSE(C->IsPlaying());
    for (int16_t V : Rig.Out.Pull(4410)) ASSERT_EQ(V, 0);
  }
}
