// The show music player: its time, limit and play state as the engine sees them (on a fake
// music player's clock), seeks into later loops and into running comments, a player without a
// sound device, shows without slides or duration, and the failures of its thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/TextConv.h"
#include "tests/appframe/FakeClock.h"
#include "media/AudioPlayer.h"
#include "media/WaveOut.h"
#include "tests/media/MediaFixtures.h"
#include "foundation/Tick.h"
#include "media/PlayItems.h"
#include "media/VykMusicPlayer.h"
#include "tests/media/MusicPlayerFixtures.h"

namespace vykmusicplayer_test {

using musicplayertest::PlayerComment;
using musicplayertest::PlayerMain;
using musicplayertest::PlayerShowTimes;
using musicplayertest::PlayerSlide;
using musicplayertest::TFakeMusicPlayer;
using musicplayertest::WaitUntil;

// A player whose step a test can run (its thread not started: the step without the wait that
// follows it on the thread) or make fail.
class TTestMusicPlayer : public TVykMusicPlayer {
 public:
  using TVykMusicPlayer::TVykMusicPlayer;
  using TVykMusicPlayer::NextStepDelay;
  using TVykMusicPlayer::StepMs;
  void DoStep() { StepOnce(); }
  std::atomic<bool> ThrowInStep{false};
  // The thread's steps (the turns of its loop) so far.
  std::atomic<int64_t> Steps{0};

 protected:
  void Step() override {
    if (ThrowInStep) throw std::runtime_error("step failed");
    TVykMusicPlayer::Step();
    ++Steps;
  }
};

// The sequences and comments among the player's items that are not done.
template <class T>
std::vector<T*> LiveItems(TVykMusicPlayer* P) {
  std::vector<T*> R;
  for (TPlayItem* I : P->Items)
    if (auto* X = dynamic_cast<T*>(I); X && !X->Done) R.push_back(X);
  return R;
}

// Delivers requests and answers, then steps, with the fake clock at Now.
void StepAt(TTestMusicPlayer* P, TFakeMusicPlayer* Fake, double Now) {
  Fake->Now = Now;
  P->Loader()->Mailbox()->ProcessMessages();
  P->DoStep();
}

TEST(VykMusicPlayer, TimeHoldsWhileStoppedRunsWithTheClockAndNeverPassesTheLimit) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  Fake->Now = 100000;
  musicplayertest::TMusicHook Hook(Fake);
  musicplayertest::TPlayerShows Shows({PlayerMain("", 0, false, false) + PlayerShowTimes({600000}) + PlayerSlide(1)});
  musicplayertest::TLogScope Log;
  auto P = MakeRef<TVykMusicPlayer>(Shows.Source(0), false);
  ASSERT_EQ(P->AudioPlayer(), Fake.Get());
  ASSERT_TRUE(P->Start());
  EXPECT_EQ(P->GetTime(), 0);
  P->SetTime(5000, -1);
  EXPECT_EQ(P->GetTime(), 5000);
  Fake->Now = 200000;
  EXPECT_EQ(P->GetTime(), 5000);
  P->SetPlaying(true);
  // Once the player runs, the time moves on with the clock from 5000.
  EXPECT_TRUE(WaitUntil([&] {
    Fake->Now = Fake->Now + 1;
    return P->GetTime() > 5000;
  }));
  const double Moving = P->GetTime();
  EXPECT_LE(Moving, 5001);
  Fake->Now = Fake->Now + 1000;
  EXPECT_EQ(P->GetTime(), Moving + 1000);

  // Only the limit changes; the time then stops at it.
  P->SetTimeLimit(60000);
  EXPECT_EQ(P->RequestedLimit.load(), 60000);
  EXPECT_EQ(P->GetTime(), Moving + 1000);
  Fake->Now = 400000;
  EXPECT_EQ(P->GetTime(), 60000);

  // A seek holds the time at the new position.
  P->SetTime(1000, -1);
  EXPECT_EQ(P->GetTime(), 1000);
  Fake->Now = 500000;
  EXPECT_EQ(P->GetTime(), 1000);
  EXPECT_EQ(P->Playing.load(), 0);
  P->TerminateAndWait();
  EXPECT_GE(Log.Log->CountOf(u"Set Time "), 3);

