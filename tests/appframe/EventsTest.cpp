// Multicast event lists: order of calls, changes of the subscriptions while a list fires,
// handlers that leave every list when they go, and the reuse of free records.
#include "appframe/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "support/AssertText.h"

namespace {
namespace eventstest {

// Counts its Changed calls.
class TCountingEvents : public TEvents {
 public:
  using TEvents::TEvents;
  // The list calls this when its subscriptions change, so the count shows how many notifications
  // an operation caused.
  void Changed() override { ++ChangedCount; }
  int ChangedCount = 0;
};

// Writes its name to a shared log and runs an action when called.
class TNamedHandler : public TEventHandler {
 public:
  TNamedHandler(std::string Name, std::vector<std::string>* Log) : Name(std::move(Name)), FLog(Log) {}
  // Logs the code that was delivered, which AddHandlerAs can make differ from the code fired. The
  // action comes last, so whatever it fires is logged after this call.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override {
    FLog->push_back(Name + ":" + std::to_string(Code));
    LastSender = Sender;
    LastData = Data;
    if (OnEvent) OnEvent();
  }
  std::string Name;
  std::function<void()> OnEvent;
  TRefObject* LastSender = nullptr;
  void* LastData = nullptr;

 private:
  std::vector<std::string>* FLog;
};

class Events : public testing::Test {
 protected:
  TRef<TRefObject> Owner = MakeRef<TRefObject>();
  TRef<TCountingEvents> List = MakeRef<TCountingEvents>(Owner.Get(), 16);
  std::vector<std::string> Log;
  // The caller's reference keeps the handler alive; a subscription does not, and a handler that
  // goes drops out of its lists.
  TRef<TNamedHandler> Handler(const std::string& Name) { return MakeRef<TNamedHandler>(Name, &Log); }
};

}  // namespace eventstest
}  // namespace

using eventstest::Events;

TEST_F(Events, NewestSubscriptionFirstWithTheOwnerAndData) {
  auto A = Handler("A"), B = Handler("B");
  List->AddHandler(5, A.Get());
  List->AddHandler(5, B.Get());
  int Data = 0;
  EXPECT_TRUE(List->Fire(5, &Data));
  EXPECT_EQ(Log, (std::vector<std::string>{"B:5", "A:5"}));
  EXPECT_EQ(A->LastSender, Owner.Get());
  EXPECT_EQ(A->LastData, &Data);
  // Fire tells whether the code had a handler to call; nobody subscribed to 6.
  EXPECT_FALSE(List->Fire(6, nullptr));
  // One notification for each of the two additions; firing causes none.
  EXPECT_EQ(List->ChangedCount, 2);
  // A handler may get another code than the one subscribed to.
  Log.clear();
  // Subscribes to code 7 but has 70 passed to the handler.
  List->AddHandlerAs(7, 70, A.Get());
  List->Fire(7, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"A:70"}));
}

TEST_F(Events, CodesSharingABucketDispatchSeparately) {
  auto A = Handler("A"), B = Handler("B");
  List->AddHandler(5, A.Get());
  List->AddHandler(21, B.Get());  // 21 mod 16 = 5
  const int32_t Codes[] = {5, 21, 37};
  auto C = Handler("C");
  // Subscribes C to all three codes, which share bucket 5 (37 mod 16 = 5 too). As the newest
  // subscription, C comes before A and B.
  List->AddHandlers(Codes, C.Get());
  List->Fire(5, nullptr);
  List->Fire(21, nullptr);
  List->Fire(37, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"C:5", "A:5", "C:21", "B:21", "C:37"}));
  // Removing one code's subscription leaves the other code's.
  EXPECT_TRUE(List->RemoveHandler(21, C.Get()));
  EXPECT_FALSE(List->RemoveHandler(21, C.Get()));
  // B sits in the same bucket but under code 21, so a removal has to match the code as well as the
  // handler.
  EXPECT_FALSE(List->RemoveHandler(5, B.Get()));
  Log.clear();
  List->Fire(21, nullptr);
  List->Fire(5, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"B:21", "C:5", "A:5"}));
}

