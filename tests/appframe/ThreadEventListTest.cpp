/*
 * Drives a thread's mailbox from both ends: messages are posted or sent, often from a second
 * thread, and the test thread or an owner thread drains them with ProcessMessages. A post gives
 * its parameter to the mailbox, which frees it after dispatch, on close or on refusal, while a
 * send blocks until its message is dispatched or the mailbox closes and leaves the parameter with
 * the caller. TTracked counts the freed parameters and TRecorder writes down the dispatch order.
 * Where a sender runs beside the test, the test waits until the message is queued before it drains
 * or closes the mailbox.
 */
#include "appframe/ThreadEventList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "MailboxSender.h"

namespace {

// A mailbox that tells the test when a message was queued.
class TWatchedMailbox : public TThreadEventList {
 public:
  TRef<TEvent> Queued = MakeRef<TEvent>();

 protected:
  // Called as a message is queued. Setting Queued lets the test thread hold back ProcessMessages
  // until the other thread's message is really in the mailbox.
  void Wake(bool) override { Queued->SetEvent(); }
};

// Records what the mailbox dispatches.
struct TRecorder {
  std::vector<std::string> Trace;
  std::function<void(int32_t, TRefObject*)> Action;
  // Writes "h" and the id, then "/" and the tag when the parameter is a TTracked, as in "h2/20".
  // The line is stored before Action runs, so an Action that throws or posts cannot change the
  // recorded order.
  void Handle(TCustomEventList*, int32_t Id, TRefObject* Param) {
    std::string Line = "h" + std::to_string(Id);
    if (auto* T = dynamic_cast<TTracked*>(Param)) Line += "/" + std::to_string(T->Tag);
    Trace.push_back(Line);
    if (Action) Action(Id, Param);
  }
  TEventMethod Method() { return MakeMethod<&TRecorder::Handle>(this); }
};

}  // namespace

TEST(ThreadEventList, DispatchesInOrderIncludingMessagesPostedWhileDraining) {
  std::atomic<int> Disposed{0};
  auto Box = MakeRef<TThreadEventList>();
  TRecorder R;
  for (int32_t Id : {1, 2, 3, 4}) Box->AddHandler(Id, R.Method());
  // The new message is queued behind 3, which already waits, so it comes out last but within the
  // same ProcessMessages call.
  R.Action = [&](int32_t Id, TRefObject*) {
    if (Id == 2) Box->Post(4, new TTracked(&Disposed, 40));
  };
  Box->Post(1, new TTracked(&Disposed, 10));
  Box->Post(2, new TTracked(&Disposed, 20));
  Box->Post(3, nullptr);
  EXPECT_EQ(Box->Count(), 3);
  Box->ProcessMessages();
  EXPECT_EQ(R.Trace, (std::vector<std::string>{"h1/10", "h2/20", "h3", "h4/40"}));
  // Three of the four messages carried a parameter, with the tags 10, 20 and 40.
  EXPECT_EQ(Disposed, 3) << "posted parameters are freed once dispatched";
  EXPECT_EQ(Box->Count(), 0);
}

TEST(ThreadEventList, SendReturnsAfterDispatchAndTheCallerKeepsItsParameter) {
  std::atomic<int> Disposed{0};
  auto Box = MakeRef<TWatchedMailbox>();
  TRecorder R;
  Box->AddHandler(5, R.Method());
  TRef<TTracked> Param = MakeRef<TTracked>(&Disposed, 7);
  {
    TMailboxSender Sender(Box.Get(), 5, Param.Get());
    ASSERT_TRUE(Box->Queued->WaitFor(10000));
    // A wait of zero only looks at the event: Send must not have returned while its message is
    // still undispatched.
    EXPECT_FALSE(Sender.Returned->WaitFor(0)) << "waits for the owner";
    Box->ProcessMessages();
    EXPECT_TRUE(Sender.Returned->WaitFor(10000));
  }
  EXPECT_EQ(R.Trace, std::vector<std::string>{"h5/7"});
  EXPECT_EQ(Disposed, 0);
  EXPECT_EQ(Param->RefCount(), 1) << "the parameter is the caller's alone again";
  // Naming this thread as the owner is what makes the next Send fail. It would otherwise wait for
  // a dispatch that only this same thread can make. The failed Send must leave neither a queued
  // message nor an extra reference.
  Box->SetOwnerThread(std::this_thread::get_id());
  EXPECT_EQ(AssertTextOf([&] { Box->Send(5, Param.Get()); }),
            u"TThreadEventList.Send: the owner thread sends to its own mailbox");
  EXPECT_EQ(Box->Count(), 0);
  EXPECT_EQ(Param->RefCount(), 1);
}

TEST(ThreadEventList, CloseLetsWaitingSendersGoAndRefusesWhatComesLater) {
  std::atomic<int> Disposed{0};
  auto Box = MakeRef<TWatchedMailbox>();
  TRecorder R;
  Box->AddHandler(1, R.Method());
  Box->AddHandler(2, R.Method());
  Box->Post(1, new TTracked(&Disposed, 1));
  // The post has already set Queued. Without the reset the wait below could end on the post, and
  // Close could run before the send is queued.
  Box->Queued->ResetEvent();
  TRef<TTracked> Sent = MakeRef<TTracked>(&Disposed, 2);
  {
    TMailboxSender Sender(Box.Get(), 2, Sent.Get());
    ASSERT_TRUE(Box->Queued->WaitFor(10000));
    Box->Close();
    EXPECT_TRUE(Sender.Returned->WaitFor(10000));
  }
  EXPECT_TRUE(Box->IsClosed());
  EXPECT_EQ(Disposed, 1) << "the queued post's parameter goes; the sent one stays its sender's";
  EXPECT_EQ(Sent->RefCount(), 1);

  EXPECT_FALSE(Box->Post(1, new TTracked(&Disposed, 3)));
  EXPECT_EQ(Disposed, 2) << "a post to a closed mailbox frees its parameter at once";
  // The join would hang if Send waited on a closed mailbox.
  std::thread([&] { Box->Send(2, Sent.Get()); }).join();  // returns at once
  Box->ProcessMessages();
  EXPECT_TRUE(R.Trace.empty()) << "nothing that was queued or came later is dispatched";
  EXPECT_EQ(Sent->RefCount(), 1);
}

