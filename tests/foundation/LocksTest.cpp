/*
 * Checks the locking primitives across real threads: recursion, ownership, time-outs, what happens
 * when an owner thread ends without leaving, and the registry that counts created locks. Recursive
 * locks go through a shared probe that takes an enter and a leave action. Where the order between
 * threads matters, events or a join fix it, so that the checks do not depend on timing. The
 * registry belongs to the whole process, so its test starts from whatever earlier tests left
 * there.
 */
#include "foundation/Locks.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Ref.h"
#include "support/LockProbe.h"

TEST(Locks, RecursiveLocksKeepOtherThreadsOutUntilTheLastLeave) {
  auto Critical = MakeRef<TCriticalSection>();
  ExpectHeldUntilLastLeave([&] { Critical->Enter(); }, [&] { Critical->Leave(); });
  auto Safe = MakeRef<TSafeCriticalSection>();
  ExpectHeldUntilLastLeave([&] { Safe->Enter(); }, [&] { Safe->Leave(); });
  auto Mutex = MakeRef<TMutex>();
  ExpectHeldUntilLastLeave([&] { EXPECT_TRUE(Mutex->Enter()); }, [&] { EXPECT_TRUE(Mutex->Release()); });
  TLockRec Rec;
  LockRecInit(Rec);
  ExpectHeldUntilLastLeave([&] { LockRecEnter(Rec); }, [&] { LockRecLeave(Rec); });
}

TEST(Locks, MutexOfAnEndedOwnerStaysAbandoned) {
  auto Mutex = MakeRef<TMutex>();
  // The join guarantees that the owner has ended before the first wait below.
  std::thread([&] { EXPECT_TRUE(Mutex->Enter()); }).join();  // ends holding it
  bool Abandoned = false;
  // Even an infinite wait returns at once here; a mutex that missed the dead owner would hang the
  // test.
  EXPECT_FALSE(Mutex->WaitFor(InfiniteWait, Abandoned));
  EXPECT_TRUE(Abandoned);
  for (uint32_t Timeout : {0u, 10u, InfiniteWait}) {
    // Cleared each round so that every wait has to report the abandonment itself.
    Abandoned = false;
    EXPECT_FALSE(Mutex->WaitFor(Timeout, Abandoned)) << Timeout;
    EXPECT_TRUE(Abandoned) << Timeout;
  }
  // The same for every other thread.
  std::thread([&] {
    bool A = false;
    EXPECT_FALSE(Mutex->WaitFor(0, A));
    EXPECT_TRUE(A);
  }).join();
}

TEST(Locks, LocksOfAnEndedOwnerAreTakenOver) {
  auto Safe = MakeRef<TSafeCriticalSection>();
  TLockHandle Lock;
  LockCreate(Lock);
  std::thread([&] {
    Safe->Enter();
    LockEnter(Lock);
  }).join();
  // The owner's end alone does not set the flag; the next Enter that takes the lock over does.
  EXPECT_FALSE(Safe->Abandoned());
  Safe->Enter();
  EXPECT_TRUE(Safe->Abandoned());
  Safe->Leave();
  LockEnter(Lock);
  LockLeave(Lock);
  // Both are usable as before.
  ExpectHeldUntilLastLeave([&] { Safe->Enter(); }, [&] { Safe->Leave(); }, 1);
  ExpectHeldUntilLastLeave([&] { LockEnter(Lock); }, [&] { LockLeave(Lock); }, 1);
}

