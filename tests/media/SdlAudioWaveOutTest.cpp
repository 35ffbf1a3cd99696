// The mixing device and its ring buffers on the pull device, which plays only what the test
// pulls: formats, free space, gains, mixing, dry buffers, the fade, the watch of a device that
// is removed or stalls and its replacement, and the device standing paused while no sound
// plays.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "foundation/TextConv.h"
#include "support/LinesLog.h"
#include "tests/appframe/FakeClock.h"
#include "tests/media/MediaFixtures.h"
#include "tests/media/MusicPlayerFixtures.h"

namespace {
namespace sdlaudiowaveout_test {

using namespace mediatest;

constexpr int32_t TwoSeconds = 352800;

// A buffer filled from Bytes by its OnFill; after their end the fill gives nothing, or with
// Pad silence (as a channel does).
struct TFedBuffer {
  TRef<TSdlAudioWaveOutBuf> Buf;
  std::string Bytes;
  size_t Offset = 0;
  std::vector<int32_t> Asked;
  bool Pad = false;

  TFedBuffer(TSdlAudioWaveOut* Out, std::string Data) : Bytes(std::move(Data)) {
    Buf = RefCast<TSdlAudioWaveOutBuf>(Out->CreateBuffer(Out->GetFormat(), TwoSeconds));
    Buf->OnFill = [this](uint8_t* Dst, int32_t, int32_t Count) {
      Asked.push_back(Count);
      const size_t N = std::min(static_cast<size_t>(Count), Bytes.size() - Offset);
      std::memcpy(Dst, Bytes.data() + Offset, N);
      Offset += N;
      if (!Pad) return static_cast<int32_t>(N);
      std::memset(Dst + N, 0, static_cast<size_t>(Count) - N);
      return Count;
    };
  }
};

}  // namespace sdlaudiowaveout_test
}  // namespace

using namespace sdlaudiowaveout_test;

TEST(SdlAudioWaveOut, FormatBuffersAndFreeSpace) {
  TPullOutput Out;
  const TAudioFormat F = Out.WaveOut->GetFormat();
  EXPECT_TRUE(SameAudioFormat(F, StdAudioFormat(44100)));
  EXPECT_EQ(F.Channels, 2);
  EXPECT_FALSE(Out.WaveOut->CreateBuffer(StdAudioFormat(48000), TwoSeconds));
  EXPECT_FALSE(Out.WaveOut->CreateBuffer(TAudioFormat{44100, 16, afSigned, 1, 4}, TwoSeconds));
  EXPECT_FALSE(Out.WaveOut->CreateBuffer(F, TwoSeconds + 2));
  EXPECT_FALSE(Out.WaveOut->CreateBuffer(F, 0));
  TFedBuffer B(Out.WaveOut.Get(), Constant16(1000, 5));
  EXPECT_EQ(B.Buf->BufferBytes(), TwoSeconds);
  // One frame always separates the write position from the play position.
  EXPECT_EQ(B.Buf->FreeBytes(), TwoSeconds - 4);
  EXPECT_TRUE(B.Buf->PushData());
  EXPECT_EQ(B.Asked, std::vector<int32_t>{TwoSeconds - 4});
  EXPECT_EQ(B.Buf->WrittenBytes(), 4000);
  EXPECT_EQ(B.Buf->FreeBytes(), TwoSeconds - 4000);
  B.Buf->OnFill = nullptr;
  EXPECT_FALSE(B.Buf->PushData());
}

TEST(SdlAudioWaveOut, VolumesInHundredthsOfADecibel) {
  TPullOutput Out;
  TFedBuffer B(Out.WaveOut.Get(), "");
  EXPECT_FLOAT_EQ(B.Buf->GetVolume(), 1.0f);  // the stored value starts at 0
  struct TCase {
    float V;
    int32_t Sent;
  };
  for (const TCase& C : {TCase{0.5f, -600}, TCase{0.25f, -1200}, TCase{0.00001f, -9966}, TCase{0.0f, -10000},
                         TCase{1.0f, 0}, TCase{2.0f, 0}}) {
    B.Buf->SetVolume(C.V);
    EXPECT_EQ(B.Buf->DeviceVolume(), C.Sent) << C.V;
    EXPECT_FLOAT_EQ(B.Buf->GetVolume(), std::min(C.V, 1.0f));
  }
  TFedBuffer Fresh(Out.WaveOut.Get(), "");
  Fresh.Buf->SetDeviceVolume(-600);
  EXPECT_FLOAT_EQ(Fresh.Buf->GetVolume(), 0.5f);
  Fresh.Buf->SetDeviceVolume(-600 * 3);
  EXPECT_FLOAT_EQ(Fresh.Buf->GetVolume(), 0.5f);  // cached by the first read
}

