#pragma once
// The sound device over the platform's audio device: TSdlAudioWaveOut mixes every playing
// TSdlAudioWaveOutBuf (a ring of bytes with a written and a played counter, a gain and a
// fade) into the device's periods. The device stands paused (its callback not called) while
// no buffer that sounds plays: the first one to play resumes it, under the device's lock, so
// the next period mixes it as it would on a running device. Opened on SDL2 at start-up
// (OpenAudioOutput), and on the pull device in tests.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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

// The device: the mixer of its buffers and the watch that keeps them moving when the
// hardware goes away (it sleeps without a time-out while the device stands paused).
class TSdlAudioWaveOut : public TWaveOut {
 public:
  // A device opened through Open for Spec (16-bit frames), paused until a sound plays; nil
  // with the reason in Error.
  static TRef<TSdlAudioWaveOut> Create(const TAudioDeviceSpec& Spec, const TAudioDeviceOpenFunc& Open,
                                       std::u16string& Error);
  void Dispose() override;

  // {rate, 16 bits, signed, channels, mask 3} of the device.
  TAudioFormat GetFormat() override;
  // Only the device format is accepted.
  TRef<TWaveOutBuf> CreateBuffer(const TAudioFormat& Format, int32_t Bytes) override;
  // No buffer but silent ones plays.
  bool Paused() override { return FSounding.load(std::memory_order_acquire) == 0; }

  TAudioDevice* Device() const { return FDevice.Get(); }
  // True once the device was seen removed; the buffers then move by the system clock.
  bool Removed() const { return FRemoved.load(std::memory_order_acquire); }
  // The watch sleeps without a time-out: the device stands paused.
  bool WatchIdle();

 private:
  friend class TSdlAudioWaveOutBuf;
  TSdlAudioWaveOut() = default;
  static void MixProc(void* User, int16_t* Out, int32_t Frames);
  // Mixes Frames frames of every playing buffer into Out and notes, for each, the time of the
  // mix and the Held frames the device keeps unheard after it; the device is locked.
  void Mix(int16_t* Out, int32_t Frames, int32_t Held);
  void Watch();
  void Link(TSdlAudioWaveOutBuf* Buf);
  void Unlink(TSdlAudioWaveOutBuf* Buf);
  // A buffer that sounds began or stopped playing (the device locked): the first one resumes
  // the device and wakes the watch, the last one pauses it.
  void SoundStarted();
  void SoundStopped();

  TAudioDeviceSpec FSpec;
  TRef<TAudioDevice> FDevice;
  // Under the device lock:
  std::vector<TSdlAudioWaveOutBuf*> FBuffers;
  std::vector<int32_t> FSum;
  // Playing buffers that are not silent; changed under the device lock.
  std::atomic<int32_t> FSounding{0};
  // The watch thread.
  std::atomic<bool> FRemoved{false};
  std::mutex FWatchLock;
  std::condition_variable FWatchWake;
  bool FQuit = false;
  bool FWatchIdle = false;
  std::thread FWatcher;
  std::vector<int16_t> FScratch;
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
  // Adds the next Bytes of the ring, scaled by the gain, to Sum, and advances the played
  // counter by Bytes (the device locked).
  void MixInto(int32_t* Sum, int32_t Bytes);
  int32_t FreeBytesLocked() const;

  // Under the device lock:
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

// Start-up: opens SDL's default output (44100 Hz, 16-bit stereo, periods of 1024 frames) and
// makes it the current device. When it cannot be opened, logs SDL's reason and leaves no
// device (players then run without sound). False in that case.
bool OpenAudioOutput();
