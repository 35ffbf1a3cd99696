/*
 * Checks how messages travel from a post box through the application's queue to a receiver on the
 * GUI thread, and who frees their data when they cannot arrive. The test thread is the GUI thread
 * and pumps the queue by hand with ProcessAll, so a message stays queued until a test lets it go.
 * TReceived and TNotes turn receipts and notifications into short strings whose order is compared,
 * while a disposal counter follows the data. The last two tests do without the fixture: one uses a
 * postman with no application, the other the desktop change hooks.
 */
#include "appframe/AppPostman.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "appframe/AppPostMonitor.h"
#include "appframe/DesktopHook.h"

namespace {

// What a receiver saw.
struct TReceived {
  std::vector<std::string> Trace;
  bool AllOnMain = true;
  // When set, Receive takes the parameter over instead of leaving it to the delivery.
  bool Keep = false;
  TRef<TRefObject> Kept;
  std::function<void()> Action;
  void Receive(int32_t Code, TRefObject*& Param) {
    if (!IsMainThread()) AllOnMain = false;
    // Code 7 with a TTracked of tag 42 becomes "r7/42"; without such a parameter the line is just
    // "r7".
    std::string Line = "r" + std::to_string(Code);
    if (auto* T = dynamic_cast<TTracked*>(Param)) Line += "/" + std::to_string(T->Tag);
    Trace.push_back(Line);
    if (Keep) {
      Kept.Reset(Param);
      // Param is a reference to the delivery's own pointer: setting it to nil keeps the delivery
      // from freeing the object, which now lives as long as Kept.
      Param = nullptr;
    }
    // Runs last, so an action that raises still leaves its trace line.
    if (Action) Action();
  }
  TPostReceiver Method() { return MakeMethod<&TReceived::Receive>(this); }
};

// A worker monitor whose worker posts one message and ends.
class TPostingMonitor : public TAppPostMonitor {
 public:
  TPostingMonitor(TReceived* Received, TRefObject* Data) : FReceived(Received), FData(Data) {}
  // Written by the worker; the test reads it only after WaitWhileRunning has returned.
  std::thread::id WorkerThread;

 protected:
  void HandlePost(int32_t Code, TRefObject*& Param) override { FReceived->Receive(Code, Param); }
  void Execute() override {
    WorkerThread = std::this_thread::get_id();
    Box()->Post(7, FData);
  }

 private:
  TReceived* FReceived;
  TRefObject* FData;
};

// The notifications a postman notifier heard: the kind, and whether the parameter was the
// message (with its code), another object or nil.
struct TNotes {
  std::vector<std::string> Trace;
  // Kind 0 comes before a delivery and carries the message, kind 1 comes after it with nil: a
  // message of code 1 gives "0+msg1", then "1+nil".
  void Notify(int32_t Kind, int32_t, TRefObject* Param) {
    std::string Line = std::to_string(Kind);
    if (auto* Msg = dynamic_cast<TAppPostman::TMessageItem*>(Param)) Line += "+msg" + std::to_string(Msg->Code);
    else Line += Param ? "+other" : "+nil";
    Trace.push_back(Line);
  }
};

// The caller holds the result in a TRef declared after Notes, so the notifier goes before the
// object its method points to.
TPostmanEventNotifier* NewNotifier(TAppPostman* Postman, TNotes& Notes) {
  auto* N = new TPostmanEventNotifier(Postman);
  N->Method = MakeMethod<&TNotes::Notify>(&Notes);
  return N;
}

class Postman : public TAppTest {
 protected:
  void SetUp() override {
    // The application must exist before the postman starts; TearDown undoes the two in reverse
    // order.
    TAppTest::SetUp();
    InitializeAppPostman();
  }
  void TearDown() override {
    FinalizeAppPostman();
    TAppTest::TearDown();
  }
  TReceived Received;
  std::atomic<int> Disposed{0};
};

}  // namespace

