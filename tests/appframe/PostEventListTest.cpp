/*
 * Runs a message queue on the test thread and checks the order of its events, who owns their
 * parameters, and what survives refusals and exceptions. Handlers and notifiers append to one
 * shared trace, so a test compares a single ordered list of calls. Events enter by Post or Send;
 * queued ones run only when the test calls ProcessNext or ProcessAll. Tracked parameters count
 * their own destruction in a shared counter, which shows when the queue frees what it was given.
 */
#include "appframe/PostEventList.h"

#include <gtest/gtest.h>

#include <climits>
#include <condition_variable>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "TestQueue.h"
#include "foundation/NumberText.h"
#include "foundation/TextConv.h"

namespace post_event_list_test {  // own scope: other files of the unity batch use the same helper names

namespace {

// Records every call (handlers and notifiers) into one trace.
struct TTrace {
  // Held while a worker may still be running. The final assertions read Lines without it, after
  // the worker has been joined.
  std::mutex Lock;
  std::vector<std::string> Lines;
  void Add(const std::string& S) {
    std::lock_guard<std::mutex> G(Lock);
    Lines.push_back(S);
  }
};

struct THandler {
  TTrace* Trace;
  std::string Name;
  std::function<void(TRefObject*)> Action;
  void Handle(TCustomEventList*, int32_t Id, TRefObject* Param) {
    Trace->Add(Name + ":" + std::to_string(Id));
    // Runs after the trace line is written, so an action that throws still leaves its call in the
    // trace.
    if (Action) Action(Param);
  }
  // The method holds this object's address: the handler must stay where it is, and no event may be
  // dispatched once it is out of scope. The fixture's queue lives longer than the handlers local
  // to a test.
  TEventMethod Method() { return MakeMethod<&THandler::Handle>(this); }
};

struct TNotifyProbe {
  TTrace* Trace;
  std::string Name;
  std::function<void()> Action;
  void Notify(int32_t Kind, int32_t Code, TRefObject* Param) {
    // A parameter shows only as a suffix: event 4 with one gives "N1 before 4 +param", without one
    // "N1 before 4".
    Trace->Add(Name + (Kind == nkBefore ? " before " : " after ") + std::to_string(Code) + (Param ? " +param" : ""));
    if (Action) Action();
  }
};

class PostEventList : public testing::Test {
 protected:
  void SetUp() override { Log = InstallLinesLog(); }
  // A notifier of Queue that reports to Probe.
  TEventNotifier* NewNotifier(TNotifyProbe& Probe) {
    // Building the notifier links it into the queue's chain. The caller owns the result, and Probe
    // must outlive it.
    auto* N = new TEventNotifier(Queue.Get());
    N->Method = MakeMethod<&TNotifyProbe::Notify>(&Probe);
    return N;
  }

