#pragma once
// The sound device over the platform's audio device: TSdlAudioWaveOut mixes every playing
// TSdlAudioWaveOutBuf (a ring of bytes with a written and a played counter, a gain and a
// fade) into the device's periods. The device stands paused (its callback not called) while
// no buffer that sounds plays: the first one to play resumes it, so the next period mixes it as
// it would on a running device. Opened on SDL2 at start-up (OpenAudioOutput), and on the pull
// device in tests.
//
// A watch thread keeps the sound moving when the device does not: a device that is removed, or
// that takes no sound for StallMs while a sound plays (a suspended output, a sound server that
// stands still or died without saying so), is left to play silence, and the watch mixes the
// buffers by the system clock instead, so that play positions, fades and the audio clock go on
// as if it played. A stalled device that takes sound again carries the sound on from where the
// clock brought it. One that stays gone for ReopenAfterMs is closed and a new one is opened, by
// a thread of its own (closing or opening may wait for a sound server), every ReopenAfterMs
// until one opens; a new device takes the sound over once it has asked for ProofPeriods
// periods (it plays silence until then), so that one that opens but plays nothing (its output
// still suspended) never holds the sound up, and once the clock's mixing has caught up with
// the time, so that it carries the sound on from where the clock stands. The log says each of
// these once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/WaveOut.h"
#include "media/audiodevice/AudioDevice.h"

class TSdlAudioWaveOutBuf;

// Opens a platform audio device for Spec that calls Mix(User, ...); nil with the reason in
// Error.
using TAudioDeviceOpenFunc =
    std::function<TAudioDevice*(const TAudioDeviceSpec& Spec, TAudioMixProc Mix, void* User, std::u16string& Error)>;

// The device: the mixer of its buffers, the watch that keeps them moving when the device does
// not, and the reopening of a device that went away.
class TSdlAudioWaveOut : public TWaveOut {
 public:
  // A device that asks for no sound for this long while a sound plays has stalled. On a machine
  // loaded far beyond its cores SDL asked for each period within 140 ms of the last, through
  // PulseAudio within 60 ms (docs/benchmarks.md, "Sound through a server"); a sound server that
  // starts a stream can keep its first periods waiting longer, but a device runs (paused) from
  // its opening on.
  static constexpr int64_t StallMs = 400;
  // A device gone (removed, or stalled) this long is replaced; new ones are tried this often.
  static constexpr int64_t ReopenAfterMs = 3000;
  // A new device carries the sound once it has asked for this many periods.
  static constexpr int32_t ProofPeriods = 3;

  // A device opened through Open for Spec (16-bit frames), paused until a sound plays; nil
  // with the reason in Error. Open is kept for opening a device again.
  static TRef<TSdlAudioWaveOut> Create(const TAudioDeviceSpec& Spec, const TAudioDeviceOpenFunc& Open,
                                       std::u16string& Error);
  // Ends the watch and the reopening (which may first wait for a device's close), closes the
  // devices.
  void Dispose() override;

  // {rate, 16 bits, signed, channels, mask 3} of the device.
  TAudioFormat GetFormat() override;
  // Only the device format is accepted.
  TRef<TWaveOutBuf> CreateBuffer(const TAudioFormat& Format, int32_t Bytes) override;
  // No buffer but silent ones plays.
  bool Paused() override { return FSounding.load(std::memory_order_acquire) == 0; }
  // Buffers that sound which began to play since the device opened (a start is taken by the
  // buffer's own feeding thread, some time after the channel was told to play).
  int64_t SoundsStarted() const { return FSoundsStarted.load(std::memory_order_acquire); }

  // The device that carries the sound now; nil while the clock does (the device removed or
  // stalled until a new one took over). Valid until the device is replaced.
  TAudioDevice* Device();
  // True while the clock moves the buffers in place of a device (removed, stalled).
  bool Removed() const { return FByClock.load(std::memory_order_acquire); }
  // Devices opened in place of a gone one.
  int32_t Reopened() const { return FReopened.load(std::memory_order_acquire); }
  // The watch sleeps without a time-out: the device stands paused.
  bool WatchIdle();

 private:
  friend class TSdlAudioWaveOutBuf;
  // One opened device and the wave-out its callback mixes for.
  struct TOutput {
    TSdlAudioWaveOut* Owner = nullptr;
    TRef<TAudioDevice> Device;
    // Under FLock: periods it asked for, and the millisecond tick of the last one.
    int32_t Calls = 0;
    int64_t LastCall = 0;
    // When it opened (candidates are replaced when they play nothing for ReopenAfterMs).
    int64_t Opened = 0;
  };
  using TOutputPtr = std::unique_ptr<TOutput>;