TEST_F(Postman, AWorkerPostReachesTheReceiverOnTheGuiThread) {
  for (bool Keep : {false, true}) {
    SCOPED_TRACE(Keep ? "kept" : "not kept");
    // Also clears the trace, the action and the Keep flag of the pass before.
    Received = {};
    Received.Keep = Keep;
    Disposed = 0;
    // Starts at -1 so that an action that never ran cannot pass for "nothing disposed yet".
    int AtReceipt = -1;
    Received.Action = [&] { AtReceipt = Disposed; };
    auto M = MakeRef<TPostingMonitor>(&Received, new TTracked(&Disposed, 42));
    ASSERT_TRUE(M->Start());
    M->WaitWhileRunning();
    // The worker has ended, but nothing is delivered before ProcessAll, so the count of 1 holds
    // still once reached.
    ASSERT_TRUE(WaitUntil([&] { return App->QueuedCount() == 1; }));
    App->ProcessAll();
    EXPECT_EQ(Received.Trace, std::vector<std::string>{"r7/42"});
    EXPECT_TRUE(Received.AllOnMain);
    EXPECT_NE(M->WorkerThread, std::this_thread::get_id());
    EXPECT_EQ(AtReceipt, 0);
    EXPECT_EQ(Disposed, Keep ? 0 : 1) << "freed after the receiver returned, unless kept";
    // Releases the kept object; in the pass that kept nothing this changes nothing and the count
    // is 1 already.
    Received.Kept = nullptr;
    EXPECT_EQ(Disposed, 1);
    EXPECT_EQ(AppPostman()->Undelivered(), 0);
  }
}

TEST_F(Postman, APostIntoAClosedBoxFailsAndFreesAtOnce) {
  TRef<TAppPostBox> Box = AppPostman()->CreateBox(Received.Method());
  Box->Close();
  EXPECT_FALSE(Box->Post(1, new TTracked(&Disposed)));
  EXPECT_EQ(Disposed, 1);
  EXPECT_EQ(App->QueuedCount(), 0);
  // A send returns at once too, without waiting for a GUI thread that is not looking.
  std::atomic<bool> Sent{true};
  // The wait below has a limit, so a sender that did block shows up as a failed check and not as a
  // hanging test.
  TRef<TEvent> Returned = MakeRef<TEvent>();
  std::thread Sender([&] {
    Sent = Box->Send(2, new TTracked(&Disposed));
    Returned->SetEvent();
  });
  EXPECT_TRUE(Returned->WaitFor(10000));
  App->ProcessAll();  // lets a sender that did wait go
  Sender.join();
  EXPECT_FALSE(Sent);
  EXPECT_EQ(Disposed, 2);
}

TEST_F(Postman, MessagesOnTheirWayWhenABoxClosesFindNobody) {
  auto M = MakeRef<TPostingMonitor>(&Received, nullptr);
  ASSERT_TRUE(M->Box()->Post(3, new TTracked(&Disposed)));
  M = nullptr;  // never started: its last reference goes here, closing the box
  // The message is still in the queue, but its receiver is gone: the delivery must skip the call
  // and yet free the data.
  App->ProcessAll();
  EXPECT_TRUE(Received.Trace.empty());
  EXPECT_EQ(Disposed, 1);
  EXPECT_EQ(AppPostman()->Undelivered(), 0);
}

