#include "media/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/Tick.h"
#include "media/AudioSourceFactory.h"
#include "media/CompositeAudioSource.h"
#include "media/CompositeParams.h"

TRef<TMusicPlayer> (*CreateMusicPlayerHook)() = nullptr;

namespace {
namespace audio_player {

// The clock channel: silence on an output channel of the device.
class TWaveClockChannel : public TClockChannel {
 public:
  TWaveClockChannel(TRef<TWaveOut> WaveOut, TRef<TWaveOutChannel> Channel)
      : FWaveOut(std::move(WaveOut)), FChannel(std::move(Channel)) {}
  int64_t GetPosition() override { return FChannel->PlayedMs(); }
  bool Moving() override { return !FWaveOut->Paused(); }
  void Stop(int32_t FadeMs) override { FChannel->Stop(FadeMs); }
  void Dispose() override {
    FChannel = nullptr;
    FWaveOut = nullptr;
    TClockChannel::Dispose();
  }

 private:
  TRef<TWaveOut> FWaveOut;
  TRef<TWaveOutChannel> FChannel;
};

}  // namespace audio_player
}  // namespace

// ---- TAudioPlayer

TAudioPlayer::TAudioPlayer(int32_t SampleRate) : FWaveOut(GetWaveOut()), FLock(MakeRef<TCriticalSection>()) {
  FFormat = FWaveOut ? FWaveOut->GetFormat() : StdAudioFormat(44100);
  if (SampleRate > 0) FFormat.SampleRate = SampleRate;
}

void TAudioPlayer::Dispose() {
  {
    std::lock_guard<std::mutex> G(FClockLock);
    if (FClockChannel) {
      FClockChannel->Stop(1);
      FClockChannel = nullptr;
    }
  }
  FWaveOut = nullptr;
  TMusicPlayer::Dispose();
}

void TAudioPlayer::SetVolume(float V) {
  if (V == Volume) return;
  Volume = V;
  TEnterGuard<TCriticalSection> G(*FLock);
  for (TAudioChannel* C : FChannels) C->ApplyVolume();
}

int32_t TAudioPlayer::ChannelCount() {
  TEnterGuard<TCriticalSection> G(*FLock);
  return static_cast<int32_t>(FChannels.size());
}

TRef<TChannel> TAudioPlayer::CreateChannel(const std::u16string& FileName, int32_t StartMs) {
  if (!FWaveOut) return nullptr;
  return TRef<TChannel>(new TAudioChannel(this, FileName, StartMs));
}

TRef<TAudioSource> TAudioPlayer::OpenSource(const std::u16string& FileName, double StartMs) {
  // Items of a description open through this same function, so an item may be a description.
  TRef<TAudioPlayer> Self = ShareRef(this);
  TRef<TAudioSource> Source = CreateCompositeSource(
      FileName, StartMs, FFormat.SampleRate,
      [Self](const std::u16string& Name, double Ms) { return Self->OpenSource(Name, Ms); });
  if (Source || IsCompositeText(FileName)) return Source;
  return CreateAudioSourceFromFile(FileName, StartMs, [this](const std::u16string& Name) {
    TRef<TStream> Stream;
    if (!CallOnOpenStream(Name, Stream)) Stream = ReadFile(Name);
    return Stream;
  });
}

TRef<TClockChannel> TAudioPlayer::CreateClockChannel() {
  if (!FWaveOut) return nullptr;
  TRef<TAudioSource> Silence = MakeRef<TDumbSource>(FFormat, 0, 0);
  TRef<TWaveOutChannel> Channel = TWaveOutChannel::Create(FWaveOut.Get(), FFormat, std::move(Silence), true);
  Channel->WaitReady();
  Channel->SetPlaying(true);
  return MakeRef<audio_player::TWaveClockChannel>(FWaveOut, std::move(Channel));
}

int32_t TAudioPlayer::ClockState() {
  std::lock_guard<std::mutex> G(FClockLock);
  return FClockState;
}

double TAudioPlayer::ClockOffset() {
  std::lock_guard<std::mutex> G(FClockLock);
  return FClockOffset;
}

double TAudioPlayer::GetTime() {
  std::lock_guard<std::mutex> G(FClockLock);
  if (!FClockChannel && FClockState >= 0) {
    FClockChannel = CreateClockChannel();
    if (FClockChannel) {
      FStartTick = TickCount64();
      FClockState = 1;
    } else {
      FClockState = -1;
    }
  }
  // Without a device the start stays 0: the clock is the tick itself.
  double T = static_cast<double>(TickCount64() - FStartTick);
  if (!FClockChannel) return T;
  if (T > 1000000000.0) {
    // Every 10^9 ms the start moves on and the offset takes the step over; the time itself
    // does not move.
    FStartTick += 1000000000;
    T -= 1000000000.0;
    FClockOffset += 1000000000.0;
  }
  T += FClockOffset;
  // A paused device's channel stands still: the timer alone runs the clock until the device
  // has moved again for as long as it did at first.
  if (!FClockChannel->Moving()) {
    FMovingFrom = -1;
    if (FClockState == 2) FClockState = 1;
  } else if (FMovingFrom < 0) {
    FMovingFrom = T;
  }
  if (FClockState == 1) {
    if (FMovingFrom >= 0 && T - FMovingFrom > 2000) {
      FAnchor = FClockChannel->GetPosition() - T;
      FLastTime = std::max(FLastTime, T);
      FClockState = 2;
    }
  } else if (FClockState == 2) {
    if (FLastTime + 1000 <= T) {
      // After a pause in calls the channel and the timer are compared afresh.
      FAnchor = FClockChannel->GetPosition() - T;
      FLastTime = T;
    } else {
      const double C = FClockChannel->GetPosition() - FAnchor;
      if (std::abs(T - C) >= 10) FClockOffset += C < T ? -1 : 1;
    }
  }
  if (T < FLastTime) return FLastTime;
  FLastTime = T;
  return T;
}