  // Volume goes to the audio player.
  P->SetVolume(0.25f);
  EXPECT_EQ(Fake->Volume, 1.0f);  // gone with the player's teardown
  EXPECT_EQ(P->GetVolume(), 0.0f);
}

TEST(VykMusicPlayer, SetPlayingPostsOncePerChangeAndASeekArmsItAgain) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  musicplayertest::TMusicHook Hook(Fake);
  musicplayertest::TPlayerShows Shows({PlayerMain("", 0, false, false) + PlayerShowTimes({600000}) + PlayerSlide(1)});
  auto P = MakeRef<TTestMusicPlayer>(Shows.Source(0), false);
  P->SetVolume(0.5f);
  EXPECT_EQ(P->GetVolume(), 0.5f);
  P->SetPlaying(true);
  P->SetPlaying(true);
  EXPECT_EQ(P->Mailbox()->Count(), 1);
  P->Mailbox()->ProcessMessages();
  EXPECT_EQ(P->Running, 1);

  // SetTime waits for the player: this thread stands in for the player's.
  std::atomic<bool> Returned{false};
  std::thread Engine([&] {
    P->SetTime(3000, -1);
    Returned = true;
  });
  while (!Returned) {
    P->Mailbox()->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Engine.join();
  EXPECT_EQ(P->Running, 0);
  EXPECT_EQ(P->GetTime(), 3000);
  P->SetPlaying(true);
  EXPECT_EQ(P->Mailbox()->Count(), 1);
  P->SetPlaying(false);
  EXPECT_EQ(P->Mailbox()->Count(), 2);
}

TEST(VykMusicPlayer, ASeekMakesTheSequenceOfItsLoopAndEntersRunningComments) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  Fake->DefaultDuration = 1000000;
  musicplayertest::TMusicHook Hook(Fake);
  musicplayertest::TPlayerShows Shows({
      PlayerMain("a.wav", 60000, true, true) + PlayerShowTimes({60000}) + PlayerSlide(1),
      PlayerMain("", 0, false, false) + PlayerShowTimes({10000, 20000}) + PlayerSlide(1) + PlayerSlide(2, PlayerComment("c.wav", 8000)),
  });
  {
    auto P = MakeRef<TTestMusicPlayer>(Shows.Source(0), false);
    ASSERT_EQ(P->SyncMode, 1);
    ASSERT_EQ(LiveItems<TPlaySequence>(P.Get()).size(), 1u);  // loop 0, from the start
    P->Seek(125000, true);
    const auto Seqs = LiveItems<TPlaySequence>(P.Get());
    ASSERT_EQ(Seqs.size(), 1u);
    EXPECT_EQ(Seqs[0]->StartTime, 125000);
    EXPECT_EQ(Seqs[0]->Offset, 5000);
    EXPECT_EQ(Seqs[0]->NotSync, 0);
    // Running on, the next loop's sequence appears when it is 5000 ms ahead and takes over.
    P->SetRunning(true);
    for (double Now = 0; Now <= 54000; Now += 1000) StepAt(P.Get(), Fake.Get(), Now);
    const auto Next = LiveItems<TPlaySequence>(P.Get());
    ASSERT_EQ(Next.size(), 2u);
    EXPECT_EQ(Next[0], P->CurSequence);
    EXPECT_EQ(Next[1]->StartTime, 180000);
    EXPECT_EQ(Next[1]->Offset, 0);
    StepAt(P.Get(), Fake.Get(), 55000);
    EXPECT_EQ(P->CurSequence, Next[1]);
    EXPECT_EQ(LiveItems<TPlaySequence>(P.Get()).size(), 1u);  // the old one was replaced and freed
  }
  {
    auto P = MakeRef<TTestMusicPlayer>(Shows.Source(1), false);
    const double Length = P->MusicSource()->SlideInfo(1)->CommentLength;
    ASSERT_GT(Length, 3000);
    P->Seek(13000, true);
    const auto Comments = LiveItems<TPlayComment>(P.Get());
    ASSERT_EQ(Comments.size(), 1u);
    EXPECT_EQ(Comments[0]->Channel->StartMs, 3000);
    EXPECT_EQ(Comments[0]->Channel->StartTime, 13000);
    EXPECT_EQ(Comments[0]->Channel->EndTime, 10000 + Length);
    P->Loader()->Mailbox()->ProcessMessages();
    P->Mailbox()->ProcessMessages();
    const auto Made = Fake->ChannelsOf(Comments[0]->Channel->FileName);
    ASSERT_EQ(Made.size(), 1u);
    EXPECT_EQ(Made[0]->StartMs, 3000);
  }
}

