/*
 * Takes the platform application through its life on the headless backend: start-up, posted calls
 * and sent events, the quit, the drain of pending work and finalization. The test thread is the
 * GUI thread; workers post to it, and Run or ProcessMessages handles what has arrived. TCalls and
 * TProbeWindow write into one trace, so the order of calls and window messages can be compared. A
 * disposal counter shows that posted data is freed once, whether its call ran, was cancelled or
 * was refused. Many tests queue work, call Terminate and then Run, which still handles what was
 * queued before the quit and returns with the application finalized.
 */
#include "appframe/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "appframe/ClipbrdNotifier.h"
#include "foundation/Locks.h"

namespace {

// The target of posted calls: records what each call saw.
struct TCalls {
  // Guards Trace, so a call that did arrive on a wrong thread is reported through AllOnMain and
  // does not corrupt the vector.
  std::mutex Lock;
  std::vector<std::string> Trace;
  std::atomic<int> Count{0};
  std::atomic<bool> AllOnMain{true};
  // Kept for comparing only; the tests never reach through it, as no reference is held.
  TRefObject* Sender = nullptr;
  int32_t Value = 0;
  // -1 means that no TTracked was seen, as its default tag is 0.
  int DataTag = -1;
  std::function<void(int32_t)> Action;

  void Call(TRefObject* S, int32_t V, TRefObject* Data) {
    if (!IsMainThread()) AllOnMain = false;
    ++Count;
    Sender = S;
    Value = V;
    if (auto* T = dynamic_cast<TTracked*>(Data)) DataTag = T->Tag;
    Add("call" + std::to_string(V));
    // Comes after the recording, so a call whose action raises still appears in the trace.
    if (Action) Action(V);
  }
  void Add(const std::string& S) {
    std::lock_guard<std::mutex> G(Lock);
    Trace.push_back(S);
  }
  TCallMethod Method() { return MakeMethod<&TCalls::Call>(this); }
};

// A window whose procedure records its messages and may raise on one of them.
struct TProbeWindow {
  TCalls* Calls;
  // The message to raise on; the default 0 matches none of the messages the tests post.
  uint32_t Raises = 0;
  intptr_t Proc(TWindowHandle, uint32_t Msg, intptr_t, intptr_t) {
    // Destruction stays out of the trace, which then holds only the messages a test is about.
    if (Msg == wmDestroy) return 0;
    // Recorded before the raise below, so the trace shows the failing message too.
    Calls->Add("msg" + std::to_string(Msg));
    if (Msg == Raises) throw EAssertionFailed(u"window message broke", "X.cpp", 1);
    return 0;
  }
  TWindowHandle Create() {
    return WndAPI()->CreateWindow(TCreateWindowParams{}, MakeMethod<&TProbeWindow::Proc>(this));
  }
};

class AppLoop : public TAppTest {
 protected:
  // Fixture members outlive TearDown, so calls that run while the application is finalized there
  // still find their target.
  TCalls Calls;
  std::atomic<int> Disposed{0};
};

}  // namespace

TEST(ApplicationStartUp, MissingStepsAreAssertions) {
  // The factory hook is global to the process and has to be put back for the tests that create an
  // application.
  const TCreateApplicationProc Saved = CreateApplicationHook;
  CreateApplicationHook = nullptr;
  EXPECT_EQ(AssertTextOf([] { CreateApplication(); }), u"No application factory installed");
  CreateApplicationHook = Saved;

  ASSERT_EQ(HookManager(), nullptr);
  EXPECT_EQ(AssertTextOf([] { InitializeApplication(); }), u"InitializeApplication: no hook manager");
  // The failed initialization registered no event message.
  EXPECT_EQ(ApplicationEventMessage(), 0u);
  InitializeHookManager();
  // The hook manager alone is not enough: the constructor also needs InitializeApplication to have
  // run.
  EXPECT_EQ(AssertTextOf([] { new TPlatformApplication; }), u"InitializeApplication did not run");
  EXPECT_EQ(Application(), nullptr) << "the object that failed is not the application";
  FinalizeHookManager();
}

