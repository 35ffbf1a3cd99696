// The music loader and channel requests (a fake music player, and the real audio player on the
// pull device), and the play items driven step by step on a player whose threads do not run.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Assert.h"
#include "media/AudioPlayer.h"
#include "media/CompositeParams.h"
#include "media/MusicLoader.h"
#include "media/PlayItems.h"
#include "media/VykChannel.h"
#include "media/VykMusicPlayer.h"
#include "media/WaveOut.h"
#include "tests/media/MediaFixtures.h"
#include "tests/media/MusicPlayerFixtures.h"

namespace musicloader_test {

using musicplayertest::TFakeChannel;
using musicplayertest::TFakeMusicPlayer;

// A loader over an accessor of its own, with a mailbox standing for the player's.
struct TLoaderRig {
  TRef<TFileAccessor> Accessor = CreateDefaultFileAccessor();
  TRef<TThreadEventList> PlayerBox = MakeRef<TThreadEventList>();
  TChannelOperator Operator;
  TRef<TMusicLoader> Loader;
  explicit TLoaderRig(TMusicPlayer* Player) {
    InitializeFileStreams();
    Loader = MakeRef<TMusicLoader>(Accessor.Get(), Player, PlayerBox.Get());
  }
  TRef<TVykChannel> Request(const std::u16string& Name, int32_t StartMs, double StartTime, double EndTime, int32_t Owner = 7) {
    auto C = MakeRef<TVykChannel>(&Operator);
    C->OwnerId = Owner;
    C->FileName = Name;
    C->StartMs = StartMs;
    C->StartTime = StartTime;
    C->EndTime = EndTime;
    return C;
  }
  // Loads C on this thread; the request the loader posted back.
  TRef<TVykChannel> Load(TVykChannel* C) {
    Loader->Mailbox()->Post(mmLoadChannel, new TChannelContainer(C));
    Loader->Mailbox()->ProcessMessages();
    TRef<TThreadEventList::TMessageItem> Back = PlayerBox->Pop();
    if (!Back || Back->Id != mmChannelLoaded) return nullptr;
    return static_cast<TChannelContainer*>(Back->Param)->Channel;
  }
};

TEST(MusicLoader, LoadingShortensTheEndToTheSoundAndAlwaysAnswers) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  Fake->Durations[u"four.wav"] = 4000;
  Fake->Durations[u"long.wav"] = 60000;
  struct TCase {
    const char16_t* Name;
    int32_t Owner;
    bool HasChannel;
    double EndTime;
    int Errors;
  } Cases[] = {
      {u"four.wav", 7, true, 23000, 0},      // 4000 - 1000 + 20000
      {u"long.wav", 7, true, 30000, 0},      // the sound outlasts the request
      {u"four.wav", -1, false, 30000, 0},    // the owner let go: not loaded
      {u"missing.wav", 7, false, 30000, 1},  // cannot be opened
  };
  for (const TCase& C : Cases) {
    musicplayertest::TLogScope Log;
    TLoaderRig Rig(Fake.Get());
    auto R = Rig.Request(C.Name, 1000, 20000, 30000, C.Owner);
    TRef<TVykChannel> Back = Rig.Load(R.Get());
    ASSERT_EQ(Back.Get(), R.Get()) << ToUtf8(C.Name);
    EXPECT_EQ(static_cast<bool>(R->Channel), C.HasChannel) << ToUtf8(C.Name);
    EXPECT_EQ(R->EndTime, C.EndTime) << ToUtf8(C.Name);
    EXPECT_EQ(Log.Log->CountOf(u"+++++++++++++++++++ Channel Create ERROR"), C.Errors) << ToUtf8(C.Name);
  }
  EXPECT_EQ(Fake->RequestsOf(u"four.wav"), 1);
}

