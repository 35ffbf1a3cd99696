#include "appframe/ThreadTimer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "AppFixture.h"
#include "FakeClock.h"
#include "TestQueue.h"

namespace {

// Counts the ticks it gets and runs what the test asks on each.
struct TTickProbe {
  std::atomic<int> Calls{0};
  bool AllOnMain = true;
  std::function<void(int)> Action;
  void Tick(TRefObject*) {
    if (!IsMainThread()) AllOnMain = false;
    const int N = ++Calls;
    if (Action) Action(N);
  }
  TNotifyMethod Method() { return MakeMethod<&TTickProbe::Tick>(this); }
};

// A thread timer on a test queue, read against a clock the test moves; ticks wait in the
// queue until the test processes them.
class ThreadTimer : public testing::Test {
 protected:
  void SetUp() override { Log = InstallLinesLog(); }
  void TearDown() override {
    Timer = nullptr;
    Queue = nullptr;
    EXPECT_EQ(WaitActiveThreads(10000), 0) << "every worker has ended";
  }
  // Starts the timer at Ms (real time between the worker's looks at the clock).
  void Start(int32_t Ms) {
    Timer->SetOnTimer(Probe.Method());
    Timer->SetInterval(Ms);
    Timer->SetEnabled(true);
  }
  // Waits until the worker has looked at the clock N more times: N more intervals passed.
  void WaitIntervals(int N) { ASSERT_TRUE(Clock.WaitReads(Clock.Reads() + N)); }

  TLinesLog* Log = nullptr;
  TFakeClock Clock;
  TRef<TTestQueue> Queue = MakeRef<TTestQueue>();
  TRef<TThreadTimer> Timer = MakeRef<TThreadTimer>(Queue.Get(), -1, -1);
  TTickProbe Probe;
};

}  // namespace

TEST_F(ThreadTimer, StartsAWorkerOnlyWhenEnabledWithAnInterval) {
  Timer->SetOnTimer(Probe.Method());
  Timer->SetInterval(0);
  Timer->SetEnabled(true);
  EXPECT_FALSE(Timer->HasWorker()) << "interval 0 never ticks";
  Timer->SetEnabled(false);
  Timer->SetInterval(5);
  EXPECT_FALSE(Timer->HasWorker()) << "disabled";
  EXPECT_EQ(ActiveThreadCount(), 0);
  Timer->SetEnabled(true);
  EXPECT_TRUE(Timer->HasWorker());
  ASSERT_TRUE(Queue->ProcessNext());
  EXPECT_EQ(Probe.Calls, 1);
  EXPECT_TRUE(Probe.AllOnMain);
}

TEST_F(ThreadTimer, ASlowHandlerGetsOneCallPerRunNotABurst) {
  Start(2);
  // Each call lasts several intervals of the timer.
  int QueuedAtEnd = -1;
  Probe.Action = [&](int) {
    WaitIntervals(4);
    QueuedAtEnd = Queue->QueuedCount();
  };
  for (int Run = 1; Run <= 3; ++Run) {
    ASSERT_TRUE(Queue->ProcessNext());
    EXPECT_EQ(QueuedAtEnd, 0) << "no tick was posted while the handler ran";
    EXPECT_EQ(Probe.Calls, Run);
  }
}

TEST_F(ThreadTimer, ATickNobodyHandlesHoldsBackTheNextOnesForOneSecond) {
  struct TCase {
    uint32_t Waited;
    size_t Queued;
  };
  Start(2);
  ASSERT_TRUE(Queue->WaitNotified(1));
  for (const TCase& C : {TCase{1000, 1}, TCase{1, 2}}) {
    SCOPED_TRACE(C.Waited);
    Clock.Advance(C.Waited);
    if (C.Queued > Queue->Notified().size()) {
      ASSERT_TRUE(Queue->WaitNotified(C.Queued));
    }
    WaitIntervals(3);
    EXPECT_EQ(Queue->Notified().size(), C.Queued);
  }
}

TEST_F(ThreadTimer, AHandlerThatRaisesDoesNotHoldBackTheNextTick) {
  Start(2);
  Probe.Action = [](int N) {
    if (N == 1) throw std::runtime_error("tick handler broke");
  };
  ASSERT_TRUE(Queue->ProcessNext());
  EXPECT_TRUE(Log->Has(u"tick handler broke"));
  // The clock stands still: only a cleared mark lets the next tick through.
  ASSERT_TRUE(Queue->ProcessNext());
  EXPECT_EQ(Probe.Calls, 2);
}