TEST_F(AppLoop, PostCallFromAWorkerRunsOnTheGuiThreadAndFreesItsData) {
  TRef<TRefObject> Sender = MakeRef<TRefObject>();
  // The call itself ends the loop, so Run returns only after it was carried out, whether the
  // worker posted before or after the loop began.
  Calls.Action = [&](int32_t) { App->Terminate(); };
  std::thread Worker([&] { App->PostCall(Calls.Method(), Sender.Get(), 42, new TTracked(&Disposed, 7)); });
  App->Run();
  Worker.join();
  EXPECT_EQ(Calls.Count, 1);
  EXPECT_TRUE(Calls.AllOnMain);
  EXPECT_EQ(Calls.Sender, Sender.Get());
  EXPECT_EQ(Calls.Value, 42);
  EXPECT_EQ(Calls.DataTag, 7);
  EXPECT_EQ(Disposed, 1);
  // Run finalizes the application itself before it returns.
  EXPECT_TRUE(App->Finalized());
}

TEST_F(AppLoop, ManyWorkersPostingWhileTheLoopRuns) {
  constexpr int Workers = 4, PerWorker = 200;
  std::vector<std::thread> Threads;
  for (int W = 0; W < Workers; ++W)
    Threads.emplace_back([&] {
      for (int I = 0; I < PerWorker; ++I) App->PostCall(Calls.Method(), nullptr, I, new TTracked(&Disposed));
    });
  // Terminate comes only after all workers are joined, so the 4 * 200 = 800 posts lie before the
  // quit. This needs a thread of its own, because the GUI thread is busy in Run.
  std::thread Stopper([&] {
    for (auto& T : Threads) T.join();
    App->Terminate();
  });
  App->Run();
  Stopper.join();
  // What was posted before the quit runs in the loop or in the drain; nothing is lost.
  EXPECT_EQ(Calls.Count, Workers * PerWorker);
  EXPECT_EQ(Disposed, Workers * PerWorker);
  EXPECT_TRUE(Calls.AllOnMain);
}

TEST_F(AppLoop, AHandleDroppedBeforeTheLoopRunsItCancelsTheCall) {
  TCallHandle* Handle = App->PostCall(Calls.Method(), nullptr, 1, new TTracked(&Disposed));
  ASSERT_NE(Handle, nullptr);
  // Freeing the handle withdraws the call while it is still queued; its data is disposed without
  // the call having run.
  Handle->Free();
  App->PostCall(Calls.Method(), nullptr, 2, nullptr);  // ignored result: runs
  App->Terminate();
  App->Run();
  EXPECT_EQ(Calls.Trace, (std::vector<std::string>{"call2"}));
  EXPECT_EQ(Disposed, 1);
}

TEST_F(AppLoop, TerminateTwicePostsOneQuit) {
  int Told = 0;
  struct TOnTerminate {
    int* Told;
    void Handle(TRefObject*) { ++*Told; }
  } OnTerminate{&Told};
  App->OnTerminate = MakeMethod<&TOnTerminate::Handle>(&OnTerminate);
  App->Terminate();
  // The second request comes from another thread and must neither tell the handler again nor post
  // another quit.
  std::thread([&] { App->Terminate(); }).join();
  EXPECT_TRUE(App->Terminating());
  EXPECT_EQ(Told, 1);
  TWndMsg M;
  // The last argument false leaves the quit in the queue, where Run then finds it.
  ASSERT_TRUE(WndAPI()->PeekMessage(M, 0, 0, false));
  EXPECT_EQ(M.Msg, wmQuit);
  App->Run();
  EXPECT_TRUE(App->Terminated());
  EXPECT_FALSE(WndAPI()->PeekMessage(M, 0, 0, false)) << "a second quit waits";
}

TEST_F(AppLoop, ABurstOfPostedCallsRunsInOrderBeforeTheQuit) {
  constexpr int32_t Count = 100000;
  TPostedBurst Burst;
  Burst.Run(App, Count);
  // An assertion, not an expectation: the loop below indexes Ran up to Count.
  ASSERT_EQ(Burst.Ran.size(), size_t(Count));
  for (int32_t I = 0; I < Count; ++I) ASSERT_EQ(Burst.Ran[I], I) << "out of order at " << I;
  EXPECT_TRUE(Burst.AllOnMain);
}