TEST(ThreadEventList, OnEventComesFirstAndHandledKeepsTheMessageFromTheHandlers) {
  struct TCase {
    const char* Name;
    bool SetHandled;
    bool Raise;
    bool HandlersCalled;
  };
  const TCase Cases[] = {
      {"handled", true, false, false},
      {"not handled", false, false, true},
      {"raises after setting Handled", true, true, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLinesLog* Log = InstallLinesLog();
    auto Box = MakeRef<TThreadEventList>();
    TRecorder R;
    Box->AddHandler(3, R.Method());
    struct TOnEvent {
      const TCase* Case;
      std::vector<std::string>* Trace;
      void Handle(TThreadEventList*, int32_t Id, TRefObject*, bool& Handled) {
        Trace->push_back("on" + std::to_string(Id));
        // Handled is set before the throw, so the third case shows that an exception cancels it
        // and the handlers still run.
        Handled = Case->SetHandled;
        if (Case->Raise) throw std::runtime_error("OnEvent broke");
      }
    } OnEvent{&C, &R.Trace};
    Box->OnEvent = MakeMethod<&TOnEvent::Handle>(&OnEvent);
    Box->Post(3, nullptr);
    Box->ProcessMessages();
    std::vector<std::string> Expected{"on3"};
    if (C.HandlersCalled) Expected.push_back("h3");
    EXPECT_EQ(R.Trace, Expected);
    EXPECT_EQ(Log->Has(u"OnEvent broke"), C.Raise) << "a swallowed exception is logged";
  }
}

TEST(ThreadEventList, AHandlerThatRaisesStillLetsItsSenderGo) {
  auto Box = MakeRef<TWatchedMailbox>();
  TRecorder R;
  R.Action = [](int32_t, TRefObject*) { throw std::runtime_error("handler broke"); };
  Box->AddHandler(1, R.Method());
  TMailboxSender Sender(Box.Get(), 1, nullptr);
  ASSERT_TRUE(Box->Queued->WaitFor(10000));
  // Unlike an exception from OnEvent, one from a handler leaves ProcessMessages. The sender has to
  // be released on that way out too, or it would wait forever.
  EXPECT_THROW(Box->ProcessMessages(), std::runtime_error);
  EXPECT_TRUE(Sender.Returned->WaitFor(10000));
}

// The owner's wait between its steps: a post, a send or the close ends it, a message already
// queued ends it at once, and only a wait that runs out counts as a time-out.
TEST(ThreadEventList, WaitForMessageEndsOnAMessageOrTheCloseAndCountsOnlyTimeOuts) {
  auto Box = MakeRef<TThreadEventList>();
  EXPECT_EQ(Box->WaitingFor(), 0u);
  EXPECT_FALSE(Box->WaitForMessage(0));
  EXPECT_FALSE(Box->WaitForMessage(1));
  // A wait of zero that finds nothing counts as a time-out just like the wait of 1.
  EXPECT_EQ(Box->TimedOutWaits(), 2);
  EXPECT_EQ(Box->WaitingFor(), 0u);
  Box->Post(1, nullptr);
  // Waiting does not consume the message, so the second wait succeeds as well. The drain that
  // follows empties the mailbox, so that the owner below really falls asleep.
  EXPECT_TRUE(Box->WaitForMessage(InfiniteWait));
  EXPECT_TRUE(Box->WaitForMessage(0));
  Box->ProcessMessages();

  // An owner asleep without a time-out, woken by each way a message comes, then by the close.
  struct TCase {
    const char* Name;
    std::function<void(TThreadEventList*)> Wake;
  };
  // The cases share one mailbox, so the close has to stay last: a closed mailbox refuses posts.
  const TCase Cases[] = {
      {"post", [](TThreadEventList* B) { B->Post(2, nullptr); }},
      {"send", [](TThreadEventList* B) { TMailboxSender Sender(B, 3); }},
      {"close", [](TThreadEventList* B) { B->Close(); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::atomic<bool> Woken{false};
    std::thread Owner([&] {
      Woken = Box->WaitForMessage(InfiniteWait);
      Box->ProcessMessages();
    });
    // Waking any earlier could queue the message before the owner sleeps, and the case would then
    // test only the wait that finds a message already there.
    ASSERT_TRUE(WaitUntil([&] { return Box->WaitingFor() == InfiniteWait; }));
    C.Wake(Box.Get());
    // Read before the join, when the owner may not have run again yet, so the waking side itself
    // must have cleared the value.
    EXPECT_EQ(Box->WaitingFor(), 0u) << "asleep no longer once a message waits, woken or not";
    Owner.join();
    EXPECT_TRUE(Woken);
    EXPECT_EQ(Box->WaitingFor(), 0u);
  }
  EXPECT_EQ(Box->TimedOutWaits(), 2);
  // Closed, it never sleeps again.
  EXPECT_TRUE(Box->WaitForMessage(InfiniteWait));
}
