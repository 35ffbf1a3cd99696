#include "media/VykMusicPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Tick.h"

namespace {
// A loop or slide index from a quotient, kept inside Int32 (a far time in a short show).
int32_t VykMusicIndexOf(double Q) {
  if (!(Q > 0)) return 0;
  return Q >= 2147483646.0 ? 2147483646 : static_cast<int32_t>(std::trunc(Q));
}

// Holds a TSafeCriticalSection for the scope.
struct TVykMusicLockScope {
  TSafeCriticalSection* Lock;
  explicit TVykMusicLockScope(TSafeCriticalSection* L) : Lock(L) { Lock->Enter(); }
  ~TVykMusicLockScope() { Lock->Leave(); }
};
}  // namespace

TVykMusicPlayer::TVykMusicPlayer(TVykSource* Source, bool OwnsSource)
    : TVykThread(u"MusicPlayer"), Source(Source), OwnsSource(OwnsSource ? 1 : 0) {
  VYK_ASSERT(Source != nullptr, "No VykSource for VykMusicPlayer");
  FLock = MakeRef<TSafeCriticalSection>();
  FAccessor = Source->Accessor()->Clone();
  FMusicSource = MakeRef<TVykMusicSource>(Source);
  SyncMode = FMusicSource->SyncMode;
  if (CreateMusicPlayerHook) {
    TRef<TMusicPlayer> P = CreateMusicPlayerHook();
    if (P && P->IsAvailable()) FAudioPlayer = std::move(P);
  }
  FLoader = MakeRef<TMusicLoader>(FAccessor.Get(), FAudioPlayer.Get(), Mailbox());
  // In sync mode the sequences come from Preload, one per loop of the show.
  TPlayList* Main = FMusicSource->MainPlayList.Get();
  if (!SyncMode && Main && Main->Count > 0) {
    auto* Sequence = new TPlaySequence(this, Main, false);  // held by Items
    CurSequence = Sequence;
  }
  Seek(0, false);
}

void TVykMusicPlayer::Dispose() {
  TerminateAndWait();
  FLoader = nullptr;
  FMusicSource = nullptr;
  FAccessor = nullptr;
  FLock = nullptr;
  if (OwnsSource && Source) {
    TVykSource* S = Source;
    Source = nullptr;
    S->Free();
  }
  TVykThread::Dispose();
}

bool TVykMusicPlayer::Start() {
  FLoader->Start();
  // Without a sound device no sound is opened to play: the loader opens each once, so that
  // one that cannot be played is logged as it would be.
  if (!FAudioPlayer && FMusicSource->Enabled)
    FLoader->Mailbox()->Post(mmProbeFiles, new TMusicFileList(FMusicSource->SoundNames()));
  return TVykThread::Start();
}

void TVykMusicPlayer::TerminateAndWait() {
  if (FLoader) FLoader->TerminateAndWait();
  TVykThread::TerminateAndWait();
  if (!Items.empty()) FreeItems();
  if (FAudioPlayer) {
    SleepMs(15);
    // Waits while a channel opens a file through the loader.
    FAudioPlayer->SetOnOpenStream(nullptr);
    if (FLoader) FLoader->AudioPlayer = nullptr;
    FAudioPlayer = nullptr;  // its clock channel fades out
    SleepMs(15);
  }
}

void TVykMusicPlayer::FreeItems() {
  // Each leaves Items as it goes (a snapshot, so that one held elsewhere cannot hold this up).
  const std::vector<TPlayItem*> Snapshot = Items;
  for (auto It = Snapshot.rbegin(); It != Snapshot.rend(); ++It) (*It)->Free();
  CurSequence = nullptr;
  CurComment = nullptr;
}

void TVykMusicPlayer::SetPlaying(bool Play) {
  const uint8_t Value = Play ? 1 : 0;
  if (Playing.load() == Value) return;
  Playing = Value;
  Mailbox()->Post(Play ? mmPlay : mmHold, nullptr);
}

