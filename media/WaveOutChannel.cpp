#include "media/WaveOutChannel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "foundation/Exceptions.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Tick.h"
#include "media/AudioSourceFactory.h"

namespace {
namespace waveoutchannel_impl {

std::atomic<int64_t> NextName{0};
// The quietest volume sent to the device.
constexpr float MinVolume = 0.00001f;

}  // namespace waveoutchannel_impl
}  // namespace

TRef<TWaveOutChannel> TWaveOutChannel::Create(TWaveOut* WaveOut, const TAudioFormat& Format, TRef<TAudioSource> Source,
                                              bool Silent) {
  TRef<TWaveOutChannel> C(new TWaveOutChannel);
  C->FName = IntToStr(waveoutchannel_impl::NextName.fetch_add(1));
  C->FWakeEvent = MakeRef<TEvent>();
  C->FSilent = Silent;
  if (WaveOut) {
    C->FWaveOut = ShareRef(WaveOut);
    C->FFormat = Format;
    C->FSource = ConvertAudioSource(std::move(Source), Format);
    C->FBufferBytes = static_cast<int32_t>(static_cast<int64_t>(Format.SampleRate) * 2 * Format.Channels *
                                           Format.BitsPerSample / 8);
    C->FBuffer = WaveOut->CreateBuffer(Format, C->FBufferBytes);
    if (C->FBuffer) C->FBuffer->Silent = Silent;
  } else {
    // Kept until the channel goes, as a channel with a device keeps its source.
    C->FSource = std::move(Source);
  }
  if (C->FBuffer) {
    TWaveOutChannel* Self = C.Get();
    C->FActive = C->Start([Self] { Self->Run(); });
    if (!C->FActive) C->FBuffer = nullptr;
  }
  return C;
}

void TWaveOutChannel::Dispose() {
  // A channel whose worker never ran still holds its source (and perhaps a buffer).
  FBuffer = nullptr;
  FSource = nullptr;
  FWaveOut = nullptr;
  FWakeEvent = nullptr;
  TActiveMonitor::Dispose();
}

void TWaveOutChannel::WaitReady() {
  if (!FActive) return;
  TMonitorGuard G(*this);
  while (!FReady && !Terminated() && State() == asRunning) Wait();
}

bool TWaveOutChannel::Playing() {
  TMonitorGuard G(*this);
  return FPosValid;
}

bool TWaveOutChannel::Ready() {
  TMonitorGuard G(*this);
  return FReady;
}

void TWaveOutChannel::SetPlaying(bool Value) {
  TMonitorGuard G(*this);
  if (FPlaying == Value) return;
  FPlaying = Value;
  FWakeEvent->SetEvent();
}

void TWaveOutChannel::SetVolume(float V) {
  TMonitorGuard G(*this);
  FVolume = V;
}

int64_t TWaveOutChannel::PlayedMs() {
  int64_t Pos;
  TRef<TWaveOutBuf> Playing;
  {
    TMonitorGuard G(*this);
    Pos = FPlayPos;
    if (FPosValid && FBuffer) Playing = ShareRef(FBuffer.Get());
  }
  // While it plays, the buffer tells the position heard at this moment (the device places it
  // between its periods); the worker's last reading would lag by up to its refill interval.
  if (Playing) Pos = std::max(Pos, Playing->GetPlayPosition());
  const int64_t BitsPerSecond = static_cast<int64_t>(FFormat.BitsPerSample) * FFormat.Channels * FFormat.SampleRate;
  return BitsPerSecond > 0 ? Pos * 8000 / BitsPerSecond : 0;
}

void TWaveOutChannel::Stop(int32_t FadeMs) {
  TMonitorGuard G(*this);
  FFadeMs = FadeMs;
  FPlaying = false;
  Terminate();
}

int32_t TWaveOutChannel::StoppedAt() {
  if (!FActive) return -1;
  int64_t From;
  {
    TMonitorGuard G(*this);
    while (FFadeFrom < 0 && State() == asRunning) Wait();
    From = FFadeFrom;
  }
  if (From < 0) return -1;
  const int64_t BitsPerSecond = static_cast<int64_t>(FFormat.BitsPerSample) * FFormat.Channels * FFormat.SampleRate;
  return BitsPerSecond > 0 ? static_cast<int32_t>(std::min<int64_t>(From * 8000 / BitsPerSecond, INT32_MAX)) : 0;
}

