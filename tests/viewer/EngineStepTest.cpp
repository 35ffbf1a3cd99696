// The engine's step as scripted runs over a recording music player (its clock is the show
// clock while playing) and a scripted loader: when the show plays, pause and loop points, the
// end of the show, scheduled program starts, position reports, the frame drawn after a seek,
// and the clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appframe/FakeClock.h"
#include "viewer/EngineFixture.h"
#include "viewer/ThirdSlide.h"

namespace engine_step_test {

using engine_fixtures::EngineShow;
using engine_fixtures::TEngineTest;
using engine_fixtures::TSlideDef;

class EngineStep : public TEngineTest {
 public:
  // Unpaused with the set Indexes delivered, then one step.
  void Play(const std::vector<int32_t>& Indexes) {
    Engine->SetPauseEvent(false);
    Deliver(Indexes);
    Step();
  }
  // The music clock at Ms, then one step.
  void StepAt(double Ms) {
    Music()->Now = Ms;
    Step();
  }
  // No time was given to the music since its SetTimes held Since entries (only limits: the
  // time -2147483647 keeps the music's own).
  void ExpectMusicNotMoved(size_t Since) {
    for (size_t I = Since; I < Music()->SetTimes.size(); ++I)
      EXPECT_EQ(Music()->SetTimes[I].first, -2147483647.0) << "the music was set to " << Music()->SetTimes[I].first;
  }
  // The engine's frames have taken Ms from their step to their present, frame after frame.
  void PresentAfter(uint32_t Ms) {
    for (uint32_t I = 0; I < 8; ++I) {
      Engine->PresentLead.Drawn(100 * I);
      Engine->PresentLead.PresentSeen(100 * I + Ms);
    }
  }
  std::vector<std::vector<int64_t>> Ended() const {
    std::vector<std::vector<int64_t>> R;
    for (const auto& P : Events.Positions)
      if (P[2] == 1) R.push_back(P);
    return R;
  }
  TFakeClock Clock;
};

// One scripted run: the show, where it opens, and the script with its checks.
struct TRun {
  const char* Name;
  std::string Show;
  double OpenAt;
  std::function<void(EngineStep&)> Script;
};

const std::string Plain = EngineShow({{4000}, {8000}, {12000}});

const std::vector<TRun>& Runs() {
  static const std::vector<TRun> R = {
      {"every condition holds: plays", Plain, 0,
       [](EngineStep& T) {
         T.Play({-1, 0, 1});
         EXPECT_TRUE(T.Engine->Active);
         EXPECT_EQ(T.Music()->Playing.back(), true);
       }},
      {"paused", Plain, 0,
       [](EngineStep& T) {
         T.Deliver({-1, 0, 1});
         T.Step();
         EXPECT_FALSE(T.Engine->Active);
       }},
      {"at a barrier", Plain, 0,
       [](EngineStep& T) {
         T.Engine->AtBarrier = true;
         T.Play({-1, 0, 1});
         EXPECT_FALSE(T.Engine->Active);
       }},
      {"a pausing dialog", Plain + "[dialog_1_]\nhelp=1\nobject Container:Root\nGUID={h}\nend\n", 0,
       [](EngineStep& T) {
         T.Engine->RunAction({vatHelp, 0, u""});
         T.Play({-1, 0, 1});
         EXPECT_FALSE(T.Engine->Active);
       }},
      {"slides not ready: fewer than the window, or not showing the time", Plain, 0,
       [](EngineStep& T) {
         T.Play({-1, 0});
         EXPECT_FALSE(T.Engine->Active);
         T.Play({1, 2, 3});
         EXPECT_FALSE(T.Engine->Active);
       }},
      {"slides not ready: the set's first slide still coming in by its transition", Plain, 4999,
       [](EngineStep& T) {
         // Slide 2 (the set's first) begins at 4000 with a 1000 ms transition: the set shows
         // the time only from 5000 on.
         T.Play({1, 2, 3});
         EXPECT_FALSE(T.Engine->Active);
         T.Engine->SetPosition(5000);
         T.Step();
         EXPECT_TRUE(T.Engine->Active);
       }},
      {"music not ready", Plain, 0,
       [](EngineStep& T) {
         T.Music()->IsReady = false;
         T.Play({-1, 0, 1});
         EXPECT_FALSE(T.Engine->Active);
         T.Music()->IsReady = true;
         T.Step();
         EXPECT_TRUE(T.Engine->Active);
       }},
      {"a pause point stops play at its end until the dispatcher clears it",
       EngineShow({{4000}, {8000, "Pers_EndAction=pause\n"}, {12000}}), 0,
       [](EngineStep& T) {
         T.Play({-1, 0, 1});
         ASSERT_TRUE(T.Engine->Active);
         EXPECT_TRUE(T.Engine->Barrier.Set);
         EXPECT_EQ(T.Engine->Barrier.Time, 8000);
         T.StepAt(7990);
         EXPECT_TRUE(T.Engine->Active);
         T.StepAt(8030);
         EXPECT_FALSE(T.Engine->Active);
         EXPECT_TRUE(T.Engine->AtBarrier);
         EXPECT_EQ(T.Loader()->GetTime(), 8000);
         EXPECT_EQ(T.Engine->GetTime(), 8000);
         // The music's limit is the next point: the same slide in the next loop.
         EXPECT_EQ(T.Music()->SetTimes.back(), (std::pair<double, double>{8000, 20000}));
         EXPECT_EQ(T.Engine->Barrier.Slide, 4);
         T.Step();
         EXPECT_FALSE(T.Engine->Active);
         T.Engine->AtBarrier = false;
         T.Deliver({0, 1, 2});
         T.Step();
         EXPECT_TRUE(T.Engine->Active);
       }},
      {"a loop point goes back by whole loop lengths", EngineShow({{4000}, {8000}, {12000, "Pers_EndAction=loop\n"}}),
       9000,
       [](EngineStep& T) {
         T.Play({1, 2, 3});
         ASSERT_TRUE(T.Engine->Active);
         EXPECT_EQ(T.Engine->Barrier.LoopLength, 3000);
         T.StepAt(12040);
         EXPECT_EQ(T.Loader()->GetTime(), 9040);
         EXPECT_EQ(T.Music()->SetTimes.back(), (std::pair<double, double>{9040, 12000}));
         EXPECT_FALSE(T.Engine->AtBarrier);
         T.Step();
         EXPECT_TRUE(T.Engine->Active) << "plays on at the next step";
       }},
      {"a frame drawn ahead of the clock stays short of a loop point: that moment is the next slide's",
       EngineShow({{4000}, {8000}, {12000, "Pers_EndAction=loop\n"}}), 9000,
       [](EngineStep& T) {
         T.PresentAfter(40);
         ASSERT_EQ(T.Engine->PresentLead.Lead(), 40);
         T.Play({1, 2, 3});
         ASSERT_TRUE(T.Engine->Active);
         T.StepAt(10000);
         EXPECT_EQ(T.Engine->DrawLead(), 40);
         T.StepAt(11980);
         EXPECT_EQ(T.Loader()->GetTime() + T.Engine->DrawLead(), 12000 - TVykEngine::LoopPointGapMs);
         T.StepAt(11999.5);
         EXPECT_EQ(T.Engine->DrawLead(), 0);
       }},
      {"a frame drawn ahead of the clock reaches a pause point: the clock stops there",
       EngineShow({{4000}, {5000, "Pers_EndAction=loop\n"}, {9000}}), 0,
       [](EngineStep& T) {
         T.PresentAfter(40);
         T.Play({-1, 0, 1});
         ASSERT_TRUE(T.Engine->Active);
         T.StepAt(4980);
         EXPECT_EQ(T.Loader()->GetTime() + T.Engine->DrawLead(), 5000);
       }},
      {"a loop of length 0 is a pause point",
       EngineShow({{4000}, {5000, "Pers_EndAction=loop\n"}, {9000}}), 0,
       [](EngineStep& T) {
         T.Play({-1, 0, 1});
         EXPECT_EQ(T.Engine->Barrier.Time, 5000);
         EXPECT_EQ(T.Engine->Barrier.LoopLength, 0);
         T.StepAt(5010);
         EXPECT_TRUE(T.Engine->AtBarrier);
         EXPECT_EQ(T.Loader()->GetTime(), 5000);
       }},
      {"a repeating show never meets a barrier", Plain, 11000,
       [](EngineStep& T) {
         T.Play({1, 2, 3});
         EXPECT_FALSE(T.Engine->Barrier.Set);
         EXPECT_EQ(T.Engine->Barrier.Time, 3.3999999521443642e+38);
         T.StepAt(13500);
         EXPECT_TRUE(T.Engine->Active);
         EXPECT_EQ(T.Loader()->GetTime(), 13500);
         EXPECT_TRUE(T.Ended().empty());
       }},
      {"a stop show reports its end once and holds there", EngineShow({{4000}, {8000}, {12000}}, "opt_repeat=stop\n"),
       11000,
       [](EngineStep& T) {
         T.Play({1, 2, 3});
         ASSERT_TRUE(T.Engine->Active);
         EXPECT_EQ(T.Engine->Barrier.Time, 12000);
         T.StepAt(12100);
         T.StepAt(12200);
         T.StepAt(12300);
         EXPECT_FALSE(T.Engine->Active);
         EXPECT_EQ(T.Ended(), (std::vector<std::vector<int64_t>>{{12000, 12000, 1}}));
         EXPECT_EQ(T.Engine->GetTime(), 12000);
         EXPECT_EQ(T.Loader()->GetTime(), 12000);
         // The loader never saw a moment past the end (it would move its slides on past the last).
         for (double V : T.Loader()->Times) EXPECT_LE(V, 12000);
       }},
      {"a clock the music's limit holds at the end has ended there",
       EngineShow({{4000}, {8000}, {12000}}, "opt_repeat=close\n"), 11990,
       [](EngineStep& T) {
         T.Play({1, 2, 3});
         ASSERT_TRUE(T.Engine->Active);
         T.StepAt(12000);
         T.StepAt(12000);
         EXPECT_FALSE(T.Engine->Active);
         EXPECT_EQ(T.Ended(), (std::vector<std::vector<int64_t>>{{12000, 12000, 1}}));
         T.Engine->SetPauseEvent(true);
         T.Engine->SetPosition(12000);
         T.Step();
         EXPECT_FALSE(T.Engine->Active);
         EXPECT_EQ(T.Ended().size(), 1u) << "paused at the end, nothing more is reported";
       }},
      // The music's clock ran on a little before the engine read it at the start of play: the
      // show's clock keeps that offset behind it, and the music's limit holds it short of the
      // point, which it has reached all the same.
      {"a music clock ahead of the show, held at the end by its limit: the show has ended",
       EngineShow({{4000}, {8000}, {12000}}, "opt_repeat=close\n"), 11000,
       [](EngineStep& T) {
         T.Music()->AheadOnPlay = 3;
         T.Play({1, 2, 3});
         ASSERT_TRUE(T.Engine->Active);
         T.StepAt(11500);
         EXPECT_EQ(T.Engine->GetTime(), 11497);
         T.StepAt(12000);
         T.StepAt(12000);
         EXPECT_FALSE(T.Engine->Active);
         EXPECT_EQ(T.Ended(), (std::vector<std::vector<int64_t>>{{12000, 12000, 1}}));
       }},
      {"a music clock ahead of the show, held at a pause point by its limit: the point is reached",
       EngineShow({{4000}, {8000, "Pers_EndAction=pause\n"}, {12000}}), 7000,
       [](EngineStep& T) {
         T.Music()->AheadOnPlay = 1;
         T.Play({0, 1, 2});
         ASSERT_TRUE(T.Engine->Active);
         T.StepAt(8000);
         EXPECT_TRUE(T.Engine->AtBarrier);
         EXPECT_EQ(T.Loader()->GetTime(), 8000);
       }},
      {"a scheduled program starts 1 ms into its slide, once",
       EngineShow({{4000}, {8000, "Pers_RunApp=1\nRunAppFN=x.sh\n"}, {12000}}), 0,
       [](EngineStep& T) {
         T.Play({-1, 0, 1});
         EXPECT_EQ(T.Engine->Barrier.ActionTime, 4001);
         T.Deliver({0, 1, 2});
         T.StepAt(4000);
         EXPECT_TRUE(T.Events.OfCode(veAction).empty());
         T.StepAt(4001);
         T.StepAt(4500);
         const auto A = T.Events.OfCode(veAction);
         ASSERT_EQ(A.size(), 1u);
         EXPECT_EQ(A[0].Ints, (std::vector<int64_t>{vatRunApp, 0}));
         EXPECT_EQ(A[0].Text, u"x.sh");
         EXPECT_EQ(T.Engine->Barrier.ActionTime, 16001) << "the next loop's";
       }},
      {"not in a step that meets a barrier at the slide's start",
       EngineShow({{4000, "Pers_EndAction=pause\n"}, {8000, "Pers_RunApp=1\nRunAppFN=x.sh\n"}, {12000}}), 0,
       [](EngineStep& T) {
         T.Play({-1, 0, 1});
         T.StepAt(4001);
         EXPECT_TRUE(T.Engine->AtBarrier);
         EXPECT_TRUE(T.Events.OfCode(veAction).empty());
       }},
      {"positions are reported on moves of more than 20 ms", Plain, 0,
       [](EngineStep& T) {
         T.Play({-1, 0, 1});
         for (double Ms : {10.0, 21.0, 30.0, 45.0}) T.StepAt(Ms);
         std::vector<int64_t> Reported;
         for (const auto& P : T.Events.Positions) Reported.push_back(P[0]);
         EXPECT_EQ(Reported, (std::vector<int64_t>{0, 21, 45}));
       }},
      {"a repeating show's time past 2^31 and 2^32 ms (25 and 50 days of play) is reported as it is, once",
       Plain, 0,
       [](EngineStep& T) {
         T.Play({-1, 0, 1});
         const int64_t Times[] = {(int64_t{1} << 31) - 100, (int64_t{1} << 31) + 5000, (int64_t{1} << 32) + 7};
         for (const int64_t Ms : Times) {
           T.StepAt(static_cast<double>(Ms));
           T.StepAt(static_cast<double>(Ms));  // the same time again: nothing new to report
         }
         std::vector<int64_t> Reported;
         for (const auto& P : T.Events.Positions) Reported.push_back(P[0]);
         EXPECT_EQ(Reported, (std::vector<int64_t>{0, Times[0], Times[1], Times[2]}));
       }},
      {"after a seek to slides not prepared the last frame is drawn again", Plain, 2000,
       [](EngineStep& T) {
         T.Deliver({-1, 0, 1});
         T.Step();
         EXPECT_EQ(T.Engine->Root->SlideTime, 2000);
         T.Engine->SetPosition(20000);
         T.Step();
         EXPECT_EQ(T.Engine->LastDrawnTime, 2000);
         EXPECT_EQ(T.Engine->Root->SlideTime, 2000) << "drawn at the last time drawn";
         EXPECT_EQ(T.Engine->Root->TimeOffset, 0);
         T.Deliver({4, 5, 6});
         T.Step();
         EXPECT_EQ(T.Engine->LastDrawnTime, 20000);
       }},
      {"the clock: held while inactive, the music's advance while playing", Plain, 5000,
       [](EngineStep& T) {
         T.Step();
         EXPECT_EQ(T.Engine->GetTime(), 5000);
         T.Play({0, 1, 2});
         ASSERT_TRUE(T.Engine->Active);
         T.Music()->Now = 5300;
         EXPECT_EQ(T.Engine->GetTime(), 5300);
         T.StepAt(5300);
         T.Engine->SetPauseEvent(true);
         T.Step();
         EXPECT_FALSE(T.Engine->Active);
         T.Music()->Now = 9000;
         EXPECT_EQ(T.Engine->GetTime(), 5300);
       }},
      {"a pause and play that moved nothing: the music is not set anew, the show goes on from its time", Plain, 5000,
       [](EngineStep& T) {
         T.Play({0, 1, 2});
         ASSERT_TRUE(T.Engine->Active);
         T.StepAt(5300);
         T.Engine->SetPauseEvent(true);
         T.Step();
         ASSERT_FALSE(T.Engine->Active);
         // The music's thread took the pause in 12 ms after the engine's last step.
         T.Music()->Now = 5312;
         const size_t Before = T.Music()->SetTimes.size();
         T.Engine->SetPauseEvent(false);
         T.Step();
         EXPECT_TRUE(T.Engine->Active);
         T.ExpectMusicNotMoved(Before);
         EXPECT_EQ(T.Engine->GetTime(), 5312);
         EXPECT_EQ(T.Loader()->GetTime(), 5312);
         // Moved while paused, the music is set to the show time.
         T.StepAt(5400);
         T.Engine->SetPauseEvent(true);
         T.Step();
         T.Engine->SetPosition(7000);
         T.Step();
         T.Music()->Now = 5410;
         T.Engine->SetPauseEvent(false);
         T.Deliver({0, 1, 2});
         T.Step();
         ASSERT_FALSE(T.Music()->SetTimes.empty());
         EXPECT_EQ(T.Music()->SetTimes.back().first, 7000);
       }},
      {"a pause while the smoothed clock ran ahead of the music: play goes on from the music's time, the music is not moved",
       Plain, 5000,
       [](EngineStep& T) {
         T.Play({0, 1, 2});
         ASSERT_TRUE(T.Engine->Active);
         // Even steps until the clock smooths, then one the music's clock stood through (a busy
         // machine): the smoothed time goes on by the mean step, ahead of the music's.
         double Now = 5000;
         for (int I = 0; I < TFrameInterpolator::WarmUpSamples + 2 * TFrameInterpolator::RingSize; ++I) T.StepAt(Now += 16);
         T.StepAt(Now);
         ASSERT_GT(T.Loader()->GetTime(), Now) << "the smoothed clock ran ahead of the music's";
         T.Engine->SetPauseEvent(true);
         T.Step();
         ASSERT_FALSE(T.Engine->Active);
         // The music's thread took the pause in where its clock stood.
         const size_t Before = T.Music()->SetTimes.size();
         T.Engine->SetPauseEvent(false);
         T.Step();
         EXPECT_TRUE(T.Engine->Active);
         T.ExpectMusicNotMoved(Before);
         EXPECT_EQ(T.Loader()->GetTime(), Now);
       }},
      {"a manual show pauses after every slide without an end action",
       EngineShow({{4000}, {8000}, {12000}}, "opt_manualshow=1\n"), 0,
       [](EngineStep& T) {
         EXPECT_TRUE(T.Engine->Barrier.Set);
         EXPECT_EQ(T.Engine->Barrier.Slide, 0);
         EXPECT_EQ(T.Engine->Barrier.Time, 4000);
         EXPECT_EQ(T.Engine->Barrier.LoopLength, 0);
       }},
      {"a show of length 0 finds no point at once", EngineShow({{0, "Pers_EndAction=timer\n"}, {0}}), 0,
       [](EngineStep& T) {
         T.Engine->FindBarrier(100);
         EXPECT_FALSE(T.Engine->Barrier.Set);
         EXPECT_EQ(T.Engine->Barrier.Time, TVykEngine::NoTime);
         T.Engine->FindScheduledAction(100);
         EXPECT_EQ(T.Engine->Barrier.ActionSlide, TVykEngine::NoActionSlide);
       }},
  };
  return R;
}

TEST_F(EngineStep, ScriptedRuns) {
  for (const TRun& Run : Runs()) {
    SCOPED_TRACE(Run.Name);
    Events.Clear();
    Open(Run.Show, Run.OpenAt);
    Run.Script(*this);
  }
}

// Dragging the video bar's knob seeks on every pointer move. The loader holds the project's
// lock for as long as it makes a slide (opening a video can take seconds on a loaded
// machine): the seek finds its pause point and program from the slide table without it.
TEST_F(EngineStep, ASeekDoesNotWaitForTheLoadersProjectLock) {
  Open(EngineShow(
      {{4000}, {8000, "Pers_RunApp=1\nRunAppFN=x.sh\n"}, {12000, "Pers_EndAction=pause\n"}, {16000}}));
  EXPECT_TRUE(engine_fixtures::EndsWhileLockIsHeld(Engine->Source->ProjectLock(), [&] {
    for (int32_t Position : {2000, 6000, 9000}) Engine->SetPosition(Position);
  })) << "the seek waited for the project's lock";
  EXPECT_EQ(Engine->GetTime(), 9000);
  EXPECT_TRUE(Engine->Barrier.Set);
  EXPECT_EQ(Engine->Barrier.Time, 12000);
  EXPECT_EQ(Engine->Barrier.ActionTime, 20001) << "slide 2's program, in the next loop";
  EXPECT_EQ(Engine->Barrier.ActionText, u"x.sh");
}

TEST_F(EngineStep, WithoutAShowNothingPlaysOrReports) {
  Engine->SetPauseEvent(false);
  Step();
  Step();
  EXPECT_FALSE(Engine->Active);
  EXPECT_TRUE(Events.Positions.empty());
  EXPECT_EQ(Engine->GetTime(), 0);
  EXPECT_FALSE(Engine->HasSlidesForTime());
  EXPECT_FALSE(Engine->AreSlidesLoaded(false));
}

}  // namespace engine_step_test