TEST_F(AppLoop, APostTheFullQueueRefusesIsLoggedAndFreesItsData) {
  // Nobody pumps the queue yet, so calls 1 and 2 fill it, while 3 and 4 get no handle and lose
  // their data at once. That makes 2 disposals now and 4 after the loop has run the first two.
  HeadlessWndAPI()->MaxQueued = 2;
  EXPECT_NE(App->PostCall(Calls.Method(), nullptr, 1, new TTracked(&Disposed)), nullptr);
  EXPECT_NE(App->PostCall(Calls.Method(), nullptr, 2, new TTracked(&Disposed)), nullptr);
  EXPECT_EQ(App->PostCall(Calls.Method(), nullptr, 3, new TTracked(&Disposed)), nullptr);
  EXPECT_EQ(App->PostCall(Calls.Method(), nullptr, 4, new TTracked(&Disposed)), nullptr);
  EXPECT_EQ(Disposed, 2);
  EXPECT_EQ(Log->Count(u"posts are refused"), 1) << "one line per time the queue is full";
  App->Terminate();  // the quit request is no message: a full queue cannot refuse it
  App->Run();
  EXPECT_EQ(Calls.Trace, (std::vector<std::string>{"call1", "call2"}));
  EXPECT_EQ(Disposed, 4);
}

TEST_F(AppLoop, PostsBeforeTheWindowExistsAreRefusedWithoutBlockingTheSender) {
  // Replaces the fixture's application by one that is constructed but not initialized, the state
  // in which there is no window yet.
  App->Finalize();
  FinalizeApplication();
  InitializeApplication();
  TPlatformApplication* Fresh = new TPlatformApplication;
  // The old pointer refers to an application that FinalizeApplication has just destroyed.
  App = Fresh;
  ASSERT_EQ(Fresh->Handle(), 0u);
  struct THandler {
    std::atomic<int> Runs{0};
    void Handle(TCustomEventList*, int32_t, TRefObject*) { ++Runs; }
  } H;
  const int32_t Id = Fresh->RegisterHandler(MakeMethod<&THandler::Handle>(&H));
  std::atomic<bool> Done{false};
  TCallHandle* Early = nullptr;
  std::thread Worker([&] {
    Early = Fresh->PostCall(Calls.Method(), nullptr, 1, new TTracked(&Disposed));
    // Must return without a dispatch: the GUI thread is in WaitUntil and handles no events.
    Fresh->Send(Id, nullptr);
    Done = true;
  });
  const bool Returned = WaitUntil([&] { return Done.load(); });
  if (!Returned) Fresh->Finalize();  // lets a blocked sender go
  Worker.join();
  EXPECT_TRUE(Returned) << "the sender waited on a queue nobody reads";
  EXPECT_EQ(Early, nullptr);
  EXPECT_EQ(Disposed, 1);
  EXPECT_EQ(H.Runs, 0);
  EXPECT_TRUE(Log->Has(u"posted before the application window exists"));
  // Once the window exists, posts reach the loop.
  Fresh->Initialize();
  EXPECT_NE(Fresh->PostCall(Calls.Method(), nullptr, 2, nullptr), nullptr);
  Fresh->Terminate();
  Fresh->Run();
  // The refused call 1 was dropped for good and not saved up for the time when the window exists.
  EXPECT_EQ(Calls.Trace, (std::vector<std::string>{"call2"}));
}

TEST_F(AppLoop, EventZeroIsDispatchedBeforeTheWindowIsDestroyed) {
  const TWindowHandle Window = App->Handle();
  ASSERT_NE(Window, 0u);
  bool WindowAtEventZero = false;
  struct TProbe {
    bool* Seen;
    TWindowHandle Window;
    // Runs as the loop ends and looks at the window at that very moment; after Run it is too late,
    // as the window is gone.
    void Handle(TCustomEventList*, int32_t, TRefObject*) { *Seen = WndAPI()->IsWindow(Window); }
  } Probe{&WindowAtEventZero, Window};
  App->AddHandler(0, MakeMethod<&TProbe::Handle>(&Probe));
  App->Terminate();
  App->Run();
  EXPECT_TRUE(WindowAtEventZero);
  EXPECT_FALSE(WndAPI()->IsWindow(Window));
  EXPECT_EQ(App->Handle(), 0u);
}