TEST_F(Postman, NotifiersHearBeforeAndAfterEveryDelivery) {
  TNotes Notes;
  TRef<TPostmanEventNotifier> N(NewNotifier(AppPostman(), Notes));
  TRef<TAppPostBox> Box = AppPostman()->CreateBox(Received.Method());
  ASSERT_TRUE(Box->Post(1, nullptr));
  App->ProcessAll();
  bool Handled = false;
  std::thread Sender([&] { Handled = Box->Send(2, nullptr); });  // the receiver sets nothing
  // Send blocks its thread until the message is handled, so the test waits for it to be queued,
  // pumps once and only then joins.
  ASSERT_TRUE(WaitUntil([&] { return App->QueuedCount() == 1; }));
  App->ProcessAll();
  Sender.join();
  EXPECT_TRUE(Handled);
  EXPECT_EQ(Received.Trace, (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(Notes.Trace, (std::vector<std::string>{"0+msg1", "1+nil", "0+msg2", "1+nil"}));
}

TEST_F(Postman, AReceiverThatRaisesStillEndsTheDeliveryForTheNotifiers) {
  TNotes Notes;
  TRef<TPostmanEventNotifier> N(NewNotifier(AppPostman(), Notes));
  Received.Action = [] { throw std::runtime_error("receiver broke"); };
  TRef<TAppPostBox> Box = AppPostman()->CreateBox(Received.Method());
  ASSERT_TRUE(Box->Post(1, new TTracked(&Disposed)));
  // The exception ends in the log and does not leave ProcessAll; the closing notification and the
  // freeing of the data still take place.
  App->ProcessAll();
  EXPECT_TRUE(Log->Has(u"receiver broke"));
  EXPECT_EQ(Notes.Trace, (std::vector<std::string>{"0+msg1", "1+nil"}));
  EXPECT_EQ(Disposed, 1);
  EXPECT_EQ(AppPostman()->Undelivered(), 0);
  // A send from the GUI thread passes the exception to its sender.
  EXPECT_THROW(Box->Send(2, nullptr), std::runtime_error);
}

TEST_F(Postman, PostsAfterTheApplicationStoppedTakingEventsAreRefused) {
  TRef<TAppPostBox> Box = AppPostman()->CreateBox(Received.Method());
  // TearDown asks Finalized() first, so finalizing early here does not make it finalize twice.
  App->Finalize();
  EXPECT_FALSE(Box->Post(1, new TTracked(&Disposed)));
  EXPECT_EQ(Disposed, 1) << "freed once";
  EXPECT_EQ(AppPostman()->Undelivered(), 0);
  bool Sent = true;
  // Joining at once makes Sent readable without a lock, and the test gets past this line only if
  // Send returns with nobody serving the queue.
  std::thread([&] { Sent = Box->Send(2, new TTracked(&Disposed)); }).join();
  EXPECT_FALSE(Sent);
  EXPECT_EQ(Disposed, 2);
  EXPECT_TRUE(Received.Trace.empty());
}

TEST(AppPostmanWithoutApplication, RefusesEverythingAndTellsNoNotifier) {
  std::atomic<int> Disposed{0};
  TReceived Received;
  TNotes Notes;
  // A postman of the test's own; the global AppPostman() stays nil, which the monitor's assertion
  // at the end depends on.
  auto Postman = MakeRef<TAppPostman>();
  TRef<TPostmanEventNotifier> N(NewNotifier(Postman.Get(), Notes));
  TRef<TAppPostBox> Box = Postman->CreateBox(Received.Method());
  EXPECT_FALSE(Box->Post(1, new TTracked(&Disposed)));
  EXPECT_FALSE(Box->Send(2, new TTracked(&Disposed)));
  EXPECT_EQ(Disposed, 2);
  EXPECT_TRUE(Received.Trace.empty());
  EXPECT_TRUE(Notes.Trace.empty());
  EXPECT_EQ(AssertTextOf([] { new TPostmanEventNotifier(nullptr); }), u"TPostmanEventNotifier: nil owner");
  ASSERT_EQ(AppPostman(), nullptr);
  EXPECT_EQ(AssertTextOf([&] { new TPostingMonitor(&Received, nullptr); }), u"TAppPostMonitor: no postman");
}

TEST(DesktopChangeHook, HooksAreCalledNewestFirst) {
  std::vector<std::string> Trace;
  struct TProbe {
    std::vector<std::string>* Trace;
    std::string Name;
    std::function<void()> Action;
    void Call(TRefObject* Sender) {
      // A "?" after the name would show that the hook was called without a sender.
      Trace->push_back(Name + (Sender ? "" : "?"));
      if (Action) Action();
    }
  };
  TProbe PA{&Trace, "A", {}}, PB{&Trace, "B", {}}, PC{&Trace, "C", {}};
  TRef<TDesktopChangeHook> A = MakeRef<TDesktopChangeHook>();
  A->Method = MakeMethod<&TProbe::Call>(&PA);
  TRef<TDesktopChangeHook> B = MakeRef<TDesktopChangeHook>();
  B->Method = MakeMethod<&TProbe::Call>(&PB);
  TRef<TDesktopChangeHook> C = MakeRef<TDesktopChangeHook>();
  C->Method = MakeMethod<&TProbe::Call>(&PC);
  PC.Action = [&] { B = nullptr; };  // let go of during the walk: not called
  NotifyDesktopChange();
  // The hooks were made in the order A, B, C, so C comes first, releases B, and the walk must go
  // on to A without touching the hook that is gone.
  EXPECT_EQ(Trace, (std::vector<std::string>{"C", "A"}));
  C = nullptr;
  Trace.clear();
  NotifyDesktopChange();
  EXPECT_EQ(Trace, std::vector<std::string>{"A"});
  A = nullptr;
  EXPECT_EQ(DesktopChangeHooks(), nullptr);
}
