/*
 * Checks how a TThread starts, restarts, fails, is torn down and takes a priority, by running
 * small bodies given by each test on real threads. Test and body steer each other through TEvent
 * objects: one tells the test that the body was reached, another holds the body until the test
 * lets it go. The event passed as Gone is set from the destructor, which makes the deletion of an
 * object visible from outside. Waits of 10000 ms only bound a failing run, while waits of 0 or 20
 * ms that must time out show a thread still at work.
 */
#include "foundation/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "foundation/Ref.h"
#include "foundation/Stream.h"
#include "foundation/TextConv.h"
#include "support/LinesLog.h"

namespace {

// A thread whose work the test gives; Gone is set when the object is deleted.
class TTestThread : public TThread {
 public:
  using TBody = std::function<void(TTestThread&)>;
  TTestThread(std::u16string Name, TBody Body, TRef<TEvent> Gone = {})
      : TThread(std::move(Name)), FBody(std::move(Body)), FGone(std::move(Gone)) {}
  std::atomic<int> Runs{0};

 protected:
  ~TTestThread() override {
    // Gone is optional, so the reference may be empty. The destructor's body runs before the
    // members are destroyed, so FGone still holds the event here.
    if (FGone) FGone->SetEvent();
  }
  void Execute() override {
    // Counted before the body runs, so a run whose body throws counts too.
    ++Runs;
    FBody(*this);
  }

 private:
  TBody FBody;
  TRef<TEvent> FGone;
};

// An object whose teardown fails.
class TFailingTeardown : public TRefObject {
 public:
  void Dispose() override {
    TRefObject::Dispose();
    throw std::runtime_error("teardown failed");
  }
};

}  // namespace

TEST(Thread, ReleaseSwallowingReportsAFailedTeardown) {
  TLinesLog* Log = InstallLinesLog();
  auto Kept = MakeRef<TEvent>();
  // Two references now: the one in Kept and this extra one. The release below takes the count back
  // to 1, so nothing is torn down and nothing is logged.
  RefAddRef(Kept.Get());
  ReleaseSwallowing(Kept.Get(), "Worker end");
  EXPECT_EQ(Kept->RefCount(), 1);
  EXPECT_EQ(Log->Lines().size(), 0u);

  EXPECT_NO_THROW(ReleaseSwallowing(new TFailingTeardown, "Worker end"));
  ASSERT_EQ(Log->Lines().size(), 1u);
  // rfind with position 0 can match only at the very start, so this is a test for the prefix.
  EXPECT_EQ(Log->Lines()[0].rfind(u"Worker end: ", 0), 0u) << ToUtf8(Log->Lines()[0]);
  EXPECT_TRUE(Log->Has(u"TFailingTeardown\" Disposing"));
}

TEST(Thread, StartIsRefusedWhileRunningAndRunsAgainAfterTheEnd) {
  auto Release = MakeRef<TEvent>();
  auto T = MakeRef<TTestThread>(u"worker", [&](TTestThread&) { Release->WaitFor(InfiniteWait); });
  EXPECT_TRUE(T->WaitFor(0)) << "a thread never started counts as ended";
  EXPECT_FALSE(T->IsRunning());

  ASSERT_TRUE(T->Start());
  EXPECT_FALSE(T->Start());
  EXPECT_TRUE(T->IsRunning());
  EXPECT_FALSE(T->WaitFor(0));
  EXPECT_FALSE(T->WaitFor(20));
  Release->SetEvent();
  EXPECT_TRUE(T->WaitFor(10000));
  EXPECT_TRUE(T->WaitFor(0));
  EXPECT_TRUE(T->WaitFor(0)) << "stays ended";
  EXPECT_FALSE(T->IsRunning());
  EXPECT_EQ(T->ExitCode(), 0);

  // Nobody sets Release a second time: this run can end only because the event stayed set after
  // the first one.
  ASSERT_TRUE(T->Start());
  EXPECT_TRUE(T->WaitFor(10000));
  EXPECT_EQ(T->Runs.load(), 2);
}

TEST(Thread, StartClearsTerminated) {
  auto T = MakeRef<TTestThread>(u"poller", [](TTestThread& Self) {
    while (!Self.Terminated()) SleepMs(1);
  });
  ASSERT_TRUE(T->Start());
  T->Terminate();
  EXPECT_TRUE(T->WaitFor(10000));
  EXPECT_TRUE(T->Terminated());
  ASSERT_TRUE(T->Start());
  EXPECT_FALSE(T->Terminated());
  // Had Start kept the old flag, the poller would leave its loop at once and this wait would
  // succeed.
  EXPECT_FALSE(T->WaitFor(20)) << "the new run polls a cleared flag";
  T->Terminate();
  EXPECT_TRUE(T->WaitFor(10000));
}