// The audio clock on a channel that plays in step with the tick: its position is the tick
// since the channel began (past 2^31 ms too, as a channel that has played for 24.8 days).
class TTickClockChannel : public TClockChannel {
 public:
  int64_t GetPosition() override { return TickCount64() - FStart; }
  void Stop(int32_t) override {}

 private:
  int64_t FStart = TickCount64();
};
class TTickClockPlayer : public TAudioPlayer {
 public:
  TTickClockPlayer() : TAudioPlayer(44100) {}

 protected:
  TRef<TClockChannel> CreateClockChannel() override { return MakeRef<TTickClockChannel>(); }
};

// The clocks the music follows, from a tick just below 2^32 through the wrap of its low 32 bits:
// each step of the tick moves them on by the step, never back to the start of the 32-bit count
// nor held still until the time catches up with the last value they gave.
TEST(VykMusicPlayer, AcrossTheWrapOfThe32BitTickTheClocksMoveOnByEachStep) {
  using TClock = std::function<double()>;
  const struct {
    const char* Name;
    std::function<TClock()> Make;  // made on a tick at 0
  } Cases[] = {
      {"the audio player without a sound device",
       [] {
         SetWaveOut(nullptr);
         TRef<TAudioPlayer> A = MakeRef<TAudioPlayer>(0);
         return TClock([A] { return A->GetTime(); });
       }},
      {"the audio player anchored to its clock channel",
       [] {
         TRef<TAudioPlayer> A = MakeRef<TTickClockPlayer>();
         return TClock([A] { return A->GetTime(); });
       }},
      {"the music player without an audio player",
       [] {
         auto Fake = MakeRef<TFakeMusicPlayer>();
         Fake->Available = false;
         auto Hook = std::make_shared<musicplayertest::TMusicHook>(Fake);
         auto Shows = std::make_shared<musicplayertest::TPlayerShows>(
             std::vector<std::string>{PlayerMain("a.wav", 60000, true, false) + PlayerShowTimes({10000}) + PlayerSlide(1)});
         auto P = MakeRef<TVykMusicPlayer>(Shows->Source(0), false);
         EXPECT_EQ(P->AudioPlayer(), nullptr);
         return TClock([P, Hook, Shows] { return P->Clock(); });
       }},
  };
  constexpr uint32_t Step = 16;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFakeClock Tick;
    const TClock Clock = C.Make();
    Clock();
    Tick.Pass(2001);  // the audio clock anchors itself to its channel
    Clock();
    Tick.Pass((uint64_t{1} << 32) - 3 * Step - static_cast<uint64_t>(TickCount64()));
    double Last = Clock();
    EXPECT_EQ(Last, static_cast<double>((uint64_t{1} << 32) - 3 * Step));
    for (int I = 1; I <= 6; ++I) {
      Tick.Advance(Step);
      const double T = Clock();
      EXPECT_EQ(T - Last, Step) << "step " << I << ", the tick's low 32 bits at "
                                << static_cast<uint32_t>(TickCount64());
      Last = T;
    }
  }
}

TEST(VykMusicPlayer, WithoutASoundDeviceItBecomesReadyOnTheTick) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  Fake->Available = false;
  Fake->DefaultDuration = 1000000;
  musicplayertest::TMusicHook Hook(Fake);
  musicplayertest::TPlayerShows Shows(
      {PlayerMain("a.wav", 60000, true, false) + PlayerShowTimes({10000, 20000}) + PlayerSlide(1, PlayerComment("c.wav", 5000)) + PlayerSlide(2)});
  auto P = MakeRef<TVykMusicPlayer>(Shows.Source(0), false);
  EXPECT_EQ(P->AudioPlayer(), nullptr);
  EXPECT_EQ(P->GetVolume(), 0.0f);
  const double Tick = static_cast<double>(TickCount64());
  EXPECT_NEAR(P->Clock(), Tick, 5000);
  ASSERT_TRUE(P->Start());
  P->SetTime(0, -1);
  EXPECT_TRUE(WaitUntil([&] { return P->Ready.load() != 0; }));
  EXPECT_TRUE(Fake->Made.empty());
  P->TerminateAndWait();
}

