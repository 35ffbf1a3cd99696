/*
 * Drives a task queue by hand, with the test itself playing the worker, so that the order of
 * taking, adding, cancelling and finishing is fixed. Tasks stay in the list while they are worked
 * on, and a counter marks how many at its front are taken. Access by both sides goes through the
 * queue's monitor. Two tests start real threads to check stopping, one with a worker that reports
 * back and one with a worker that never does.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/Tick.h"
#include "foundation/UTF8.h"
#include "text/ImageTasks.h"

namespace imagetasks_test {

// Records the tasks delivered to their callback.
struct TDeliveries {
  // Names are copied out because the task may be released as soon as WorkerFinish returns.
  std::vector<std::string> Names;
  void Done(TRefObject*, TImageTask* Task, TImage*) { Names.push_back(WideToUTF8(Task->Name)); }
};

// A worker that follows the queue's contract, stepped by the test.
TImageTask* WorkerTake(TImageTaskQueue& Q) {
  TMonitorGuard G(Q);
  // Taken is the index of the first pending task, as entries before it are already with a worker.
  // When it reaches the count, nothing is pending.
  if (Q.Taken >= Q.Queue()->Count()) return nullptr;
  auto* Task = static_cast<TImageTask*>(Q.Queue()->Get(Q.Taken++));
  RefAddRef(Task);  // the worker's own reference while it works
  return Task;
}

// Takes over the reference that WorkerTake added, so each taken task must be passed here once or
// have that reference released in another way.
void WorkerFinish(TImageTaskQueue& Q, TImageTask* Task) {
  TRef<TImageTask> Held(Task);
  TRef<TImageTask> Removed;
  bool Deliver = false;
  {
    TMonitorGuard G(Q);
    // A stopped queue has already emptied its list and reset Taken, so neither may be touched and
    // nothing is delivered.
    if (!Q.Stopped) {
      const int32_t I = Q.Queue()->IndexOf(Task);
      if (I >= 0) {
        Q.Queue()->Delete(I);
        // The removed entry lay before the boundary, so the boundary moves down with it. Otherwise
        // the next pending task would be skipped.
        --Q.Taken;
        Removed.Reset(Task);  // the list's reference
      }
      Deliver = Task->State != tsCancelled;
    }
  }
  // Runs after the guard's block has ended, so the callback is not called with the monitor held.
  // Held still keeps the task alive here.
  if (Deliver && Task->Callback) Task->Callback(nullptr, Task, nullptr);
}

struct TQueueFixture {
  TRef<TImageTaskQueue> Queue = MakeRef<TImageTaskQueue>();
  TDeliveries Delivered;
  void Add(const char16_t* Key, const char16_t* Name) {
    TextTaskQueueAdd(Queue.Get(), MakeMethod<&TDeliveries::Done>(&Delivered), Key, Name, u"shadow:1:2", 1);
  }
  int32_t Count() {
    TMonitorGuard G(*Queue);
    return Queue->Queue()->Count();
  }
};

TEST(ImageTasks, ANewerTaskReplacesThePendingOneOfItsKey) {
  TQueueFixture F;
  F.Add(u"a", u"first");
  F.Add(u"b", u"other");
  F.Add(u"a", u"second");
  ASSERT_EQ(F.Count(), 2);
  auto* Task = static_cast<TImageTask*>(F.Queue->Queue()->Get(1));
  EXPECT_EQ(WideToUTF8(Task->Params), "shadow:1:2");
  EXPECT_EQ(Task->Flag, 1);
  while (TImageTask* T = WorkerTake(*F.Queue)) WorkerFinish(*F.Queue, T);
  // The replacement went to the end of the list and did not inherit the place of "first", so
  // "other" is delivered before it.
  EXPECT_EQ(F.Delivered.Names, (std::vector<std::string>{"other", "second"}));
  EXPECT_EQ(F.Count(), 0);
  EXPECT_EQ(F.Queue->Taken, 0);
  // A task the worker has taken is not replaced: the new one queues behind it.
  F.Add(u"a", u"third");
  TImageTask* Taken = WorkerTake(*F.Queue);
  F.Add(u"a", u"fourth");
  EXPECT_EQ(F.Count(), 2);
  WorkerFinish(*F.Queue, Taken);
  WorkerFinish(*F.Queue, WorkerTake(*F.Queue));
  EXPECT_EQ(F.Delivered.Names.back(), "fourth");
  // The four are other, second, third and fourth. "third" was already taken when "fourth" came, so
  // it is delivered as well.
  EXPECT_EQ(F.Delivered.Names.size(), 4u);
}

TEST(ImageTasks, CancelMarksTakenTasksAndRemovesPendingOnes) {
  TQueueFixture F;
  F.Add(u"a", u"taken");
  TImageTask* Taken = WorkerTake(*F.Queue);
  F.Add(u"a", u"pending");
  F.Add(u"b", u"kept");
  TextTaskQueueCancel(F.Queue.Get(), u"a");
  // A taken task is only marked, since the worker still holds it and Taken counts it. WorkerFinish
  // removes it later and sees by the state that it must not deliver.
  EXPECT_EQ(Taken->State, tsCancelled);
  ASSERT_EQ(F.Count(), 2);  // the taken task stays in the list
  EXPECT_EQ(F.Queue->Queue()->Get(0), Taken);
  EXPECT_EQ(F.Queue->Taken, 1);
  WorkerFinish(*F.Queue, Taken);
  while (TImageTask* T = WorkerTake(*F.Queue)) WorkerFinish(*F.Queue, T);
  EXPECT_EQ(F.Delivered.Names, (std::vector<std::string>{"kept"}));
  TextTaskQueueCancel(F.Queue.Get(), u"nothing");  // an empty queue
  EXPECT_EQ(F.Count(), 0);
}

TEST(ImageTasks, StopEndsTheWorkerAndReleasesTheTasks) {
  {
    TQueueFixture F;
    // This worker takes no tasks. It waits to be told to end and then reports by setting Stopped
    // under the lock, which is what TextTaskQueueStop waits for.
    ASSERT_TRUE(F.Queue->Start([Q = F.Queue.Get()] {
      while (!Q->Terminated()) SleepMs(2);
      TMonitorGuard G(*Q);
      Q->Stopped = true;
    }));
    F.Add(u"a", u"1");
    F.Add(u"b", u"2");
    F.Add(u"c", u"3");
    TRef<TImageTask> Held(WorkerTake(*F.Queue));  // the worker's reference
    // One reference belongs to the list and one to the worker.
    EXPECT_EQ(Held->RefCount(), 2);
    const auto Start = std::chrono::steady_clock::now();
    TextTaskQueueStop(F.Queue.Get());
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(3));
    EXPECT_TRUE(F.Queue->Stopped);
    EXPECT_EQ(F.Count(), 0);
    EXPECT_EQ(F.Queue->Taken, 0);
    // Nothing more is queued or cancelled.
    F.Add(u"d", u"4");
    TextTaskQueueCancel(F.Queue.Get(), u"d");
    EXPECT_EQ(F.Count(), 0);
    EXPECT_EQ(Held->RefCount(), 1);  // the list's reference is gone
    // The thread uses a plain pointer to the queue, so it must have ended before the fixture
    // releases the queue.
    F.Queue->WaitFor(InfiniteWait);
  }
}

std::atomic<uint32_t> FakeNow{0};
// Each reading moves the clock on by 100 ms and returns the new time, so a wait of 500 ms ends
// after a few readings. The counter is atomic because any thread may read the clock.
uint32_t FakeTick() { return FakeNow.fetch_add(100) + 100; }

TEST(ImageTasks, StopGivesUpOnASilentWorkerAfterHalfASecond) {
  TQueueFixture F;
  std::atomic<bool> Release{false};
  ASSERT_TRUE(F.Queue->Start([&Release] {
    while (!Release) SleepMs(2);  // never reports, whatever the queue asks
  }));
  F.Add(u"a", u"1");
  FakeNow = 0;
  const TTickSource32 Saved = SetTickSource(FakeTick);
  const auto Start = std::chrono::steady_clock::now();
  TextTaskQueueStop(F.Queue.Get());
  const auto Took = std::chrono::steady_clock::now() - Start;
  // Read while the fake clock is still installed, as the real one would say nothing about the
  // wait.
  const int64_t Ticked = TickCount64();
  SetTickSource(Saved);
  // Must precede WaitFor, or the thread would loop for ever. The thread reads this local by
  // reference, so it also has to end before the test returns.
  Release = true;
  F.Queue->WaitFor(InfiniteWait);
  EXPECT_TRUE(F.Queue->Stopped);
  EXPECT_EQ(F.Count(), 0);
  // The wait ran on the injected clock until 500 ms had passed on it.
  EXPECT_GE(Ticked, TextTaskStopWaitMs);
  EXPECT_LT(Ticked, TextTaskStopWaitMs + 1000);
  EXPECT_LT(Took, std::chrono::seconds(3));
}

}  // namespace imagetasks_test