TEST(SdlAudioWaveOut, MixesPlayingBuffersWithGainAndClipping) {
  TPullOutput Out;
  TFedBuffer A(Out.WaveOut.Get(), Constant16(2048, 30000));
  TFedBuffer B(Out.WaveOut.Get(), Constant16(2048, 10000));
  TFedBuffer C(Out.WaveOut.Get(), Constant16(2048, -20000));
  TFedBuffer Idle(Out.WaveOut.Get(), Constant16(2048, 1234));
  for (TFedBuffer* F : {&A, &B, &C, &Idle}) F->Buf->PushData();
  A.Buf->Play();
  B.Buf->Play();
  std::vector<int16_t> S = Out.Pull(512);
  for (int16_t V : S) ASSERT_EQ(V, 32767);
  B.Buf->Stop();
  A.Buf->SetVolume(0.5f);  // -600: a factor of 10^(-0.3)
  C.Buf->Play();
  S = Out.Pull(512);
  const int32_t Half = static_cast<int32_t>((30000LL * std::lround(std::pow(10.0, -0.3) * 65536)) >> 16);
  for (int16_t V : S) ASSERT_EQ(V, Half - 20000);
  A.Buf->Stop();
  B.Buf->Play();
  C.Buf->Play();
  TFedBuffer D(Out.WaveOut.Get(), Constant16(2048, -20000));
  D.Buf->PushData();
  D.Buf->Play();
  S = Out.Pull(512);
  for (int16_t V : S) ASSERT_EQ(V, -30000);
  // A stopped buffer is skipped and does not move; a playing one moves by every pulled frame.
  EXPECT_EQ(Idle.Buf->GetPlayPosition(), 0);
  EXPECT_EQ(A.Buf->GetPlayPosition(), 2 * 512 * 4);
  EXPECT_EQ(B.Buf->GetPlayPosition(), 2 * 512 * 4);
  EXPECT_EQ(C.Buf->GetPlayPosition(), 2 * 512 * 4);
}

TEST(SdlAudioWaveOut, DryBufferPlaysSilenceAndWritesOnAtThePlayPosition) {
  TPullOutput Out;
  TFedBuffer B(Out.WaveOut.Get(), Constant16(100, 700) + Constant16(50, -700));
  B.Buf->Play();
  B.Bytes.resize(400);  // the first fill gets 100 frames only
  B.Buf->PushData();
  std::vector<int16_t> S = Out.Pull(1024);
  for (int I = 0; I < 200; ++I) ASSERT_EQ(S[I], 700) << I;
  for (int I = 200; I < 2048; ++I) ASSERT_EQ(S[I], 0) << I;
  EXPECT_EQ(B.Buf->GetPlayPosition(), 4096);
  B.Bytes += Constant16(50, -700);
  B.Buf->PushData();
  EXPECT_EQ(B.Buf->WrittenBytes(), 4096 + 200);
  EXPECT_EQ(B.Buf->FreeBytes(), TwoSeconds - 200);
  S = Out.Pull(60);
  for (int I = 0; I < 100; ++I) ASSERT_EQ(S[I], -700) << I;
  for (int I = 100; I < 120; ++I) ASSERT_EQ(S[I], 0) << I;
}

TEST(SdlAudioWaveOut, FadeOutRampsTheQueuedSoundToSilence) {
  TPullOutput Out;
  TFedBuffer B(Out.WaveOut.Get(), Constant16(44100, 20000));
  B.Pad = true;
  B.Buf->PushData();
  B.Buf->Play();
  Out.Pull(100);
  int64_t From = -1;
  const int64_t End = B.Buf->FadeOut(30, From);
  EXPECT_EQ(End, 400 + 5292);
  // The fade begins at the next byte the device plays: 100 frames in.
  EXPECT_EQ(From, 400);
  const std::vector<int16_t> S = Out.Pull(2000);
  // Level 2^30 falling by (2^30 x 2000) div (30 x 44100 x 4) per sample.
  const int64_t Step = (int64_t{1} << 30) * 2000 / (30 * 44100 * 4);
  for (int32_t I = 0; I < 4000; ++I) {
    const int64_t Level = (int64_t{1} << 30) - I * Step;
    const int32_t Want = Level > 0 ? static_cast<int32_t>(((Level >> 16) * 20000) / 16384) : 0;
    ASSERT_EQ(S[I], Want) << I;
  }
  EXPECT_EQ(S[0], 20000);
  EXPECT_GT(S[2645], 0);  // 2646 samples (1323 frames) carry the ramp
  EXPECT_EQ(S[2646], 0);
  EXPECT_GE(B.Buf->GetPlayPosition(), End);
  // What was queued behind the fade stays silent.
  for (int16_t V : Out.Pull(4000)) ASSERT_EQ(V, 0);
}

