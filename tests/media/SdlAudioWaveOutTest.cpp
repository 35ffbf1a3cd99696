// The mixing device and its ring buffers on the pull device, which plays only what the test
// pulls: formats, free space, gains, mixing, dry buffers, the fade, a removed device, and the
// device standing paused while no sound plays.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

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

TEST(SdlAudioWaveOut, RemovedDeviceKeepsPositionsMovingByTheClock) {
  TLinesLog* Log = InstallLinesLog();
  TPullOutput Out;
  TFedBuffer B(Out.WaveOut.Get(), Constant16(100, 1));
  B.Buf->PushData();
  B.Buf->Play();
  Out.Device->SetRemoved();
  ASSERT_TRUE(Log->WaitForLine(u"sound device was removed", 5000));
  EXPECT_TRUE(Out.WaveOut->Removed());
  const int64_t P0 = B.Buf->GetPlayPosition();
  const auto T0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const int64_t P1 = B.Buf->GetPlayPosition();
  const double Secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  // Within a couple of periods of the clock.
  EXPECT_GT(P1 - P0, static_cast<int64_t>((Secs - 0.15) * 44100) * 4);
  EXPECT_LT(P1 - P0, static_cast<int64_t>((Secs + 0.15) * 44100) * 4);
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