TEST(Locks, MutexWaitTimesOutWhileAnotherThreadHoldsIt) {
  auto Mutex = MakeRef<TMutex>();
  auto Taken = MakeRef<TEvent>();
  auto Done = MakeRef<TEvent>();
  std::thread Holder([&] {
    Mutex->Enter();
    Taken->SetEvent();
    Done->WaitFor(InfiniteWait);
    Mutex->Release();
  });
  // Waits until the holder owns the mutex; without this the probes below could take it first.
  ASSERT_TRUE(Taken->WaitFor(10000));
  // Starts as true to show that a plain time-out sets it to false.
  bool Abandoned = true;
  EXPECT_FALSE(Mutex->WaitFor(0, Abandoned));
  EXPECT_FALSE(Abandoned);
  EXPECT_FALSE(Mutex->WaitFor(20, Abandoned));
  EXPECT_FALSE(Mutex->Release()) << "only the owner releases";
  Done->SetEvent();
  // The holder releases before it ends, so this wait succeeds and reports no abandonment.
  EXPECT_TRUE(Mutex->WaitFor(10000, Abandoned));
  EXPECT_FALSE(Abandoned);
  EXPECT_TRUE(Mutex->Release());
  Holder.join();
}

TEST(Locks, EventIsManualReset) {
  auto Event = MakeRef<TEvent>();
  EXPECT_FALSE(Event->WaitFor(0));
  EXPECT_FALSE(Event->WaitFor(10));
  EXPECT_TRUE(Event->SetEvent());
  EXPECT_TRUE(Event->WaitFor(0));
  EXPECT_TRUE(Event->WaitFor(InfiniteWait)) << "stays set";
  EXPECT_TRUE(Event->ResetEvent());
  EXPECT_FALSE(Event->WaitFor(0));
  std::vector<std::thread> Waiters;
  for (int I = 0; I < 3; ++I) Waiters.emplace_back([&] { EXPECT_TRUE(Event->WaitFor(InfiniteWait)); });
  // A waiter that starts only after this call also returns, because the event stays set.
  Event->SetEvent();  // wakes every waiter
  for (auto& W : Waiters) W.join();
}

TEST(Locks, LockRegistryGrowsBy16ThenDoubles) {
  const int Before = LockRegistryCount();  // locks other tests of this process registered
  ASSERT_LE(Before, 16);
  EXPECT_EQ(LockRegistryCapacity(), Before == 0 ? 0 : 16);
  // Sized to bring the total to 17: with one lock registered before, the loop creates 15 to reach
  // 16, and the last handle is the 17th that forces the doubling.
  std::vector<TLockHandle> Locks(17 - Before);
  for (int I = Before; I < 16; ++I) LockCreate(Locks[I - Before]);
  EXPECT_EQ(LockRegistryCapacity(), 16);
  LockCreate(Locks.back());
  EXPECT_EQ(LockRegistryCount(), 17);
  EXPECT_EQ(LockRegistryCapacity(), 32);
  EXPECT_NE(Locks.front(), Locks.back());
}

TEST(Locks, CountersAndProcessInformation) {
  auto Counter = MakeRef<TInterlockedCounter>(10);
  std::vector<std::thread> Pool;
  for (int T = 0; T < 4; ++T)
    Pool.emplace_back([&] {
      for (int I = 0; I < 1000; ++I) Counter->Increment();
    });
  for (auto& T : Pool) T.join();
  // 10 plus 4 times 1000 is 4010, and Increment returns the value after adding. A lost update
  // would make it smaller.
  EXPECT_EQ(Counter->Increment(), 4011);

  int A = 1, B = 2;
  void* Target = &A;
  // The arguments are target, new value, comparand. The old value is returned either way, so
  // success shows as a result equal to the comparand.
  EXPECT_EQ(AtomicCmpXchgPtr(Target, &B, &B), &A) << "no exchange when the comparand differs";
  EXPECT_EQ(Target, &A);
  EXPECT_EQ(AtomicCmpXchgPtr(Target, &B, &A), &A);
  EXPECT_EQ(Target, &B);

  EXPECT_GE(ProcessorCount(), 1);
  EXPECT_TRUE(IsMainThread());
  std::thread([] { EXPECT_FALSE(IsMainThread()); }).join();

  const uint32_t Start = MillisSinceStart();
  SysSleep(15);
  // The unsigned difference stays right if the counter wraps, and the bound of 14 leaves one
  // millisecond for clock rounding.
  EXPECT_GE(MillisSinceStart() - Start, 14u);
}