// The watch with devices that play by the test's clock in periods of 10 ms (441 frames), still
// holding two periods when a pull returns; the opener gives the next device or refuses. A
// buffer of a constant sound plays throughout, and is heard at T - 10 ms at each time T (a
// multiple of 10) after its first period, whether the device or the clock moves it: pulled
// regularly, a device's last period pulled at t is heard from t + 20 on, and the clock takes
// over from there. Each step moves the clock to At, makes the device removed or the opener
// refuse, pulls periods from the device opened Device-th, then waits for what it expects: a
// log line, the clock moving the sound or not, a position, the devices opened.
struct TWatchStep {
  const char* What;
  uint32_t At;
  int32_t Pulls = 0;
  int32_t Device = 0;
  bool Remove = false;
  int32_t Refuse = -1;         // 1: the opener refuses from now on, 0: it opens again
  const char16_t* Line = nullptr;
  int32_t ByClock = -1;        // -1: not looked at
  int64_t HeardMs = -1;        // -1: not looked at
  int32_t Opened = 0;          // devices opened, when positive
  bool WatchLooked = false;    // the watch has looked at the device since the clock moved
  int16_t Sound = -1;          // the value of each pulled sample, when not negative
};

struct TWatchCase {
  const char* Name;
  std::vector<TWatchStep> Steps;
  int32_t Stalls;   // "stopped taking sound" lines at the end
  int32_t Reopened;
};

// Regular pulls up to 100 ms: 11 periods, the last one heard from 120 on.
std::vector<TWatchStep> PlayedTo100(std::vector<TWatchStep> Rest) {
  std::vector<TWatchStep> Steps;
  for (uint32_t T = 0; T <= 100; T += 10) Steps.push_back({.What = "playing", .At = T, .Pulls = 1, .Sound = 700});
  Steps.back().HeardMs = 90;
  Steps.back().ByClock = 0;
  Steps.insert(Steps.end(), Rest.begin(), Rest.end());
  return Steps;
}