  TLinesLog* Log = nullptr;
  // Declared before Disposed and therefore destroyed after it, so a test has to empty the queue of
  // tracked parameters before it ends.
  TRef<TTestQueue> Queue = MakeRef<TTestQueue>();
  TTrace Trace;
  std::atomic<int> Disposed{0};
};

}  // namespace

TEST_F(PostEventList, ItemIdAfterMaxIntIsZero) {
  THandler H{&Trace, "H", {}};
  Queue->AddHandler(1, H.Method());
  Queue->SetNextItemId(INT_MAX - 1);
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(Queue->Post(1, nullptr));
  // The ids run 2147483646, 2147483647, 0: the counter restarts instead of going negative, and 0
  // is an id that can be processed like the others.
  EXPECT_EQ(Queue->Notified(), (std::deque<int32_t>{INT_MAX - 1, INT_MAX, 0}));
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(Queue->ProcessNext());
  EXPECT_EQ(Trace.Lines.size(), 3u);
}

TEST_F(PostEventList, PostedItemsRunOnceAndFreeTheirParam) {
  THandler H{&Trace, "H", {}};
  Queue->AddHandler(4, H.Method());
  Queue->Post(4, new TTracked(&Disposed));
  Queue->Post(5, new TTracked(&Disposed));  // no handler: still freed
  EXPECT_EQ(Disposed, 0);
  EXPECT_FALSE(Queue->ProcessItem(12345));  // unknown: nothing runs
  EXPECT_TRUE(Trace.Lines.empty());
  Queue->ProcessAll();
  EXPECT_EQ(Trace.Lines, (std::vector<std::string>{"H:4"}));
  EXPECT_EQ(Disposed, 2);
  EXPECT_EQ(Queue->QueuedCount(), 0);
  // The notifications of items ProcessAll ran find nothing.
  EXPECT_FALSE(Queue->ProcessNext());
}

TEST_F(PostEventList, RefusedPostFreesItsParamAtOnce) {
  THandler H{&Trace, "H", {}};
  Queue->AddHandler(4, H.Method());
  Queue->Accepting = false;
  // Post takes the parameter over whether it succeeds or not, so a caller must not free it after a
  // false result.
  EXPECT_FALSE(Queue->Post(4, new TTracked(&Disposed)));
  EXPECT_EQ(Disposed, 1);
  EXPECT_EQ(Queue->QueuedCount(), 0);
  Queue->ProcessAll();
  EXPECT_TRUE(Trace.Lines.empty());
}

TEST_F(PostEventList, SendOnTheOwnerThreadDispatchesAtOnce) {
  THandler H{&Trace, "H", {}};
  Queue->AddHandler(4, H.Method());
  TRef<TTracked> Param = MakeRef<TTracked>(&Disposed);
  // The owner thread is the one that runs queued items, so waiting for one here would block it.
  // The handler is called directly: no item, no notification.
  Queue->Send(4, Param.Get());
  EXPECT_EQ(Trace.Lines, (std::vector<std::string>{"H:4"}));
  EXPECT_EQ(Queue->QueuedCount(), 0);
  EXPECT_TRUE(Queue->Notified().empty());
  EXPECT_EQ(Disposed, 0);
}

TEST_F(PostEventList, SendFromAWorkerGoesFirstAndReturnsAfterItRan) {
  THandler H{&Trace, "H", {}};
  Queue->AddHandler(4, H.Method());
  Queue->AddHandler(5, H.Method());
  Queue->Post(4, nullptr);
  TRef<TTracked> Param = MakeRef<TTracked>(&Disposed);
  std::atomic<bool> Returned{false};
  bool RanWhenReturned = false;
  std::thread Worker([&] {
    Queue->Send(5, Param.Get());
    // ProcessAll may be running H:4 on the test thread by now, so the trace is read under its
    // lock.
    std::lock_guard<std::mutex> G(Trace.Lock);
    RanWhenReturned = !Trace.Lines.empty() && Trace.Lines[0] == "H:5";
    Returned = true;
  });
  // One notification is for the Post and one for the Send, so both items are queued before
  // anything is processed.
  ASSERT_TRUE(Queue->WaitNotified(2));
  // Gives a Send that does not wait the time to set Returned. A slow machine can only hide such an
  // error, not cause a false failure.
  SleepMs(20);
  EXPECT_FALSE(Returned);
  Queue->ProcessAll();
  // The join also makes RanWhenReturned, a plain bool, readable here.
  Worker.join();
  EXPECT_EQ(Trace.Lines, (std::vector<std::string>{"H:5", "H:4"}));
  EXPECT_TRUE(RanWhenReturned);
  EXPECT_EQ(Disposed, 0);  // the sender keeps its parameter
}

TEST_F(PostEventList, RefusedSendIsTakenBackUnrun) {
  THandler H{&Trace, "H", {}};
  Queue->AddHandler(4, H.Method());
  Queue->Accepting = false;
  auto* Param = new TTracked(&Disposed);
  // Sent from a worker because the owner thread would dispatch at once and never meet the refusal.
  std::thread Worker([&] { Queue->Send(4, Param); });
  Worker.join();
  // Nothing is left that could later run with a parameter the sender has freed.
  Param->Free();
  EXPECT_EQ(Disposed, 1);
  EXPECT_EQ(Queue->QueuedCount(), 0);
  Queue->ProcessAll();
  EXPECT_TRUE(Trace.Lines.empty());
}

TEST_F(PostEventList, AHandlerExceptionIsLoggedAndTheItemStillCompletes) {
  THandler H{&Trace, "H", [](TRefObject*) { throw EAssertionFailed(u"handler broke", "X.cpp", 1); }};
  Queue->AddHandler(4, H.Method());
  Queue->Post(4, new TTracked(&Disposed));
  // The order of the two items does not matter: the handler throws for both, and both must
  // complete.
  std::thread Worker([&] { Queue->Send(4, nullptr); });
  ASSERT_TRUE(Queue->WaitNotified(2));
  EXPECT_TRUE(Queue->ProcessNext());
  EXPECT_TRUE(Queue->ProcessNext());
  // Would hang if the exception had kept the sent item from being marked as done.
  Worker.join();  // the sender was let go
  EXPECT_EQ(Disposed, 1);
  EXPECT_TRUE(Log->Has(u"handler broke"));
}

TEST_F(PostEventList, NotifiersHearEveryEventOldestFirst) {
  TNotifyProbe P1{&Trace, "N1", {}}, P2{&Trace, "N2", {}};
  TRef<TEventNotifier> N1(NewNotifier(P1)), N2(NewNotifier(P2));
  EXPECT_LT(N1->Index, N2->Index);
  THandler H{&Trace, "H", {}};
  Queue->AddHandler(4, H.Method());
  Queue->Post(4, new TTracked(&Disposed));
  Queue->ProcessAll();
  // The parameter is passed with the start report only; the end report comes without it, for both
  // notifiers.
  EXPECT_EQ(Trace.Lines, (std::vector<std::string>{"N1 before 4 +param", "N2 before 4 +param", "H:4", "N1 after 4",
                                                  "N2 after 4"}));
}

TEST_F(PostEventList, SilentDataReachesHandlersButNoNotifier) {
  TNotifyProbe P1{&Trace, "N1", {}};
  TRef<TEventNotifier> N1(NewNotifier(P1));
  THandler H{&Trace, "H", {}};
  Queue->AddHandler(4, H.Method());
  // The kind of parameter alone keeps the notifiers out; the handler is called as usual.
  Queue->Post(4, new TSilentData);
  Queue->ProcessAll();
  EXPECT_EQ(Trace.Lines, (std::vector<std::string>{"H:4"}));
}

TEST_F(PostEventList, NotifierAddedDuringADispatchHearsOnlyLaterEvents) {
  TNotifyProbe P1{&Trace, "N1", {}}, P2{&Trace, "N2", {}};
  TRef<TEventNotifier> N1(NewNotifier(P1)), N2;
  THandler H{&Trace, "H", [&](TRefObject*) {
               // Runs in the first event only. N2 then misses that event's end report as well, so
               // it hears no end without its start.
               if (!N2) N2.Reset(NewNotifier(P2));
             }};
  Queue->AddHandler(4, H.Method());
  Queue->Post(4, nullptr);
  Queue->Post(4, nullptr);
  Queue->ProcessAll();
  EXPECT_EQ(Trace.Lines, (std::vector<std::string>{"N1 before 4", "H:4", "N1 after 4", "N1 before 4", "N2 before 4",
                                                  "H:4", "N1 after 4", "N2 after 4"}));
}

TEST_F(PostEventList, ANotifierExceptionIsSwallowedAndTheEventStillRuns) {
  // The probe writes its line before it throws, which is why "N1 before 4" is still in the trace.
  TNotifyProbe P1{&Trace, "N1", [] { throw std::runtime_error("notifier broke"); }};
  TRef<TEventNotifier> N1(NewNotifier(P1));
  THandler H{&Trace, "H", {}};
  Queue->AddHandler(4, H.Method());
  Queue->Post(4, nullptr);
  Queue->ProcessAll();
  // No end report follows a start report that failed.
  EXPECT_EQ(Trace.Lines, (std::vector<std::string>{"N1 before 4", "H:4"}));
  EXPECT_TRUE(Log->Has(u"notifier broke"));
}

TEST_F(PostEventList, NotifierChainRules) {
  TNotifyItem* Chain = nullptr;
  EXPECT_EQ(AssertTextOf([&] { AddNotifyItem(nullptr, Chain); }), u"AddNotifyItem: nil item");
  // An empty chain answers false, while the chain of two items without methods below answers true.
  EXPECT_FALSE(NotifyChain(nullptr, nkBefore, 1, nullptr));
  TRef<TCallbackNotifyItem> A = MakeRef<TCallbackNotifyItem>(), B = MakeRef<TCallbackNotifyItem>();
  AddNotifyItem(A.Get(), Chain);
  AddNotifyItem(B.Get(), Chain);
  // A new item goes to the front: the chain is B, then A. Removing A must therefore clear B's
  // Next.
  EXPECT_EQ(Chain, B.Get());
  EXPECT_TRUE(NotifyChain(Chain, nkBefore, 1, nullptr));  // unassigned methods are skipped
  EXPECT_TRUE(RemoveNotifyItem(A.Get(), Chain));
  EXPECT_FALSE(RemoveNotifyItem(A.Get(), Chain));
  EXPECT_EQ(Chain, B.Get());
  EXPECT_EQ(B->Next, nullptr);
}

TEST_F(PostEventList, NotifierMissingFromItsChainFailsItsTeardown) {
  TNotifyProbe P1{&Trace, "N1", {}};
  // A raw pointer, so that Free is called inside EXPECT_THROW; a TRef would call it at the end of
  // the scope.
  TEventNotifier* N = NewNotifier(P1);
  ASSERT_TRUE(RemoveNotifyItem(N, Queue->Notifiers()));
  EXPECT_THROW(N->Free(), EAssertionFailed);
  EXPECT_TRUE(Log->Has(u"AppPostman: Notifier not found"));
}

TEST_F(PostEventList, NotifiersOfTheWrongKindOrWithoutAQueueAreAssertions) {
  EXPECT_EQ(AssertTextOf([] { new TEventNotifier(nullptr); }), u"TEventNotifier: nil owner");
  // A plain notify item linked by hand is not detached by the queue's teardown.
  TRef<TCallbackNotifyItem> Foreign = MakeRef<TCallbackNotifyItem>();
  AddNotifyItem(Foreign.Get(), Queue->Notifiers());
  Queue->Post(4, new TTracked(&Disposed));
  // Detached so that the throwing Free can be caught here and the fixture does not release the
  // queue a second time.
  TTestQueue* Q = Queue.Detach();
  EXPECT_THROW(Q->Free(), EAssertionFailed);
  EXPECT_TRUE(Log->Has(u"TPostEventListEx: a notifier that is no TEventNotifier was still linked"));
  EXPECT_EQ(Disposed, 1) << "the queue was emptied all the same";
  EXPECT_EQ(Foreign->Next, nullptr);
}

TEST_F(PostEventList, TeardownDetachesNotifiersAndFreesWhatIsQueued) {
  TNotifyProbe P1{&Trace, "N1", {}};
  TRef<TEventNotifier> N1(NewNotifier(P1));
  Queue->Post(4, new TTracked(&Disposed));
  // Drops the last reference: the queued item is freed without being run, and the notifier loses
  // its owner but stays alive in N1.
  Queue = nullptr;
  EXPECT_EQ(Disposed, 1);
  EXPECT_EQ(N1->Owner(), nullptr);
  N1 = nullptr;  // no chain to leave: no assertion
  EXPECT_TRUE(Trace.Lines.empty());
}
}  // namespace post_event_list_test
