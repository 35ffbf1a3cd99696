/*
 * Turns play lists and slide comments into timed channels. An item asks the player for a channel,
 * learns through ChannelReceived that it is loaded, and in Update compares the time with the
 * channel's StartTime and EndTime to start it or give it back. Items are tied to the player by its
 * raw Items, CurSequence and CurComment pointers, so Dispose has to take them out of there. Once
 * Done is set, Update does nothing more.
 */
#include "media/PlayItems.h"

#include <algorithm>
#include <cmath>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Tick.h"
#include "media/VykMusicPlayer.h"

// ---- TPlayItem

TPlayItem::TPlayItem(TVykMusicPlayer* Player) : Player(Player), Id(0) {
  VYK_ASSERT(Player != nullptr, "TPlayItem: no music player");
  Player->Items.push_back(this);
  Id = Player->NextItemId();
}

void TPlayItem::Dispose() {
  // Virtual: the derived class's Stop runs here, which is how TPlayComment gives back its channel
  // on disposal.
  Stop(true);
  auto& Items = Player->Items;
  Items.erase(std::remove(Items.begin(), Items.end(), this), Items.end());
  TRefObject::Dispose();
}

void TPlayItem::Stop(bool) { Done = 1; }

// ---- TPlaySequence

TPlaySequence::TPlaySequence(TVykMusicPlayer* Player, TPlayList* PlayList, bool SyncMode)
    : TPlayItem(Player), PlayList(ShareRef(PlayList)), NotSync(SyncMode ? 0 : 1) {
  // An empty list requests no channel, so no arrival would ever make it ready.
  Ready = PlayList->Count <= 0 ? 1 : 0;
}

void TPlaySequence::Dispose() {
  Stop(true);
  if (Player->CurSequence == this) {
    Player->CurSequence = nullptr;
    GetLog()->Log(u"Clear CurSequence");
  }
  TPlayItem::Dispose();
  Channels.clear();
  PlayList = nullptr;
  GetLog()->Log(u"TPlaySequence.Disposed");
}

void TPlaySequence::Stop(bool Force) {
  // An unforced stop leaves a sequence that does not follow the show playing. Done makes a second
  // call, as from the base's Dispose, do nothing.
  if (Done || (NotSync && !Force)) return;
  Done = 1;
  GetLog()->LogFloat(u"Finally sequence stop ", Player->Clock() - ClockAtStart);
  for (TRef<TVykChannel>& C : Channels) {
    if (C->PlayRequested) {
      GetLog()->Log(u"Stop Channel: " + C->FileName);
      C->Stop();
    } else {
      // Its play was never requested, so there is nothing to stop; it only loses its owner.
      C->OwnerId = -1;
    }
    Player->ReleaseChannel(C);
  }
  Channels.clear();
}

void TPlaySequence::ChannelReceived(TVykChannel* Channel) {
  const auto It = std::find_if(Channels.begin(), Channels.end(), [&](const TRef<TVykChannel>& C) { return C.Get() == Channel; });
  VYK_ASSERT(It != Channels.end(), "TPlaySequence.ChannelReceived: not a channel of this sequence");
  Channel->Loaded = 1;
  // Ready means that no requested channel is still outstanding; the next RequestEntry clears it
  // again.
  Ready = std::all_of(Channels.begin(), Channels.end(), [](const TRef<TVykChannel>& C) { return C->Loaded != 0; }) ? 1 : 0;
}

// B is how far into the entry playing begins. An entry with Start 10000, FileStart 2000 and Length
// 8000 joined at 13000 has B 3000: the channel opens at 5000 in the sound and lasts from 13000 to
// 18000.
void TPlaySequence::RequestEntry(const TMusicItemInfo& E, double B) {
  if (B > E.Length) return;
  auto C = MakeRef<TVykChannel>(&Player->ChannelOperator);
  C->OwnerId = Id;
  C->FileName = E.FileName;
  // Clamped before the cast, since converting a double outside the 32-bit range is undefined.
  C->StartMs = static_cast<int32_t>(std::clamp(std::trunc(E.FileStart + B), -2147483647.0, 2147483647.0));
  C->StartTime = E.Start + B;
  C->EndTime = E.Start + E.Length;
  // Listed before it is requested, because ChannelReceived asserts that it knows the channel.
  Channels.push_back(C);
  Ready = 0;
  Player->RequestChannel(C.Get());
}