void TVykMusicPlayer::SetTime(double Time, double Limit) {
  if (Time >= 0) Playing = 0;
  Ready = 0;
  if (Limit >= 0) RequestedLimit = Limit;
  auto Data = MakeRef<TTimeData>(Time, Limit);
  Mailbox()->Send(mmSetTime, Data.Get());
}

double TVykMusicPlayer::GetTime() {
  TVykMusicLockScope L(FLock.Get());
  const double T = Running ? Clock() - TimeBase : TimeBase;
  return std::min(T, TimeLimit);
}

float TVykMusicPlayer::GetVolume() { return FAudioPlayer ? FAudioPlayer->Volume : 0.0f; }

void TVykMusicPlayer::SetVolume(float V) {
  if (FAudioPlayer) FAudioPlayer->SetVolume(V);
}

double TVykMusicPlayer::Clock() {
  if (FAudioPlayer) return FAudioPlayer->GetTime();
  return static_cast<double>(TickCount64());
}

void TVykMusicPlayer::SetRunning(bool Value) {
  TVykMusicLockScope L(FLock.Get());
  const uint8_t V = Value ? 1 : 0;
  if (Running == V) return;
  TimeBase = Clock() - TimeBase;
  Running = V;
}

void TVykMusicPlayer::Seek(double T, bool StopItems) {
  {
    TVykMusicLockScope L(FLock.Get());
    Running = 0;
    TimeBase = T;
  }
  if (StopItems) {
    const std::vector<TPlayItem*> Snapshot = Items;
    for (TPlayItem* Item : Snapshot) Item->Stop(false);
  }
  PreloadEnd = T + MusicPreloadMs;
  Preload(T, T + MusicPreloadMs, true);
}

void TVykMusicPlayer::Preload(double From, double To, bool Reset) {
  if (!FMusicSource->Enabled) return;
  TPlayList* Main = FMusicSource->MainPlayList.Get();
  if (SyncMode && Main && Main->Count > 0) {
    const double L = FMusicSource->ShowDuration();
    int32_t First = 0;
    int32_t Last = 0;
    if (L > 0) {
      First = VykMusicIndexOf(From / L);
      if (!Reset) ++First;
      Last = Source->EndMode() != emRepeat ? 0 : VykMusicIndexOf(To / L);
    } else if (!Reset) {
      // A show without duration has one loop; its sequence came with the last reset.
      First = 1;
    }
    for (int32_t I = First; I <= Last; ++I) {
      auto* Sequence = new TPlaySequence(this, Main, true);  // held by Items
      const double S = L > 0 ? I * L : 0;
      if (From < S) {
        Sequence->StartTime = S;
      } else {
        Sequence->StartTime = From;
        Sequence->Offset = From - S;
      }
    }
  }
  const int32_t Count = FMusicSource->SlideCount();
  CurSlide = SlideAt(From);
  if (Count <= 0) return;
  const int32_t First = Reset ? std::max(CurSlide - Count, 0) : CurSlide + 1;
  const int32_t Last = SlideAt(To);
  for (int32_t K = First; K <= Last && K >= 0; ++K) {
    double T = 0;
    TSlideMusicInfo* Info = SlideMusicAt(K, T);
    if (!Info || Info->Comment.empty()) continue;
    GetLog()->Log(u"New Comment begin " + Info->Comment);
    double D = 0;
    if (From > T) {
      D = From - T;
      T = From;
    }
    if (!(D < Info->CommentLength)) continue;
    const auto StartMs = static_cast<int32_t>(std::clamp(std::nearbyint(Info->CommentStart + D), -2147483647.0, 2147483647.0));
    const double End = T + Info->CommentLength - D;
    GetLog()->LogFloats(u"~~~~~~~~~~~~~~~~~~~~~~~New Comment params ", {T, static_cast<double>(StartMs), End});
    auto* Comment = new TPlayComment(this, true);  // held by Items
    Comment->Start(Info->Comment, StartMs, T, End);
    if (K == 2147483647) break;
  }
}