// The sounds of a show played without a device: each name is opened once however often the
// slides and descriptions name it, and descriptions are followed only so deep.
TEST(MusicLoader, ProbingOpensEachNameOnceAndStopsAtDeepDescriptions) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  TLoaderRig Rig(Fake.Get());
  auto Description = [](const std::u16string& Item) {
    auto P = MakeRef<TCompositeParams>();
    P->Duration = 1000;
    P->AddItem(Item, 0)->Duration = 1000;
    std::u16string Text;
    P->SaveToText(Text);
    return Text;
  };
  auto Both = MakeRef<TCompositeParams>();
  Both->Duration = 2000;
  Both->AddItem(u"missing.wav", 0)->Duration = 1000;
  Both->AddItem(u"other.wav", 1000)->Duration = 1000;
  std::u16string BothText;
  Both->SaveToText(BothText);
  // Just within the bound, and one level past it.
  std::u16string Within = u"within.wav", Past = u"past.wav";
  for (int32_t I = 0; I < TMusicLoader::MaxProbeDepth; ++I) Within = Description(Within);
  for (int32_t I = 0; I <= TMusicLoader::MaxProbeDepth; ++I) Past = Description(Past);
  ASSERT_TRUE(IsCompositeText(Within));

  musicplayertest::TLogScope Log;
  Rig.Loader->ProbeFiles({u"missing.wav", BothText, u"missing.wav", Within, Past});
  EXPECT_EQ(Log.Log->CountOf(u"Cannot open missing.wav"), 1);
  EXPECT_EQ(Log.Log->CountOf(u"Cannot open other.wav"), 1);
  EXPECT_EQ(Log.Log->CountOf(u"Cannot open within.wav"), 1);
  EXPECT_EQ(Log.Log->CountOf(u"Cannot open past.wav"), 0);
  EXPECT_EQ(Log.Log->CountOf(u"Music loader: a sound description nested too deeply"), 1);
}

TEST(MusicLoader, TheRealPlayerGivesASilentChannelForAnUnreadableName) {
  mediatest::TPullOutput Out;
  SetWaveOut(ShareRef(Out.WaveOut.Get()).Detach());
  {
    auto Player = MakeRef<TAudioPlayer>(0);
    musicplayertest::TLogScope Log;
    TLoaderRig Rig(Player.Get());
    auto R = Rig.Request(u"no such file.wav", 1000, 20000, 30000);
    Rig.Load(R.Get());
    ASSERT_TRUE(R->Channel);
    EXPECT_EQ(R->Channel->GetDuration(), 0);
    EXPECT_EQ(R->EndTime, 19000);
    EXPECT_EQ(Log.Log->CountOf(u"+++++++++++++++++++ Channel Create ERROR"), 0);
    // The file is named in the log all the same.
    EXPECT_EQ(Log.Log->CountOf(u"Cannot open no such file.wav"), 1);
    R->Channel = nullptr;
  }
  SetWaveOut(nullptr);
}

TEST(MusicLoader, OpensNamesThroughTheAccessorAndLoadFromDiskFromTheDisk) {
  TTempDir Dir;
  InitializeFileStreams();
  InitializeShow();
  const std::string Disk = Dir.Write("outside.txt", "from the disk");
  const std::string Packed = Dir.File("show.pak");
  RunToolScript("showwriter.py", {Packed, "--entry", "inner.txt", "1", "packed bytes"});
  std::u16string Error;
  TRef<TFileAccessor> Accessor = OpenPackedShow(FromUtf8(Packed), Error);
  ASSERT_TRUE(Accessor) << ToUtf8(Error);
  auto Fake = MakeRef<TFakeMusicPlayer>();
  auto PlayerBox = MakeRef<TThreadEventList>();
  {
    auto Loader = MakeRef<TMusicLoader>(Accessor.Get(), Fake.Get(), PlayerBox.Get());
    ASSERT_TRUE(Fake->HasOnOpenStream());
    auto ReadAll = [&](const std::u16string& Name) {
      TRef<TStream> S;
      EXPECT_TRUE(Fake->CallOnOpenStream(Name, S));
      if (!S) return std::string("<nil>");
      std::string B(static_cast<size_t>(S->GetSize()), '\0');
      S->ReadBuf(B.data(), static_cast<int32_t>(B.size()), static_cast<int32_t>(B.size()));
      return B;
    };
    EXPECT_EQ(ReadAll(u"LoadFromDisk:" + FromUtf8(Disk)), "from the disk");
    EXPECT_EQ(ReadAll(u"inner.txt"), "packed bytes");
    EXPECT_EQ(ReadAll(u"LoadFromDisk:" + FromUtf8(Dir.File("absent.txt"))), "<nil>");
  }
  // The loader gave the hook back when it went.
  EXPECT_FALSE(Fake->HasOnOpenStream());
  EXPECT_THROW(MakeRef<TMusicLoader>(nullptr, Fake.Get(), PlayerBox.Get()), EAssertionFailed);
}