TEST_F(Events, RemovalsDuringFire) {
  auto A = Handler("A"), B = Handler("B"), C = Handler("C");
  List->AddHandler(5, A.Get());
  List->AddHandler(5, B.Get());
  List->AddHandler(5, C.Get());
  // C (called first) removes B, the next one: B is not called.
  C->OnEvent = [&] { List->RemoveHandler(5, B.Get()); };
  // The order is C, B, A. B goes while C runs, so Fire must not go on to a next record it picked
  // before the call.
  List->Fire(5, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"C:5", "A:5"}));

  // A handler that removes itself leaves the rest to run.
  Log.clear();
  List->AddHandler(5, B.Get());  // now B, C, A
  // Replaces the earlier action, which would take B out again.
  C->OnEvent = [&] { List->RemoveHandler(5, C.Get()); };
  List->Fire(5, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"B:5", "C:5", "A:5"}));
  Log.clear();
  List->Fire(5, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"B:5", "A:5"}));
}

TEST_F(Events, SubscriptionsAddedDuringFireWaitForTheNextOne) {
  auto A = Handler("A"), B = Handler("B");
  List->AddHandler(5, A.Get());
  // The log holds one entry just during A's first call, so B is added once. In the second Fire B
  // logs first and A finds three entries.
  A->OnEvent = [&] {
    if (Log.size() == 1) List->AddHandler(5, B.Get());
  };
  List->Fire(5, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"A:5"}));
  List->Fire(5, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"A:5", "B:5", "A:5"}));
}

TEST_F(Events, ANestedFireLeavesTheOuterOneContinuing) {
  auto A = Handler("A"), B = Handler("B"), C = Handler("C"), X = Handler("X");
  List->AddHandler(5, A.Get());
  List->AddHandler(9, X.Get());
  List->AddHandler(5, B.Get());
  List->AddHandler(5, C.Get());
  bool Nested = false;
  // The flag stops the recursion: the inner B returns at once. The inner Fire runs C, B, A, then X
  // gets code 9, and the outer Fire resumes after B with its own A.
  B->OnEvent = [&] {
    if (Nested) return;
    Nested = true;
    List->Fire(5, nullptr);  // the same code again
    List->Fire(9, nullptr);  // and another one
  };
  List->Fire(5, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"C:5", "B:5", "C:5", "B:5", "A:5", "X:9", "A:5"}));
}

TEST_F(Events, AHandlerThatGoesLeavesEveryList) {
  auto Second = MakeRef<eventstest::TCountingEvents>(Owner.Get(), 4);
  auto Third = MakeRef<eventstest::TCountingEvents>(Owner.Get(), 1);
  auto Other = Handler("O");
  // Held by a plain pointer, so that Free below ends the handler while three lists still refer to
  // it.
  eventstest::TNamedHandler* H = new eventstest::TNamedHandler("H", &Log);
  List->AddHandler(1, H);
  Second->AddHandler(2, H);
  Third->AddHandler(3, H);
  Second->AddHandler(2, Other.Get());
  // The additions already raised the counts to 1, 2 and 1, so the checks compare against these
  // values.
  const int Before[] = {List->ChangedCount, Second->ChangedCount, Third->ChangedCount};
  H->Free();
  EXPECT_EQ(List->ChangedCount, Before[0] + 1);
  EXPECT_EQ(Second->ChangedCount, Before[1] + 1);
  EXPECT_EQ(Third->ChangedCount, Before[2] + 1);
  EXPECT_FALSE(List->Fire(1, nullptr));
  // The other handler on the same code stays, so this list still has someone to call.
  EXPECT_TRUE(Second->Fire(2, nullptr));
  EXPECT_FALSE(Third->Fire(3, nullptr));
  EXPECT_EQ(Log, (std::vector<std::string>{"O:2"}));
}

