#pragma once
// The sound requests of the show's music: TVykChannel (one sound a play item needs, loaded on
// the music loader's thread), TChannelContainer (a counted reference to a request, the
// parameter of every mailbox message about it) and TChannelOperator (the requests due to
// start, started together on the music player's thread).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "media/MusicPlayer.h"

class TChannelOperator;

// Logs Text followed by the milliseconds since Mark (a TickCount64 reading).
void LogMusicElapsed(const std::u16string& Text, int64_t Mark);

// Mailbox message ids between the music player and its loader.
enum : int32_t {
  mmLoadChannel = 1,     // player to loader: load this channel
  mmChannelLoaded = 2,   // loader to player: loaded (or could not be)
  mmReleaseChannel = 3,  // player to loader: release it on the loader's thread
  mmProbeFiles = 4,      // player to loader: open each sound once (no sound device plays them)
};

// One sound request of a play item.
class TVykChannel : public TRefObject {
 public:
  explicit TVykChannel(TChannelOperator* Operator) : Operator(Operator) {}
  // Fades a channel that still plays, then frees it.
  void Dispose() override;

  // Queues a loaded channel to start at the operator's next Process.
  void Start();
  // Takes back a pending start, or fades out (10 ms) a channel that already started.
  void Stop();

  TChannelOperator* Operator;
  TRef<TChannel> Channel;  // set by the loader; nil until loaded or when loading failed
  uint8_t Stopped = 0;
  std::atomic<int32_t> OwnerId{0};  // the play item's id; -1 once it let go
  uint8_t Loaded = 0;
  uint8_t PlayRequested = 0;
  std::u16string FileName;
  int32_t StartMs = 0;
  double StartTime = 0;
  double EndTime = 0;
};

// One counted reference to a request.
class TChannelContainer : public TRefObject {
 public:
  explicit TChannelContainer(TVykChannel* C) : Channel(ShareRef(C)) {}
  TRef<TVykChannel> Channel;
};

// The requests whose start is pending (player thread only).
class TChannelOperator : public TRefObject {
 public:
  // Plays every pending request that has a channel, then empties the list.
  void Process();
  // Whether C was pending; it is no longer.
  bool Remove(TVykChannel* C);
  void Add(TVykChannel* C) { Pending.push_back(C); }
  int32_t Count() const { return static_cast<int32_t>(Pending.size()); }

  std::vector<TVykChannel*> Pending;  // not counted: a request leaves the list before it goes
};