// A channel opens its file on a thread of its own while the loader that opens it goes: taking
// the opener away waits for the open in progress, so the loader is never called once gone.
TEST(MusicLoader, TakingTheOpenerAwayWaitsForAnOpenInProgress) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  std::mutex Lock;
  std::condition_variable Changed;
  bool Inside = false, Go = false, Left = false, Replaced = false, LeftBeforeReplaced = false;
  Fake->SetOnOpenStream([&](const std::u16string&) {
    std::unique_lock<std::mutex> L(Lock);
    Inside = true;
    Changed.notify_all();
    Changed.wait(L, [&] { return Go; });
    Left = true;
    return TRef<TStream>();
  });
  std::thread Channel([&] {
    TRef<TStream> S;
    EXPECT_TRUE(Fake->CallOnOpenStream(u"music.mp3", S));
  });
  {
    std::unique_lock<std::mutex> L(Lock);
    ASSERT_TRUE(Changed.wait_for(L, std::chrono::minutes(1), [&] { return Inside; }));
  }
  std::thread Owner([&] {
    Fake->SetOnOpenStream(nullptr);
    std::lock_guard<std::mutex> G(Lock);
    Replaced = true;
    LeftBeforeReplaced = Left;
    Changed.notify_all();
  });
  {
    // A replacement that did not wait would be done by now; one that waits cannot be.
    std::unique_lock<std::mutex> L(Lock);
    EXPECT_FALSE(Changed.wait_for(L, std::chrono::milliseconds(200), [&] { return Replaced; }));
    Go = true;
    Changed.notify_all();
  }
  Channel.join();
  Owner.join();
  EXPECT_TRUE(LeftBeforeReplaced) << "the opener was still running when it was taken away";
  EXPECT_FALSE(Fake->HasOnOpenStream());
  TRef<TStream> S;
  EXPECT_FALSE(Fake->CallOnOpenStream(u"music.mp3", S));
}

TEST(MusicLoader, StartStopAndReleaseOfARequest) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  Fake->Durations[u"a.wav"] = 5000;
  TLoaderRig Rig(Fake.Get());

  // Stopped before the operator ran: never plays, never faded.
  auto Early = Rig.Request(u"a.wav", 0, 0, 5000);
  Rig.Load(Early.Get());
  Early->Start();  // not loaded by its owner yet: nothing
  EXPECT_EQ(Rig.Operator.Count(), 0);
  Early->Loaded = 1;
  Early->Start();
  Early->Start();
  EXPECT_EQ(Rig.Operator.Count(), 1);
  Early->Stop();
  Rig.Operator.Process();
  auto* EarlyChannel = static_cast<TFakeChannel*>(Early->Channel.Get());
  EXPECT_TRUE(EarlyChannel->Calls().empty());
  EXPECT_EQ(Early->Stopped, 0);

  // Started, then stopped: a 10 ms fade; started again: plays again.
  auto Played = Rig.Request(u"a.wav", 0, 0, 5000);
  Rig.Load(Played.Get());
  Played->Loaded = 1;
  Played->Start();
  Rig.Operator.Process();
  Played->Stop();
  EXPECT_EQ(Played->Stopped, 1);
  Played->Start();
  Rig.Operator.Process();
  EXPECT_EQ(Played->Stopped, 0);
  auto* PlayedChannel = static_cast<TFakeChannel*>(Played->Channel.Get());
  EXPECT_EQ(PlayedChannel->Calls(), (std::vector<std::string>{"play", "pause 10", "play"}));

  // Released while it plays: the loader's thread fades it out as it frees it.
  ASSERT_TRUE(Rig.Loader->Start());
  TRef<TFakeChannel> Keep = ShareRef(PlayedChannel);
  // Handed over as the player does: the message holds the last reference when it is posted.
  auto* Release = new TChannelContainer(Played.Get());
  Played = nullptr;
  Rig.Loader->Mailbox()->Post(mmReleaseChannel, Release);
  ASSERT_TRUE(musicplayertest::WaitUntil([&] { return Keep->Calls().size() == 4; }));
  EXPECT_EQ(Keep->Calls().back(), "pause 10");
  EXPECT_NE(Keep->PauseThread, std::this_thread::get_id());
  Rig.Loader->TerminateAndWait();
}

