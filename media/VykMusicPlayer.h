#pragma once
// TVykMusicPlayer: plays a show's music and the sound comments of its slides in step with the
// show time. A step-loop thread that keeps play items (music sequences and comments), preloads
// what sounds in the next 5000 ms through its music loader, follows the engine's seeks and
// pauses and gives the engine its clock (the audio clock while a sound device exists). It
// steps every 5 ms while sound plays or is due; otherwise it sleeps on its mailbox until a
// message comes or, while the show runs, until the preload has something to add.
// TTimeData: the position and limit a seek carries.
#include <atomic>
#include <cstdint>
#include <exception>
#include <vector>

#include "appframe/VykThread.h"
#include "foundation/Locks.h"
#include "foundation/Ref.h"
#include "media/MusicLoader.h"
#include "media/MusicPlayer.h"
#include "media/PlayItems.h"
#include "media/VykChannel.h"
#include "media/VykMusicSource.h"
#include "show/VykSource.h"

// Mailbox message ids of the music player (besides mmChannelLoaded).
enum : int32_t { mmPlay = 10, mmHold = 11, mmSetTime = 12 };

// The parameter of mmSetTime; a negative part leaves that part alone.
class TTimeData : public TRefObject {
 public:
  TTimeData(double Time, double Limit) : Time(Time), Limit(Limit) {}
  double Time;
  double Limit;
};

// The music player of one opened show.
class TVykMusicPlayer : public TVykThread {
 public:
  // Source is required (assertion "No VykSource for VykMusicPlayer"); with OwnsSource the
  // player releases the creator's reference to it when it goes. The thread is not started;
  // the player stands at 0, stopped, with the items around 0 requested.
  TVykMusicPlayer(TVykSource* Source, bool OwnsSource);
  void Dispose() override;

  // Engine side (any thread but the player's). Starts the loader and the player; without a
  // sound device the loader first opens each of the show's sounds once (mmProbeFiles).
  bool Start() override;
  // Ends the loader and the player, frees the items and the audio player.
  void TerminateAndWait() override;
  // Posts mmPlay or mmHold once per change of the play state.
  void SetPlaying(bool Play);
  // Moves to Time and/or sets the limit (negative: unchanged); returns once applied.
  void SetTime(double Time, double Limit);
  void SetTimeLimit(double Limit) { SetTime(-2147483647.0, Limit); }
  // The music time in ms, never above TimeLimit.
  double GetTime();
  float GetVolume();
  void SetVolume(float V);

  // Player thread (and the play items).
  // The clock in ms: the audio player's, or without one the 64-bit tick (it never wraps).
  double Clock();
  void SetRunning(bool Value);
  void Seek(double T, bool StopItems);
  void Preload(double From, double To, bool Reset);
  int32_t SlideAt(double T);
  // The info of slide K (wrapping into later loops) and its start time; nil for K < 0.
  TSlideMusicInfo* SlideMusicAt(int32_t K, double& Start);
  void RequestChannel(TVykChannel* Channel);
  // Posts the release and drops the caller's reference.
  void ReleaseChannel(TRef<TVykChannel>& Channel);
  int32_t NextItemId();

  TMusicLoader* Loader() const { return FLoader.Get(); }
  TMusicPlayer* AudioPlayer() const { return FAudioPlayer.Get(); }
  TVykMusicSource* MusicSource() const { return FMusicSource.Get(); }

  TVykSource* Source;
  uint8_t OwnsSource;
  TChannelOperator ChannelOperator;
  std::vector<TPlayItem*> Items;  // each holds its creation reference
  TPlaySequence* CurSequence = nullptr;
  TPlayComment* CurComment = nullptr;
  int32_t CurSlide = 0;
  std::atomic<uint8_t> Playing{0};
  uint8_t Running = 0;
  double TimeBase = 0;
  double PreloadEnd = 0;
  std::atomic<uint8_t> Ready{0};
  double TimeLimit = 2147483647.0;
  uint8_t SyncMode = 0;
  std::atomic<double> RequestedLimit{0};

 protected:
  // Milliseconds between two steps while sound plays or is due.
  static constexpr uint32_t StepMs = 5;

  // StepOnce, then a wait on the mailbox of NextStepDelay ms at most.
  void Step() override;
  // One step without the wait: messages, preload, item updates, channel starts, freeing.
  void StepOnce();
  // How long the loop may sleep after a step: StepMs while an item follows the clock (sound
  // plays or is due), until the preload may add an item while the show runs without one, and
  // InfiniteWait (a message alone wakes it) when nothing moves.
  uint32_t NextStepDelay();
  // The music time at which the running show's preload may add an item (a slide's or a loop's
  // start comes within MusicPreloadMs); infinity when it never will.
  double NextPreloadTime();
  void HandleEvent(TThreadEventList* Sender, int32_t Id, TRefObject* Param, bool& Handled) override;

 private:
  void FreeItems();

  TRef<TFileAccessor> FAccessor;
  TRef<TVykMusicSource> FMusicSource;
  TRef<TMusicPlayer> FAudioPlayer;
  int32_t FNextId = 0;
  TRef<TMusicLoader> FLoader;
  TRef<TSafeCriticalSection> FLock;  // Running, TimeBase, TimeLimit
  std::exception_ptr FFailure;       // an unknown message, raised from Step
};
