#pragma once
// TAudioPlayer: the music player on the sound device's output channels, with the audio clock
// that paces a show while music plays. TAudioChannel: one sound played through an output
// channel. TDumbSource: endless silence for the clock channel. TClockChannel: what the clock
// reads of its silent channel (tests replace it).
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Locks.h"
#include "foundation/Ref.h"
#include "media/AudioSource.h"
#include "media/MusicPlayer.h"
#include "media/WaveOut.h"
#include "media/WaveOutChannel.h"

class TAudioChannel;

// Every requested byte reported as read, nothing written: played from a zeroed buffer, silence.
class TDumbSource : public TAudioSource {
 public:
  using TAudioSource::TAudioSource;
  int32_t ReadData(void*, int32_t, int32_t Count) override { return Count; }
};

// The play position of the clock's silent channel.
class TClockChannel : public TRefObject {
 public:
  // Milliseconds played, in 64 bits: the channel plays for as long as the player runs.
  virtual int64_t GetPosition() = 0;
  // Whether the position moves with the sound heard: not while the device stands paused.
  virtual bool Moving() { return true; }
  // Ends the channel with a fade of FadeMs.
  virtual void Stop(int32_t FadeMs) = 0;
};

// The music player on the current sound device.
class TAudioPlayer : public TMusicPlayer {
 public:
  // On the current device; a positive SampleRate replaces the device's rate.
  explicit TAudioPlayer(int32_t SampleRate);
  void Dispose() override;

  bool IsAvailable() override { return FWaveOut != nullptr; }
  void SetVolume(float V) override;
  // The audio clock in ms: the system timer, kept within 10 ms of the clock channel's play
  // position by 1 ms corrections once the device has played for 2000 ms, never decreasing.
  // While the device stands paused (no sound plays) the timer alone runs it, and the channel
  // is compared afresh 2000 ms after the device moves again. Safe from several threads.
  double GetTime() override;
  TRef<TChannel> CreateChannel(const std::u16string& FileName, int32_t StartMs) override;
  // A source for FileName at StartMs: a composite description first, else the file.
  TRef<TAudioSource> OpenSource(const std::u16string& FileName, double StartMs);

  TWaveOut* WaveOut() const { return FWaveOut.Get(); }
  const TAudioFormat& Format() const { return FFormat; }
  int32_t ChannelCount();
  // Clock state: 0 not started, 1 system timer only (also while the device stands paused),
  // 2 anchored, -1 no device.
  int32_t ClockState();
  double ClockOffset();

 protected:
  // The clock's silent channel, playing; nil without a device.
  virtual TRef<TClockChannel> CreateClockChannel();

 private:
  friend class TAudioChannel;
  TRef<TWaveOut> FWaveOut;
  TAudioFormat FFormat;
  std::vector<TAudioChannel*> FChannels;
  TRef<TCriticalSection> FLock;
  // The clock, under FClockLock.
  std::mutex FClockLock;
  TRef<TClockChannel> FClockChannel;
  int32_t FClockState = 0;
  // The 64-bit tick (TickCount64) when the clock started: the clock never wraps.
  int64_t FStartTick = 0;
  double FClockOffset = 0;
  double FAnchor = 0;
  double FLastTime = 0;
  // The clock's time at which it first saw the device moving since it last stood; -1 while
  // it stands.
  double FMovingFrom = 0;
};

// One sound of the audio player: an output channel from StartMs, replaced on every change of
// position.
class TAudioChannel : public TChannel {
 public:
  // Registered with Player, ready (not playing) at StartMs.
  TAudioChannel(TAudioPlayer* Player, std::u16string FileName, int64_t StartMs);
  void Dispose() override;

  TMusicPlayer* GetPlayer() override { return FPlayer.Get(); }
  void GetFileName(std::u16string& FileName) override { FileName = FFileName; }
  float GetVolume() override { return FVolume; }
  void SetVolume(float V) override;
  int64_t GetDuration() override { return FDuration; }
  int32_t GetPosition() override;
  bool SetPosition(int32_t Ms) override;
  bool Play() override;
  bool Pause(int32_t FadeMs) override;
  bool IsPlaying() override;

  int64_t StartMs() const { return FStartMs; }
  bool HasOutput();

 private:
  friend class TAudioPlayer;
  bool Open(int64_t StartMs);
  bool Close(int32_t FadeMs);
  void ApplyVolume();

  TRef<TAudioPlayer> FPlayer;
  std::u16string FFileName;
  int64_t FStartMs = 0;
  int64_t FDuration = 0;
  TRef<TWaveOutChannel> FWaveChannel;
  bool FWavePlaying = false;
  float FVolume = 1.0f;
  // Guards the output channel against the player's volume changes from other threads.
  std::recursive_mutex FChannelLock;
};