int32_t TVykMusicPlayer::SlideAt(double T) {
  const int32_t Count = FMusicSource->SlideCount();
  if (Count <= 0) return -1;
  // Without a duration every loop ends where it starts: the last slide holds every later time.
  const bool Loops = FMusicSource->ShowDuration() > 0;
  int32_t K = Loops ? CurSlide : std::min(CurSlide, Count - 1);
  TSlideInfo Info;
  Source->GetSlideTiming(K, Info);
  if (T < Info.Start) {
    while (K > -1) {
      --K;
      Source->GetSlideTiming(K, Info);
      if (Info.Start <= T) break;
    }
    return K;
  }
  while (T >= Info.End) {
    if (!Loops && K >= Count - 1) break;
    if (K == std::numeric_limits<int32_t>::max()) break;
    ++K;
    Source->GetSlideTiming(K, Info);
  }
  return K;
}

TSlideMusicInfo* TVykMusicPlayer::SlideMusicAt(int32_t K, double& Start) {
  Start = 0;
  const int32_t Count = FMusicSource->SlideCount();
  if (K < 0 || Count <= 0) return nullptr;
  const int32_t Loops = K >= Count ? K / Count : 0;
  TSlideMusicInfo* Info = FMusicSource->SlideInfo(K - Loops * Count);
  const double L = FMusicSource->ShowDuration();
  Start = (L > 0 ? Loops * L : 0) + Info->Timing.Start;
  return Info;
}

void TVykMusicPlayer::RequestChannel(TVykChannel* Channel) {
  FLoader->Mailbox()->Post(mmLoadChannel, new TChannelContainer(Channel));
}

void TVykMusicPlayer::ReleaseChannel(TRef<TVykChannel>& Channel) {
  if (!Channel) return;
  // The loader's thread frees the channel (its fade out, its file closed): the message takes
  // this reference over before it is posted, or a loader quick to answer could leave the last
  // reference, and the freeing, to this thread.
  auto* Container = new TChannelContainer(Channel.Get());
  Channel = nullptr;
  FLoader->Mailbox()->Post(mmReleaseChannel, Container);
}

int32_t TVykMusicPlayer::NextItemId() {
  const int32_t Id = FNextId;
  FNextId = FNextId == std::numeric_limits<int32_t>::max() ? 0 : FNextId + 1;
  return Id;
}

void TVykMusicPlayer::HandleEvent(TThreadEventList*, int32_t Id, TRefObject* Param, bool& Handled) {
  Handled = true;
  switch (Id) {
    case mmChannelLoaded: {
      auto* Container = static_cast<TChannelContainer*>(Param);
      if (!Container || !Container->Channel) return;
      TVykChannel* C = Container->Channel.Get();
      GetLog()->Log(u"Receive Channel: " + C->FileName);
      const int32_t Owner = C->OwnerId.load();
      if (Owner < 0) return;
      for (TPlayItem* Item : Items)
        if (Item->Id == Owner) {
          Item->ChannelReceived(C);
          break;
        }
      return;
    }
    case mmPlay:
      SetRunning(true);
      return;
    case mmHold:
      SetRunning(false);
      return;
    case mmSetTime: {
      auto* Data = static_cast<TTimeData*>(Param);
      GetLog()->Log(u"Set Time " + FloatToStrTrim(Data->Time, 3));
      if (Data->Limit >= 0) {
        TVykMusicLockScope L(FLock.Get());
        TimeLimit = Data->Limit;
      }
      if (Data->Time >= 0) Seek(Data->Time, true);
      return;
    }
    default:
      // Raised from Step, after the mailbox let the sender go: the thread ends as on any
      // failure of its loop (the mailbox handlers only report what they catch).
      try {
        VYK_FAIL("TVykMusicPlayer: unknown message " + std::to_string(Id));
      } catch (...) {
        FFailure = std::current_exception();
      }
  }
}