TEST(SdlAudioWaveOut, TheWatchKeepsTheSoundMovingWhenTheDeviceDoesNot) {
  constexpr int64_t Stall = TSdlAudioWaveOut::StallMs;
  constexpr int64_t Reopen = TSdlAudioWaveOut::ReopenAfterMs;
  const uint32_t Stalled = 100 + Stall + 10;
  const std::vector<TWatchCase> Cases = {
      {"removed, a new device refused once, then opened at the next try",
       PlayedTo100({{.What = "removed", .At = 100, .Remove = true, .Refuse = 1},
                    {.What = "the watch sees it", .At = 150, .Line = u"The sound device was removed", .ByClock = 1},
                    {.What = "the first try refused", .At = 150, .Line = u"No sound device can be opened yet"},
                    {.What = "the clock moves the sound", .At = 1000, .HeardMs = 990},
                    {.What = "the next try opens one", .At = 150 + Reopen, .Refuse = 0, .Opened = 2},
                    {.What = "the new device plays silence while it proves itself", .At = 150 + Reopen, .Pulls = TSdlAudioWaveOut::ProofPeriods, .Device = 1, .HeardMs = 140 + Reopen, .Sound = 0},
                    {.What = "it takes the sound over", .At = 150 + Reopen, .Line = u"The sound device was opened again: pull device", .ByClock = 0},
                    {.What = "its first period", .At = 160 + Reopen, .Pulls = 1, .Device = 1, .Sound = 700},
                    {.What = "two periods later: heard after its latency", .At = 180 + Reopen, .Pulls = 2, .Device = 1, .HeardMs = 150 + Reopen, .Sound = 700}}),
       0, 1},
      // The watch catches up by a second a pass: the new device takes over from where the
      // clock stands, not from where the watch had got to when the device proved itself.
      {"removed, no device for a minute, then one opened",
       PlayedTo100({{.What = "removed", .At = 100, .Remove = true, .Refuse = 1},
                    {.What = "the watch sees it", .At = 150, .Line = u"The sound device was removed", .ByClock = 1},
                    {.What = "the first try refused", .At = 150, .Line = u"No sound device can be opened yet"},
                    {.What = "a try a minute later opens one", .At = 60150, .Refuse = 0, .Opened = 2},
                    {.What = "the new device proves itself", .At = 60150, .Pulls = TSdlAudioWaveOut::ProofPeriods, .Device = 1, .Sound = 0},
                    {.What = "it takes the sound over where the clock brought it", .At = 60150, .Line = u"opened again", .ByClock = 0, .HeardMs = 60140},
                    {.What = "and plays it", .At = 60180, .Pulls = 3, .Device = 1, .HeardMs = 60150, .Sound = 700}}),
       0, 1},
      {"stalled: no period asked for",
       PlayedTo100({{.What = "just below the stall", .At = 100 + Stall, .ByClock = 0, .WatchLooked = true},
                    {.What = "stalled", .At = Stalled, .Line = u"The sound device stopped taking sound", .ByClock = 1, .HeardMs = Stalled - 10},
                    {.What = "the clock moves the sound on", .At = 2000, .HeardMs = 1990}}),
       1, 0},
      {"stalled, then taking sound again",
       PlayedTo100({{.What = "stalled", .At = Stalled, .Line = u"The sound device stopped taking sound", .ByClock = 1},
                    {.What = "the clock moves the sound on", .At = 800, .HeardMs = 790},
                    {.What = "a period asked for again", .At = 800, .Pulls = 1, .Line = u"takes sound again", .ByClock = 0, .Sound = 700},
                    {.What = "the position waits for the device's latency", .At = 810, .Pulls = 1, .HeardMs = 790},
                    {.What = "then goes on with the device", .At = 830, .Pulls = 2, .HeardMs = 810, .Sound = 700},
                    {.What = "still by the device", .At = 1000, .ByClock = 0, .WatchLooked = true}}),
       1, 0},
      {"slow under load, alive: late periods asked for in bursts",
       PlayedTo100({{.What = "late", .At = 100 + Stall - 10, .WatchLooked = true},
                    {.What = "a burst", .At = 100 + Stall - 10, .Pulls = Stall / 10 - 1, .ByClock = 0},
                    {.What = "late again", .At = 100 + 2 * (Stall - 10), .WatchLooked = true},
                    {.What = "another burst", .At = 100 + 2 * (Stall - 10), .Pulls = Stall / 10 - 1, .ByClock = 0, .HeardMs = 100 + 2 * (Stall - 10) - 10, .Sound = 700}}),
       0, 0},
      {"stalled for good: closed, and a new device takes over",
       PlayedTo100({{.What = "stalled", .At = Stalled, .Line = u"The sound device stopped taking sound", .ByClock = 1},
                    {.What = "given up", .At = Stalled + Reopen, .HeardMs = Stalled + Reopen - 10, .Opened = 2},
                    {.What = "the new device proves itself", .At = Stalled + Reopen, .Pulls = TSdlAudioWaveOut::ProofPeriods, .Device = 1, .Sound = 0},
                    {.What = "it takes the sound over", .At = Stalled + Reopen, .Line = u"opened again", .ByClock = 0},
                    {.What = "and plays it", .At = Stalled + Reopen + 30, .Pulls = 3, .Device = 1, .HeardMs = Stalled + Reopen - 10 + 10, .Sound = 700}}),
       1, 1},
  };
  for (const TWatchCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLinesLog* Log = InstallLinesLog();
    TFakeClock Clock;
    uint32_t Now = 0;
    std::mutex OpenLock;
    std::vector<TRef<TPullAudioDevice>> Opened;
    bool Refuse = false;
    {
      TAudioDeviceSpec Spec;
      Spec.PeriodFrames = 441;
      std::u16string Error;
      TRef<TSdlAudioWaveOut> Out = TSdlAudioWaveOut::Create(
          Spec,
          [&](const TAudioDeviceSpec& S, TAudioMixProc Mix, void* User, std::u16string& Why) -> TAudioDevice* {
            std::lock_guard<std::mutex> G(OpenLock);
            if (Refuse) {
              Why = u"no server";
              return nullptr;
            }
            auto* D = new TPullAudioDevice(S, Mix, User);
            D->PlayByClock(882);
            Opened.push_back(ShareRef(D));
            return D;
          },
          Error);
      ASSERT_TRUE(Out) << ToUtf8(Error);
      const auto Device = [&](int32_t I) {
        std::lock_guard<std::mutex> G(OpenLock);
        return I < static_cast<int32_t>(Opened.size()) ? Opened[static_cast<size_t>(I)] : nullptr;
      };
      TFedBuffer B(Out.Get(), "");
      B.Buf->OnFill = [](uint8_t* Dst, int32_t, int32_t Count) {
        std::vector<int16_t> V(static_cast<size_t>(Count) / 2, 700);
        std::memcpy(Dst, V.data(), static_cast<size_t>(Count));
        return Count;
      };
      B.Buf->PushData();
      B.Buf->Play();
      for (const TWatchStep& S : C.Steps) {
        SCOPED_TRACE(std::string(S.What) + " at " + std::to_string(S.At));
        // The opener's answer first: a try due at the new time meets it.
        if (S.Refuse >= 0) {
          std::lock_guard<std::mutex> G(OpenLock);
          Refuse = S.Refuse == 1;
        }
        if (S.At != Now) {
          Clock.Advance(S.At - Now);
          Now = S.At;
        }
        if (S.Remove) Device(0)->SetRemoved();
        // The ring holds two seconds: kept full, as a channel keeps it.
        B.Buf->PushData();
        if (S.Opened > 0) {
          // Opened, and running: the device being tried is resumed after its opening, and a
          // period pulled before then is silence that proves nothing.
          ASSERT_TRUE(musicplayertest::WaitUntil([&] {
            const TRef<TPullAudioDevice> D = Device(S.Opened - 1);
            return D && D->Status() == TAudioDeviceStatus::Playing;
          }));
        }
        for (int32_t I = 0; I < S.Pulls; ++I) {
          std::vector<int16_t> Got(882);
          Device(S.Device)->Pull(Got.data(), 441);
          if (S.Sound < 0) continue;
          for (int16_t V : Got) ASSERT_EQ(V, S.Sound);
        }
        if (S.WatchLooked) {
          ASSERT_TRUE(Clock.WaitReads(Clock.Reads() + 3));
        }
        if (S.Line) {
          EXPECT_TRUE(Log->WaitForLine(S.Line)) << ToUtf8(S.Line);
        }
        if (S.ByClock >= 0) {
          EXPECT_TRUE(musicplayertest::WaitUntil([&] { return Out->Removed() == (S.ByClock == 1); }));
        }
        if (S.HeardMs >= 0) {
          const int64_t Want = S.HeardMs * 441 / 10 * 4;
          EXPECT_TRUE(musicplayertest::WaitUntil([&] { return B.Buf->GetPlayPosition() == Want; }))
              << "heard " << B.Buf->GetPlayPosition() / 4 * 10 / 441 << " ms, not " << S.HeardMs;
        }
      }
      EXPECT_EQ(Log->Count(u"stopped taking sound"), C.Stalls);
      EXPECT_EQ(Out->Reopened(), C.Reopened);
      // A device given up is closed.
      if (C.Reopened > 0) {
        EXPECT_EQ(Device(0)->Status(), TAudioDeviceStatus::Stopped);
      }
      B.Buf->Stop();
      B.Buf = nullptr;
      Out = nullptr;
    }
  }
}