// Between requests the loader's thread sleeps on its mailbox without a time-out: each request
// wakes it, it answers, and it sleeps again; the close of its mailbox ends it.
TEST(MusicLoader, ItsThreadSleepsUntilARequestComes) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  Fake->Durations[u"a.wav"] = 5000;
  TLoaderRig Rig(Fake.Get());
  TThreadEventList* Box = Rig.Loader->Mailbox();
  ASSERT_TRUE(Rig.Loader->Start());
  ASSERT_TRUE(musicplayertest::WaitUntil([&] { return Box->WaitingFor() == InfiniteWait; }));
  for (int I = 1; I <= 3; ++I) {
    auto R = Rig.Request(u"a.wav", 0, 0, 5000);
    Box->Post(mmLoadChannel, new TChannelContainer(R.Get()));
    ASSERT_TRUE(musicplayertest::WaitUntil([&] { return Rig.PlayerBox->Count() == 1; })) << I;
    TRef<TThreadEventList::TMessageItem> Back = Rig.PlayerBox->Pop();
    EXPECT_EQ(static_cast<TChannelContainer*>(Back->Param)->Channel.Get(), R.Get());
    EXPECT_TRUE(R->Channel);
    ASSERT_TRUE(musicplayertest::WaitUntil([&] { return Box->WaitingFor() == InfiniteWait; })) << I;
  }
  EXPECT_EQ(Box->TimedOutWaits(), 0);
  EXPECT_EQ(Fake->RequestsOf(u"a.wav"), 3);
  Rig.Loader->TerminateAndWait();
  EXPECT_FALSE(Rig.Loader->Started());
}

// ---- Play items, driven by hand on a player whose threads do not run.

class TItemPlayer : public TVykMusicPlayer {
 public:
  using TVykMusicPlayer::TVykMusicPlayer;
  void DoStep() { StepOnce(); }
};

struct TItemRig {
  TRef<TFakeMusicPlayer> Fake = MakeRef<TFakeMusicPlayer>();
  musicplayertest::TMusicHook Hook{Fake};
  musicplayertest::TPlayerShows Shows{{musicplayertest::PlayerMain("", 0, false, false) + musicplayertest::PlayerShowTimes({600000}) +
                                       musicplayertest::PlayerSlide(1)}};
  TRef<TItemPlayer> Player = MakeRef<TItemPlayer>(Shows.Source(0), false);
  // Delivers what was requested and what came back.
  void Pump() {
    Player->Loader()->Mailbox()->ProcessMessages();
    Player->Mailbox()->ProcessMessages();
  }
  // Update at T, deliver, update again (so loaded channels start), run the operator.
  void UpdateAt(TPlayItem* Item, double T, bool Running) {
    Item->Update(T, Running);
    Pump();
    Item->Update(T, Running);
    Player->ChannelOperator.Process();
  }
  static TRef<TPlayList> List(bool Repeat, const std::vector<std::pair<std::u16string, double>>& Entries) {
    auto L = MakeRef<TPlayList>(Repeat);
    for (const auto& E : Entries) L->Add(E.first, E.second);
    return L;
  }
  std::vector<std::string> CallsOf(const std::u16string& Name, size_t I = 0) {
    auto Cs = Fake->ChannelsOf(Name);
    return I < Cs.size() ? Cs[I]->Calls() : std::vector<std::string>{"<none>"};
  }
};

