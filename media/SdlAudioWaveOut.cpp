#include "media/SdlAudioWaveOut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Tick.h"
#include "media/audiodevice/SdlAudioDevice.h"

namespace {
namespace sdlaudiowaveout_impl {

// Frames the mixer sums in one pass (longer requests are mixed in parts).
constexpr int32_t SumFrames = 4096;
// Largest buffer a device makes (a channel asks for two seconds).
constexpr int32_t MaxBufferBytes = 64 << 20;
// The output's period, and the sound a sound server keeps queued for it: measured through
// PulseAudio and PipeWire on a machine loaded beyond its cores (docs/benchmarks.md, "Sound
// through a server").
constexpr int32_t OutputPeriodFrames = 1024;
constexpr int32_t OutputLatencyMs = 50;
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
  W->FOpen = Open;
  W->FSum.assign(static_cast<size_t>(SumFrames) * Spec.Channels, 0);
  W->FBuffers.reserve(64);
  TOutputPtr Output = W->OpenOutput(Error);
  if (!Output) return nullptr;
  // The device's own period and format from now on (a new device is asked for the same).
  const std::u16string AppName = W->FSpec.AppName;
  W->FSpec = Output->Device->Spec();
  W->FSpec.AppName = AppName;
  W->FScratch.assign(static_cast<size_t>(std::max(W->FSpec.PeriodFrames, 1)) * W->FSpec.Channels, 0);
  W->FLive = std::move(Output);
  // The device opened paused and stays so until a sound plays.
  W->FWatcher = std::thread(&TSdlAudioWaveOut::Watch, W.Get());
  return W;
}

TSdlAudioWaveOut::TOutputPtr TSdlAudioWaveOut::OpenOutput(std::u16string& Error) {
  auto Output = std::make_unique<TOutput>();
  Output->Owner = this;
  TAudioDevice* Device = FOpen(FSpec, &TSdlAudioWaveOut::MixProc, Output.get(), Error);
  if (!Device) return nullptr;
  Output->Device.Reset(Device);
  Output->Opened = TickCount64();
  Output->LastCall = Output->Opened;
  return Output;
}

void TSdlAudioWaveOut::Dispose() {
  {
    std::lock_guard<std::mutex> G(FWatchLock);
    FQuit = true;
  }
  FWatchWake.notify_all();
  FReopenWake.notify_all();
  if (FWatcher.joinable()) FWatcher.join();
  if (FReopener.joinable()) FReopener.join();
  std::vector<TOutputPtr> Outputs;
  {
    std::lock_guard<std::mutex> G(FLock);
    Outputs = std::move(FRetired);
    Outputs.push_back(std::move(FLive));
    Outputs.push_back(std::move(FCandidate));
  }
  // Outside the mixer's lock: a callback under way finishes its period first.
  for (TOutputPtr& O : Outputs)
    if (O) O->Device->Close();
  Outputs.clear();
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

TAudioDevice* TSdlAudioWaveOut::Device() {
  std::lock_guard<std::mutex> G(FLock);
  return FLive ? FLive->Device.Get() : nullptr;
}

void TSdlAudioWaveOut::MixProc(void* User, int16_t* Out, int32_t Frames) {
  auto* Output = static_cast<TOutput*>(User);
  Output->Owner->DeviceMix(Output, Out, Frames);
}

void TSdlAudioWaveOut::DeviceMix(TOutput* From, int16_t* Out, int32_t Frames) {
  std::lock_guard<std::mutex> G(FLock);
  ++From->Calls;
  From->LastCall = TickCount64();
  if (From == FLive.get()) {
    if (FStalled) {
      // It takes sound again: the sound goes on from where the clock brought it.
      FStalled = false;
      FByClock.store(false, std::memory_order_release);
      FEvents |= EventBack;
    }
    Mix(Out, Frames, From->Device->HeldFrames());
    return;
  }
  // A device being tried, or one given up: silence.
  std::memset(Out, 0, static_cast<size_t>(Frames) * FSpec.Channels * sizeof(int16_t));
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
  std::lock_guard<std::mutex> G(FLock);
  FBuffers.push_back(Buf);
  Buf->FLinked = true;
}

void TSdlAudioWaveOut::Unlink(TSdlAudioWaveOutBuf* Buf) {
  {
    std::lock_guard<std::mutex> G(FLock);
    if (!Buf->FLinked) return;
    FBuffers.erase(std::remove(FBuffers.begin(), FBuffers.end(), Buf), FBuffers.end());
    Buf->FLinked = false;
    if (Buf->FPlaying && !Buf->Silent) SoundStopped();
    Buf->FPlaying = false;
  }
  ApplyPause();
}

bool TSdlAudioWaveOut::WatchIdle() {
  std::lock_guard<std::mutex> G(FWatchLock);
  return FWatchIdle;
}

void TSdlAudioWaveOut::ApplyPause() {
  std::lock_guard<std::mutex> P(FPauseLock);
  ApplyPauseLocked();
}

void TSdlAudioWaveOut::ApplyPauseLocked() {
  const bool Pause = Paused();
  if (Pause == FDevicePaused) return;
  FDevicePaused = Pause;
  TRef<TAudioDevice> Device;
  {
    std::lock_guard<std::mutex> G(FLock);
    if (FLive) {
      Device = FLive->Device;
      // A device resumed has asked for nothing yet: its stall counts from now.
      if (!Pause) FLive->LastCall = TickCount64();
    }
  }
  if (Device) Device->Pause(Pause);
  if (Pause) return;
  // Under the watch's lock, so that a watch about to sleep sees the count or gets the wake.
  std::lock_guard<std::mutex> G(FWatchLock);
  FWatchWake.notify_all();
}

bool TSdlAudioWaveOut::CheckLive(int64_t Now, std::unique_lock<std::mutex>& Lock) {
  if (FStalled) {
    // Stalled too long: given up, and another device is looked for.
    if (Now - FGoneSince >= ReopenAfterMs) GiveUpLive(Now);
    return true;
  }
  TRef<TAudioDevice> Device = FLive->Device;
  const TOutput* Live = FLive.get();
  // Status is asked without the mixer's lock: a device may hold its own lock when it mixes.
  Lock.unlock();
  const bool Gone = Device->Status() == TAudioDeviceStatus::Stopped;
  Lock.lock();
  if (FLive.get() != Live || FStalled) return FByClock.load(std::memory_order_relaxed);
  if (Gone) {
    StartClock(Now);
    GiveUpLive(Now);
    FEvents |= EventRemoved;
    return true;
  }
  if (Device->RealTime() && Now - FLive->LastCall > StallMs) {
    StartClock(Now);
    FStalled = true;
    FGoneSince = Now;
    FEvents |= EventStalled;
    return true;
  }
  return false;
}

void TSdlAudioWaveOut::StartClock(int64_t Now) {
  // From when the device's last period has been heard: the positions go on from there.
  const int64_t HeldMs = int64_t{FLive->Device->HeldFrames()} * 1000 / FSpec.SampleRate;
  FClockFrom = FLive->Device->RealTime() ? FLive->LastCall + HeldMs : Now;
  FClockFrames = 0;
  FByClock.store(true, std::memory_order_release);
}

void TSdlAudioWaveOut::GiveUpLive(int64_t Now) {
  FRetired.push_back(std::move(FLive));
  FStalled = false;
  FGoneSince = Now;
  FReopenWanted = true;
}

bool TSdlAudioWaveOut::PullByClock(int64_t Now) {
  using namespace sdlaudiowaveout_impl;
  const int32_t ScratchFrames = static_cast<int32_t>(FScratch.size()) / FSpec.Channels;
  const int64_t Due = (Now - FClockFrom) * FSpec.SampleRate / 1000 - FClockFrames;
  // A watch held up for long catches up by a second a pass: the lock is not held for longer.
  for (int64_t Left = std::min<int64_t>(Due, FSpec.SampleRate); Left > 0;) {
    const int32_t N = static_cast<int32_t>(std::min<int64_t>(Left, ScratchFrames));
    Mix(FScratch.data(), N, 0);
    Left -= N;
    FClockFrames += N;
  }
  return Due <= FSpec.SampleRate;
}

void TSdlAudioWaveOut::Watch() {
  const auto Period = std::chrono::microseconds(int64_t{1000000} * FSpec.PeriodFrames / FSpec.SampleRate);
  // How often a live device is looked at: a stall is seen within a quarter of StallMs of it.
  const auto Look = std::chrono::milliseconds(StallMs / 4);
  const auto Woken = [this] { return FQuit || !Paused(); };
  std::unique_lock<std::mutex> L(FWatchLock);
  while (!FQuit) {
    // Nothing moves while the device stands paused: no stall to see, no buffer to move.
    if (Paused()) {
      FWatchIdle = true;
      FWatchWake.wait(L, Woken);
      FWatchIdle = false;
      if (FQuit) break;
      // The clock's mixing counts from the resumption.
      std::lock_guard<std::mutex> G(FLock);
      FClockFrom = TickCount64();
      FClockFrames = 0;
    }
    L.unlock();
    bool ByClock;
    uint32_t Events;
    bool Reopen;
    std::u16string Name;
    {
      std::unique_lock<std::mutex> G(FLock);
      const int64_t Now = TickCount64();
      ByClock = FLive ? CheckLive(Now, G) : true;
      if (ByClock) PullByClock(Now);
      Events = std::exchange(FEvents, 0);
      Reopen = std::exchange(FReopenWanted, false);
      if ((Events & EventBack) && FLive) Name = FLive->Device->Name();
    }
    if (Events & EventRemoved) GetLog()->Log(u"The sound device was removed: sound goes on in silence");
    if (Events & EventStalled)
      GetLog()->Log(u"The sound device stopped taking sound: sound goes on in silence by the clock");
    if (Events & EventBack) GetLog()->Log(u"The sound device takes sound again: " + Name);
    if (Reopen) StartReopening();
    L.lock();
    if (FQuit) break;
    if (ByClock)
      FWatchWake.wait_for(L, Period);
    else
      FWatchWake.wait_for(L, Look);
  }
}

void TSdlAudioWaveOut::StartReopening() {
  std::lock_guard<std::mutex> G(FWatchLock);
  if (FQuit) return;
  if (!FReopener.joinable()) FReopener = std::thread(&TSdlAudioWaveOut::Reopen, this);
  FReopenWake.notify_all();
}

void TSdlAudioWaveOut::Reopen() {
  // How often a device being tried is looked at while it proves itself.
  constexpr auto Look = std::chrono::milliseconds(50);
  int64_t NextTry = 0;
  bool Failed = false;
  std::unique_lock<std::mutex> L(FWatchLock);
  while (!FQuit) {
    std::vector<TOutputPtr> Retired;
    TRef<TAudioDevice> Candidate;
    int64_t CandidateOpened = 0;
    int32_t CandidateCalls = 0;
    bool Wanted;
    {
      std::lock_guard<std::mutex> G(FLock);
      Retired = std::move(FRetired);
      FRetired.clear();
      Wanted = !FLive;
      if (FCandidate) {
        Candidate = FCandidate->Device;
        CandidateOpened = FCandidate->Opened;
        CandidateCalls = FCandidate->Calls;
      }
    }
    L.unlock();
    // Devices given up are closed first: a driver may need its last device closed to start
    // afresh (a sound server restarted). This may wait for a server that stands still.
    for (TOutputPtr& O : Retired) O->Device->Close();
    Retired.clear();
    const int64_t Now = TickCount64();
    std::u16string Error;
    if (!Wanted) {
      L.lock();
      FReopenWake.wait(L, [this] {
        std::lock_guard<std::mutex> G(FLock);
        return FQuit || !FLive || !FRetired.empty();
      });
      continue;
    }
    if (Candidate) {
      if (CandidateCalls >= ProofPeriods) {
        if (TakeCandidate()) Failed = false;
      } else if (Candidate->Status() == TAudioDeviceStatus::Stopped || Now - CandidateOpened >= ReopenAfterMs) {
        // It plays nothing: closed, and another is tried.
        std::lock_guard<std::mutex> G(FLock);
        FRetired.push_back(std::move(FCandidate));
        NextTry = Now;
      }
    } else if (Now >= NextTry) {
      NextTry = Now + ReopenAfterMs;
      if (TOutputPtr Output = OpenOutput(Error)) {
        TRef<TAudioDevice> Device = Output->Device;
        {
          std::lock_guard<std::mutex> G(FLock);
          FCandidate = std::move(Output);
        }
        // It plays silence until it has shown that it takes sound.
        Device->Pause(false);
      } else if (!Failed) {
        Failed = true;
        GetLog()->Log(u"No sound device can be opened yet (" + Error + u"): trying again every " +
                      IntToStr(ReopenAfterMs / 1000) + u" s");
      }
    }
    L.lock();
    if (!FQuit) FReopenWake.wait_for(L, Look);
  }
}

bool TSdlAudioWaveOut::TakeCandidate() {
  std::lock_guard<std::mutex> P(FPauseLock);
  std::u16string Name;
  {
    std::lock_guard<std::mutex> G(FLock);
    // The clock hands over the sound where it has brought it by now: what it still owes is
    // mixed first, or the new device would carry the sound on from behind the clock for good.
    // More than a second owed (a watch held up) is left to the watch and the next look.
    // While no sound plays the clock owes nothing: the watch restarts it at the resumption.
    if (!Paused() && !PullByClock(TickCount64())) return false;
    FLive = std::move(FCandidate);
    FLive->LastCall = TickCount64();
    FStalled = false;
    FByClock.store(false, std::memory_order_release);
    FReopened.fetch_add(1, std::memory_order_acq_rel);
    Name = FLive->Device->Name();
  }
  GetLog()->Log(u"The sound device was opened again: " + Name);
  // It runs: paused now when no sound plays.
  FDevicePaused = false;
  ApplyPauseLocked();
  return true;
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
  std::lock_guard<std::mutex> L(Lock());
  return FreeBytesLocked();
}

int64_t TSdlAudioWaveOutBuf::WrittenBytes() {
  std::lock_guard<std::mutex> L(Lock());
  return static_cast<int64_t>(std::max(FWritten, FPlayed));
}

bool TSdlAudioWaveOutBuf::PushData() {
  if (!OnFill) return false;
  uint64_t Start;
  int32_t Room;
  {
    std::lock_guard<std::mutex> L(Lock());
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
  std::lock_guard<std::mutex> L(Lock());
  FWritten = Start + static_cast<uint64_t>(N);
  return true;
}

void TSdlAudioWaveOutBuf::Play() {
  {
    std::lock_guard<std::mutex> L(Lock());
    if (FPlaying || !FLinked) return;
    FPlaying = true;
    if (Silent) return;
    Mixer()->SoundStarted();
  }
  Mixer()->ApplyPause();
}

void TSdlAudioWaveOutBuf::Stop() {
  {
    std::lock_guard<std::mutex> L(Lock());
    if (!FPlaying) return;
    FPlaying = false;
    if (Silent) return;
    Mixer()->SoundStopped();
  }
  Mixer()->ApplyPause();
}

int64_t TSdlAudioWaveOutBuf::GetPlayPosition() {
  TSdlAudioWaveOut* M = Mixer();
  std::lock_guard<std::mutex> L(M->FLock);
  // Without a device the clock mixes with nothing held: the bytes mixed are heard.
  if (M->FLive && !M->FLive->Device->RealTime()) return static_cast<int64_t>(FPlayed);
  // Between two mixes the device plays on: what it held at the last one is heard by the clock.
  const int64_t Ms = std::max<int64_t>(TickCount64() - FMixTick, 0);
  const uint64_t Elapsed = static_cast<uint64_t>(Ms * M->FSpec.SampleRate / 1000) * static_cast<uint64_t>(FBlockAlign);
  const uint64_t Unheard = FHeldBytes > Elapsed ? FHeldBytes - Elapsed : 0;
  const uint64_t Heard = FPlayed > Unheard ? FPlayed - Unheard : 0;
  FHeard = std::max(FHeard, Heard);
  return static_cast<int64_t>(FHeard);
}

int32_t TSdlAudioWaveOutBuf::DeviceVolume() {
  std::lock_guard<std::mutex> L(Lock());
  return FVolumeValue;
}

void TSdlAudioWaveOutBuf::SetDeviceVolume(int32_t Hundredths) {
  Hundredths = std::clamp(Hundredths, sdlaudiowaveout_impl::SilentVolume, 0);
  std::lock_guard<std::mutex> L(Lock());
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
      std::lock_guard<std::mutex> L(Lock());
      From = static_cast<int64_t>(FPlayed);
    }
    return GetPlayPosition();
  }
  const int64_t Span = static_cast<int64_t>(Ms) * FFormat.SampleRate * FBlockAlign;
  int64_t Mixed;
  {
    std::lock_guard<std::mutex> L(Lock());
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

bool OpenAudioOutput(const std::u16string& AppName) {
  std::u16string Error;
  TAudioDeviceSpec Spec;
  Spec.SampleRate = 44100;
  Spec.Channels = 2;
  Spec.PeriodFrames = sdlaudiowaveout_impl::OutputPeriodFrames;
  Spec.LatencyMs = sdlaudiowaveout_impl::OutputLatencyMs;
  Spec.AppName = AppName;
  TRef<TSdlAudioWaveOut> Device = TSdlAudioWaveOut::Create(Spec, &OpenSdlAudioDevice, Error);
  if (!Device) {
    GetLog()->Log(u"No sound device: " + Error + u"; the show plays without sound");
    SetWaveOut(nullptr);
    return false;
  }
  const TAudioDeviceSpec& Opened = Device->Device()->Spec();
  GetLog()->Log(u"Sound: " + Device->Device()->Name() + u" (" + IntToStr(Opened.SampleRate) + u" Hz, " +
                IntToStr(Opened.Channels) + u" channels, periods of " + IntToStr(Opened.PeriodFrames) +
                u" frames)");
  SetWaveOut(Device.Detach());
  return true;
}