void TPlaySequence::UpdateAt(double S) {
  const int64_t Mark = TickCount64();
  const bool Repeat = PlayList->Repeat != 0;
  // A repeating list without entries, or whose entries take no time (its passes would all
  // start at once, without end), has nothing to play.
  if (Repeat && (PlayList->Count <= 0 || !(PlayList->Duration > 0))) return;
  if (!Repeat && !(PlayList->Duration > S)) {
    Stop(true);
    return;
  }
  const int64_t Last = Repeat ? INT32_MAX : PlayList->Count;
  int64_t I = NextIndex;
  for (; I < Last; ++I) {
    const TMusicItemInfo E = PlayList->GetItem(static_cast<int32_t>(I));
    // At S 1000, entries starting before 6000 are requested. The scan ends at the first later one,
    // so entries need to be in order of Start: an earlier one listed behind it would wait.
    if (!(E.Start < S + MusicPreloadMs)) break;
    // Already over, as after a jump into the list: passed by without loading.
    if (E.Start + E.Length <= S) continue;
    GetLog()->Log(u"Preload " + E.FileName);
    GetLog()->LogFloat(u"Preload to time start ", E.Start);
    RequestEntry(E, std::max(S - E.Start, 0.0));
  }
  // The next update goes on from here, so an entry is not requested twice.
  NextIndex = static_cast<int32_t>(I);
  if (Started) {
    for (size_t K = 0; K < Channels.size();) {
      TVykChannel* C = Channels[K].Get();
      if (S < C->EndTime) {
        // A channel that arrives late starts at the first update that finds it loaded.
        if (C->Loaded && !C->PlayRequested && S >= C->StartTime) {
          const int64_t StartMark = TickCount64();
          C->Start();
          LogMusicElapsed(u"Start Channel: " + C->FileName + u"   IntTime: " + FloatToStrTrim(S, 3) + u" ", StartMark);
        }
        // K moves on only past a channel that stays; after an erase the next one stands at K.
        ++K;
        continue;
      }
      // This reference keeps the channel alive once it has left the list.
      TRef<TVykChannel> Gone = std::move(Channels[K]);
      Channels.erase(Channels.begin() + static_cast<std::ptrdiff_t>(K));
      const int64_t ReleaseMark = TickCount64();
      if (Gone->PlayRequested) {
        GetLog()->Log(u"Stop Channel: " + Gone->FileName);
        Gone->Stop();
      } else {
        Gone->OwnerId = -1;
      }
      Player->ReleaseChannel(Gone);
      LogMusicElapsed(u"Release Channel Time ", ReleaseMark);
    }
  }
  if (TickCount64() - Mark > 1) LogMusicElapsed(u"|||||||||||||||||||||||||| Watch Synch Time ", Mark);
}

void TPlaySequence::BecomeCurrent() {
  TPlaySequence* Previous = Player->CurSequence;
  // Set before the old sequence is stopped, so that when that one is disposed it no longer finds
  // itself current and leaves the field alone.
  Player->CurSequence = this;
  if (Previous && Previous != this) Previous->Stop(true);
}

void TPlaySequence::Update(double T, bool Running) {
  if (Done) return;
  if (Started) {
    if (!Running && !NotSync) {
      // The show paused: fade out; the channels resume where they faded.
      for (TRef<TVykChannel>& C : Channels)
        if (C->PlayRequested) C->Stop();
      // Cleared so that the next running update takes the starting branch below again.
      Started = 0;
    }
    // A sequence that follows the show takes its position from T: StartTime 20000, Offset 3000 and
    // T 21000 give 4000. The other counts from the player's clock at its start, so pauses and
    // jumps of the show do not move it.
    if (Started) UpdateAt(NotSync ? Player->Clock() - ClockAtStart + Offset : T - StartTime + Offset);
    return;
  }
  if (T >= StartTime) {
    if (Running) {
      Started = 1;
      if (NotSync) ClockAtStart = Player->Clock();
      GetLog()->LogFloat(u"Sequence started at abs Time ", T);
    }
    // While paused this only requests and drops entries, since channels start and are released
    // only once Started is set.
    UpdateAt(NotSync ? Offset : T - StartTime + Offset);
    // UpdateAt may just have ended the sequence, and a finished one must not displace the current
    // one.
    if (!Done && (Running || !NotSync)) BecomeCurrent();
    return;
  }
  // Before its time the sequence stands at Offset, so its first sounds are loaded ahead.
  UpdateAt(Offset);
}

// ---- TPlayComment

TPlayComment::TPlayComment(TVykMusicPlayer* Player, bool StopOnPause)
    : TPlayItem(Player), StopOnPause(StopOnPause ? 1 : 0) {}

void TPlayComment::Dispose() {
  if (Player->CurComment == this) {
    Player->CurComment = nullptr;
    GetLog()->Log(u"Clear CurComment !!!!!!!!!!!");
  } else {
    GetLog()->Log(u"Dispose noncurrent channel !!!!!!!!!!!");
  }
  TPlayItem::Dispose();
}

void TPlayComment::Start(const std::u16string& Text, int32_t StartMs, double StartTime, double EndTime) {
  VYK_ASSERT(!Channel, "TPlayComment.Start: the comment already has a channel");
  Channel = MakeRef<TVykChannel>(&Player->ChannelOperator);
  Channel->OwnerId = Id;
  Channel->FileName = Text;
  Channel->StartMs = StartMs;
  Channel->StartTime = StartTime;
  Channel->EndTime = EndTime;
  Player->RequestChannel(Channel.Get());
}

void TPlayComment::Stop(bool) {
  Done = 1;
  if (!Channel) return;
  if (Channel->PlayRequested)
    Channel->Stop();
  else
    Channel->OwnerId = -1;
  // Given back whether or not it has been loaded yet.
  Player->ReleaseChannel(Channel);
}

void TPlayComment::ChannelReceived(TVykChannel* C) {
  VYK_ASSERT(C == Channel.Get(), "TPlayComment.ChannelReceived: not the comment's channel");
  C->Loaded = 1;
  Ready = 1;
}

void TPlayComment::Update(double T, bool Running) {
  if (Done || !Ready) return;
  VYK_ASSERT(Channel, "TPlayComment.Update: no channel");
  // Ends 10 ms early: with EndTime 30000 it stops from 29990 on, paused or not. Tested first, so a
  // comment that loads after its end is never started.
  if (T >= Channel->EndTime - 10) {
    Stop(true);
  } else if (Channel->PlayRequested) {
    // Without StopOnPause the comment plays on through a pause of the show.
    if (!Running && StopOnPause) Channel->Stop();
  } else if (Running && T >= Channel->StartTime) {
    Channel->Start();
    Player->CurComment = this;
  }
}
