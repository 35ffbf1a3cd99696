// The play animator on the headless application: the frame interval from the display's rate,
// the loop on a clock the test moves (time handed on, yields, re-anchoring after stalls),
// pausing and resuming, a busy form, the services going, and the teardown checks.
#include "viewer/PlayAnimator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appframe/AppFixture.h"
#include "appframe/FakeClock.h"
#include "appframe/ModalLoop.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "controls/FormServices.h"
#include "device3d/Screen3D.h"

namespace play_animator_test {

// Services of a window that exists only in fields; ModalCount makes them busy.
class TIdleServices : public TFormServices {
 public:
  TIdleServices() : TFormServices(1) {}
  void GetCaption(std::u16string& T) override { T.clear(); }
  void SetCaption(const std::u16string&) override {}
  bool GetOption(int32_t) override { return false; }
  void SetOption(int32_t, bool) override {}
  void GetBounds(TRect& R) override { R = {0, 0, 0, 0}; }
  void SetBounds(const TRect&) override {}
  bool IsActive() override { return true; }
  int32_t DoShowModal(TFormServices*) override { return 0; }
  void Refresh() override {}
  bool ShowAsChildOf(TFormServices*) override { return false; }
  void Close(int32_t) override {}
  void GetRestoredBounds(TRect& R) override { R = {0, 0, 0, 0}; }
  bool IsKeyDown(int32_t) override { return false; }
};

// Counts the time slices it gives up instead of giving them up.
class TCountingAnimator : public TPlayAnimator {
 public:
  using TPlayAnimator::TPlayAnimator;
  int32_t Yields = 0;
  std::vector<int32_t> Rests;  // the ms of each rest

 protected:
  void YieldSlice() override { ++Yields; }
  void RestFor(int32_t Ms) override { Rests.push_back(Ms); }
};

// A scripted run: turn I lasts Steps[I] ms on the clock; the last turn pauses the animator
// from inside its tick unless told otherwise.
struct TScript {
  double Now = 1000;  // the test's clock
  std::vector<double> Steps;
  std::vector<double> Times;
  std::vector<bool> PausedArgs;
  TPlayAnimator* Animator = nullptr;
  TFakeClock* Fake = nullptr;  // moved instead of Now when set
  std::function<void(size_t)> AtTurn;  // runs inside turn I's tick, after the step
  bool PauseAtEnd = true;
  int32_t StateChanges = 0;

  double Read() { return Now; }
  void Tick(double Time, bool Paused) {
    const size_t I = Times.size();
    Times.push_back(Time);
    PausedArgs.push_back(Paused);
    const double Step = I < Steps.size() ? Steps[I] : 10;
    if (Fake)
      Fake->Advance(static_cast<uint32_t>(Step));
    else
      Now += Step;
    if (AtTurn) AtTurn(I);
    if (PauseAtEnd && I + 1 >= Steps.size()) Animator->SetPaused(true);
  }
  void StateChanged(TPlayAnimator*) { ++StateChanges; }
  TAnimatorClock Clock() { return MakeMethod<&TScript::Read>(this); }
  void Attach(TPlayAnimator* A) {
    Animator = A;
    A->OnTick = MakeMethod<&TScript::Tick>(this);
    A->OnStateChange = MakeMethod<&TScript::StateChanged>(this);
  }
};

class PlayAnimator : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    Headless = HeadlessWndAPI();
    ASSERT_NE(Headless, nullptr);
  }
  // An animator on the script's clock with a 15 ms interval.
  TRef<TCountingAnimator> Make(TScript& S, TFormServices* Services = nullptr, bool DefaultClock = false) {
    TRef<TCountingAnimator> A(new TCountingAnimator(Services, DefaultClock ? TAnimatorClock() : S.Clock()));
    A->Interval = 15;
    S.Attach(A.Get());
    return A;
  }
  void Pump() {
    for (int I = 0; I < 3; ++I) App->ProcessMessages();
  }
  THeadlessWndAPI* Headless = nullptr;
};

