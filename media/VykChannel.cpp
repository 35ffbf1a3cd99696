/*
 * Starting a sound takes two steps: Start only queues the request, and a later Process plays
 * everything queued and empties the list. Stop therefore fades the sound only when the request has
 * already left the queue.
 */
#include "media/VykChannel.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/Tick.h"

void LogMusicElapsed(const std::u16string& Text, int64_t Mark) {
  GetLog()->LogInts(Text, {TickCount64() - Mark});
}

void TVykChannel::Start() {
  // PlayRequested keeps a repeated Start from queueing the request twice; Remove erases just one
  // entry.
  if (!Loaded || PlayRequested) return;
  PlayRequested = 1;
  Operator->Add(this);
}

void TVykChannel::Stop() {
  if (!PlayRequested) return;
  PlayRequested = 0;
  if (Operator->Remove(this)) return;  // never started: nothing sounds yet
  const int64_t Mark = TickCount64();
  if (Channel) Channel->Pause(10);
  LogMusicElapsed(u"+++++++++++++++++++ Channel " + FileName + u" Stop Time ", Mark);
  Stopped = 1;
}

void TVykChannel::Dispose() {
  if (Channel) {
    const int64_t Mark = TickCount64();
    if (PlayRequested && !Stopped) Channel->Pause(10);
    Channel = nullptr;
    LogMusicElapsed(u"+++++++++++++++++++ Destroy Channel " + FileName + u" Time ", Mark);
  }
  TRefObject::Dispose();
}

bool TChannelOperator::Remove(TVykChannel* C) {
  const auto It = std::find(Pending.begin(), Pending.end(), C);
  if (It == Pending.end()) return false;
  Pending.erase(It);
  return true;
}

void TChannelOperator::Process() {
  for (TVykChannel* C : Pending) {
    // A request without a sound is dropped by the clear below, not retried.
    if (!C->Channel) continue;
    const int64_t Mark = TickCount64();
    C->Channel->Play();
    // Until here a restarted channel keeps Stopped at 1, so Dispose skips the fade.
    C->Stopped = 0;
    LogMusicElapsed(u"+++++++++++++++++++ Play Channel " + C->FileName + u" Time ", Mark);
  }
  Pending.clear();
}