TEST(PlayItems, ARepeatingListRequestsItsNextPassFiveSecondsAhead) {
  TItemRig Rig;
  Rig.Fake->DefaultDuration = 30000;
  auto L = TItemRig::List(true, {{u"loop.wav", 30000}});
  auto* Seq = new TPlaySequence(Rig.Player.Get(), L.Get(), true);
  EXPECT_EQ(Seq->Ready, 0);
  Seq->Update(0, true);
  ASSERT_EQ(Seq->Channels.size(), 1u);
  Seq->Update(25000, true);
  EXPECT_EQ(Seq->Channels.size(), 1u);
  Seq->Update(25001, true);
  ASSERT_EQ(Seq->Channels.size(), 2u);
  EXPECT_EQ(Seq->Channels[1]->StartTime, 30000);
  EXPECT_EQ(Seq->Channels[1]->EndTime, 60000);
  EXPECT_EQ(Seq->Channels[1]->StartMs, 0);
  Rig.Pump();
  EXPECT_EQ(Seq->Ready, 1);

  // A repeating list whose entries take no time would start every pass at once: it plays
  // nothing (and the update returns).
  auto Empty = TItemRig::List(true, {{u"zero.wav", 0}});
  auto* Still = new TPlaySequence(Rig.Player.Get(), Empty.Get(), true);
  Still->Update(0, true);
  Still->Update(100000, true);
  EXPECT_TRUE(Still->Channels.empty());
  EXPECT_EQ(Still->Done, 0);
}

TEST(PlayItems, ChannelsStartAtTheirTimeAndGoAtTheirEnd) {
  TItemRig Rig;
  Rig.Fake->DefaultDuration = 10000;
  auto L = TItemRig::List(false, {{u"a.wav", 10000}, {u"b.wav", 10000}});
  auto* Seq = new TPlaySequence(Rig.Player.Get(), L.Get(), true);
  Seq->StartTime = 2000;
  Rig.UpdateAt(Seq, 1000, true);  // before its start: requested, not started
  EXPECT_EQ(Seq->Started, 0);
  EXPECT_TRUE(Rig.CallsOf(u"a.wav").empty());
  Rig.UpdateAt(Seq, 2000, true);
  EXPECT_EQ(Rig.Player->CurSequence, Seq);
  EXPECT_EQ(Rig.CallsOf(u"a.wav"), std::vector<std::string>{"play"});
  EXPECT_EQ(Rig.Fake->RequestsOf(u"b.wav"), 0);  // not due within 5000 ms yet
  Rig.UpdateAt(Seq, 11999, true);
  EXPECT_EQ(Rig.CallsOf(u"b.wav"), std::vector<std::string>{});  // loaded ahead, waiting
  Rig.UpdateAt(Seq, 12000, true);
  EXPECT_EQ(Rig.CallsOf(u"a.wav"), (std::vector<std::string>{"play", "pause 10"}));
  EXPECT_EQ(Rig.CallsOf(u"b.wav"), std::vector<std::string>{"play"});
  ASSERT_EQ(Seq->Channels.size(), 1u);
  Rig.UpdateAt(Seq, 22000, true);  // the list is over
  EXPECT_EQ(Seq->Done, 1);
  EXPECT_EQ(Rig.CallsOf(u"b.wav"), (std::vector<std::string>{"play", "pause 10"}));
  Rig.Player->DoStep();  // frees it
  EXPECT_TRUE(Rig.Player->Items.empty());
  EXPECT_EQ(Rig.Player->CurSequence, nullptr);
}

