#pragma once
// TPullAudioDevice: an audio device without hardware. Nothing plays by itself: each Pull runs
// the mixing callback for the next frames and hands them to the caller, so tests run faster
// than real time and see every sample.
#include <atomic>
#include <mutex>

#include "media/audiodevice/AudioDevice.h"

class TPullAudioDevice : public TAudioDevice {
 public:
  TPullAudioDevice(const TAudioDeviceSpec& Spec, TAudioMixProc Mix, void* User);

  // The next Frames frames as the callback mixes them, in periods of at most PeriodFrames
  // (Out holds Frames x Channels samples). A paused or stopped device gives silence.
  void Pull(int16_t* Out, int32_t Frames);
  // Makes the device report itself removed (Stopped) from now on.
  void SetRemoved();
  // From now on the device stands for hardware that plays what it pulled by the millisecond
  // clock (TickCount64), still holding Held frames when a pull returns: it reports itself
  // real-time, so the sound device places play positions between pulls.
  void PlayByClock(int32_t Held);

  void Pause(bool Paused) override;
  TAudioDeviceStatus Status() override;
  void Close() override;
  bool RealTime() const override { return FByClock.load(std::memory_order_relaxed); }
  int32_t HeldFrames() const override { return FHeld.load(std::memory_order_relaxed); }
  std::u16string Name() const override { return u"pull device"; }

 private:
  std::atomic<bool> FByClock{false};
  std::atomic<int32_t> FHeld{0};
  std::recursive_mutex FLock;
  TAudioMixProc FMix;
  void* FUser;
  bool FPaused = true;
  bool FRemoved = false;
  bool FClosed = false;
};
