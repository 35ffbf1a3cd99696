/*
 * Exercises a list that maps integer event ids to handlers through an array of buckets: whom a
 * dispatch calls, in what order, and what happens when a handler changes the list or dispatches
 * again while it runs. A handler is a method bound to an object; the fixture's handlers write
 * their names to one shared trace, so the expected trace is the order of calls. The trace grows
 * over several dispatches until a test clears it. Further tests watch the length of the bucket
 * array, the reuse of ids and the count of live objects.
 */
#include "appframe/EventList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/Ref.h"

namespace event_list_test {  // own scope: other files of the unity batch use the same helper names

namespace {

// A handler object: appends its name to a shared trace and runs an optional action.
struct THandler {
  std::string Name;
  std::vector<std::string>* Trace;
  std::function<void()> Action;

  // The name is written before the action runs, so a nested dispatch shows up after its caller and
  // a handler that throws still leaves its entry.
  void Handle(TCustomEventList*, int32_t, TRefObject*) {
    Trace->push_back(Name);
    if (Action) Action();
  }
  // Two calls on one object give equal methods, which is how RemoveHandler finds what an earlier
  // call registered.
  TEventMethod Method() { return MakeMethod<&THandler::Handle>(this); }
};

class EventList : public testing::Test {
 protected:
  TRef<TEventList> List = MakeRef<TEventList>(1024, 1);
  std::vector<std::string> Trace;
  THandler A{"A", &Trace, {}}, B{"B", &Trace, {}}, C{"C", &Trace, {}};
};

}  // namespace

TEST(EventListBuckets, CountIsClampedTo1Through4096) {
  const struct {
    int32_t Asked, Used;
  } Cases[] = {{0, 1}, {-5, 1}, {1, 1}, {1024, 1024}, {4096, 4096}, {10000, 4096}};
  for (const auto& C : Cases) {
    TRef<TEventList> L = MakeRef<TEventList>(C.Asked, 1);
    EXPECT_EQ(L->BucketCount(), C.Used) << "asked " << C.Asked;
  }
}

TEST_F(EventList, IdsSharingABucketAreDispatchedSeparately) {
  List->AddHandler(5, A.Method());
  List->AddHandler(1029, B.Method());  // 1029 mod 1024 = 5
  List->DispatchEvent(List.Get(), 5, nullptr);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A"}));
  List->DispatchEvent(List.Get(), 1029, nullptr);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A", "B"}));
  // The highest bucket in use is 5, so id 6 falls past the end of the array; the dispatch must
  // cope with that and call nobody.
  List->DispatchEvent(List.Get(), 6, nullptr);
  EXPECT_EQ(Trace.size(), 2u);
}

TEST_F(EventList, HandlersRunOldestFirstWithSenderIdAndParam) {
  TCustomEventList* SeenSender = nullptr;
  int32_t SeenId = 0;
  TRefObject* SeenParam = nullptr;
  struct TProbe {
    TCustomEventList** S;
    int32_t* I;
    TRefObject** P;
    void Handle(TCustomEventList* Sender, int32_t Id, TRefObject* Param) {
      *S = Sender;
      *I = Id;
      *P = Param;
    }
  } Probe{&SeenSender, &SeenId, &SeenParam};
  List->AddHandler(7, A.Method());
  List->AddHandler(7, B.Method());
  List->AddHandler(7, C.Method());
  // Registered last, so the probe records the arguments after A, B and C have run.
  List->AddHandler(7, MakeMethod<&TProbe::Handle>(&Probe));
  TRef<TRefObject> Param = MakeRef<TRefObject>();
  List->DispatchEvent(List.Get(), 7, Param.Get());
  EXPECT_EQ(Trace, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(SeenSender, List.Get());
  EXPECT_EQ(SeenId, 7);
  EXPECT_EQ(SeenParam, Param.Get());
}

TEST_F(EventList, ChangesDuringADispatch) {
  // A removes B (not yet called) and adds C (not called in this dispatch).
  A.Action = [&] {
    List->RemoveHandler(7, B.Method());
    List->AddHandler(7, C.Method());
  };
  List->AddHandler(7, A.Method());
  List->AddHandler(7, B.Method());
  List->DispatchEvent(List.Get(), 7, nullptr);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A"}));
  // With the action still set, the second dispatch would register C once more.
  A.Action = nullptr;
  Trace.clear();
  List->DispatchEvent(List.Get(), 7, nullptr);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A", "C"}));
}

TEST_F(EventList, AHandlerMayRemoveItselfAndDispatchAgain) {
  int Depth = 0;
  // The outer A logs and dispatches again; the inner A logs, removes itself, and the inner B runs.
  // Back in the outer A the second removal finds nothing, and the outer B still follows: A, A, B,
  // B.
  A.Action = [&] {
    if (++Depth == 1) List->DispatchEvent(List.Get(), 7, nullptr);
    List->RemoveHandler(7, A.Method());
  };
  List->AddHandler(7, A.Method());
  List->AddHandler(7, B.Method());
  List->DispatchEvent(List.Get(), 7, nullptr);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A", "A", "B", "B"}));
  Trace.clear();
  List->DispatchEvent(List.Get(), 7, nullptr);
  EXPECT_EQ(Trace, (std::vector<std::string>{"B"}));
}

TEST_F(EventList, RemoveNeedsTheSameCodeAndObject) {
  THandler OtherObject{"A2", &Trace, {}};
  List->AddHandler(7, A.Method());
  List->RemoveHandler(7, OtherObject.Method());  // same code, another object
  List->RemoveHandler(8, A.Method());            // another id
  List->DispatchEvent(List.Get(), 7, nullptr);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A"}));
  // Of two equal registrations, one removal takes one.
  List->AddHandler(7, A.Method());
  // A is registered twice here. Taking both would leave the trace empty, taking none would give A
  // twice.
  List->RemoveHandler(7, A.Method());
  Trace.clear();
  List->DispatchEvent(List.Get(), 7, nullptr);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A"}));
}

TEST_F(EventList, RemovingTheLastHandlerOfTheLastBucketShortensTheArray) {
  List->AddHandler(3, A.Method());
  List->AddHandler(9, B.Method());
  // The array reaches just to the highest bucket used: id 9 needs 9 + 1 = 10 entries.
  EXPECT_EQ(List->BucketArrayLength(), 10);
  List->RemoveHandler(9, B.Method());
  // Just the last bucket is dropped; the empty ones from 4 to 8 are not trimmed as well.
  EXPECT_EQ(List->BucketArrayLength(), 9);
  List->RemoveHandler(3, A.Method());
  EXPECT_EQ(List->BucketArrayLength(), 9);  // an inner bucket is only emptied
  List->Clear();
  EXPECT_EQ(List->BucketArrayLength(), 0);
}

TEST_F(EventList, IdsAreFreshOrTheLastFreed) {
  TRef<TEventList> L = MakeRef<TEventList>(16, 100);
  EXPECT_EQ(L->AllocEventId(), 100);
  EXPECT_EQ(L->AllocEventId(), 101);
  // Freed ids come back last in, first out: 101, then 100, and after them the counter goes on at
  // 102.
  L->FreeEventId(100);
  L->FreeEventId(101);
  EXPECT_EQ(L->AllocEventId(), 101);
  EXPECT_EQ(L->AllocEventId(), 100);
  EXPECT_EQ(L->AllocEventId(), 102);
  const int32_t Id = L->RegisterHandler(A.Method());
  EXPECT_EQ(Id, 103);
  L->DispatchEvent(L.Get(), Id, nullptr);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A"}));
}

TEST_F(EventList, AHandlerExceptionReachesTheCallerAndLeaksNoRecord) {
  A.Action = [] { throw std::runtime_error("handler failed"); };
  List->AddHandler(7, A.Method());
  List->AddHandler(7, B.Method());
  EXPECT_THROW(List->DispatchEvent(List.Get(), 7, nullptr), std::runtime_error);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A"}));
  // Counted while both registrations exist. If the interrupted dispatch still held a record, the
  // two removals would free fewer than two objects.
  const int Live = LiveObjectCount();
  List->RemoveHandler(7, A.Method());
  List->RemoveHandler(7, B.Method());
  EXPECT_EQ(LiveObjectCount(), Live - 2);
}
}  // namespace event_list_test