TEST_F(Events, RemoveAllOfChangesOnce) {
  auto A = Handler("A"), B = Handler("B");
  auto Second = MakeRef<eventstest::TCountingEvents>(Owner.Get(), 16);
  // Codes 1 and 17 share a bucket (17 mod 16 = 1), so the removal must take two records out of one
  // chain as well as visit several buckets.
  for (int32_t Code : {1, 2, 3, 17}) List->AddHandler(Code, A.Get());
  Second->AddHandler(1, A.Get());
  List->AddHandler(2, B.Get());
  const int Before = List->ChangedCount;
  EXPECT_TRUE(List->RemoveAllOf(A.Get()));
  EXPECT_EQ(List->ChangedCount, Before + 1);
  // With nothing left to remove, the result is false and no notification follows.
  EXPECT_FALSE(List->RemoveAllOf(A.Get()));
  EXPECT_EQ(List->ChangedCount, Before + 1);
  // Its subscription elsewhere and the other handler's stay.
  List->Fire(2, nullptr);
  Second->Fire(1, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"B:2", "A:1"}));
}

TEST_F(Events, AListThatGoesLeavesItsHandlersFree) {
  auto A = Handler("A");
  auto Gone = MakeRef<eventstest::TCountingEvents>(Owner.Get(), 16);
  Gone->AddHandler(1, A.Get());
  List->AddHandler(1, A.Get());
  // The list goes while A is still subscribed, so it has to detach from A; otherwise A would reach
  // for it when it leaves its own lists later.
  Gone = nullptr;
  List->Fire(1, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"A:1"}));
  A = nullptr;  // leaves List alone without touching the list that went
  EXPECT_FALSE(List->Fire(1, nullptr));
}

TEST_F(Events, ChecksOfOwnerAndHandler) {
  auto A = Handler("A");
  // A list without an owner can be built and subscribed to; the check comes in Fire, which passes
  // the owner as the sender.
  auto NoOwner = MakeRef<TEvents>(nullptr, 16);
  NoOwner->AddHandler(1, A.Get());
  EXPECT_EQ(AssertTextOf([&] { NoOwner->Fire(1, nullptr); }), u"TEvents.Fire - no owner");
  EXPECT_EQ(AssertTextOf([&] { List->AddHandler(1, nullptr); }), u"TEvents.AddHandler - no handler");
  // The failing Fire stopped before it called A.
  EXPECT_TRUE(Log.empty());
}

TEST_F(Events, FreeRecordsAreReused) {
  auto A = Handler("A"), B = Handler("B");
  // At most two subscriptions exist at a time, though 20000 are made in all. Both ways of removing
  // must return their records, or the capacity would grow with the loop.
  for (int I = 0; I < 10000; ++I) {
    List->AddHandler(I, A.Get());
    List->AddHandler(I + 1, B.Get());
    ASSERT_TRUE(List->RemoveHandler(I, A.Get()));
    ASSERT_TRUE(List->RemoveAllOf(B.Get()));
  }
  EXPECT_LE(List->RecordCapacity(), 4);
  EXPECT_FALSE(List->Fire(9999, nullptr));
}

TEST_F(Events, AHandlerThatReleasesTheListsOwnerDuringFire) {
  // The list is kept alive for the rest of its Fire.
  auto A = Handler("A"), B = Handler("B");
  // The plain pointer allows the call after B has cleared List; it must not be used once Fire has
  // returned, as the list may be gone by then.
  TEvents* Raw = List.Get();
  Raw->AddHandler(5, A.Get());
  Raw->AddHandler(5, B.Get());
  // B is the newest and runs first, so the fixture's reference is dropped while A has yet to be
  // called.
  B->OnEvent = [&] { List = nullptr; };
  Raw->Fire(5, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"B:5", "A:5"}));
}
