#pragma once
// TWaveOutChannel: plays one audio source through the sound device from a worker thread of its
// own: converts the source to the device format, keeps a two-second device buffer filled,
// applies volume changes, reports its play position and fades out when stopped. A silent
// channel (the audio clock's) plays only zeros, which need no feeding: its worker sleeps until
// it is told to stop, and it keeps no device from pausing.
#include <cstdint>
#include <string>

#include "foundation/Locks.h"
#include "foundation/Monitor.h"
#include "foundation/Ref.h"
#include "media/AudioSource.h"
#include "media/WaveOut.h"

// One playing sound. Created → Ready (pre-filled, waiting for SetPlaying) → Playing → Stopping
// (fade heard) → Ended (source and buffer freed).
class TWaveOutChannel : public TActiveMonitor {
 public:
  // A channel playing Source (taken over) on WaveOut in Format (the device format); Silent
  // when Source gives nothing but zeros. Without a device, or when the device refuses the
  // buffer, the channel has no worker: it stays silent, WaitReady returns at once, and the
  // source goes with the channel.
  static TRef<TWaveOutChannel> Create(TWaveOut* WaveOut, const TAudioFormat& Format, TRef<TAudioSource> Source,
                                      bool Silent = false);
  void Dispose() override;

  // Waits until the worker has pre-filled the buffer (or ended); at once without a worker.
  void WaitReady();
  // Starts (true) or holds playing.
  void SetPlaying(bool Value);
  // The volume (0 to 1) the worker applies within 100 ms.
  void SetVolume(float V);
  // Milliseconds heard: the buffer's play position while it plays (read from any thread), else
  // the last one the worker saw.
  int32_t GetPosition() { return static_cast<int32_t>(PlayedMs()); }
  // The same in 64 bits: the clock's silent channel plays for as long as the player runs,
  // beyond the 2^31 ms (24.8 days) a 32-bit count holds.
  int64_t PlayedMs();
  // Fades out over FadeMs and ends the worker.
  void Stop(int32_t FadeMs);
  // After Stop: waits until the worker has begun its closing fade; the milliseconds of sound
  // the device had played when the fade began (where play resumes without a gap). -1 when the
  // worker ends without a fade (it was not playing) or there is no worker.
  int32_t StoppedAt();
  void Terminate() override;

  // The worker was started.
  bool Active() const { return FActive; }
  // The worker plays the buffer: the position is the buffer's from now on.
  bool Playing();
  bool Ready();
  // The process-wide sequence number given at creation ("0", "1", ...).
  const std::u16string& Name() const { return FName; }
  int32_t BufferBytes() const { return FBufferBytes; }
  // Longest wait for a fade to be heard beyond its own length.
  static constexpr uint32_t FadeGraceMs = 500;

 private:
  TWaveOutChannel() = default;
  void Run();
  void Work();
  int32_t Fill(uint8_t* Data, int32_t High, int32_t Count);
  void ApplyVolume(float V);

  TRef<TWaveOut> FWaveOut;
  TAudioFormat FFormat;
  TRef<TAudioSource> FSource;
  int32_t FBufferBytes = 0;
  TRef<TWaveOutBuf> FBuffer;
  bool FActive = false;
  bool FSilent = false;
  // Under the monitor:
  bool FReady = false;
  bool FPlaying = false;
  float FVolume = 1.0f;
  int64_t FPlayPos = 0;
  bool FPosValid = false;
  int32_t FFadeMs = 0;
  // The play position (bytes) where the last fade began; -1 while playing.
  int64_t FFadeFrom = -1;
  TRef<TEvent> FWakeEvent;
  std::u16string FName;
  // The worker's own:
  bool FSourceFailed = false;
};