  TSdlAudioWaveOut() = default;
  static void MixProc(void* User, int16_t* Out, int32_t Frames);
  void DeviceMix(TOutput* From, int16_t* Out, int32_t Frames);
  // Mixes Frames frames of every playing buffer into Out and notes, for each, the time of the
  // mix and the Held frames the device keeps unheard after it; FLock held.
  void Mix(int16_t* Out, int32_t Frames, int32_t Held);
  // Opens a device through FOpen (nil with the reason in Error).
  TOutputPtr OpenOutput(std::u16string& Error);
  void Watch();
  // The watch, the mixer locked (by Lock, which it lets go while it asks the device): what the
  // live device does. True when the clock moves the buffers.
  bool CheckLive(int64_t Now, std::unique_lock<std::mutex>& Lock);
  // Mixes by the clock up to Now, a second at most; FLock held. False while more was owed.
  bool PullByClock(int64_t Now);
  // FLock held: the clock moves the buffers from when the live device's last period has been
  // heard on.
  void StartClock(int64_t Now);
  // FLock held: the live device is given to the reopening, to be closed and replaced.
  void GiveUpLive(int64_t Now);
  void StartReopening();
  // The reopening thread: closes the devices given up, opens new ones until one takes sound.
  void Reopen();
  // The device being tried takes the sound over once the clock's mixing has caught up with
  // the time; false (tried again later) while the clock owes more than a second.
  bool TakeCandidate();
  void Link(TSdlAudioWaveOutBuf* Buf);
  void Unlink(TSdlAudioWaveOutBuf* Buf);
  // A buffer that sounds began or stopped playing (FLock held); ApplyPause, without FLock,
  // then pauses the device when no sound plays and resumes it when one does.
  void SoundStarted() {
    FSounding.fetch_add(1, std::memory_order_acq_rel);
    FSoundsStarted.fetch_add(1, std::memory_order_acq_rel);
  }
  void SoundStopped() { FSounding.fetch_sub(1, std::memory_order_acq_rel); }
  void ApplyPause();
  void ApplyPauseLocked();  // FPauseLock held

  TAudioDeviceSpec FSpec;
  TAudioDeviceOpenFunc FOpen;
  // The mixer's state, and which device mixes it:
  std::mutex FLock;
  std::vector<TSdlAudioWaveOutBuf*> FBuffers;
  std::vector<int32_t> FSum;
  std::vector<int16_t> FScratch;
  // The device that carries the sound (nil while gone), whether it stalled, and the one being
  // tried in its place.
  TOutputPtr FLive;
  bool FStalled = false;
  TOutputPtr FCandidate;
  // Devices to close (the reopening closes them).
  std::vector<TOutputPtr> FRetired;
  // The clock's mixing: from the tick FClockFrom on, FClockFrames frames so far.
  int64_t FClockFrom = 0;
  int64_t FClockFrames = 0;
  // When the live device stalled or the last one was given up (tick).
  int64_t FGoneSince = 0;
  // What the watch has yet to log, and whether it has to start the reopening.
  enum : uint32_t { EventRemoved = 1, EventStalled = 2, EventBack = 4 };
  uint32_t FEvents = 0;
  bool FReopenWanted = false;
  std::atomic<bool> FByClock{false};
  std::atomic<int32_t> FReopened{0};
  // Playing buffers that are not silent; changed under FLock.
  std::atomic<int32_t> FSounding{0};
  std::atomic<int64_t> FSoundsStarted{0};
  // Orders the device's pause and resume, and the swap of devices.
  std::mutex FPauseLock;
  bool FDevicePaused = true;
  // The watch thread.
  std::mutex FWatchLock;
  std::condition_variable FWatchWake;
  bool FQuit = false;
  bool FWatchIdle = false;
  std::thread FWatcher;
  // The reopening thread, started when a device is first given up; under FWatchLock.
  std::condition_variable FReopenWake;
  std::thread FReopener;
};

// One looping buffer of the device, in the device format.
class TSdlAudioWaveOutBuf : public TWaveOutBuf {
 public:
  TSdlAudioWaveOutBuf(TSdlAudioWaveOut* Owner, const TAudioFormat& Format, int32_t BufferBytes);
  void Dispose() override;

  float GetVolume() override;
  void SetVolume(float V) override;
  bool PushData() override;
  void Play() override;
  void Stop() override;
  // The bytes heard. On a real-time device: the bytes mixed less those the device still held
  // at the buffer's last mix, plus the time since by the millisecond clock; never above the
  // bytes mixed and never going back. Otherwise the bytes mixed.
  int64_t GetPlayPosition() override;
  int64_t FadeOut(int32_t Ms, int64_t& From) override;

  // The volume as the device holds it, in hundredths of a decibel (0 down to -10000).
  int32_t DeviceVolume();
  // Sets that value directly, as SetVolume sends it (the cached volume stays).
  void SetDeviceVolume(int32_t Hundredths);
  // The bytes written so far (the next write's counter).
  int64_t WrittenBytes();
  // The bytes free for the next write.
  int32_t FreeBytes();

 private:
  friend class TSdlAudioWaveOut;
  TSdlAudioWaveOut* Mixer() const { return static_cast<TSdlAudioWaveOut*>(FOwner.Get()); }
  std::mutex& Lock() const { return Mixer()->FLock; }
  // Adds the next Bytes of the ring, scaled by the gain, to Sum, and advances the played
  // counter by Bytes (the mixer locked).
  void MixInto(int32_t* Sum, int32_t Bytes);
  int32_t FreeBytesLocked() const;

  // Under the mixer's lock:
  std::vector<uint8_t> FRing;
  uint64_t FWritten = 0;
  uint64_t FPlayed = 0;
  int32_t FGain = 65536;  // 16.16
  int32_t FVolumeValue = 0;
  bool FPlaying = false;
  bool FLinked = false;
  // The millisecond clock at the last mix of this buffer, the bytes of it the device held
  // then, and the position last reported.
  int64_t FMixTick = 0;
  uint64_t FHeldBytes = 0;
  uint64_t FHeard = 0;
  // Used by the buffer's thread only:
  std::vector<uint8_t> FTransfer;
  float FCachedVolume = -1;
};

// Start-up: opens SDL's default output (44100 Hz, 16-bit stereo, periods of OutputPeriodFrames)
// under the program's name AppName and makes it the current device; the log names the driver
// and the device. When none can be opened, logs why and leaves no device (players then run
// without sound). False in that case.
bool OpenAudioOutput(const std::u16string& AppName);