void TVykMusicPlayer::Step() {
  StepOnce();
  const uint32_t Delay = NextStepDelay();
  if (Delay > 0) Mailbox()->WaitForMessage(Delay);
}

uint32_t TVykMusicPlayer::NextStepDelay() {
  const bool Run = Running != 0;
  for (TPlayItem* Item : Items)
    if (Item->FollowsClock(Run)) return StepMs;
  // Paused, nothing sounds: the time stands, and only a message changes anything.
  if (!Run) return InfiniteWait;
  // Running without sound: the time passes, but nothing happens before the preload reaches
  // the next slide or loop. The time never reaches the limit; a new limit comes by message.
  const double Due = NextPreloadTime();
  if (!(Due < TimeLimit)) return InfiniteWait;
  const double Left = std::ceil(Due - GetTime());
  if (!(Left > 0)) return 0;
  return Left >= MaxTimedWait ? MaxTimedWait : static_cast<uint32_t>(Left);
}

double TVykMusicPlayer::NextPreloadTime() {
  double Edge = std::numeric_limits<double>::infinity();
  if (!FMusicSource->Enabled) return Edge;
  // What Preload adds from PreloadEnd on: in sync mode the sequence of each later loop of a
  // repeating show, and the comments of the slides that start after PreloadEnd's slide.
  const double L = FMusicSource->ShowDuration();
  TPlayList* Main = FMusicSource->MainPlayList.Get();
  if (SyncMode && Main && Main->Count > 0 && L > 0 && Source->EndMode() == emRepeat)
    Edge = (VykMusicIndexOf(PreloadEnd / L) + 1.0) * L;
  const int32_t Count = FMusicSource->SlideCount();
  if (Count > 0) {
    const int32_t K = SlideAt(PreloadEnd);
    TSlideInfo Info;
    if (K < 0) {
      Source->GetSlideTiming(0, Info);
      Edge = std::min(Edge, Info.Start);
    } else if ((L > 0 || K < Count - 1) && K < std::numeric_limits<int32_t>::max()) {
      Source->GetSlideTiming(K, Info);
      Edge = std::min(Edge, Info.End);
    }
  }
  return Edge - MusicPreloadMs;
}

void TVykMusicPlayer::StepOnce() {
  Mailbox()->ProcessMessages();
  if (FFailure) std::rethrow_exception(std::exchange(FFailure, nullptr));
  double T = GetTime();
  if (!(T < TimeLimit)) T = TimeLimit - 1;
  int64_t Mark = TickCount64();
  if (Running) {
    Preload(PreloadEnd, T + MusicPreloadMs, false);
    PreloadEnd = T + MusicPreloadMs;
    if (TickCount64() - Mark > 1) LogMusicElapsed(u"+++++++++++++++++++ Main Synch Time ", Mark);
  }
  Mark = TickCount64();
  const std::vector<TPlayItem*> Snapshot = Items;
  for (TPlayItem* Item : Snapshot)
    if (!Item->Done) Item->Update(T, Running != 0);
  if (TickCount64() - Mark > 1) LogMusicElapsed(u"+++++++++++++++++++ Total Synch Time ", Mark);
  ChannelOperator.Process();
  Mark = TickCount64();
  std::vector<TPlayItem*> Finished;
  for (TPlayItem* Item : Items)
    if (Item->Done) Finished.push_back(Item);
  for (TPlayItem* Item : Finished) Item->Free();
  bool AllReady = true;
  for (TPlayItem* Item : Items) AllReady = AllReady && Item->Ready;
  Ready = (Running || AllReady) ? 1 : 0;
  if (TickCount64() - Mark > 1) LogMusicElapsed(u"+++++++++++++++++++ Total Free and Pack Time ", Mark);
}
