#include "appframe/MultiTimer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "FakeClock.h"
#include "appframe/TimerLink.h"

namespace multi_timer_test {  // own scope: other files of the unity batch use the same helper names

namespace {

// A timer without a thread: the test fires it with DoTimer.
TRef<TCustomTimer> CreateManualTimer() { return MakeRef<TCustomTimer>(1000); }

// Records the calls of multi-timer events.
struct TCalls {
  std::vector<std::string> Trace;
  std::function<void(TTimerEvent*)> Action;
  void Call(TTimerEvent* E) {
    Trace.push_back("e" + std::to_string(E->Param));
    if (Action) Action(E);
  }
  TTimerEventMethod Method() { return MakeMethod<&TCalls::Call>(this); }
};

// A multi-timer on a hand-fired timer, read against a clock the test moves.
class MultiTimer : public testing::Test {
 protected:
  void SetUp() override {
    Log = InstallLinesLog();
    FSaved = CreateTimerHook;
    CreateTimerHook = CreateManualTimer;
    Multi = MakeRef<TMultiTimer>();
  }
  void TearDown() override {
    Multi = nullptr;
    FinalizeMultiTimer();
    CreateTimerHook = FSaved;
  }
  // Lets Ms milliseconds pass.
  void Pass(uint32_t Ms) {
    Clock.Advance(Ms);
    FNow += Ms;
  }
  // Moves the clock to At ms after the start (modulo 2^32) and fires the timer.
  void FireAt(uint32_t At) {
    Pass(At - FNow);
    Multi->Timer()->DoTimer();
  }
  uint32_t Now() const { return FNow; }

  TLinesLog* Log = nullptr;
  TFakeClock Clock;
  TRef<TMultiTimer> Multi;
  TCalls Calls;

 private:
  TCreateTimerProc FSaved = nullptr;
  uint32_t FNow = 0;
};

}  // namespace

TEST_F(MultiTimer, ALateTickCallsOnceAndCountsWhatWasMissed) {
  struct TCase {
    uint32_t At;  // ms after the event was added
    size_t Calls;
    uint32_t Missed, TickCount, NextDue;
  };
  const TCase Cases[] = {
      {49, 0, 0, 0, 50},     // not due yet
      {50, 1, 0, 1, 100},    // due exactly
      {170, 1, 2, 3, 200},   // 120 ms late: two intervals skipped, back on the grid
      {1000, 1, 19, 20, 1050},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.At);
    Calls.Trace.clear();
    const uint32_t Start = Now();
    TMultiTimerEvent* E = Multi->Add(Calls.Method(), 50, 1);
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->StartTick, Start);
    FireAt(Start + C.At);
    EXPECT_EQ(Calls.Trace.size(), C.Calls);
    EXPECT_EQ(E->Missed, C.Missed);
    EXPECT_EQ(E->TickCount, C.TickCount);
    EXPECT_EQ(E->NextDue - Start, C.NextDue);
    Multi->Remove(E);
    EXPECT_EQ(E, nullptr);
  }
}

TEST_F(MultiTimer, DueTimesSurviveTheWrapOfTheClock) {
  // Bring the 32-bit tick to 16 ms before its wrap, in steps the clock takes as time passing.
  Pass(0x60000000u);
  Pass(0x60000000u);
  Pass(0x3FFFFFF0u);
  ASSERT_EQ(TimerTick(), 0xFFFFFFF0u);
  TMultiTimerEvent* E = Multi->Add(Calls.Method(), 50, 1);
  EXPECT_EQ(E->NextDue, 0x22u);
  FireAt(0xFFFFFFF0u + 170);
  EXPECT_EQ(Calls.Trace.size(), 1u);
  EXPECT_EQ(E->Missed, 2u);
  EXPECT_EQ(E->TickCount, 3u);
  EXPECT_EQ(E->NextDue, 0xFFFFFFF0u + 200);
  Multi->Remove(E);
}

