#include "media/SdlAudioWaveOut.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/Log.h"
#include "foundation/Tick.h"
#include "media/audiodevice/SdlAudioDevice.h"

namespace {
namespace sdlaudiowaveout_impl {

using TClock = std::chrono::steady_clock;

// Frames the mixer sums in one pass (longer requests are mixed in parts).
constexpr int32_t SumFrames = 4096;
// Largest buffer a device makes (a channel asks for two seconds).
constexpr int32_t MaxBufferBytes = 64 << 20;
// Device volume in hundredths of a decibel.
constexpr int32_t SilentVolume = -10000;

// The 16.16 factor of a device volume: 10^(value / 2000), nothing at -10000.
int32_t GainOf(int32_t Hundredths) {
  if (Hundredths <= SilentVolume) return 0;
  if (Hundredths >= 0) return 65536;
  return static_cast<int32_t>(std::lround(std::pow(10.0, Hundredths / 2000.0) * 65536.0));
}

inline int16_t Clip16(int32_t V) { return static_cast<int16_t>(std::clamp(V, -32768, 32767)); }

}  // namespace sdlaudiowaveout_impl
}  // namespace

// ---- TSdlAudioWaveOut ----

TRef<TSdlAudioWaveOut> TSdlAudioWaveOut::Create(const TAudioDeviceSpec& Spec, const TAudioDeviceOpenFunc& Open,
                                                std::u16string& Error) {
  using namespace sdlaudiowaveout_impl;
  if (Spec.Channels < 1 || Spec.SampleRate < 1 || Spec.PeriodFrames < 1) {
    Error = u"invalid audio device format";
    return nullptr;
  }
  TRef<TSdlAudioWaveOut> W(new TSdlAudioWaveOut);
  W->FSpec = Spec;
  W->FSum.assign(static_cast<size_t>(SumFrames) * Spec.Channels, 0);
  W->FBuffers.reserve(64);
  TAudioDevice* Device = Open(Spec, &TSdlAudioWaveOut::MixProc, W.Get(), Error);
  if (!Device) return nullptr;
  W->FDevice.Reset(Device);
  W->FSpec = Device->Spec();
  W->FScratch.assign(static_cast<size_t>(std::max(W->FSpec.PeriodFrames, 1)) * W->FSpec.Channels, 0);
  // The device opened paused and stays so until a sound plays.
  W->FWatcher = std::thread(&TSdlAudioWaveOut::Watch, W.Get());
  return W;
}

void TSdlAudioWaveOut::Dispose() {
  {
    std::lock_guard<std::mutex> G(FWatchLock);
    FQuit = true;
  }
  FWatchWake.notify_all();
  if (FWatcher.joinable()) FWatcher.join();
  if (FDevice) FDevice->Close();
  FDevice = nullptr;
  TWaveOut::Dispose();
}

TAudioFormat TSdlAudioWaveOut::GetFormat() {
  return TAudioFormat{FSpec.SampleRate, 16, afSigned, FSpec.Channels, FSpec.Channels == 1 ? MonoChannelMask : StereoChannelMask};
}

TRef<TWaveOutBuf> TSdlAudioWaveOut::CreateBuffer(const TAudioFormat& Format, int32_t Bytes) {
  const TAudioFormat Own = GetFormat();
  const int32_t Align = BlockAlignOf(Own);
  if (!SameAudioFormat(Format, Own) || Format.Channels != Own.Channels) return nullptr;
  if (Bytes <= Align || Bytes % Align != 0 || Bytes > sdlaudiowaveout_impl::MaxBufferBytes) return nullptr;
  TRef<TSdlAudioWaveOutBuf> Buf(new TSdlAudioWaveOutBuf(this, Format, Bytes));
  Link(Buf.Get());
  return Buf;
}

void TSdlAudioWaveOut::MixProc(void* User, int16_t* Out, int32_t Frames) {
  auto* Self = static_cast<TSdlAudioWaveOut*>(User);
  // Once the device was seen removed the watch thread moves the buffers; whatever the device
  // still asks for is silence.
  if (Self->FRemoved.load(std::memory_order_acquire)) {
    std::memset(Out, 0, static_cast<size_t>(Frames) * Self->FSpec.Channels * sizeof(int16_t));
    return;
  }
  Self->Mix(Out, Frames, Self->FDevice ? Self->FDevice->HeldFrames() : 0);
}

