/*
 * Runs a step-loop thread through start, message service, termination and death by exception, and
 * checks what becomes of the senders blocked on its mailbox. The probe subclass hands the loop's
 * stages to callbacks that a test assigns before Start, and atomics carry counts and ids back to
 * the test thread. Where a sender must be caught waiting, the test first waits until the mailbox
 * holds one message and only then ends the thread; in the other order the message could meet a
 * closed mailbox and the test would show nothing.
 */
#include "appframe/VykThread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "AppFixture.h"
#include "MailboxSender.h"

namespace {

// A step-loop thread whose stages do what the test asks and count their runs.
class TProbeThread : public TVykThread {
 public:
  TProbeThread() : TVykThread(u"Probe") {}
  std::function<void(TProbeThread*)> OnInit, OnStep;
  std::atomic<int> Steps{0}, Dones{0};
  std::atomic<std::thread::id> HandledOn{};
  std::atomic<int32_t> HandledId{0};

 protected:
  void Init() override {
    if (OnInit) OnInit(this);
  }
  void Step() override {
    ++Steps;
    if (OnStep) OnStep(this);
  }
  void Done() override {
    ++Dones;
    TVykThread::Done();
  }
  void HandleEvent(TThreadEventList*, int32_t Id, TRefObject*, bool& Handled) override {
    HandledOn = std::this_thread::get_id();
    HandledId = Id;
    Handled = true;
  }
};

}  // namespace

TEST(VykThread, AStepThatEndsTheLoopRunsDoneOnce) {
  const std::function<void(TProbeThread*)> Ends[] = {
      [](TProbeThread* T) { T->Terminate(); },
      [](TProbeThread* T) { T->TerminateAndWait(); },  // does not wait for itself
  };
  for (const auto& End : Ends) {
    auto T = MakeRef<TProbeThread>();
    T->OnStep = End;
    ASSERT_TRUE(T->Start());
    EXPECT_TRUE(T->WaitFor(10000));
    // The end is asked for inside the first step, so a count of 1 shows that the loop looks at the
    // request before it steps again.
    EXPECT_EQ(T->Steps, 1);
    EXPECT_EQ(T->Dones, 1);
    EXPECT_FALSE(T->Started());
    EXPECT_TRUE(T->Mailbox()->IsClosed());
    EXPECT_EQ(T->ExitCode(), 0);
  }
}

TEST(VykThread, TheLoopServesSendersOnItsOwnThread) {
  auto T = MakeRef<TProbeThread>();
  T->OnStep = [](TProbeThread* Self) {
    Self->Mailbox()->ProcessMessages();
    SleepMs(1);
  };
  ASSERT_TRUE(T->Start());
  EXPECT_TRUE(T->Started());
  T->Mailbox()->Send(12, nullptr);
  EXPECT_EQ(T->HandledId, 12) << "Send returned after the message was handled";
  EXPECT_NE(T->HandledOn.load(), std::this_thread::get_id());
  T->TerminateAndWait();
  EXPECT_EQ(T->Dones, 1);
}

TEST(VykThread, TerminateLetsABlockedSenderGo) {
  auto Gate = MakeRef<TEvent>();
  auto T = MakeRef<TProbeThread>();
  // The lambda holds its own reference to the gate, so the event lives as long as the callback
  // does.
  T->OnStep = [Gate](TProbeThread*) { Gate->WaitFor(InfiniteWait); };  // never drains
  ASSERT_TRUE(T->Start());
  {
    TMailboxSender Sender(T->Mailbox(), 1);
    ASSERT_TRUE(WaitUntil([&] { return T->Mailbox()->Count() == 1; }));
    // A wait of 0 only polls: the sender has to be blocked still, since this step never processes
    // the mailbox.
    EXPECT_FALSE(Sender.Returned->WaitFor(0));
    T->Terminate();
    EXPECT_TRUE(Sender.Returned->WaitFor(10000));
  }
  EXPECT_EQ(T->HandledId, 0) << "the message was dropped, not dispatched";
  // Terminate does not wake a step that waits on something else, so the gate has to open before
  // the thread can end.
  Gate->SetEvent();
  EXPECT_TRUE(T->WaitFor(10000));
  EXPECT_EQ(T->Dones, 1);
}

TEST(VykThread, AThreadThatDiesOfAnExceptionLogsItAndLetsEverySenderGo) {
  struct TCase {
    const char* Name;
    bool InInit;
    std::function<void(TProbeThread*)> Die;
    std::u16string Logged;
  };
  const auto Raise = [](TProbeThread*) { throw std::runtime_error("worker died"); };
  const TCase Cases[] = {
      {"Init raises", true, Raise, u"Thread \"Probe\": runtime_error: worker died"},
      {"Step raises", false, Raise, u"Thread \"Probe\": runtime_error: worker died"},
      {"Step sends to its own mailbox", false, [](TProbeThread* T) { T->Mailbox()->Send(3, nullptr); },
       u"TThreadEventList.Send: the owner thread sends to its own mailbox"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLinesLog* Log = InstallLinesLog();
    auto Go = MakeRef<TEvent>();
    auto T = MakeRef<TProbeThread>();
    // The thread lives until Go is set, which gives the sender time to queue its message. C is
    // captured by reference, so the thread has to end within its own round of the loop.
    const auto Die = [Go, &C](TProbeThread* Self) {
      Go->WaitFor(InfiniteWait);
      C.Die(Self);
    };
    if (C.InInit) T->OnInit = Die;
    else T->OnStep = Die;
    ASSERT_TRUE(T->Start());
    {
      TMailboxSender Sender(T->Mailbox(), 1);
      ASSERT_TRUE(WaitUntil([&] { return T->Mailbox()->Count() == 1; }));
      Go->SetEvent();
      const bool Released = Sender.Returned->WaitFor(10000);
      EXPECT_TRUE(Released) << "the dead thread's mailbox is closed";
      if (!Released) T->Mailbox()->Close();  // a failing run ends instead of hanging
    }
    EXPECT_TRUE(T->WaitFor(10000));
    EXPECT_TRUE(Log->WaitForLine(C.Logged));
    EXPECT_EQ(T->ExitCode(), 1);
    EXPECT_EQ(T->Dones, 0) << "Done is skipped";
    // A raise in Init comes before the loop, so no step is counted; Step counts itself before it
    // calls the callback that dies, which gives 1.
    EXPECT_EQ(T->Steps, C.InInit ? 0 : 1);
    EXPECT_FALSE(T->Started());
    // Later senders find the mailbox closed and return at once.
    ASSERT_TRUE(T->Mailbox()->IsClosed());
    T->Mailbox()->Send(2, nullptr);
    EXPECT_EQ(T->HandledId, 0);
  }
}

TEST(VykThread, DisposingAThreadThatNeverRanLetsItsSendersGo) {
  auto* T = new TProbeThread;
  // The mailbox is still looked at after T is freed, so the test keeps a reference of its own.
  TRef<TThreadEventList> Mailbox = ShareRef(T->Mailbox());
  TMailboxSender Sender(Mailbox.Get(), 1);
  ASSERT_TRUE(WaitUntil([&] { return Mailbox->Count() == 1; }));
  T->Free();
  EXPECT_TRUE(Sender.Returned->WaitFor(10000));
  EXPECT_TRUE(Mailbox->IsClosed());
}
