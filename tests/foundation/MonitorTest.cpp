#include "foundation/Monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/Ref.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"
#include "support/LockProbe.h"
#include "tests/appframe/FakeClock.h"

namespace {

// An active monitor that reports its deletion.
class TWorkMonitor : public TActiveMonitor {
 public:
  explicit TWorkMonitor(TRef<TEvent> Gone = {}) : FGone(std::move(Gone)) {}

 protected:
  ~TWorkMonitor() override {
    if (FGone) FGone->SetEvent();
  }

 private:
  TRef<TEvent> FGone;
};

// Data that reports its deletion.
class TLetter : public TRefObject {
 public:
  explicit TLetter(std::atomic<int>* Deleted) : FDeleted(Deleted) {}

 protected:
  ~TLetter() override { ++*FDeleted; }

 private:
  std::atomic<int>* FDeleted;
};

// Keeps what it accepts; refuses messages below 0 and fails on 1000.
class TTestBox : public TPostBox {
 public:
  bool Send(int32_t, TRefObject*) override { return false; }
  std::vector<TRef<TRefObject>> Kept;
  int Closes = 0;

 protected:
  bool Accept(int32_t Msg, TRefObject* Data) override {
    if (Msg == 1000) throw std::runtime_error("box broken");
    if (Msg < 0) return false;
    Kept.emplace_back(Data);
    return true;
  }
  void DoClose() override { ++Closes; }
};

int64_t MsSince(std::chrono::steady_clock::time_point T) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - T).count();
}

}  // namespace

TEST(Monitor, EnteredThreeTimesKeepsAnotherThreadOutUntilLeftThreeTimes) {
  auto M = MakeRef<TMonitor>();
  ExpectHeldUntilLastLeave([&] { M->Enter(); }, [&] { M->Leave(); }, 3);
}

TEST(Monitor, WaitReturnsAfterAnotherThreadEntered) {
  auto M = MakeRef<TMonitor>();
  auto Waiting = MakeRef<TEvent>();
  bool Ready = false;  // guarded by the monitor
  std::thread Waiter([&] {
    M->Enter();
    M->Enter();  // Wait gives up every level and takes them back
    Waiting->SetEvent();
    while (!Ready) M->Wait();
    M->Leave();
    M->Leave();
  });
  ASSERT_TRUE(Waiting->WaitFor(10000));
  M->Enter();  // gets in only once the waiter let go inside Wait
  Ready = true;
  M->Leave();
  Waiter.join();
  // The waiter left both levels: the monitor is free again.
  ExpectHeldUntilLastLeave([&] { M->Enter(); }, [&] { M->Leave(); }, 1);
}

// Misuse is an assertion that leaves the monitor as it was: Leave without Enter used to
// leave the lock held for ever, and Wait outside the monitor to block for ever.
TEST(Monitor, LeaveWaitAndSleepOutsideTheMonitorAreAssertionsThatChangeNothing) {
  auto M = MakeRef<TMonitor>();
  const std::u16string Tail = u": the calling thread has not entered the monitor";
  EXPECT_EQ(AssertTextOf([&] { M->Leave(); }), u"TMonitor.Leave" + Tail);
  EXPECT_EQ(AssertTextOf([&] { M->Wait(); }), u"TMonitor.Wait" + Tail);
  EXPECT_EQ(AssertTextOf([&] { M->SleepUnlocked(1); }), u"TMonitor.SleepUnlocked" + Tail);
  EXPECT_FALSE(M->EnteredByCaller());
  ExpectHeldUntilLastLeave([&] { M->Enter(); }, [&] { M->Leave(); }, 2);

  // Held by another thread: a stray Leave here neither frees it nor changes its depth.
  auto Entered = MakeRef<TEvent>(), Release = MakeRef<TEvent>();
  std::thread Holder([&] {
    M->Enter();
    Entered->SetEvent();
    Release->WaitFor(10000);
    M->Leave();
  });
  ASSERT_TRUE(Entered->WaitFor(10000));
  EXPECT_EQ(AssertTextOf([&] { M->Leave(); }), u"TMonitor.Leave" + Tail);
  EXPECT_EQ(AssertTextOf([&] { M->Wait(); }), u"TMonitor.Wait" + Tail);
  Release->SetEvent();
  Holder.join();
  ExpectHeldUntilLastLeave([&] { M->Enter(); }, [&] { M->Leave(); }, 3);
}

