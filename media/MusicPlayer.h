#pragma once
// The music player interface the show's music code works against. TMusicPlayer: makes
// channels and tells the time; TChannel: one playable sound with a position, a duration and a
// volume. CreateMusicPlayerHook makes the process's player.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"

class TChannel;

// Makes channels and tells the time.
class TMusicPlayer : public TRefObject {
 public:
  using TOpenStreamEvent = std::function<TRef<TStream>(const std::u16string& FileName)>;

  // Master volume 0..1.
  float Volume = 1.0f;

  // The opener of the files channels play; without one they open through ReadFile. Any thread:
  // once this returns, no call of the opener it replaces is running or will start, so its owner
  // may go.
  void SetOnOpenStream(TOpenStreamEvent Opener);
  bool HasOnOpenStream();
  // With an opener: true, and what it opened of FileName (a call that throws lets the exception
  // through). Without one: false, Stream untouched.
  bool CallOnOpenStream(const std::u16string& FileName, TRef<TStream>& Stream);

  virtual bool IsAvailable() = 0;
  virtual void SetVolume(float V) { Volume = V; }
  // Milliseconds of the player's clock.
  virtual double GetTime() = 0;
  // A channel ready to play FileName (a file or a composite description) from StartMs, or nil.
  virtual TRef<TChannel> CreateChannel(const std::u16string& FileName, int32_t StartMs) = 0;

 private:
  // Held while the opener is called or replaced (channels open on threads of their own).
  std::recursive_mutex FOpenLock;
  TOpenStreamEvent FOnOpenStream;
};

// One playable sound.
class TChannel : public TRefObject {
 public:
  virtual TMusicPlayer* GetPlayer() = 0;
  virtual void GetFileName(std::u16string& FileName) = 0;
  virtual float GetVolume() = 0;
  virtual void SetVolume(float V) = 0;
  virtual int64_t GetDuration() = 0;
  virtual int32_t GetPosition() = 0;
  virtual bool SetPosition(int32_t Ms) = 0;
  virtual bool Play() = 0;
  virtual bool Pause(int32_t FadeMs) = 0;
  virtual bool IsPlaying() = 0;
};

// Makes the process's music player; installed by InitializeMedia (nil before).
extern TRef<TMusicPlayer> (*CreateMusicPlayerHook)();
