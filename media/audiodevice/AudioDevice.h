#pragma once
// The audio output device: a stream of interleaved signed 16-bit frames in the machine's byte
// order, pulled period by period through a mixing callback. Implementations: SDL2
// (media/audiodevice/SdlAudioDevice.h) and the pull device, which mixes only when asked
// (PullAudioDevice.h).
#include <cstdint>
#include <string>

#include "foundation/RefObject.h"

// What to open: frames per second, channels, frames per callback period, the sound a sound
// server keeps queued for the stream (ms; 0: the driver's choice), and the name the sound
// system lists the stream under (the program's; empty: the system's default).
struct TAudioDeviceSpec {
  int32_t SampleRate = 44100;
  int32_t Channels = 2;
  int32_t PeriodFrames = 1024;
  int32_t LatencyMs = 0;
  std::u16string AppName;
};

// Fills Frames frames at Out. Runs on the device's own thread with the device locked: it
// must not allocate, block on I/O or raise.
using TAudioMixProc = void (*)(void* User, int16_t* Out, int32_t Frames);

enum class TAudioDeviceStatus { Stopped, Playing, Paused };

// An opened output device; it starts paused. Closing (or the last reference) stops the
// callback for good.
class TAudioDevice : public TRefObject {
 public:
  const TAudioDeviceSpec& Spec() const { return FSpec; }
  virtual void Pause(bool Paused) = 0;
  // Stopped once the device is gone (removed, closed).
  virtual TAudioDeviceStatus Status() = 0;
  // Waits for a callback under way to return; none comes after. A device whose sound server
  // stands still may wait for it here.
  virtual void Close() = 0;
  // True when the callback is driven by the clock (a real device), false when it runs only on
  // request.
  virtual bool RealTime() const = 0;
  // Frames a real-time device still holds when a callback returns, the period just mixed among
  // them: queued behind the sound playing and in its output latency, not yet heard.
  virtual int32_t HeldFrames() const { return 0; }
  // The driver and the device, as the log names them ("pulseaudio, Null Output").
  virtual std::u16string Name() const = 0;

 protected:
  TAudioDeviceSpec FSpec;
};