TEST(VykMusicPlayer, WithoutASoundDeviceEachSoundIsOpenedOnceAndFailuresAreLoggedByName) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  Fake->Available = false;
  musicplayertest::TMusicHook Hook(Fake);
  std::string Main = "[Main]\nopt_syncmode=0\nopt_fullyplaysound=1\nobject Music:Music\n";
  int N = 0;
  for (const char* File : {"good.wav", "missing.mp3", "garbage.mp3", "empty.ogg", "good.wav"})
    Main += "  object i" + std::to_string(++N) + ":TMusicItem\n    FileName=" + File + "\n    Duration=1000\n  end\n";
  Main += "end\n";
  musicplayertest::TPlayerShows Shows(
      {Main + PlayerShowTimes({10000}) + PlayerSlide(1, PlayerComment("gone.wav", 5000))},
      {{"good.wav", "@" + mediatest::WavFixture("tone440")},
       {"garbage.mp3", "no sound in this text"},
       {"empty.ogg", ""}});
  musicplayertest::TLogScope Log;
  auto P = MakeRef<TVykMusicPlayer>(Shows.Source(0), false);
  ASSERT_EQ(P->AudioPlayer(), nullptr);
  ASSERT_TRUE(P->Start());
  const std::u16string Lines[] = {u"Cannot open missing.mp3", u"No audio source for garbage.mp3",
                                  u"No audio source for empty.ogg", u"Cannot open gone.wav"};
  for (const std::u16string& Line : Lines)
    EXPECT_TRUE(WaitUntil([&] { return Log.Log->CountOf(Line) == 1; })) << ToUtf8(Line);
  P->TerminateAndWait();
  // The good file was opened too, and no failure was said of it.
  for (const char16_t* Failure : {u"Cannot open ", u"No audio source for ", u"Sound file ends before its length: "})
    EXPECT_EQ(Log.Log->CountOf(Failure + std::u16string(u"good.wav")), 0) << ToUtf8(Failure);
}

TEST(VykMusicPlayer, ShowsWithoutSlidesOrDurationOpenAndPlayEachCommentOnce) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  Fake->DefaultDuration = 1000000;
  musicplayertest::TMusicHook Hook(Fake);
  musicplayertest::TPlayerShows Shows({
      PlayerMain("a.wav", 60000, true, true) + PlayerShowTimes({}),
      PlayerMain("a.wav", 60000, true, true) + PlayerShowTimes({0, 0}) + PlayerSlide(1, PlayerComment("c1.wav", 5000)) +
          PlayerSlide(2, PlayerComment("c2.wav", 5000)),
  });
  for (size_t I = 0; I < 2; ++I) {
    const size_t Before = Fake->Made.size();
    auto P = MakeRef<TTestMusicPlayer>(Shows.Source(I), false);
    EXPECT_EQ(P->SlideAt(100000), I == 0 ? -1 : 1) << I;
    EXPECT_EQ(LiveItems<TPlaySequence>(P.Get()).size(), 1u) << I;
    P->SetRunning(true);
    for (double Now = 0; Now <= 20000; Now += 500) StepAt(P.Get(), Fake.Get(), Now);
    P->Seek(7000, true);
    P->SetRunning(true);
    for (double Now = 20000; Now <= 30000; Now += 500) StepAt(P.Get(), Fake.Get(), Now);
    // The music sounded.
    bool MusicPlayed = false;
    for (size_t K = Before; K < Fake->Made.size(); ++K) {
      const auto Calls = Fake->Made[K]->Calls();
      if (!Calls.empty() && Calls[0] == "play") MusicPlayed = true;
    }
    EXPECT_TRUE(MusicPlayed) << I;
    // Slides without time give their comments no time either; any comment sounds once.
    for (int32_t K = 0; K < P->MusicSource()->SlideCount(); ++K) {
      const std::u16string& Text = P->MusicSource()->SlideInfo(K)->Comment;
      if (!Text.empty()) {
        EXPECT_EQ(Fake->RequestsOf(Text), 1) << I << " " << K;
      }
    }
  }
}

