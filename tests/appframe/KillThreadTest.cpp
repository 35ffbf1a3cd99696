#include "appframe/KillThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "foundation/Tick.h"
#include "support/DebugOutputShown.h"

namespace {

using testing::HasSubstr;

// The teardowns the kill thread performed: the tags in order, and the threads they ran on.
struct TTeardowns {
  std::mutex Lock;
  std::vector<int> Tags;
  std::vector<std::thread::id> Threads;
  TRef<TEvent> Changed = MakeRef<TEvent>();
  void Add(int Tag) {
    {
      std::lock_guard<std::mutex> G(Lock);
      Tags.push_back(Tag);
      Threads.push_back(std::this_thread::get_id());
    }
    Changed->SetEvent();
  }
  bool Has(int Tag) {
    std::lock_guard<std::mutex> G(Lock);
    return std::find(Tags.begin(), Tags.end(), Tag) != Tags.end();
  }
  // Waits until the object Tag was torn down.
  bool WaitFor(int Tag) {
    return WaitUntil([&] { return Has(Tag); });
  }
};

// An object that records its teardown and may raise from it.
class TVictim : public TRefObject {
 public:
  TVictim(TTeardowns* Log, int Tag, bool Raise = false) : FLog(Log), FTag(Tag), FRaise(Raise) {}
  void Dispose() override {
    FLog->Add(FTag);
    TRefObject::Dispose();
    if (FRaise) throw std::runtime_error("teardown broke");
  }

 private:
  TTeardowns* FLog;
  int FTag;
  bool FRaise;
};

// A worker monitor that runs until Go is set and records its teardown.
class TWorker : public TActiveMonitor {
 public:
  TWorker(TTeardowns* Log, int Tag) : FLog(Log), FTag(Tag) {}
  TRef<TEvent> Go = MakeRef<TEvent>();
  bool Run() {
    TRef<TEvent> G = Go;
    return Start([G] { G->WaitFor(InfiniteWait); });
  }
  void Dispose() override {
    FLog->Add(FTag);
    TActiveMonitor::Dispose();
  }

 private:
  TTeardowns* FLog;
  int FTag;
};

// Stops the kill thread and waits until it is torn down (its worker may let go last), when
// Others worker monitors stay alive.
void StopKillThread(TKillThread* K, int32_t Others = 0) {
  K->Terminate();
  K->Free();
  ASSERT_TRUE(WaitUntil([&] { return ActiveThreadCount() == Others; }));
}

class KillThread : public testing::Test {
 protected:
  void SetUp() override {
    Log = InstallLinesLog();
    testing::internal::CaptureStderr();
  }
  // The debugger output so far (ends the capture).
  std::string DebugText() {
    if (!FCapturing) return FText;
    FCapturing = false;
    FText = testing::internal::GetCapturedStderr();
    return FText;
  }
  void TearDown() override { DebugText(); }

  TDebugOutputShown Shown;
  TLinesLog* Log = nullptr;
  TTeardowns Gone;

 private:
  bool FCapturing = true;
  std::string FText;
};

}  // namespace

TEST_F(KillThread, FreesWhatItIsGivenOnItsOwnThreadInOrder) {
  auto* K = new TKillThread(20);
  auto* Stopped = new TWorker(&Gone, 2);
  ASSERT_TRUE(Stopped->Run());
  Stopped->Go->SetEvent();
  Stopped->WaitWhileRunning();
  // The worker lets go of its own reference just after it reports its end; until then the
  // last release (and so the tag) would happen on the worker, out of the order given below.
  for (int I = 0; I < 500 && Stopped->RefCount() > 1; ++I) SleepMs(10);
  ASSERT_EQ(Stopped->RefCount(), 1);
  auto* Idle = new TWorker(&Gone, 3);  // never started
  K->KillObject(new TVictim(&Gone, 1));
  K->KillMonitor(Stopped);
  K->KillMonitor(Idle);
  K->KillMonitor(new TVictim(&Gone, 4));  // no monitor: freed at once
  K->KillObject(new TVictim(&Gone, 5));
  ASSERT_TRUE(Gone.WaitFor(5));
  EXPECT_EQ(K->PendingMonitors(), 0);
  StopKillThread(K);
  std::lock_guard<std::mutex> G(Gone.Lock);
  EXPECT_EQ(Gone.Tags, (std::vector<int>{1, 2, 3, 4, 5}));
  for (std::thread::id T : Gone.Threads) EXPECT_NE(T, std::this_thread::get_id());
}

TEST_F(KillThread, AMonitorThatOutlivesItsTimeoutIsParkedAndFreedByTheNextSweep) {
  auto* K = new TKillThread(20);
  TRef<TWorker> Slow = MakeRef<TWorker>(&Gone, 1);  // the test's own reference
  ASSERT_TRUE(Slow->Run());
  K->KillMonitor(ShareRef(Slow.Get()).Detach());
  K->KillObject(new TVictim(&Gone, 2));
  ASSERT_TRUE(Gone.WaitFor(2)) << "the monitor was waited for first, then parked";
  EXPECT_EQ(Slow->RefCount(), 3) << "held by the test, its worker and the wait list";

  Slow->Go->SetEvent();
  Slow->WaitWhileRunning();
  K->KillObject(new TVictim(&Gone, 3));  // wakes the kill thread: it sweeps first
  ASSERT_TRUE(Gone.WaitFor(3));
  ASSERT_TRUE(WaitUntil([&] { return Slow->RefCount() == 1; })) << "the sweep let go of it";
  EXPECT_FALSE(Gone.Has(1));
  Slow = nullptr;
  EXPECT_TRUE(Gone.Has(1));
  StopKillThread(K);
  EXPECT_THAT(DebugText(), HasSubstr("WaitList.Count 0\n"));
  EXPECT_THAT(DebugText(), testing::Not(HasSubstr("Kill Thread Free")));
}

TEST_F(KillThread, ATeardownThatRaisesDoesNotStopIt) {
  auto* K = new TKillThread(20);
  K->KillObject(new TVictim(&Gone, 1, true));
  K->KillObject(new TVictim(&Gone, 2));
  ASSERT_TRUE(Gone.WaitFor(2));
  StopKillThread(K);
  EXPECT_THAT(DebugText(), HasSubstr("Kill Item Exception at xqVykThreads.TKillThread.Thread\n"));
  EXPECT_TRUE(Log->Has(u"Unhandled Exception at \"TVictim\" Disposing"));
}

TEST_F(KillThread, MonitorsStillParkedAtTheEndAreReportedAndLetGo) {
  auto* K = new TKillThread(20);
  auto* Stuck = new TWorker(&Gone, 1);
  ASSERT_TRUE(Stuck->Run());
  TRef<TEvent> Go = Stuck->Go;
  K->KillMonitor(Stuck);
  K->KillObject(new TVictim(&Gone, 2));
  ASSERT_TRUE(Gone.WaitFor(2));
  StopKillThread(K, 1);
  EXPECT_THAT(DebugText(), HasSubstr("????????????? Kill Thread Free 1\n"));
  EXPECT_FALSE(Gone.Has(1)) << "still running";
  Go->SetEvent();
  EXPECT_TRUE(Gone.WaitFor(1)) << "torn down by its own worker once it ended";
  EXPECT_EQ(WaitActiveThreads(10000), 0);
}