void TSdlAudioWaveOut::Mix(int16_t* Out, int32_t Frames, int32_t Held) {
  using namespace sdlaudiowaveout_impl;
  const int32_t Ch = FSpec.Channels;
  const int64_t Now = TickCount64();
  const uint64_t HeldBytes = static_cast<uint64_t>(std::max(Held, 0)) * static_cast<uint64_t>(Ch) * 2;
  for (TSdlAudioWaveOutBuf* Buf : FBuffers)
    if (Buf->FPlaying) {
      Buf->FMixTick = Now;
      Buf->FHeldBytes = HeldBytes;
    }
  while (Frames > 0) {
    const int32_t N = std::min(Frames, SumFrames);
    const int32_t Samples = N * Ch;
    std::fill_n(FSum.data(), Samples, 0);
    for (TSdlAudioWaveOutBuf* Buf : FBuffers)
      if (Buf->FPlaying) Buf->MixInto(FSum.data(), Samples * 2);
    for (int32_t I = 0; I < Samples; ++I) Out[I] = Clip16(FSum[I]);
    Out += Samples;
    Frames -= N;
  }
}

void TSdlAudioWaveOut::Link(TSdlAudioWaveOutBuf* Buf) {
  TAudioDeviceLock L(*FDevice);
  FBuffers.push_back(Buf);
  Buf->FLinked = true;
}

void TSdlAudioWaveOut::Unlink(TSdlAudioWaveOutBuf* Buf) {
  TAudioDeviceLock L(*FDevice);
  if (!Buf->FLinked) return;
  FBuffers.erase(std::remove(FBuffers.begin(), FBuffers.end(), Buf), FBuffers.end());
  Buf->FLinked = false;
  if (Buf->FPlaying && !Buf->Silent) SoundStopped();
  Buf->FPlaying = false;
}

bool TSdlAudioWaveOut::WatchIdle() {
  std::lock_guard<std::mutex> G(FWatchLock);
  return FWatchIdle;
}

void TSdlAudioWaveOut::SoundStarted() {
  if (FSounding.fetch_add(1, std::memory_order_acq_rel) != 0) return;
  FDevice->Pause(false);
  // Under the watch's lock, so that a watch about to sleep sees the count or gets the wake.
  std::lock_guard<std::mutex> G(FWatchLock);
  FWatchWake.notify_all();
}

void TSdlAudioWaveOut::SoundStopped() {
  if (FSounding.fetch_sub(1, std::memory_order_acq_rel) == 1) FDevice->Pause(true);
}

void TSdlAudioWaveOut::Watch() {
  using namespace sdlaudiowaveout_impl;
  const auto Period = std::chrono::microseconds(int64_t{1000000} * FSpec.PeriodFrames / FSpec.SampleRate);
  const int32_t ScratchFrames = static_cast<int32_t>(FScratch.size()) / FSpec.Channels;
  TClock::time_point PullStart{};
  int64_t Pulled = 0;
  const auto Woken = [this] { return FQuit || !Paused(); };
  std::unique_lock<std::mutex> L(FWatchLock);
  while (!FQuit) {
    // Nothing moves while the device stands paused: no removal to see, no buffer to move.
    if (Paused()) {
      FWatchIdle = true;
      FWatchWake.wait(L, Woken);
      FWatchIdle = false;
      if (FQuit) break;
      // A removed device's pulls count from the resumption.
      PullStart = TClock::now();
      Pulled = 0;
    }
    if (!FRemoved.load(std::memory_order_acquire)) {
      FWatchWake.wait_for(L, std::chrono::milliseconds(100));
      if (FQuit) break;
      L.unlock();
      const bool Gone = FDevice->Status() == TAudioDeviceStatus::Stopped;
      L.lock();
      if (Gone && !FQuit) {
        FRemoved.store(true, std::memory_order_release);
        PullStart = TClock::now();
        Pulled = 0;
        GetLog()->Log(u"The sound device was removed: sound goes on in silence");
      }
      continue;
    }
    // The device is gone: pull the mixer by the clock, so play positions, fades and the
    // audio clock go on.
    FWatchWake.wait_for(L, Period);
    if (FQuit) break;
    L.unlock();
    const int64_t Due = std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - PullStart).count() *
                            FSpec.SampleRate / 1000000 - Pulled;
    for (int64_t Left = std::min<int64_t>(Due, FSpec.SampleRate); Left > 0;) {
      const int32_t N = static_cast<int32_t>(std::min<int64_t>(Left, ScratchFrames));
      {
        TAudioDeviceLock DL(*FDevice);
        Mix(FScratch.data(), N, 0);
      }
      Left -= N;
    }
    Pulled += std::max<int64_t>(Due, 0);
    L.lock();
  }
}

// ---- TSdlAudioWaveOutBuf ----