TEST(VykMusicPlayer, AFailingStepOrAnUnknownMessageEndsTheThreadWithoutBlockingTheEngine) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  musicplayertest::TMusicHook Hook(Fake);
  musicplayertest::TPlayerShows Shows({PlayerMain("", 0, false, false) + PlayerShowTimes({600000}) + PlayerSlide(1)});
  {
    auto P = MakeRef<TTestMusicPlayer>(Shows.Source(0), false);
    ASSERT_TRUE(P->Start());
    P->SetTime(1000, -1);
    // Asleep while nothing plays: a message wakes it for its next step.
    ASSERT_TRUE(WaitUntil([&] { return P->Mailbox()->WaitingFor() == InfiniteWait; }));
    P->ThrowInStep = true;
    P->Mailbox()->Post(mmHold, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !P->Started(); }));
    P->SetTime(2000, -1);  // returns: the mailbox let go
    P->SetPlaying(true);
    EXPECT_EQ(P->GetTime(), 1000);
    P->TerminateAndWait();
    EXPECT_EQ(P->ExitCode(), 1);
  }
  {
    auto P = MakeRef<TTestMusicPlayer>(Shows.Source(0), false);
    ASSERT_TRUE(P->Start());
    P->Mailbox()->Send(99, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !P->Started(); }));
    P->SetTime(2000, -1);
    P->TerminateAndWait();
    EXPECT_EQ(P->ExitCode(), 1);
  }
  EXPECT_THROW(MakeRef<TVykMusicPlayer>(nullptr, false), EAssertionFailed);
}

// How long the thread may sleep after a step, on the fake clock: a step while sound plays or
// is due, until the preload reaches the next slide while the show runs without sound, and
// until a message comes while nothing moves; the comment the preload then brings starts on
// its step.
TEST(VykMusicPlayer, ItStepsWhileSoundPlaysOrIsDueAndOtherwiseSleepsUntilThePreloadOrAMessage) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  Fake->DefaultDuration = 1000000;
  musicplayertest::TMusicHook Hook(Fake);
  musicplayertest::TPlayerShows Shows({
      PlayerMain("", 0, false, false) + PlayerShowTimes({10000, 20000}) + PlayerSlide(1) +
          PlayerSlide(2, PlayerComment("c.wav", 5000)),
      PlayerMain("a.wav", 60000, false, false) + PlayerShowTimes({600000}) + PlayerSlide(1),
      PlayerMain("a.wav", 60000, true, true) + PlayerShowTimes({600000}) + PlayerSlide(1),
  });
  const uint32_t Step = TTestMusicPlayer::StepMs;
  {
    SCOPED_TRACE("a comment on the second slide");
    auto P = MakeRef<TTestMusicPlayer>(Shows.Source(0), false);
    EXPECT_EQ(P->NextStepDelay(), InfiniteWait) << "stopped";
    P->SetRunning(true);
    StepAt(P.Get(), Fake.Get(), 0);
    EXPECT_EQ(P->NextStepDelay(), 5000u) << "the second slide is 5000 ms ahead at 5000";
    StepAt(P.Get(), Fake.Get(), 4000);
    EXPECT_EQ(P->NextStepDelay(), 1000u);
    P->TimeLimit = 5000;
    EXPECT_EQ(P->NextStepDelay(), InfiniteWait) << "the time stops short of the preload";
    P->TimeLimit = 5001;
    EXPECT_EQ(P->NextStepDelay(), 1000u);
    P->TimeLimit = 2147483647.0;
    EXPECT_TRUE(LiveItems<TPlayComment>(P.Get()).empty());
    StepAt(P.Get(), Fake.Get(), 5000);
    ASSERT_EQ(LiveItems<TPlayComment>(P.Get()).size(), 1u);
    EXPECT_EQ(P->NextStepDelay(), Step) << "a sound is due";
    const std::u16string Comment = LiveItems<TPlayComment>(P.Get())[0]->Channel->FileName;
    StepAt(P.Get(), Fake.Get(), 9995);
    EXPECT_EQ(P->NextStepDelay(), Step);
    ASSERT_EQ(Fake->ChannelsOf(Comment).size(), 1u);
    EXPECT_TRUE(Fake->ChannelsOf(Comment)[0]->Calls().empty());
    StepAt(P.Get(), Fake.Get(), 10000);
    EXPECT_EQ(Fake->ChannelsOf(Comment)[0]->Calls(), std::vector<std::string>{"play"});
    EXPECT_EQ(P->NextStepDelay(), Step) << "a sound plays";
    P->SetRunning(false);
    StepAt(P.Get(), Fake.Get(), 11000);
    EXPECT_EQ(Fake->ChannelsOf(Comment)[0]->Calls(), (std::vector<std::string>{"play", "pause 10"}));
    EXPECT_EQ(P->NextStepDelay(), InfiniteWait) << "paused";
  }
  // Music that does not follow the show plays on while it is paused; music that follows it
  // fades with the pause.
  for (const bool Sync : {false, true}) {
    SCOPED_TRACE(Sync ? "synchronised music" : "free music");
    Fake->Now = 0;
    auto P = MakeRef<TTestMusicPlayer>(Shows.Source(Sync ? 2 : 1), false);
    StepAt(P.Get(), Fake.Get(), 0);
    EXPECT_EQ(P->NextStepDelay(), InfiniteWait) << "not started";
    P->SetRunning(true);
    StepAt(P.Get(), Fake.Get(), 0);
    StepAt(P.Get(), Fake.Get(), 5);
    EXPECT_EQ(P->NextStepDelay(), Step);
    P->SetRunning(false);
    StepAt(P.Get(), Fake.Get(), 10);
    EXPECT_EQ(P->NextStepDelay(), Sync ? InfiniteWait : Step);
  }
}