TEST_F(ThreadTimer, ATimerLetGoWhileItsTickWaitsStopsAndTheTickFindsNobody) {
  Start(2);
  ASSERT_TRUE(Queue->WaitNotified(1));
  Timer = nullptr;  // stops and waits for the worker
  EXPECT_EQ(Queue->QueuedCount(), 1);
  ASSERT_TRUE(Queue->ProcessNext());
  EXPECT_EQ(Probe.Calls, 0);
  EXPECT_EQ(Queue->QueuedCount(), 0);
  // The worker drops its own reference just after it reports its end, so its count may
  // lag the wait by a moment; a tick that kept the worker alive would keep it at 1.
  EXPECT_EQ(WaitActiveThreads(5000), 0) << "the tick held the last reference to the worker";
}

TEST_F(ThreadTimer, AChangeThatComesBackToTheSameSettingsStillRestartsTheWait) {
  const struct {
    const char* What;
    std::function<void()> Change;
  } Changes[] = {
      {"disabled and enabled again", [&] {
         Timer->SetEnabled(false);
         Timer->SetEnabled(true);
       }},
      {"interval changed and changed back", [&] {
         Timer->SetInterval(30000);
         Timer->SetInterval(60000);
       }},
  };
  Start(60000);
  for (const auto& C : Changes) {
    SCOPED_TRACE(C.What);
    SleepMs(50);  // the worker takes the last change and waits out the interval
    C.Change();   // both steps before the worker looks again
    SleepMs(50);
    EXPECT_EQ(Queue->QueuedCount(), 0) << "a tick came before a full interval passed";
  }
  EXPECT_EQ(Probe.Calls, 0);
}

TEST_F(ThreadTimer, ADetachedTimerIgnoresEveryChange) {
  Start(2);
  const int32_t Id = Timer->EventId();
  Timer->Detach();
  EXPECT_FALSE(Timer->Attached());
  EXPECT_FALSE(Timer->HasWorker());
  Timer->SetInterval(3);
  Timer->SetEnabled(false);
  Timer->SetEnabled(true);
  EXPECT_FALSE(Timer->HasWorker());
  EXPECT_EQ(Queue->AllocEventId(), Id) << "its event id was given back";
}

namespace {
class TimerFactory : public TAppTest {};
}  // namespace

TEST_F(TimerFactory, TheEndOfTheLoopStopsItsTimersBeforeTheWindowGoes) {
  TRef<TCustomTimer> T = CreateTimer();
  auto* Made = dynamic_cast<TThreadTimer*>(T.Get());
  ASSERT_NE(Made, nullptr);
  TTickProbe Probe;
  Probe.Action = [&](int) { App->Terminate(); };
  T->SetOnTimer(Probe.Method());
  T->SetInterval(2);
  T->SetEnabled(true);
  struct TAtEventZero {
    TThreadTimer* Timer;
    TWindowHandle Window;
    bool Ran = false, Attached = true, Worker = true, WindowAlive = false;
    void Handle(TCustomEventList*, int32_t, TRefObject*) {
      Ran = true;
      Attached = Timer->Attached();
      Worker = Timer->HasWorker();
      WindowAlive = WndAPI()->IsWindow(Window);
    }
  } AtZero{Made, App->Handle()};
  App->AddHandler(0, MakeMethod<&TAtEventZero::Handle>(&AtZero));  // after the timer's
  App->Run();
  EXPECT_GE(Probe.Calls, 1);
  EXPECT_TRUE(Probe.AllOnMain);
  ASSERT_TRUE(AtZero.Ran);
  EXPECT_FALSE(AtZero.Attached);
  EXPECT_FALSE(AtZero.Worker) << "the worker had ended";
  EXPECT_TRUE(AtZero.WindowAlive);
  T = nullptr;
  EXPECT_EQ(WaitActiveThreads(10000), 0);
}

TEST(ThreadTimerWithoutQueue, IsAnAssertion) {
  EXPECT_EQ(AssertTextOf([] { new TThreadTimer(nullptr, -1, -1); }), u"TThreadTimer: no application");
}

TEST(TimerFactoryHook, MissingFactoryIsAnAssertion) {
  const TCreateTimerProc Saved = CreateTimerHook;
  CreateTimerHook = nullptr;
  EXPECT_EQ(AssertTextOf([] { CreateTimer(); }), u"No timer factory installed");
  CreateTimerHook = Saved;
}