TEST_F(PlayAnimator, TheIntervalFollowsTheDisplaysRefreshRate) {
  struct TCase {
    int32_t Hz, Interval;
  };
  for (const TCase C : {TCase{144, 5}, TCase{60, 15}, TCase{0, 15}, TCase{120, 7}, TCase{75, 12}, TCase{1000, 1}}) {
    Headless->SetDisplayMode(C.Hz, 32);
    TRef<TPlayAnimator> A = TPlayAnimator::Create(nullptr);
    EXPECT_EQ(A->Interval, C.Interval) << C.Hz << " Hz";
    EXPECT_EQ(A->Interval, FrameIntervalFor(C.Hz));
    EXPECT_TRUE(A->Paused);
    EXPECT_FALSE(A->Running);
  }
}

// Each row: the interval, the turns' lengths on the clock, the times the ticks get and the
// time slices given up. The first turn re-anchors, so it hands on LastTime (500).
TEST_F(PlayAnimator, TheLoopHandsOnTheClockAndReanchorsAfterStalls) {
  struct TCase {
    const char* Name;
    int32_t Interval;
    std::vector<double> Steps, Times;
    int32_t Yields;
  };
  const TCase Cases[] = {
      {"clock plus offset; short turns yield, longer ones do not", 15, {10, 20, 5, 5}, {500, 510, 530, 535}, 2},
      {"a 200 ms stall: the next tick repeats its time, then moves on", 15, {10, 200, 10, 10}, {500, 510, 510, 520}, 2},
      {"40 ms at 15 ms is below max(45, 50)", 15, {40, 10}, {500, 540}, 0},
      {"49 ms goes on, 50 ms re-anchors", 15, {49, 50, 10, 10}, {500, 549, 549, 559}, 1},
      {"at 20 ms the limit is 60", 20, {55, 60, 10, 10}, {500, 555, 555, 565}, 1},
      {"a clock that went back re-anchors", 15, {-30, 10, 10}, {500, 500, 510}, 1},
      {"a turn of exactly the interval does not yield", 15, {15, 14, 5}, {500, 515, 529}, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScript S;
    S.Steps = C.Steps;
    TRef<TCountingAnimator> A = Make(S);
    A->Interval = C.Interval;
    A->LastTime = 500;
    A->SetPaused(false);
    EXPECT_TRUE(A->Running);
    Pump();
    EXPECT_EQ(S.Times, C.Times);
    EXPECT_EQ(A->Yields, C.Yields);
    EXPECT_EQ(A->LastTime, C.Times.back());
    EXPECT_EQ(S.PausedArgs, std::vector<bool>(C.Times.size(), false));
    EXPECT_TRUE(A->Paused);
    EXPECT_FALSE(A->Running);
  }
}

// A turn whose tick presented nothing (it set Rest) sleeps out the rest of the interval,
// since no present paced it; one that presented only yields its slice, as the present already
// waited. A long turn does neither, and Rest is cleared before each tick.
TEST_F(PlayAnimator, ATurnThatPresentedNothingRestsOutTheInterval) {
  TScript S;
  S.Steps = {2, 10, 2, 15, 60, 2, 3};
  const std::vector<bool> Presents = {false, true, false, false, false, false, true};
  TRef<TCountingAnimator> A = Make(S);
  std::vector<bool> RestSeen;
  S.AtTurn = [&](size_t I) {
    RestSeen.push_back(A->Rest);
    A->Rest = !Presents[I];
  };
  A->LastTime = 500;
  A->SetPaused(false);
  Pump();
  ASSERT_EQ(S.Times.size(), S.Steps.size());
  EXPECT_EQ(RestSeen, std::vector<bool>(S.Steps.size(), false)) << "cleared before each tick";
  // 2 ms of 15: 13 to rest; 15 and 60 ms: no rest (the 60 ms turn re-anchors); the last turn
  // pauses the loop.
  EXPECT_EQ(A->Rests, (std::vector<int32_t>{13, 13, 13}));
  EXPECT_EQ(A->Yields, 1);
}

TEST_F(PlayAnimator, WithoutAClockTheLoopRunsOnTheTickCount) {
  TFakeClock Fake;
  Fake.Advance(7000);
  TScript S;
  S.Fake = &Fake;
  S.Steps = {10, 300, 20, 20};
  TRef<TCountingAnimator> A = Make(S, nullptr, true);
  A->SetPaused(false);
  Pump();
  // The first turn and the one after the stall re-anchor; the rest moves with the tick count.
  EXPECT_EQ(S.Times, (std::vector<double>{0, 10, 10, 30}));
}

TEST_F(PlayAnimator, PausingInATickEndsTheLoopAndResumingPostsOneEvent) {
  TScript S;
  S.Steps = {10, 10, 10};
  TRef<TCountingAnimator> A = Make(S);
  const int32_t Queued = App->QueuedCount();
  A->SetPaused(false);
  EXPECT_EQ(S.StateChanges, 1);
  EXPECT_EQ(App->QueuedCount(), Queued + 1);
  // Pausing and resuming again before the event ran posts nothing more; an unchanged state
  // is no change.
  A->SetPaused(true);
  A->SetPaused(false);
  A->SetPaused(false);
  EXPECT_EQ(App->QueuedCount(), Queued + 1);
  EXPECT_EQ(S.StateChanges, 3);
  Pump();
  // The tick of turn 3 paused: the loop left after that turn.
  EXPECT_EQ(S.Times.size(), 3u);
  EXPECT_FALSE(A->Running);
  EXPECT_EQ(S.StateChanges, 4);
  EXPECT_EQ(App->QueuedCount(), Queued);

  // Resuming runs the loop again through one new event; the time goes on from the last one.
  S.Steps = {10, 10, 10, 10, 10};
  A->SetPaused(false);
  EXPECT_TRUE(A->Running);
  EXPECT_EQ(App->QueuedCount(), Queued + 1);
  Pump();
  EXPECT_EQ(S.Times, (std::vector<double>{0, 10, 20, 20, 30}));
  EXPECT_FALSE(A->Running);
}

TEST_F(PlayAnimator, ABusyFormPausesTheAnimatorInsteadOfLooping) {
  TRef<TIdleServices> Services(new TIdleServices);
  Services->ModalCount = 1;
  TScript S;
  S.Steps = {10};
  TRef<TCountingAnimator> A = Make(S, Services.Get());
  A->SetPaused(false);
  Pump();
  EXPECT_TRUE(S.Times.empty());
  EXPECT_TRUE(A->Paused);
  EXPECT_FALSE(A->Running);
  EXPECT_EQ(S.StateChanges, 2);

  // Once the modal form closed, resuming plays.
  Services->ModalCount = 0;
  A->SetPaused(false);
  Pump();
  EXPECT_EQ(S.Times.size(), 1u);
}

// A box opened among the loop's messages (an action the step dispatched) runs a modal loop of
// its own: each of its turns is a turn of the play loop, on the same clock, so the time goes on
// without a jump when the box closes. A modal loop inside a tick turns nothing (the step never
// runs inside itself), and once the loop has ended a modal loop no longer turns it.
TEST_F(PlayAnimator, AModalLoopAmongTheLoopsMessagesTurnsItButNeverInsideATick) {
  TScript S;
  S.Steps = {10, 10, 10, 10, 10, 10};
  TRef<TCountingAnimator> A = Make(S);
  struct TBox {
    size_t TurnsBefore = 0, TurnsAfter = 0;
    TScript* S;
    void Call(TRefObject*, int32_t, TRefObject*) {
      TurnsBefore = S->Times.size();
      for (int I = 0; I < 3; ++I) RunModalTurns();
      TurnsAfter = S->Times.size();
    }
  } Box{0, 0, &S};
  S.AtTurn = [&](size_t I) {
    if (I == 0) App->PostCall(MakeMethod<&TBox::Call>(&Box), nullptr, 0, nullptr);
    if (I == 1) RunModalTurns();
  };
  A->LastTime = 500;
  A->SetPaused(false);
  Pump();
  EXPECT_EQ(Box.TurnsBefore, 1u);
  EXPECT_EQ(Box.TurnsAfter, 4u) << "the box's loop turned the play loop three times";
  EXPECT_EQ(S.Times, (std::vector<double>{500, 510, 520, 530, 540, 550}));
  EXPECT_FALSE(A->Running);
  RunModalTurns();
  EXPECT_EQ(S.Times.size(), 6u);
}

TEST_F(PlayAnimator, TheServicesGoingOrTheApplicationEndingStopsTheLoop) {
  {
    TRef<TIdleServices> Services(new TIdleServices);
    TScript S;
    S.Steps = {10, 10, 10, 10};
    S.PauseAtEnd = false;
    TRef<TCountingAnimator> A = Make(S, Services.Get());
    S.AtTurn = [&](size_t I) {
      if (I == 1) Services = nullptr;
    };
    A->SetPaused(false);
    Pump();
    EXPECT_EQ(S.Times.size(), 2u);
    EXPECT_TRUE(A->Stopped);
    EXPECT_EQ(A->FormServices, nullptr);
    EXPECT_FALSE(A->Running);
    A->SetPaused(true);
  }
  {
    TScript S;
    S.Steps = {10, 10, 10, 10};
    S.PauseAtEnd = false;
    TRef<TCountingAnimator> A = Make(S);
    S.AtTurn = [&](size_t I) {
      if (I == 2) App->Terminate();
    };
    A->SetPaused(false);
    App->ProcessMessages();
    EXPECT_EQ(S.Times.size(), 3u);
    EXPECT_TRUE(App->Terminated());
    EXPECT_FALSE(A->Running);
    A->SetPaused(true);
  }
}

TEST_F(PlayAnimator, AHandlerThatLetsTheAnimatorGoDoesNotEndItBeforeTheLoop) {
  TScript S;
  S.Steps = {10, 10};
  TRef<TCountingAnimator> A = Make(S);
  // The tick pauses and drops the last outside reference: the loop still finishes its turn.
  S.AtTurn = [&](size_t I) {
    if (I == 1) {
      A->SetPaused(true);
      A = nullptr;
    }
  };
  S.PauseAtEnd = false;
  A->SetPaused(false);
  Pump();
  EXPECT_EQ(S.Times.size(), 2u);
  EXPECT_EQ(A.Get(), nullptr);
}

TEST_F(PlayAnimator, TeardownWhileRunningOrNotPausedAndAStrayLoopEventAreAssertions) {
  TScript S;
  {
    TRef<TCountingAnimator> A = Make(S);
    A->SetPaused(false);  // the loop event waits in the queue
    TCountingAnimator* P = A.Detach();
    EXPECT_THROW(P->Free(), EAssertionFailed);
    EXPECT_TRUE(Log->Has(u"xqFrame3DPanel: TPlayAnimator disposed while its loop runs"));
    Pump();  // the event finds no handler any more
    EXPECT_TRUE(S.Times.empty());
  }
  {
    TRef<TCountingAnimator> A = Make(S);
    A->Paused = false;
    TCountingAnimator* P = A.Detach();
    EXPECT_THROW(P->Free(), EAssertionFailed);
    EXPECT_TRUE(Log->Has(u"xqFrame3DPanel: TPlayAnimator disposed while not paused"));
  }
  {
    // The loop event without a resume: reported, and no turn runs.
    TRef<TCountingAnimator> A = Make(S);
    App->Post(A->EventId, nullptr);
    Pump();
    EXPECT_TRUE(Log->Has(u"TPlayAnimator loop event while not running"));
    EXPECT_TRUE(S.Times.empty());
  }
}

// Hears the events of one id of the application's list.
struct TStaleEventEar {
  int32_t Heard = 0;
  void Event(TCustomEventList*, int32_t, TRefObject*) { ++Heard; }
};

// Its owner resumed it, then paused and let it go before the application got to the loop event
// (a form closed at once): no teardown failure; the event is dropped, runs no turn and reaches
// no handler registered afterwards.
TEST_F(PlayAnimator, APausedAnimatorLetGoWhileItsEventWaitsGoesCleanly) {
  TScript S;
  TRef<TCountingAnimator> A = Make(S);
  A->SetPaused(false);
  A->SetPaused(true);
  ASSERT_TRUE(A->Running);
  const int32_t Id = A->EventId;
  EXPECT_NO_THROW(A = nullptr);
  EXPECT_FALSE(Log->Has(u"TPlayAnimator disposed"));
  TStaleEventEar Ear;
  const TEventMethod EarMethod = MakeMethod<&TStaleEventEar::Event>(&Ear);
  const int32_t Later = App->RegisterHandler(EarMethod);
  EXPECT_NE(Later, Id) << "the waiting event's id is not handed out again";
  Pump();
  EXPECT_EQ(Ear.Heard, 0);
  EXPECT_TRUE(S.Times.empty());
  App->RemoveHandler(Later, EarMethod);
  App->FreeEventId(Later);
}

}  // namespace play_animator_test
