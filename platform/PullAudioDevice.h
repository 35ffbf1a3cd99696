#pragma once
// TPullAudioDevice: an audio device without hardware. Nothing plays by itself: each Pull runs
// the mixing callback for the next frames and hands them to the caller, so tests run faster
// than real time and see every sample.
#include <mutex>

#include "platform/AudioDevice.h"

class TPullAudioDevice : public TAudioDevice {
 public:
  TPullAudioDevice(const TAudioDeviceSpec& Spec, TAudioMixProc Mix, void* User);

  // The next Frames frames as the callback mixes them, in periods of at most PeriodFrames
  // (Out holds Frames x Channels samples). A paused or stopped device gives silence.
  void Pull(int16_t* Out, int32_t Frames);
  // Makes the device report itself removed (Stopped) from now on.
  void SetRemoved();

  void Lock() override { FLock.lock(); }
  void Unlock() override { FLock.unlock(); }
  void Pause(bool Paused) override;
  TAudioDeviceStatus Status() override;
  void Close() override;
  bool RealTime() const override { return false; }

 private:
  std::recursive_mutex FLock;
  TAudioMixProc FMix;
  void* FUser;
  bool FPaused = true;
  bool FRemoved = false;
  bool FClosed = false;
};