TEST_F(MultiTimer, TheTickComesWhenTheFirstEventIsDueAndNoSooner) {
  TMultiTimerEvent* Slow = Multi->Add(Calls.Method(), 1000, 1);
  TCustomTimer* T = Multi->Timer();
  EXPECT_TRUE(T->Enabled());
  EXPECT_EQ(T->Interval(), 1000);
  FireAt(1000);
  EXPECT_EQ(Calls.Trace, std::vector<std::string>{"e1"});
  // Half-way to the next tick a 20 ms event comes: the timer must not wait 500 ms more.
  Pass(500);
  TMultiTimerEvent* Fast = Multi->Add(Calls.Method(), 20, 2);
  EXPECT_EQ(T->Interval(), 20);
  Multi->Remove(Fast);
  EXPECT_EQ(T->Interval(), 20);
  // The next tick finds only the slow event, due at 2000: it waits for it, not 20 ms at a
  // time (a short wait kept would wake the program for nothing).
  FireAt(1520);
  EXPECT_EQ(T->Interval(), 480);
  EXPECT_TRUE(T->Enabled());
  // A slower event added now changes nothing; one due sooner brings the tick forward.
  TMultiTimerEvent* Slower = Multi->Add(Calls.Method(), 600, 3);
  EXPECT_EQ(T->Interval(), 480);
  TMultiTimerEvent* Sooner = Multi->Add(Calls.Method(), 30, 4);
  EXPECT_EQ(T->Interval(), 30);
  Calls.Trace.clear();
  FireAt(1550);
  EXPECT_EQ(Calls.Trace, std::vector<std::string>{"e4"});
  EXPECT_EQ(T->Interval(), 30);
  Multi->Remove(Sooner);
  FireAt(1580);
  EXPECT_EQ(T->Interval(), 420) << "back to the slow event's due time";
  Multi->Remove(Slower);
  Multi->Remove(Slow);
  EXPECT_FALSE(T->Enabled()) << "the last event took the timer down";
}

TEST_F(MultiTimer, EventsMayRemoveThemselvesAndOthersDuringACall) {
  TMultiTimerEvent* A = Multi->Add(Calls.Method(), 10, 1);
  TMultiTimerEvent* B = Multi->Add(Calls.Method(), 10, 2);
  TMultiTimerEvent* C = Multi->Add(Calls.Method(), 10, 3);
  Calls.Action = [&](TTimerEvent* E) {
    if (E->Param != 1) return;
    Multi->Remove(A);  // itself: goes after its call
    Multi->Remove(B);  // another, not in a call: goes at once
    EXPECT_EQ(E->Param, 1) << "still alive during its own call";
  };
  FireAt(10);
  EXPECT_EQ(Calls.Trace, (std::vector<std::string>{"e1", "e3"}));
  EXPECT_EQ(Multi->EventCount(), 1);
  Calls.Action = [&](TTimerEvent*) { Multi->Remove(C); };
  FireAt(20);
  EXPECT_EQ(Multi->EventCount(), 0);
  EXPECT_FALSE(Multi->Timer()->Enabled());
}

TEST_F(MultiTimer, AnEventThatRaisesDoesNotStopTheOthers) {
  TMultiTimerEvent* A = Multi->Add(Calls.Method(), 10, 1);
  TMultiTimerEvent* B = Multi->Add(Calls.Method(), 10, 2);
  Calls.Action = [](TTimerEvent* E) {
    if (E->Param == 1) throw std::runtime_error("event broke");
  };
  FireAt(10);
  FireAt(20);
  EXPECT_EQ(Calls.Trace, (std::vector<std::string>{"e1", "e2", "e1", "e2"}));
  EXPECT_TRUE(Log->Has(u"event broke"));
  Multi->Remove(A);
  EXPECT_EQ(Multi->EventCount(), 1) << "its call gave its use back";
  Multi->Remove(B);
}

