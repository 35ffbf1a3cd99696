#pragma once
// The work of the show's music player, updated every step with the music time.
// TPlayItem: the base, with its id and its ready and done flags. TPlaySequence: plays a play
// list from a start time, requesting each entry's channel ahead of time. TPlayComment: plays
// one slide's sound comment.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "media/MusicPlayList.h"
#include "media/VykChannel.h"

class TVykMusicPlayer;

// How far ahead (ms) channels are requested.
inline constexpr double MusicPreloadMs = 5000;

// One piece of work of the music player; lives in the player's Items until freed.
class TPlayItem : public TRefObject {
 public:
  // Player is required (assertion); the item joins its Items (which hold the creation
  // reference) and takes the next id.
  explicit TPlayItem(TVykMusicPlayer* Player);
  // Stop (true), then leaves the player's Items.
  void Dispose() override;

  virtual void Stop(bool Force);
  virtual void ChannelReceived(TVykChannel* Channel) = 0;
  virtual void Update(double T, bool Running) = 0;
  // Whether Update has work as the clock moves (sound plays or is due): here, while the show
  // runs and the item is not done (its time then moves).
  virtual bool FollowsClock(bool Running) const { return Running && !Done; }

  TVykMusicPlayer* Player;
  int32_t Id;
  uint8_t Ready = 0;
  uint8_t Done = 0;
};

// A play list played from StartTime (show time), Offset into it.
class TPlaySequence : public TPlayItem {
 public:
  TPlaySequence(TVykMusicPlayer* Player, TPlayList* PlayList, bool SyncMode);
  void Dispose() override;

  // Synchronised sequences (and any when Force) stop their channels and are done.
  void Stop(bool Force) override;
  void ChannelReceived(TVykChannel* Channel) override;
  void Update(double T, bool Running) override;
  // A started sequence that does not follow the show plays on by the clock while the show is
  // paused too.
  bool FollowsClock(bool Running) const override { return !Done && (Running || (NotSync && Started)); }

  std::vector<TRef<TVykChannel>> Channels;
  TRef<TPlayList> PlayList;
  uint8_t OwnsPlayList = 0;  // the list is held counted either way
  int32_t NextIndex = 0;
  uint8_t Started = 0;
  uint8_t NotSync = 0;
  double ClockAtStart = 0;
  double StartTime = 0;
  double Offset = 0;

 private:
  // Requests, starts and releases channels at sequence time S.
  void UpdateAt(double S);
  void RequestEntry(const TMusicItemInfo& E, double B);
  void BecomeCurrent();
};

// One slide's sound comment.
class TPlayComment : public TPlayItem {
 public:
  TPlayComment(TVykMusicPlayer* Player, bool StopOnPause);
  void Dispose() override;

  // Requests the comment's channel (there must be none yet: assertion).
  void Start(const std::u16string& Text, int32_t StartMs, double StartTime, double EndTime);
  void Stop(bool Force) override;
  void ChannelReceived(TVykChannel* C) override;
  void Update(double T, bool Running) override;

  TRef<TVykChannel> Channel;
  uint8_t StopOnPause;
};