TEST_F(AppLoop, AfterFinalizationPostsFreeTheirDataAndNeverRun) {
  App->Terminate();
  App->Run();
  ASSERT_TRUE(App->Finalized());
  // Any value but nil will do: it shows that PostCall really returned nil. It is never
  // dereferenced.
  TCallHandle* Handle = reinterpret_cast<TCallHandle*>(1);
  std::thread([&] { Handle = App->PostCall(Calls.Method(), nullptr, 1, new TTracked(&Disposed)); }).join();
  EXPECT_EQ(Handle, nullptr);
  EXPECT_EQ(Disposed, 1);
  EXPECT_FALSE(App->Post(App->CallEventId(), new TTracked(&Disposed)));
  EXPECT_EQ(Disposed, 2);
  // The join would hang if Send waited for a GUI thread that no longer handles events.
  std::thread([&] { App->Send(App->CallEventId(), nullptr); }).join();  // does not wait
  App->ProcessAll();
  EXPECT_EQ(Calls.Count, 0);
}

TEST_F(AppLoop, PostsDuringTheDrainRunInTheDrain) {
  TRef<TRefObject> Busy = MakeRef<TRefObject>();
  // One pending object holds Run in the drain after the loop has ended, which gives the worker
  // time to post.
  App->AddPendingObject(Busy.Get());
  TRef<TEvent> LoopEnded = MakeRef<TEvent>();
  struct TProbe {
    TEvent* Ended;
    // Event 0 marks the end of the loop; the worker waits for this signal before it posts.
    void Handle(TCustomEventList*, int32_t, TRefObject*) { Ended->SetEvent(); }
  } Probe{LoopEnded.Get()};
  App->AddHandler(0, MakeMethod<&TProbe::Handle>(&Probe));
  // Starts true, so the false expected below can only come from a call that ran before
  // finalization.
  bool FinalizedDuringCall = true;
  Calls.Action = [&](int32_t) { FinalizedDuringCall = App->Finalized(); };
  std::thread Worker([&] {
    LoopEnded->WaitFor(InfiniteWait);
    // Gives the GUI thread time to get from event 0 into the drain.
    SleepMs(50);
    App->PostCall(Calls.Method(), nullptr, 1, new TTracked(&Disposed));
    SleepMs(50);
    // Lets Run return. It follows the post, so the application is still draining when the call
    // arrives.
    App->RemovePendingObject(Busy.Get());
  });
  App->Terminate();
  App->Run();  // returns once nothing is pending
  Worker.join();
  EXPECT_EQ(Calls.Count, 1);
  EXPECT_FALSE(FinalizedDuringCall);
  EXPECT_TRUE(Calls.AllOnMain);
  EXPECT_EQ(Disposed, 1);
  EXPECT_EQ(App->PendingCount(), 0);
  EXPECT_EQ(AssertTextOf([&] { App->RemovePendingObject(Busy.Get()); }),
            u"RemovePendingObject: the object is not pending");
}

TEST_F(AppLoop, PendingObjectsBeyondTheDrainLimitEndTheProcess) {
  // In this style the child process starts the test anew instead of going on from a fork in the
  // middle of it, which suits a program with threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child only, so the exit code, the limit and the object that is never
  // removed leave this process alone. The child must end by itself with the code 3 set in
  // ProcessExitCode.
  EXPECT_EXIT(
      {
        App->DrainLimit = 300;
        ProcessExitCode = 3;
        App->AddPendingObject(App);
        App->Terminate();
        App->Run();
      },
      testing::ExitedWithCode(3), "");
}