TEST(Thread, ExceptionInExecuteIsLoggedAndEndsOnlyTheThread) {
  TLinesLog* Log = InstallLinesLog();
  std::atomic<int> Kind{0};
  auto T = MakeRef<TTestThread>(u"thrower", [&](TTestThread&) {
    if (Kind == 0) throw EStreamReadError();
    if (Kind == 1) throw 42;
  });
  ASSERT_TRUE(T->Start());
  ASSERT_TRUE(T->WaitFor(10000));
  EXPECT_EQ(T->ExitCode(), 1);
  EXPECT_TRUE(Log->Has(u"Thread \"thrower\": EStreamReadError: Ostrel Exception: \"EStreamReadError\""));

  Kind = 1;
  ASSERT_TRUE(T->Start());
  ASSERT_TRUE(T->WaitFor(10000));
  EXPECT_EQ(T->ExitCode(), 1);
  EXPECT_TRUE(Log->Has(u"Thread \"thrower\": unknown exception"));

  // With 2 the body returns normally, so 0 here shows that the 1 of the failed run before is not
  // carried over.
  Kind = 2;
  ASSERT_TRUE(T->Start());
  ASSERT_TRUE(T->WaitFor(10000));
  EXPECT_EQ(T->ExitCode(), 0);
}

TEST(Thread, TeardownLeavesAThreadThatIgnoresTerminateAfterTheStopTimeout) {
  TLinesLog* Log = InstallLinesLog();
  auto Entered = MakeRef<TEvent>();
  auto Release = MakeRef<TEvent>();
  auto Gone = MakeRef<TEvent>();
  std::atomic<bool> SawTerminate{false};
  // A bare pointer, because Free gives up the test's only reference: T must not be used after that
  // call, and the object's end is watched through Gone.
  auto* T = new TTestThread(
      u"stubborn",
      [&, Entered, Release](TTestThread& Self) {
        Entered->SetEvent();
        Release->WaitFor(InfiniteWait);  // ignores Terminated
        SawTerminate = Self.Terminated();
      },
      Gone);
  ASSERT_TRUE(T->Start());
  ASSERT_TRUE(Entered->WaitFor(10000));

  const auto Before = std::chrono::steady_clock::now();
  T->Free();
  const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Before).count();
  // The lower bound, 10 ms under the 3000 ms of the log text, shows that Free really waited; the
  // upper one leaves room for a slow machine.
  EXPECT_GE(Ms, 2990);
  EXPECT_LT(Ms, 30000);
  EXPECT_TRUE(Log->Has(u"Thread \"stubborn\" did not stop within 3000 ms"));
  EXPECT_FALSE(Gone->WaitFor(0)) << "the object lives while its thread runs";

  Release->SetEvent();
  EXPECT_TRUE(Gone->WaitFor(10000)) << "the thread's end deletes the object";
  EXPECT_TRUE(SawTerminate.load());
}

TEST(Thread, ThreadThatDropsItsOwnObjectDoesNotWaitForItself) {
  TLinesLog* Log = InstallLinesLog();
  auto Gone = MakeRef<TEvent>();
  auto Go = MakeRef<TEvent>();
  auto* T = new TTestThread(
      u"self", [Go](TTestThread& Self) {
        Go->WaitFor(InfiniteWait);
        Self.Free();  // the last reference: teardown runs on this very thread
      },
      Gone);
  ASSERT_TRUE(T->Start());
  // Set only once Start has returned, so the body cannot free the object while Start is still
  // working on it.
  Go->SetEvent();
  EXPECT_TRUE(Gone->WaitFor(10000));
  EXPECT_FALSE(Log->Has(u"did not stop")) << "teardown did not wait for its own thread";
  EXPECT_EQ(Log->Lines().size(), 0u) << "nothing went wrong";
}

TEST(Thread, PriorityIsAppliedAtStartAndWhileRunning) {
  auto Running = MakeRef<TEvent>();
  auto Release = MakeRef<TEvent>();
  auto T = MakeRef<TTestThread>(u"low", [&](TTestThread&) {
    Running->SetEvent();
    Release->WaitFor(InfiniteWait);
  });
  EXPECT_TRUE(T->SetPriority(tpBelowNormal));
  ASSERT_TRUE(T->Start());
  // The body must be running before the priority is read, or the system would have no running
  // thread to report on.
  ASSERT_TRUE(Running->WaitFor(10000));
  EXPECT_EQ(T->GetPriority(), tpBelowNormal) << "as the system reports it for the running thread";
  EXPECT_TRUE(T->SetPriority(tpLowest));  // lowering needs no privilege
  EXPECT_EQ(T->GetPriority(), tpLowest);
  Release->SetEvent();
  EXPECT_TRUE(T->WaitFor(10000));
}