// The thread itself: paused with its music loaded it makes one turn per message and wakes for
// nothing else; playing it steps every 5 ms; running without sound it sleeps until the preload
// reaches the end of the 600 s slide, or without end when the limit comes first.
TEST(VykMusicPlayer, ItsThreadWakesOnlyForMessagesWhilePausedOrUntilThePreloadWithoutSound) {
  auto Fake = MakeRef<TFakeMusicPlayer>();
  Fake->DefaultDuration = 1000000;
  Fake->Now = 100000;  // the clock stands: the show's time stays at 0
  musicplayertest::TMusicHook Hook(Fake);
  musicplayertest::TPlayerShows Shows({
      PlayerMain("a.wav", 60000, true, true) + PlayerShowTimes({600000}) + PlayerSlide(1),
      PlayerMain("", 0, false, false) + PlayerShowTimes({600000}) + PlayerSlide(1),
  });
  const auto Played = [&Fake] {
    std::lock_guard<std::mutex> G(Fake->Lock);
    return std::any_of(Fake->Made.begin(), Fake->Made.end(), [](const TRef<musicplayertest::TFakeChannel>& C) {
      const auto Calls = C->Calls();
      return std::find(Calls.begin(), Calls.end(), "play") != Calls.end();
    });
  };
  {
    // Stopped at 0 as made: its first step requests the music, the answer makes it ready.
    auto P = MakeRef<TTestMusicPlayer>(Shows.Source(0), false);
    TThreadEventList* Box = P->Mailbox();
    ASSERT_TRUE(P->Start());
    ASSERT_TRUE(WaitUntil([&] { return P->Ready.load() != 0 && Box->WaitingFor() == InfiniteWait; }));
    const int64_t Turns = P->Steps.load();
    for (int I = 1; I <= 3; ++I) {
      P->SetTimeLimit(100000.0 + I);
      ASSERT_TRUE(WaitUntil([&] { return Box->WaitingFor() == InfiniteWait; }));
      EXPECT_EQ(P->Steps.load(), Turns + I);
    }
    EXPECT_EQ(Box->TimedOutWaits(), 0);
    EXPECT_FALSE(Played());
    P->SetPlaying(true);
    EXPECT_TRUE(WaitUntil([&] { return Played() && Box->TimedOutWaits() > 2; }));
    EXPECT_TRUE(WaitUntil([&] { return Box->WaitingFor() == TTestMusicPlayer::StepMs; }));
    P->SetPlaying(false);
    EXPECT_TRUE(WaitUntil([&] { return Box->WaitingFor() == InfiniteWait; }));
    P->TerminateAndWait();
    EXPECT_EQ(P->ExitCode(), 0);
  }
  {
    auto P = MakeRef<TTestMusicPlayer>(Shows.Source(1), false);
    TThreadEventList* Box = P->Mailbox();
    ASSERT_TRUE(P->Start());
    P->SetTime(0, -1);
    P->SetPlaying(true);
    EXPECT_TRUE(WaitUntil([&] { return Box->WaitingFor() == 595000u; }));
    P->SetTimeLimit(300000);
    EXPECT_TRUE(WaitUntil([&] { return Box->WaitingFor() == InfiniteWait; }));
    EXPECT_EQ(Box->TimedOutWaits(), 0);
    P->TerminateAndWait();
  }
}

}  // namespace vykmusicplayer_test