TEST_F(AppLoop, FreeingAnUnfinalizedApplicationIsAnAssertion) {
  EXPECT_THROW(FinalizeApplication(), EAssertionFailed);
  EXPECT_TRUE(Log->Has(u"Application MUST be finalesed before destroy!"));
  // It is gone all the same, and a new one can be made.
  EXPECT_EQ(Application(), nullptr);
  EXPECT_EQ(PlatformApplication(), nullptr);
  // TearDown finds this new application through PlatformApplication(); App still points to the old
  // one and must not be used from here on.
  InitializeApplication();
  CreateApplication();
  EXPECT_NE(PlatformApplication(), nullptr);
}

TEST_F(AppLoop, ExceptionsOfEventsAreDiscardedAndOfMessagesShownAndTheLoopGoesOn) {
  // 0x0500 is 1280, hence "msg1280" in the trace.
  TProbeWindow Probe{&Calls, 0x0500};
  const TWindowHandle W = Probe.Create();
  TProbeWindow Captor{&Calls};
  // Showing the message box first cancels the capture, which this window records as "msg31",
  // between the failing message and call 2.
  HeadlessWndAPI()->SetCaptureWindow(Captor.Create());
  App->SetTitle(u"Player");
  // Only call 1 raises; call 2 shows that the loop survived both failures.
  Calls.Action = [](int32_t V) {
    if (V == 1) throw EAssertionFailed(u"posted call broke", "X.cpp", 1);
  };
  App->PostCall(Calls.Method(), nullptr, 1, new TTracked(&Disposed));
  WndAPI()->PostMessage(W, 0x0500, 0, 0);
  App->PostCall(Calls.Method(), nullptr, 2, nullptr);
  App->Terminate();
  App->Run();
  EXPECT_EQ(Calls.Trace, (std::vector<std::string>{"call1", "msg1280", "msg31", "call2"}));
  EXPECT_TRUE(Log->Has(u"posted call broke"));
  EXPECT_EQ(Disposed, 1);  // the call that raised still gave its handle and data back
  // Only the window message's exception is shown (the capture was cancelled first).
  EXPECT_TRUE(Log->Has(u"Message box \"Player\": window message broke"));
  EXPECT_FALSE(Log->Has(u"Message box \"Player\": posted call broke"));
}

TEST_F(AppLoop, WaitingMouseMessagesGoBeforeTheNextQueuedEvent) {
  const struct {
    const char* What;
    int32_t ModalLoops;
    // Puts the capture on the probe window; FormCapture also names that window in
    // FormCaptureWindow, which lets mouse messages through again.
    bool OtherCapture;
    bool FormCapture;
    std::vector<std::string> Order;
  } Cases[] = {
      {"nothing in the way", 0, false, false, {"call1", "msg513", "call2"}},
      {"a native modal loop", 1, false, false, {"call1", "call2", "msg513"}},
      {"capture by another window", 0, true, false, {"call1", "call2", "msg513"}},
      {"capture by a form", 0, true, true, {"call1", "msg513", "call2"}},
  };
  for (const auto& C : Cases) {
    // A fresh trace for each case, so the orders do not run together.
    TCalls Local;
    TProbeWindow Probe{&Local};
    const TWindowHandle W = Probe.Create();
    NativeModalCount = C.ModalLoops;
    HeadlessWndAPI()->SetCaptureWindow(C.OtherCapture ? W : 0);
    FormCaptureWindow = C.FormCapture ? W : 0;
    App->PostCall(Local.Method(), nullptr, 1, nullptr);
    App->PostCall(Local.Method(), nullptr, 2, nullptr);
    // 0x0201 is 513. The message is posted last, yet it overtakes call 2 when nothing is in the
    // way; under a modal loop or a foreign capture it waits for its turn.
    WndAPI()->PostMessage(W, 0x0201, 0, 0);
    App->ProcessMessages();
    EXPECT_EQ(Local.Trace, C.Order) << C.What;
    WndAPI()->DestroyWindow(W);
  }
  // Both are globals that would otherwise change how later tests treat mouse messages.
  NativeModalCount = 0;
  FormCaptureWindow = 0;
}