// A device that plays by the clock and still holds two periods when a pull returns: between
// pulls the position heard moves with the clock from the bytes mixed less those held, never
// past the bytes mixed and never back (a late pull, pulls in a burst), and a stopped buffer's
// held sound is heard out. Periods of 100 ms (4410 frames, 17640 bytes).
TEST(SdlAudioWaveOut, PlayPositionBetweenPullsFollowsTheClockLessTheHeldSound) {
  TFakeClock Clock;
  uint32_t Now = 0;
  const auto MoveTo = [&](uint32_t At) {
    Clock.Advance(At - Now);
    Now = At;
  };
  {
    TPullOutput Out(4410);
    Out.Device->PlayByClock(8820);
    TFedBuffer B(Out.WaveOut.Get(), "");
    B.Pad = true;
    B.Buf->PushData();
    B.Buf->Play();
    constexpr int64_t Frame = 4;
    struct TStep {
      const char* What;
      uint32_t At;
      int32_t Pulls;
      int64_t HeardFrames;
    };
    const TStep Steps[] = {
        {"nothing mixed yet", 0, 0, 0},
        {"the first period waits behind the one playing", 0, 1, 0},
        {"still waiting", 50, 0, 0},
        {"the second period mixed", 100, 1, 0},
        {"half the first period heard", 150, 0, 2205},
        {"the third period mixed", 200, 1, 4410},
        {"a quarter period later", 225, 0, 4410 + 1102},
        {"a late pull: heard up to all that was mixed", 450, 0, 13230},
        {"the late pull itself does not take the position back", 450, 1, 13230},
        {"until the clock passes it", 500, 0, 13230},
        {"then it moves on", 575, 0, 17640 - 8820 + 5512},
        {"two pulls in a burst", 600, 2, 26460 - 8820},
        {"by the clock again", 650, 0, 26460 - 8820 + 2205},
    };
    for (const TStep& S : Steps) {
      SCOPED_TRACE(S.What);
      MoveTo(S.At);
      for (int32_t I = 0; I < S.Pulls; ++I) Out.Pull(4410);
      EXPECT_EQ(B.Buf->GetPlayPosition(), S.HeardFrames * Frame);
    }
    // Stopped: no longer mixed, the two periods held are heard out, then the position stays.
    B.Buf->Stop();
    MoveTo(700);
    Out.Pull(4410);
    EXPECT_EQ(B.Buf->GetPlayPosition(), (26460 - 8820 + 4410) * Frame);
    MoveTo(900);
    EXPECT_EQ(B.Buf->GetPlayPosition(), 26460 * Frame);
    MoveTo(1500);
    Out.Pull(4410);
    EXPECT_EQ(B.Buf->GetPlayPosition(), 26460 * Frame);
  }
}