namespace vykmusicplayer_e2e_test {

using musicplayertest::PlayerShowTimes;
using musicplayertest::PlayerSlide;

std::string E2eWav(int32_t Ms, int16_t Value) {
  auto U32 = [](uint32_t V) { return std::string(reinterpret_cast<const char*>(&V), 4); };
  auto U16 = [](uint16_t V) { return std::string(reinterpret_cast<const char*>(&V), 2); };
  const std::string Pcm = mediatest::Constant16(Ms * 441 / 10, Value);
  const std::string Fmt = U16(1) + U16(2) + U32(44100) + U32(44100 * 4) + U16(4) + U16(16);
  const std::string Body = "WAVEfmt " + U32(16) + Fmt + "data" + U32(static_cast<uint32_t>(Pcm.size())) + Pcm;
  return "RIFF" + U32(static_cast<uint32_t>(Body.size())) + Body;
}

// One sound of the audio player, counting the starts it was asked for that it made.
class TE2eChannel : public TChannel {
 public:
  TE2eChannel(TRef<TChannel> Inner, std::atomic<int64_t>& Plays) : FInner(std::move(Inner)), FPlays(Plays) {}
  TMusicPlayer* GetPlayer() override { return FInner->GetPlayer(); }
  void GetFileName(std::u16string& FileName) override { FInner->GetFileName(FileName); }
  float GetVolume() override { return FInner->GetVolume(); }
  void SetVolume(float V) override { FInner->SetVolume(V); }
  int64_t GetDuration() override { return FInner->GetDuration(); }
  int32_t GetPosition() override { return FInner->GetPosition(); }
  bool SetPosition(int32_t Ms) override { return FInner->SetPosition(Ms); }
  bool Play() override {
    const bool Started = FInner->Play();
    if (Started) ++FPlays;
    return Started;
  }
  bool Pause(int32_t FadeMs) override { return FInner->Pause(FadeMs); }
  bool IsPlaying() override { return FInner->IsPlaying(); }

 private:
  TRef<TChannel> FInner;
  std::atomic<int64_t>& FPlays;
};

// The audio player, counting the sounds it started. A start reaches the device through the
// sound's own feeding thread; the device of the test waits for it as it waits for the
// player's steps, or on a busy machine it would play on without the sound.
class TE2eAudioPlayer : public TAudioPlayer {
 public:
  TE2eAudioPlayer() : TAudioPlayer(0) {}
  std::atomic<int64_t> Plays{0};
  TRef<TChannel> CreateChannel(const std::u16string& FileName, int32_t StartMs) override {
    TRef<TChannel> C = TAudioPlayer::CreateChannel(FileName, StartMs);
    if (!C) return C;
    return MakeRef<TE2eChannel>(std::move(C), Plays);
  }
};

TRef<TMusicPlayer> E2eAudioPlayer() { return MakeRef<TE2eAudioPlayer>(); }

// The millisecond tick of the test: it moves on only with the sound pulled from the device,
// so the audio clock, the device and the player's steps keep one pace on a busy machine.
std::atomic<uint32_t> E2eNow{0};
uint32_t E2eTick() { return E2eNow.load(); }

// Counts its steps.
class TE2ePlayer : public TVykMusicPlayer {
 public:
  using TVykMusicPlayer::TVykMusicPlayer;
  std::atomic<int64_t> Steps{0};

