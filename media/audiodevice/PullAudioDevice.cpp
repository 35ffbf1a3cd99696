/*
 * Mixes sound on the thread of whoever pulls: a request runs the callback in pieces of one period,
 * or yields zeros while the device is paused, removed or closed. The state flags share one lock,
 * which a pull holds throughout, so a Close from another thread waits for the pull under way and
 * clears the callback before another can start.
 */
#include "media/audiodevice/PullAudioDevice.h"

#include <algorithm>
#include <cstring>

TPullAudioDevice::TPullAudioDevice(const TAudioDeviceSpec& Spec, TAudioMixProc Mix, void* User)
    : FMix(Mix), FUser(User) {
  FSpec = Spec;
}

void TPullAudioDevice::Pull(int16_t* Out, int32_t Frames) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  const int32_t Period = std::max(FSpec.PeriodFrames, 1);
  while (Frames > 0) {
    // With a period of 1024, a pull of 2500 frames is mixed as 1024, 1024 and 452.
    const int32_t N = std::min(Frames, Period);
    if (FPaused || FRemoved || FClosed || !FMix)
      std::memset(Out, 0, static_cast<size_t>(N) * FSpec.Channels * sizeof(int16_t));
    else
      FMix(FUser, Out, N);
    Out += static_cast<size_t>(N) * FSpec.Channels;
    Frames -= N;
  }
}

void TPullAudioDevice::SetRemoved() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  FRemoved = true;
}

void TPullAudioDevice::PlayByClock(int32_t Held) {
  FHeld.store(std::max(Held, 0), std::memory_order_relaxed);
  FByClock.store(true, std::memory_order_relaxed);
}

void TPullAudioDevice::Pause(bool Paused) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  FPaused = Paused;
}

TAudioDeviceStatus TPullAudioDevice::Status() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  if (FRemoved || FClosed) return TAudioDeviceStatus::Stopped;
  return FPaused ? TAudioDeviceStatus::Paused : TAudioDeviceStatus::Playing;
}

void TPullAudioDevice::Close() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  FClosed = true;
  FMix = nullptr;
}