// The device stands paused while no sound plays, its watch asleep without a time-out: before
// the first sound, with only a silent buffer playing (whose position then stands), after the
// last sound stopped or went. The first sound resumes it before the next pull, which mixes the
// sound from its first frame.
TEST(SdlAudioWaveOut, TheDeviceStandsPausedWhileNoSoundPlays) {
  TPullOutput Out;
  const auto Rests = [&] {
    return Out.Device->Status() == TAudioDeviceStatus::Paused && Out.WaveOut->Paused() &&
           musicplayertest::WaitUntil([&] { return Out.WaveOut->WatchIdle(); });
  };
  EXPECT_TRUE(Rests()) << "opened";
  TFedBuffer Clock(Out.WaveOut.Get(), "");
  Clock.Pad = true;
  Clock.Buf->Silent = true;
  Clock.Buf->PushData();
  Clock.Buf->Play();
  EXPECT_TRUE(Rests()) << "a silent buffer plays";
  for (int16_t V : Out.Pull(1024)) ASSERT_EQ(V, 0);
  EXPECT_EQ(Clock.Buf->GetPlayPosition(), 0);

  TFedBuffer A(Out.WaveOut.Get(), Constant16(4096, 1000));
  TFedBuffer B(Out.WaveOut.Get(), Constant16(4096, 20));
  A.Buf->PushData();
  B.Buf->PushData();
  A.Buf->Play();
  EXPECT_EQ(Out.Device->Status(), TAudioDeviceStatus::Playing);
  EXPECT_FALSE(Out.WaveOut->Paused());
  EXPECT_TRUE(musicplayertest::WaitUntil([&] { return !Out.WaveOut->WatchIdle(); }));
  for (int16_t V : Out.Pull(512)) ASSERT_EQ(V, 1000);
  EXPECT_EQ(Clock.Buf->GetPlayPosition(), 512 * 4) << "the silent buffer moves with the device";
  B.Buf->Play();
  A.Buf->Stop();
  EXPECT_EQ(Out.Device->Status(), TAudioDeviceStatus::Playing) << "one sound still plays";
  for (int16_t V : Out.Pull(512)) ASSERT_EQ(V, 20);
  B.Buf->Stop();
  B.Buf->Stop();
  EXPECT_TRUE(Rests()) << "the last sound stopped";
  for (int16_t V : Out.Pull(512)) ASSERT_EQ(V, 0);
  EXPECT_EQ(A.Buf->GetPlayPosition(), 512 * 4);
  EXPECT_EQ(Clock.Buf->GetPlayPosition(), 1024 * 4);

  A.Buf->Play();
  A.Buf->Play();
  EXPECT_EQ(Out.Device->Status(), TAudioDeviceStatus::Playing);
  for (int16_t V : Out.Pull(512)) ASSERT_EQ(V, 1000);
  A.Buf = nullptr;
  EXPECT_TRUE(Rests()) << "the sound went while it played";
}