TSdlAudioWaveOutBuf::TSdlAudioWaveOutBuf(TSdlAudioWaveOut* Owner, const TAudioFormat& Format, int32_t BufferBytes)
    : TWaveOutBuf(Owner, Format, BufferBytes),
      FRing(static_cast<size_t>(BufferBytes), 0),
      FTransfer(static_cast<size_t>(BufferBytes), 0) {}

void TSdlAudioWaveOutBuf::Dispose() {
  // Out of the mixer's list before the memory goes.
  if (FOwner) Mixer()->Unlink(this);
  TWaveOutBuf::Dispose();
}

void TSdlAudioWaveOutBuf::MixInto(int32_t* Sum, int32_t Bytes) {
  const uint64_t Queued = FWritten > FPlayed ? FWritten - FPlayed : 0;
  const int32_t Take = static_cast<int32_t>(std::min<uint64_t>(Queued, static_cast<uint64_t>(Bytes)));
  const int32_t Gain = FGain;
  if (Take > 0 && Gain != 0) {
    const size_t Size = FRing.size();
    size_t Pos = static_cast<size_t>(FPlayed % Size);
    int32_t Done = 0;
    while (Done < Take) {
      const int32_t Run = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(Take - Done), Size - Pos));
      const int32_t Samples = Run / 2;
      const uint8_t* P = FRing.data() + Pos;
      int32_t* S = Sum + Done / 2;
      if (Gain == 65536) {
        for (int32_t I = 0; I < Samples; ++I) {
          int16_t V;
          std::memcpy(&V, P + 2 * I, 2);
          S[I] += V;
        }
      } else {
        for (int32_t I = 0; I < Samples; ++I) {
          int16_t V;
          std::memcpy(&V, P + 2 * I, 2);
          S[I] += static_cast<int32_t>((static_cast<int64_t>(V) * Gain) >> 16);
        }
      }
      Done += Run;
      Pos = 0;
    }
  }
  // A buffer that runs dry plays silence for the missing bytes; its position moves on.
  FPlayed += static_cast<uint64_t>(Bytes);
}

int32_t TSdlAudioWaveOutBuf::FreeBytesLocked() const {
  const uint64_t Queued = FWritten > FPlayed ? FWritten - FPlayed : 0;
  int64_t Room = static_cast<int64_t>(FBufferBytes) - static_cast<int64_t>(Queued);
  // One frame always separates the write position from the play position.
  if (Room <= FBlockAlign) return 0;
  if (Room + FBlockAlign > FBufferBytes) Room -= FBlockAlign;
  return static_cast<int32_t>(Room);
}

int32_t TSdlAudioWaveOutBuf::FreeBytes() {
  TAudioDeviceLock L(*Mixer()->FDevice);
  return FreeBytesLocked();
}

int64_t TSdlAudioWaveOutBuf::WrittenBytes() {
  TAudioDeviceLock L(*Mixer()->FDevice);
  return static_cast<int64_t>(std::max(FWritten, FPlayed));
}

bool TSdlAudioWaveOutBuf::PushData() {
  if (!OnFill) return false;
  TAudioDevice& Device = *Mixer()->FDevice;
  uint64_t Start;
  int32_t Room;
  {
    TAudioDeviceLock L(Device);
    // After running dry the next write starts at the play position.
    if (FWritten < FPlayed) FWritten = FPlayed;
    Start = FWritten;
    Room = FreeBytesLocked();
  }
  if (Room == 0) return true;
  int32_t N = OnFill(FTransfer.data(), static_cast<int32_t>(FTransfer.size()) - 1, Room);
  if (N <= 0) return false;
  N = std::min(N, Room);
  N -= N % FBlockAlign;
  // The bytes from Start on are not played until the written counter covers them, so the
  // copy needs no lock.
  const size_t Size = FRing.size();
  const size_t Pos = static_cast<size_t>(Start % Size);
  const size_t First = std::min(static_cast<size_t>(N), Size - Pos);
  std::memcpy(FRing.data() + Pos, FTransfer.data(), First);
  std::memcpy(FRing.data(), FTransfer.data() + First, static_cast<size_t>(N) - First);
  TAudioDeviceLock L(Device);
  FWritten = Start + static_cast<uint64_t>(N);
  return true;
}

void TSdlAudioWaveOutBuf::Play() {
  TAudioDeviceLock L(*Mixer()->FDevice);
  if (FPlaying || !FLinked) return;
  FPlaying = true;
  if (!Silent) Mixer()->SoundStarted();
}