TEST_F(MultiTimer, RefusesEventsThatCouldNeverRun) {
  EXPECT_EQ(Multi->Add(Calls.Method(), 0, 1), nullptr);
  EXPECT_EQ(Multi->Add(Calls.Method(), -5, 1), nullptr);
  EXPECT_EQ(Multi->Add(nullptr, 10, 1), nullptr);
  EXPECT_EQ(Multi->EventCount(), 0);
  EXPECT_FALSE(Multi->Timer()->Enabled());
}

TEST_F(MultiTimer, EventsOfAnotherTimerOrWithoutTheGlobalOneAreAssertions) {
  TMultiTimerEvent* Mine = Multi->Add(Calls.Method(), 10, 1);
  TRef<TMultiTimer> Other = MakeRef<TMultiTimer>();
  TMultiTimerEvent* E = Mine;
  EXPECT_EQ(AssertTextOf([&] { Other->Remove(E); }), u"TMultiTimer.Remove: not an event of this timer");
  EXPECT_EQ(Multi->EventCount(), 1) << "the event stays with its own timer";
  // A link whose event outlived the global multi-timer.
  ASSERT_EQ(GlobalMultiTimer(), nullptr);
  TTimerLink Link;
  Link.Event = Mine;
  EXPECT_EQ(AssertTextOf([&] { TimerLinkStop(Link); }), u"TimerLinkStop: no multi-timer");
  Multi->Remove(Mine);
}

TEST_F(MultiTimer, TeardownWithEventsLeftIsAnAssertion) {
  Multi->Add(Calls.Method(), 10, 1);
  TMultiTimer* M = Multi.Detach();
  EXPECT_THROW(M->Free(), EAssertionFailed);
  EXPECT_TRUE(Log->Has(u"TMultiTimer: events are left"));
}

TEST(MultiTimerFactory, MissingFactoryIsAnAssertion) {
  const TCreateTimerProc Saved = CreateTimerHook;
  CreateTimerHook = nullptr;
  EXPECT_EQ(AssertTextOf([] { MakeRef<TMultiTimer>(); }), u"TMultiTimer: no timer factory installed");
  CreateTimerHook = Saved;
}

TEST_F(MultiTimer, TimerLinksRunOnTheGlobalMultiTimer) {
  TTimerLink Link;
  Link.Param = 7;
  TimerLinkSetEnabled(Link, true);
  EXPECT_FALSE(TimerLinkActive(Link)) << "no handler";
  Link.Method = Calls.Method();
  TimerLinkSetEnabled(Link, true);
  EXPECT_FALSE(TimerLinkActive(Link)) << "interval 0";

  TimerLinkSetInterval(Link, 30);
  EXPECT_FALSE(TimerLinkActive(Link)) << "a stopped link stays stopped";
  TimerLinkSetEnabled(Link, true);
  ASSERT_TRUE(TimerLinkActive(Link));
  TMultiTimerEvent* First = Link.Event;
  EXPECT_EQ(First->Interval, 30);
  EXPECT_EQ(First->Param, 7);
  TCustomTimer* T = GlobalMultiTimer()->Timer();
  EXPECT_EQ(T->Interval(), 30);

  TimerLinkSetInterval(Link, 30);
  EXPECT_EQ(Link.Event, First) << "the same interval restarts nothing";
  TimerLinkSetInterval(Link, 10);
  ASSERT_TRUE(TimerLinkActive(Link));
  EXPECT_EQ(Link.Event->Interval, 10);
  EXPECT_EQ(GlobalMultiTimer()->EventCount(), 1);

  TimerLinkSetInterval(Link, 0);
  EXPECT_FALSE(TimerLinkActive(Link)) << "restarting with interval 0 leaves it stopped";
  TimerLinkSetInterval(Link, 10);
  TimerLinkSetEnabled(Link, true);
  Pass(10);
  T->DoTimer();
  EXPECT_EQ(Calls.Trace, std::vector<std::string>{"e7"});
  TimerLinkRelease(Link);
  EXPECT_FALSE(TimerLinkActive(Link));
  EXPECT_EQ(GlobalMultiTimer()->EventCount(), 0);
  TimerLinkRelease(Link);
}
}  // namespace multi_timer_test