TEST(PlayItems, SeeksStopSynchronisedSequencesOnlyAndPausesFadeThem) {
  TItemRig Rig;
  Rig.Fake->DefaultDuration = 100000;
  auto L = TItemRig::List(false, {{u"sync.wav", 100000}});
  auto L2 = TItemRig::List(false, {{u"free.wav", 100000}});

  // Unsynchronised: runs on the clock, through pauses and seeks of the show.
  auto* Free = new TPlaySequence(Rig.Player.Get(), L2.Get(), false);
  Rig.UpdateAt(Free, 0, true);
  ASSERT_EQ(Rig.CallsOf(u"free.wav"), std::vector<std::string>{"play"});
  Rig.Fake->Now = 7000;
  Rig.UpdateAt(Free, 0, false);
  EXPECT_EQ(Free->Started, 1);
  Rig.Player->Seek(50000, true);
  EXPECT_EQ(Free->Done, 0);
  EXPECT_EQ(Rig.CallsOf(u"free.wav"), std::vector<std::string>{"play"});

  // A newly started sequence replaces the current one.
  auto* Sync = new TPlaySequence(Rig.Player.Get(), L.Get(), true);
  Sync->StartTime = 50000;
  Rig.UpdateAt(Sync, 50000, true);
  EXPECT_EQ(Rig.Player->CurSequence, Sync);
  EXPECT_EQ(Free->Done, 1);
  EXPECT_EQ(Rig.CallsOf(u"free.wav"), (std::vector<std::string>{"play", "pause 10"}));

  // A pause fades the synchronised one; running again restarts the same channel.
  Rig.UpdateAt(Sync, 55000, false);
  EXPECT_EQ(Sync->Started, 0);
  EXPECT_EQ(Rig.CallsOf(u"sync.wav"), (std::vector<std::string>{"play", "pause 10"}));
  Rig.UpdateAt(Sync, 55000, true);
  EXPECT_EQ(Rig.CallsOf(u"sync.wav"), (std::vector<std::string>{"play", "pause 10", "play"}));
  EXPECT_EQ(Rig.Fake->RequestsOf(u"sync.wav"), 1);

  // A seek stops it.
  Rig.Player->Seek(60000, true);
  EXPECT_EQ(Sync->Done, 1);
  EXPECT_EQ(Rig.CallsOf(u"sync.wav"), (std::vector<std::string>{"play", "pause 10", "play", "pause 10"}));
  Rig.Player->DoStep();
  EXPECT_TRUE(Rig.Player->Items.empty());
}

TEST(PlayItems, CommentsStartAtTheirTimeFadeOnPauseAndEndTenMsEarly) {
  TItemRig Rig;
  Rig.Fake->Durations[u"c.wav"] = 10000;
  auto* C = new TPlayComment(Rig.Player.Get(), true);
  C->Start(u"c.wav", 0, 1000, 3000);
  EXPECT_THROW(C->Start(u"c.wav", 0, 1000, 3000), EAssertionFailed);
  C->Update(1000, true);  // not ready: nothing
  EXPECT_EQ(C->Channel->PlayRequested, 0);
  Rig.Pump();
  EXPECT_EQ(C->Ready, 1);
  Rig.UpdateAt(C, 999, true);
  EXPECT_TRUE(Rig.CallsOf(u"c.wav").empty());
  Rig.UpdateAt(C, 1000, true);
  EXPECT_EQ(Rig.Player->CurComment, C);
  Rig.UpdateAt(C, 2000, false);
  Rig.UpdateAt(C, 2000, true);
  EXPECT_EQ(Rig.CallsOf(u"c.wav"), (std::vector<std::string>{"play", "pause 10", "play"}));
  Rig.UpdateAt(C, 2989, true);
  EXPECT_EQ(C->Done, 0);
  Rig.UpdateAt(C, 2990, true);
  EXPECT_EQ(C->Done, 1);
  EXPECT_EQ(Rig.CallsOf(u"c.wav"), (std::vector<std::string>{"play", "pause 10", "play", "pause 10"}));
  Rig.Player->DoStep();
  EXPECT_EQ(Rig.Player->CurComment, nullptr);
}

TEST(PlayItems, ACommentWithoutSoundStillRunsToItsEnd) {
  TItemRig Rig;
  auto* C = new TPlayComment(Rig.Player.Get(), true);
  C->Start(u"missing.wav", 0, 1000, 3000);
  Rig.Pump();
  ASSERT_EQ(C->Ready, 1);
  EXPECT_FALSE(C->Channel->Channel);
  Rig.UpdateAt(C, 1000, true);
  EXPECT_EQ(C->Channel->PlayRequested, 1);
  EXPECT_EQ(C->Done, 0);
  Rig.UpdateAt(C, 2990, true);
  EXPECT_EQ(C->Done, 1);
}

}  // namespace musicloader_test