TEST(Monitor, ActiveMonitorRunsOneWorkerUntilTerminated) {
  auto M = MakeRef<TWorkMonitor>();
  EXPECT_EQ(M->State(), asIdle);
  EXPECT_TRUE(M->WaitFor(0)) << "nothing runs";
  EXPECT_EQ(M->WorkerThread(), nullptr);
  auto Looping = MakeRef<TEvent>();
  ASSERT_TRUE(M->Start([&] {
    while (!M->Terminated()) {
      Looping->SetEvent();
      SleepMs(1);
    }
  }));
  EXPECT_FALSE(M->Start([] {})) << "one worker at a time";
  EXPECT_EQ(M->State(), asRunning);
  EXPECT_EQ(ActiveThreadCount(), 1);
  ASSERT_TRUE(Looping->WaitFor(10000));
  // The reader reaches the running worker: lowering its priority is allowed to any process.
  TThread* Worker = M->WorkerThread();
  ASSERT_NE(Worker, nullptr);
  EXPECT_TRUE(Worker->SetPriority(tpLowest));
  EXPECT_EQ(Worker->GetPriority(), tpLowest);
  EXPECT_FALSE(M->WaitFor(30));
  M->Terminate();
  EXPECT_TRUE(M->WaitFor(InfiniteWait));
  EXPECT_EQ(M->State(), asFinished);
  EXPECT_FALSE(M->Start([] {})) << "the finished worker is kept until teardown";
  M = nullptr;
  EXPECT_EQ(WaitActiveThreads(10000), 0);
}

// A worker asked to end counts as ending (once, however often it is asked) until its thread
// object is gone, and by then so is what its procedure and its monitor held. A monitor never
// started and a worker running unasked count as none.
TEST(Monitor, AStoppedWorkerCountsAsEndingUntilItAndWhatItHeldAreGone) {
  auto Unstarted = MakeRef<TWorkMonitor>();
  Unstarted->Terminate();
  EXPECT_EQ(EndingActiveThreadCount(), 0) << "no worker was started";

  std::atomic<int> Deleted{0};
  auto Gone = MakeRef<TEvent>();
  auto Running = MakeRef<TEvent>();
  auto Release = MakeRef<TEvent>();
  auto M = MakeRef<TWorkMonitor>(Gone);
  // The worker ends only when released, whatever Terminated says: a worker slow to end.
  ASSERT_TRUE(M->Start([Running, Release, Held = MakeRef<TLetter>(&Deleted)] {
    Running->SetEvent();
    Release->WaitFor(InfiniteWait);
  }));
  ASSERT_TRUE(Running->WaitFor(10000));
  EXPECT_EQ(EndingActiveThreadCount(), 0) << "running, not asked to end";
  M->Terminate();
  M->Terminate();
  EXPECT_EQ(EndingActiveThreadCount(), 1) << "asked twice, one worker";
  // The owner lets go; the worker keeps its monitor until it ends.
  M = nullptr;
  EXPECT_EQ(EndingActiveThreadCount(), 1);
  EXPECT_FALSE(Gone->WaitFor(0));
  EXPECT_EQ(Deleted, 0);

  Release->SetEvent();
  for (int I = 0; I < 60000 && EndingActiveThreadCount() != 0; ++I) SleepMs(1);
  EXPECT_EQ(EndingActiveThreadCount(), 0) << "the worker ended";
  EXPECT_TRUE(Gone->WaitFor(0)) << "its monitor went before";
  EXPECT_EQ(Deleted, 1) << "and what its procedure held";
  EXPECT_EQ(WaitActiveThreads(10000), 0);
}

TEST(Monitor, FiniteWaitSleepsItsRemainingTimeInOneGo) {
  // The finite waits' clock stands at 0 until the test moves it: the wait's time is not up
  // before the worker ended, however late a busy machine lets it end.
  TFakeClock Clock(&SetFiniteWaitClock);
  auto M = MakeRef<TWorkMonitor>();
  auto Go = MakeRef<TEvent>();
  ASSERT_TRUE(M->Start([Go] { Go->WaitFor(InfiniteWait); }));
  std::atomic<bool> Answer{false};
  std::chrono::steady_clock::time_point Returned;
  std::thread Waiter([&] {
    Answer = M->WaitFor(100);
    Returned = std::chrono::steady_clock::now();
  });
  // The wait noted its start and looked at the time: it sleeps its 100 ms now, and only then
  // is the worker let go.
  ASSERT_TRUE(Clock.WaitReads(2));
  const auto Asleep = Clock.LastReadAt();
  Go->SetEvent();
  // The worker's end enters the monitor, which the sleeping wait has let go of.
  for (int I = 0; I < 10000 && M->State() == asRunning; ++I) SleepMs(1);
  Clock.Advance(100);
  Waiter.join();
  EXPECT_TRUE(Answer) << "the worker ended during the wait";
  EXPECT_EQ(M->State(), asFinished);
  // The worker's end did not cut the sleep short: the wait returned a whole 100 ms after it
  // went to sleep.
  EXPECT_GE(Returned - Asleep, std::chrono::milliseconds(100));
}