void TSdlAudioWaveOutBuf::Stop() {
  TAudioDeviceLock L(*Mixer()->FDevice);
  if (!FPlaying) return;
  FPlaying = false;
  if (!Silent) Mixer()->SoundStopped();
}

int64_t TSdlAudioWaveOutBuf::GetPlayPosition() {
  TSdlAudioWaveOut* M = Mixer();
  TAudioDeviceLock L(*M->FDevice);
  if (!M->FDevice->RealTime()) return static_cast<int64_t>(FPlayed);
  // Between two mixes the device plays on: what it held at the last one is heard by the clock.
  const int64_t Ms = std::max<int64_t>(TickCount64() - FMixTick, 0);
  const uint64_t Elapsed = static_cast<uint64_t>(Ms * M->FSpec.SampleRate / 1000) * static_cast<uint64_t>(FBlockAlign);
  const uint64_t Unheard = FHeldBytes > Elapsed ? FHeldBytes - Elapsed : 0;
  const uint64_t Heard = FPlayed > Unheard ? FPlayed - Unheard : 0;
  FHeard = std::max(FHeard, Heard);
  return static_cast<int64_t>(FHeard);
}

int32_t TSdlAudioWaveOutBuf::DeviceVolume() {
  TAudioDeviceLock L(*Mixer()->FDevice);
  return FVolumeValue;
}

void TSdlAudioWaveOutBuf::SetDeviceVolume(int32_t Hundredths) {
  Hundredths = std::clamp(Hundredths, sdlaudiowaveout_impl::SilentVolume, 0);
  TAudioDeviceLock L(*Mixer()->FDevice);
  FVolumeValue = Hundredths;
  FGain = sdlaudiowaveout_impl::GainOf(Hundredths);
}

float TSdlAudioWaveOutBuf::GetVolume() {
  if (FCachedVolume >= 0) return FCachedVolume;
  const int32_t Value = DeviceVolume();
  float V;
  if (Value >= 0)
    V = 1;
  else if (Value <= sdlaudiowaveout_impl::SilentVolume)
    V = 0;
  else
    V = static_cast<float>(std::pow(2.0, Value / 600.0));
  FCachedVolume = V;
  return V;
}

void TSdlAudioWaveOutBuf::SetVolume(float V) {
  V = std::clamp(V, 0.0f, 1.0f);
  FCachedVolume = V;
  // 600 hundredths of a decibel per halving.
  const double Db = V > 0 ? std::nearbyint(600.0 * std::log2(static_cast<double>(V))) : -1e9;
  SetDeviceVolume(static_cast<int32_t>(std::clamp(Db, -10000.0, 0.0)));
}

int64_t TSdlAudioWaveOutBuf::FadeOut(int32_t Ms, int64_t& From) {
  if (!PushData()) {
    {
      TAudioDeviceLock L(*Mixer()->FDevice);
      From = static_cast<int64_t>(FPlayed);
    }
    return GetPlayPosition();
  }
  const int64_t Span = static_cast<int64_t>(Ms) * FFormat.SampleRate * FBlockAlign;
  int64_t Mixed;
  {
    TAudioDeviceLock L(*Mixer()->FDevice);
    Mixed = static_cast<int64_t>(FPlayed);
    From = Mixed;
    // Every queued byte is still ours: ramp from the play position to the write position.
    const int64_t Level0 = int64_t{1} << 30;
    const int64_t Step = Span > 0 ? (Level0 * 2000) / Span : Level0;
    int64_t Level = Level0;
    const size_t Size = FRing.size();
    for (uint64_t P = FPlayed; P + 1 < FWritten; P += 2) {
      uint8_t* At = FRing.data() + static_cast<size_t>(P % Size);
      int16_t S;
      std::memcpy(&S, At, 2);
      if (Level > 0) {
        S = static_cast<int16_t>(((Level >> 16) * S) / 16384);
        Level -= Step;
      } else {
        S = 0;
      }
      std::memcpy(At, &S, 2);
    }
  }
  // The fade is heard to its end once the position passes the ramp's last byte mixed.
  return Mixed + Span / 1000;
}

// ---- start-up ----

bool OpenAudioOutput() {
  std::u16string Error;
  TAudioDeviceSpec Spec;
  Spec.SampleRate = 44100;
  Spec.Channels = 2;
  Spec.PeriodFrames = 1024;
  TRef<TSdlAudioWaveOut> Device = TSdlAudioWaveOut::Create(Spec, &OpenSdlAudioDevice, Error);
  if (!Device) {
    GetLog()->Log(u"No sound device: " + Error);
    SetWaveOut(nullptr);
    return false;
  }
  SetWaveOut(Device.Detach());
  return true;
}