void TWaveOutChannel::Terminate() {
  TMonitorGuard G(*this);
  TActiveMonitor::Terminate();
  if (FWakeEvent) FWakeEvent->SetEvent();
}

int32_t TWaveOutChannel::Fill(uint8_t* Data, int32_t High, int32_t Count) {
  int32_t N = 0;
  if (FSource && !FSourceFailed) {
    try {
      N = FSource->Read(Data, High, Count);
    } catch (...) {
      // A failing source counts as ended: silence follows.
      FSourceFailed = true;
      GetLog()->Log(u"Audio channel " + FName + u": the source failed: " + ExceptionText(std::current_exception()));
      N = 0;
    }
    N = std::clamp(N, 0, Count);
  }
  std::memset(Data + N, 0, static_cast<size_t>(Count - N));
  return Count;
}

void TWaveOutChannel::ApplyVolume(float V) {
  if (V < waveoutchannel_impl::MinVolume) V = waveoutchannel_impl::MinVolume;
  if (V != FBuffer->GetVolume()) FBuffer->SetVolume(V);
}

void TWaveOutChannel::Run() {
  try {
    Work();
  } catch (...) {
    GetLog()->Log(u"Audio channel " + FName + u" ended on an error: " + ExceptionText(std::current_exception()));
  }
  // The last steps, on every path: the buffer stopped, the source and the buffer freed, and
  // waiters woken (the thread's end enters the monitor once more).
  try {
    if (FBuffer) {
      FBuffer->Stop();
      FBuffer->OnFill = nullptr;
    }
  } catch (...) {
    GetLog()->Log(u"Audio channel " + FName + u": " + ExceptionText(std::current_exception()));
  }
  TMonitorGuard G(*this);
  FPosValid = false;
  FSource = nullptr;
  FBuffer = nullptr;
}

void TWaveOutChannel::Work() {
  FBuffer->OnFill = [this](uint8_t* Data, int32_t High, int32_t Count) { return Fill(Data, High, Count); };
  float Applied;
  {
    TMonitorGuard G(*this);
    Applied = FVolume;
  }
  ApplyVolume(Applied);
  FBuffer->PushData();
  while (!Terminated()) {
    {
      TMonitorGuard G(*this);
      FReady = true;
      while (!Terminated() && !FPlaying) Wait();
      if (Terminated()) break;
      FFadeFrom = -1;
    }
    FBuffer->Play();
    // A silent buffer that runs dry plays on as silence: after its first fill it needs no more.
    const uint32_t Refill = FSilent ? InfiniteWait : 100;
    while (!Terminated()) {
      {
        TMonitorGuard G(*this);
        if (!FPlaying) break;
      }
      FBuffer->PushData();
      const int64_t Pos = FBuffer->GetPlayPosition();
      float Volume;
      {
        TMonitorGuard G(*this);
        Volume = FVolume;
        FPlayPos = Pos;
        FPosValid = true;
        // A stop that came since the test above set the event before this reset: seen here.
        if (!FPlaying || Terminated()) continue;
        FWakeEvent->ResetEvent();
      }
      if (Volume != Applied) {
        Applied = Volume;
        ApplyVolume(Volume);
      }
      FWakeEvent->WaitFor(Refill);
    }
    int32_t FadeMs;
    {
      TMonitorGuard G(*this);
      FadeMs = FFadeMs;
    }
    int64_t From = 0;
    const int64_t End = FBuffer->FadeOut(FadeMs, From);
    {
      TMonitorGuard G(*this);
      FFadeFrom = From;
    }
    // Wait for the fade to be heard, but not for ever should the position stop moving. A
    // silent channel has nothing to be heard (and its position stands while the device rests).
    const uint32_t Started = MillisSinceStart();
    const uint32_t Limit = static_cast<uint32_t>(std::max(FadeMs, 0)) + FadeGraceMs;
    while (!FSilent && FBuffer->GetPlayPosition() < End && MillisSinceStart() - Started < Limit) SleepMs(10);
    FBuffer->Stop();
    {
      TMonitorGuard G(*this);
      FPosValid = false;
    }
    FBuffer->Stop();
  }
}