TEST(Monitor, WorkerThatRaisesStillFinishes) {
  TLinesLog* Log = InstallLinesLog();
  auto Gone = MakeRef<TEvent>();
  auto* M = new TWorkMonitor(Gone);
  ASSERT_TRUE(M->Start([] { throw std::runtime_error("worker failed"); }));
  EXPECT_TRUE(M->WaitFor(InfiniteWait));
  EXPECT_EQ(M->State(), asFinished);
  M->Free();
  EXPECT_TRUE(Gone->WaitFor(10000));
  EXPECT_TRUE(Log->WaitForLine(u"Thread \"ActiveThread:TWorkMonitor\": runtime_error: worker failed"));
  EXPECT_EQ(ActiveThreadCount(), 0);
}

TEST(Monitor, WorkerThatDropsTheLastReferenceTearsTheMonitorDown) {
  TLinesLog* Log = InstallLinesLog();
  auto Gone = MakeRef<TEvent>();
  auto Go = MakeRef<TEvent>();
  auto* M = new TWorkMonitor(Gone);
  ASSERT_TRUE(M->Start([Go] { Go->WaitFor(InfiniteWait); }));
  M->Free();  // the worker's reference keeps it
  EXPECT_FALSE(Gone->WaitFor(0));
  Go->SetEvent();
  EXPECT_TRUE(Gone->WaitFor(10000)) << "torn down on the worker";
  EXPECT_EQ(WaitActiveThreads(10000), 0);
  EXPECT_EQ(Log->Lines().size(), 0u) << "no stop time-out, no exception";
}

TEST(Monitor, WaitActiveThreadsGivesUpAfterItsTimeout) {
  auto Go = MakeRef<TEvent>();
  auto M = MakeRef<TWorkMonitor>();
  ASSERT_TRUE(M->Start([Go] { Go->WaitFor(InfiniteWait); }));
  const auto Before = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitActiveThreads(0), 1);
  EXPECT_EQ(WaitActiveThreads(30), 1);
  EXPECT_GE(MsSince(Before), 30);
  Go->SetEvent();
  M->WaitWhileRunning();
  EXPECT_EQ(ActiveThreadCount(), 1) << "counted until the monitor is torn down";
  M = nullptr;
  EXPECT_EQ(WaitActiveThreads(0), 0);
}

TEST(PostBox, RefusedDataIsReleasedAtOnce) {
  std::atomic<int> Deleted{0};
  auto Box = MakeRef<TTestBox>();
  EXPECT_TRUE(Box->Post(1, new TLetter(&Deleted)));
  EXPECT_TRUE(Box->Post(2, nullptr));
  EXPECT_FALSE(Box->Post(-1, new TLetter(&Deleted))) << "Accept refused it";
  EXPECT_EQ(Deleted.load(), 1);
  EXPECT_EQ(Box->Kept.size(), 2u);

  EXPECT_FALSE(Box->Closed());
  Box->Close();
  Box->Close();
  EXPECT_TRUE(Box->Closed());
  EXPECT_EQ(Box->Closes, 1);
  EXPECT_FALSE(Box->Post(3, new TLetter(&Deleted))) << "closed";
  EXPECT_EQ(Deleted.load(), 2);
  EXPECT_EQ(Box->Kept.size(), 2u);
  Box = nullptr;
  EXPECT_EQ(Deleted.load(), 3) << "the kept letter goes with the box";
}

TEST(PostBox, FailingAcceptReleasesTheDataAndPassesTheErrorOn) {
  std::atomic<int> Deleted{0};
  auto Box = MakeRef<TTestBox>();
  EXPECT_THROW(Box->Post(1000, new TLetter(&Deleted)), std::runtime_error);
  EXPECT_EQ(Deleted.load(), 1);
  // The monitor was left: the box takes posts from any thread again.
  std::thread([&] { EXPECT_TRUE(Box->Post(1, nullptr)); }).join();
  EXPECT_EQ(Box->Kept.size(), 1u);
}