TEST_F(AppLoop, SendFromAWorkerWhileTheLoopRuns) {
  struct THandler {
    std::atomic<bool> OnMain{false};
    void Handle(TCustomEventList*, int32_t, TRefObject*) { OnMain = IsMainThread(); }
  } H;
  const int32_t Id = App->RegisterHandler(MakeMethod<&THandler::Handle>(&H));
  TRef<TTracked> Param = MakeRef<TTracked>(&Disposed);
  std::thread Worker([&] {
    // Send returns only when the handler is done, so the Terminate after it cannot overtake the
    // event. Unlike a post it leaves the parameter to the caller, whose reference keeps it alive.
    App->Send(Id, Param.Get());
    App->Terminate();
  });
  App->Run();
  Worker.join();
  EXPECT_TRUE(H.OnMain);
  EXPECT_EQ(Disposed, 0);
}

TEST_F(AppLoop, ClipboardNotifiersListenWhileTheyExistAndHearOldestFirst) {
  const TWindowHandle W = App->Handle();
  EXPECT_FALSE(HeadlessWndAPI()->IsClipboardListener(W));
  struct TProbe {
    TCalls* Calls;
    std::string Name;
    // A "?" would show that the sender was not a TClipbrdNotifier.
    void Handle(TRefObject* Sender) { Calls->Add(Name + (dynamic_cast<TClipbrdNotifier*>(Sender) ? "" : "?")); }
  } P1{&Calls, "first"}, P2{&Calls, "second"};
  auto* N1 = new TClipbrdNotifier;
  N1->Method = MakeMethod<&TProbe::Handle>(&P1);
  EXPECT_TRUE(HeadlessWndAPI()->IsClipboardListener(W));
  auto* N2 = new TClipbrdNotifier;
  N2->Method = MakeMethod<&TProbe::Handle>(&P2);
  // The list starts with the newest notifier, although an update is told to the oldest first.
  EXPECT_EQ(ClipbrdNotifiers(), N2);
  std::thread([] { HeadlessWndAPI()->SimulateClipboardUpdate(); }).join();
  App->ProcessMessages();
  EXPECT_EQ(Calls.Trace, (std::vector<std::string>{"first", "second"}));
  N1->Free();
  // The window listens until the last notifier is gone, not just the one that started it.
  EXPECT_TRUE(HeadlessWndAPI()->IsClipboardListener(W));
  N2->Free();
  EXPECT_FALSE(HeadlessWndAPI()->IsClipboardListener(W));
  EXPECT_EQ(ClipbrdNotifiers(), nullptr);
}

TEST_F(AppLoop, EventsThatNameNoCallOrNoItemAreAssertions) {
  // An event message whose item is not queued fails like any window message: it is shown.
  App->SetTitle(u"Player");
  ASSERT_TRUE(WndAPI()->PostMessage(App->Handle(), ApplicationEventMessage(), 12345, 0));
  App->ProcessMessages();
  EXPECT_TRUE(Log->Has(u"Message box \"Player\": Application: unknown event item"));

  TRef<TEventList> Other = MakeRef<TEventList>(16, 1);
  TRef<TRefObject> NoHandle = MakeRef<TRefObject>();
  const struct {
    TCustomEventList* Sender;
    TRefObject* Param;
    std::u16string Text;
  } Cases[] = {
      {Other.Get(), nullptr, u"Posted call: foreign sender"},
      {App, NoHandle.Get(), u"Posted call: no call handle"},
      {App, nullptr, u"Posted call: no call handle"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(AssertTextOf([&] { App->DispatchEvent(C.Sender, App->CallEventId(), C.Param); }), C.Text);
  EXPECT_EQ(Calls.Count, 0);
}

TEST_F(AppLoop, OnlyOneApplicationAtATime) {
  EXPECT_EQ(Application(), App);
  CreateApplication();  // the factory keeps the platform application that exists
  EXPECT_EQ(PlatformApplication(), App);
  // The failed construction must leave App in place, as the title calls below go to it.
  EXPECT_EQ(AssertTextOf([] { new TPlatformApplication; }), u"An application exists already");
  App->SetTitle(u"Quorvane Player");
  EXPECT_EQ(App->GetTitle(), u"Quorvane Player");
  EXPECT_EQ(WndAPI()->GetWindowText(App->Handle()), u"Quorvane Player");
}