// ---- TAudioChannel

TAudioChannel::TAudioChannel(TAudioPlayer* Player, std::u16string FileName, int64_t StartMs)
    : FFileName(std::move(FileName)) {
  VYK_ASSERT(Player != nullptr, "TAudioChannel needs a player");
  FPlayer = ShareRef(Player);
  {
    TEnterGuard<TCriticalSection> G(*Player->FLock);
    auto& List = Player->FChannels;
    if (List.size() == List.capacity()) List.reserve(std::max<size_t>(8, List.size() * 2));
    List.push_back(this);
  }
  if (Open(StartMs)) FWaveChannel->WaitReady();
}

void TAudioChannel::Dispose() {
  if (FPlayer) {
    {
      TEnterGuard<TCriticalSection> G(*FPlayer->FLock);
      auto& List = FPlayer->FChannels;
      List.erase(std::remove(List.begin(), List.end(), this), List.end());
    }
    Close(30);
    FPlayer = nullptr;
  }
  TChannel::Dispose();
}

bool TAudioChannel::Open(int64_t StartMs) {
  std::lock_guard<std::recursive_mutex> G(FChannelLock);
  Close(30);
  FStartMs = StartMs;
  TRef<TAudioSource> Source = FPlayer->OpenSource(FFileName, static_cast<double>(StartMs));
  if (!Source) return false;
  const double D = Source->Duration();
  FDuration = std::isfinite(D) ? static_cast<int64_t>(std::clamp(D, -9.0e15, 9.0e15)) : 0;
  FWaveChannel = TWaveOutChannel::Create(FPlayer->WaveOut(), FPlayer->Format(), std::move(Source));
  FWavePlaying = false;
  ApplyVolume();
  return true;
}

bool TAudioChannel::Close(int32_t FadeMs) {
  std::lock_guard<std::recursive_mutex> G(FChannelLock);
  if (!FWaveChannel) return false;
  const bool Was = FWavePlaying;
  FWaveChannel->Stop(FadeMs);
  FWaveChannel = nullptr;
  FWavePlaying = false;
  return Was;
}

void TAudioChannel::ApplyVolume() {
  std::lock_guard<std::recursive_mutex> G(FChannelLock);
  if (FWaveChannel && FPlayer) FWaveChannel->SetVolume(FVolume * FPlayer->Volume);
}

bool TAudioChannel::HasOutput() {
  std::lock_guard<std::recursive_mutex> G(FChannelLock);
  return FWaveChannel != nullptr;
}

int32_t TAudioChannel::GetPosition() {
  std::lock_guard<std::recursive_mutex> G(FChannelLock);
  const int64_t P = FStartMs + (FWaveChannel ? FWaveChannel->GetPosition() : 0);
  return static_cast<int32_t>(std::clamp<int64_t>(P, INT32_MIN, INT32_MAX));
}

bool TAudioChannel::SetPosition(int32_t Ms) {
  std::lock_guard<std::recursive_mutex> G(FChannelLock);
  const bool Was = IsPlaying();
  const bool Opened = Open(Ms);
  if (Was) return Play();
  return Opened;
}

bool TAudioChannel::Play() {
  std::lock_guard<std::recursive_mutex> G(FChannelLock);
  if (!FWaveChannel || FWavePlaying) return false;
  FWaveChannel->WaitReady();
  FWaveChannel->SetPlaying(true);
  FWavePlaying = true;
  return true;
}

bool TAudioChannel::Pause(int32_t FadeMs) {
  std::lock_guard<std::recursive_mutex> G(FChannelLock);
  if (!IsPlaying()) return false;
  // Play goes on from where the sound stopped: where the output channel's fade began, all
  // that the device was given before it being heard. The position heard at this moment is
  // no resume point: it lags by what the device still holds (heard after the pause began),
  // and the worker may mix more before its fade starts.
  int32_t P = GetPosition();
  const TRef<TWaveOutChannel> Output = FWaveChannel;
  Close(FadeMs);
  const int32_t Held = Output->StoppedAt();
  if (Held >= 0) P = static_cast<int32_t>(std::clamp<int64_t>(FStartMs + Held, INT32_MIN, INT32_MAX));
  if (FDuration > P)
    Open(P);
  else
    FStartMs = P;
  return true;
}

bool TAudioChannel::IsPlaying() {
  std::lock_guard<std::recursive_mutex> G(FChannelLock);
  return FWaveChannel && FWavePlaying;
}

void TAudioChannel::SetVolume(float V) {
  if (V == FVolume) return;
  FVolume = V;
  ApplyVolume();
}