 protected:
  void Step() override {
    TVykMusicPlayer::Step();
    ++Steps;
  }
};

// The first frame at or after From whose left sample is at least Level; -1 when none.
int64_t E2eFirstFrame(const std::vector<int16_t>& S, int16_t Level, int64_t From = 0) {
  for (size_t I = static_cast<size_t>(From) * 2; I < S.size(); I += 2)
    if (S[I] >= Level) return static_cast<int64_t>(I / 2);
  return -1;
}

TEST(VykMusicPlayerEndToEnd, MusicFromTheStartAndTheCommentFromItsSlide) {
  constexpr int32_t Period = 441;  // 10 ms
  E2eNow = 0;
  SetTickSource(E2eTick);
  mediatest::TPullOutput Out(Period);
  SetWaveOut(ShareRef(Out.WaveOut.Get()).Detach());
  auto SavedHook = CreateMusicPlayerHook;
  CreateMusicPlayerHook = E2eAudioPlayer;
  {
    TTempDir Files;
    const std::string Music = Files.Write("music.wav", E2eWav(8000, 1000));
    const std::string Comment = Files.Write("comment.wav", E2eWav(1500, 8000));
    musicplayertest::TPlayerShows Shows(
        {"[Main]\nobject Music:Music\n  object i:TMusicItem\n    FileName=" + Music + "\n    Duration=8000\n  end\nend\n" +
         PlayerShowTimes({1500, 4000}) + PlayerSlide(1) +
         PlayerSlide(2, "object Music:Music\n  object c:TSoundComment\n    FileName=" + Comment + "\n    Duration=1500\n  end\nend\n")});
    auto P = MakeRef<TE2ePlayer>(Shows.Source(0), false);
    ASSERT_NE(P->AudioPlayer(), nullptr);
    auto* Audio = static_cast<TE2eAudioPlayer*>(P->AudioPlayer());
    // The device: one period per two steps of the player (a step every 5 ms while sound plays
    // or is due; a player that sleeps until a message comes does not hold it up), and once
    // every sound the player started has reached it, the tick moving on with it.
    std::vector<int16_t> Played;
    std::atomic<bool> Stop{false};
    // Never faster than a real device either, so the channels' feeding threads keep up.
    std::thread Device([&] {
      int64_t Seen = 0;
      auto Next = std::chrono::steady_clock::now();
      while (!Stop) {
        const bool StepsDue = P->Started() && P->Steps.load() < Seen + 2 && P->Mailbox()->WaitingFor() != InfiniteWait;
        if (StepsDue || Audio->Plays.load() > Out.WaveOut->SoundsStarted()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        std::this_thread::sleep_until(Next);
        Next = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
        Seen = P->Steps.load();
        E2eNow += 10;
        const std::vector<int16_t> S = Out.Pull(Period);
        Played.insert(Played.end(), S.begin(), S.end());
      }
    });
    ASSERT_TRUE(P->Start());
    P->SetTime(0, -1);
    EXPECT_TRUE(musicplayertest::WaitUntil([&] { return P->Ready.load() != 0; }));
    // Nothing sounds yet: the device stands paused, and the audio clock runs on the timer.
    const uint32_t Opened = E2eNow.load();
    EXPECT_TRUE(musicplayertest::WaitUntil([&] {
      P->Clock();
      return E2eNow.load() > Opened + 2300;
    }));
    EXPECT_TRUE(Out.WaveOut->Paused());
    EXPECT_EQ(Audio->ClockState(), 1);
    P->SetPlaying(true);
    EXPECT_TRUE(musicplayertest::WaitUntil([&] { return P->GetTime() > 3500; }));
    // The music moved the device, and the clock anchored itself to it 2000 ms later.
    EXPECT_FALSE(Out.WaveOut->Paused());
    EXPECT_EQ(Audio->ClockState(), 2);
    Stop = true;
    Device.join();
    P->TerminateAndWait();

    const int64_t MusicStart = E2eFirstFrame(Played, 500);
    const int64_t CommentStart = E2eFirstFrame(Played, 5000, std::max<int64_t>(MusicStart, 0));
    ASSERT_GE(MusicStart, 0);
    ASSERT_GE(CommentStart, 0);
    // Slide 2 starts at 1500 ms of show time: within one step (5 ms) and one device period
    // (10 ms), and one period more where the device looked for started sounds just before
    // the step that started the comment.
    const double CommentAt = static_cast<double>(CommentStart - MusicStart) / 44.1;
    EXPECT_NEAR(CommentAt, 1500, 5 + 2 * 10) << MusicStart << " " << CommentStart;
  }
  CreateMusicPlayerHook = SavedHook;
  SetWaveOut(nullptr);
  // The device's watch reads the clock while a sound plays: the last channel's fade is over (it
  // sleeps without reading it) before the clock is put back.
  EXPECT_TRUE(musicplayertest::WaitUntil([&] { return Out.WaveOut->WatchIdle(); }));
  SetTickSource(SystemTick32);
}

}  // namespace vykmusicplayer_e2e_test
