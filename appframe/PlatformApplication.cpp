/*
 * Runs the GUI thread's message loop and carries queued events into it through a message-only
 * window. NotifyOwner posts an item's number to that window, WindowProc hands the message to the
 * hook manager, and PostedEventHook runs the item. InitializeApplication must come first, as the
 * constructor needs its message number, and Finalize must come before the object is freed.
 * Shutdown destroys the window early and runs the queue directly, so NotifyOwner has to tell a
 * window that is gone from one not yet made.
 */
#include "appframe/PlatformApplication.h"

#include <algorithm>
#include <cstdlib>

#include "appframe/ClipbrdNotifier.h"
#include "appframe/DisposeFailure.h"
#include "appframe/ThreadTimer.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Swallowed.h"
#include "foundation/Tick.h"

namespace {
std::atomic<TPlatformApplication*> CurrentPlatformApplication{nullptr};
std::atomic<uint32_t> EventMessage{0};

// What the user is shown of an exception: its message alone.
std::u16string MessageOf(const std::exception_ptr& E) {
  try {
    std::rethrow_exception(E);
  } catch (const Exception& X) {
    return X.Message();
  } catch (...) {
    return ExceptionText(E);
  }
}

void CreatePlatformApplication() {
  if (PlatformApplication()) return;
  if (TApplication* Old = Application()) Old->Free();
  auto* App = new TPlatformApplication;
  App->Initialize();
}

TRef<TCustomTimer> CreateThreadTimer() { return MakeRef<TThreadTimer>(Application(), 0, -1); }
}  // namespace

std::atomic<int32_t> ProcessExitCode{0};

TPlatformApplication* PlatformApplication() { return CurrentPlatformApplication.load(std::memory_order_acquire); }

uint32_t ApplicationEventMessage() { return EventMessage.load(std::memory_order_acquire); }

void InitializeApplication() {
  VYK_ASSERT(HookManager() != nullptr, "InitializeApplication: no hook manager");
  // A second call keeps the number already allocated, which a living application has hooked.
  if (ApplicationEventMessage() == 0) EventMessage.store(HookManager()->AllocUserMessage(), std::memory_order_release);
  CreateApplicationHook = CreatePlatformApplication;
  CreateTimerHook = CreateThreadTimer;
}

void FinalizeApplication() {
  // The numbers of a later hook manager start afresh.
  EventMessage.store(0, std::memory_order_release);
  if (TPlatformApplication* App = PlatformApplication()) App->Free();
}

TPlatformApplication::TPlatformApplication() {
  const char* Failure = PlatformApplication() ? "A platform application exists already"
                        : ApplicationEventMessage() == 0 || !HookManager() ? "InitializeApplication did not run"
                                                                           : nullptr;
  if (Failure) {
    Unregister();  // the object is not made: nothing may point at it
    VYK_FAIL(Failure);
  }
  // Kept as a copy because FinalizeApplication zeroes the shared number before it frees the
  // application, and Dispose still needs this one to remove its hook.
  FEventMessage = ApplicationEventMessage();
  CurrentPlatformApplication.store(this, std::memory_order_release);
  HookManager()->AddMessageHook(this, {FEventMessage},
                                MakeMethod<&TPlatformApplication::PostedEventHook>(this));
}

void TPlatformApplication::Dispose() {
  // Read now but judged last, so the window, the hook and the global pointer are gone even when
  // the complaint is raised.
  const bool WasFinalized = Finalized();
  if (TWindowHandle H = FHandle.exchange(0))
    if (WndAPI()) WndAPI()->DestroyWindow(H);
  if (THookManager* M = HookManager())
    M->RemoveMessageHook(this, {FEventMessage}, MakeMethod<&TPlatformApplication::PostedEventHook>(this));
  TPlatformApplication* Self = this;
  CurrentPlatformApplication.compare_exchange_strong(Self, nullptr, std::memory_order_acq_rel);
  TApplication::Dispose();
  if (!WasFinalized) VYK_DISPOSE_FAIL(u"Application MUST be finalesed before destroy!");
}

void TPlatformApplication::Initialize() { CreateHandle(); }

void TPlatformApplication::CreateHandle() {
  if (FHandle) return;
  TCreateWindowParams P;
  P.Style = wsMessageOnly;
  FHandle = WndAPI()->CreateWindow(P, MakeMethod<&TPlatformApplication::WindowProc>(this));
  // Stays true for good: with a zero handle, it tells NotifyOwner that the window is gone, not
  // still to come.
  FHandleMade.store(true, std::memory_order_release);
  // SetClipboardListening does nothing without a handle, so notifiers that came before the window
  // get their listening here.
  if (ClipbrdNotifiers()) SetClipboardListening(true);
}

void TPlatformApplication::SetClipboardListening(bool On) {
  if (TWindowHandle H = FHandle) {
    if (On) WndAPI()->AddClipboardListener(H);
    else WndAPI()->RemoveClipboardListener(H);
  }
}

std::u16string TPlatformApplication::GetTitle() { return FTitle; }

void TPlatformApplication::SetTitle(const std::u16string& Text) {
  FTitle = Text;
  if (TWindowHandle H = FHandle) WndAPI()->SetWindowText(H, Text);
}

bool TPlatformApplication::NotifyOwner(int32_t ItemId) {
  if (Finalized()) return false;
  const TWindowHandle H = FHandle;
  if (!H) {
    // After the window: the shutdown destroyed it and its drain runs the item. Before it,
    // nobody reads the queue yet, and a sender would wait until the shutdown.
    if (FHandleMade.load(std::memory_order_acquire)) return true;
    GetLog()->Log(u"Application: an event was posted before the application window exists; it is refused");
    return false;
  }
  if (WndAPI()->PostMessage(H, FEventMessage, ItemId, 0)) return true;
  // The window went while the post was on its way: the drain runs the item.
  return FHandle != H && !Finalized();
}

intptr_t TPlatformApplication::WindowProc(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  TMessage M{Msg, WParam, LParam, 0};
  bool Handled = false;
  if (Msg == wmClipboardUpdate && Window == FHandle) NotifyClipbrdNotifiers();
  try {
    HookManager()->Dispatch(this, Window, M, Handled);
  } catch (...) {
    ShowCurrentException();
  }
  if (!Handled) M.Result = WndAPI()->DefWindowProc(Window, Msg, WParam, LParam);
  HookManager()->PostDispatch(this, Window, M);
  return M.Result;
}

void TPlatformApplication::PostedEventHook(TWindowHandle Window, TMessage& Message, bool& Handled) {
  // Set before the item runs, so an item that throws does not leave its message to the default
  // window procedure.
  Handled = true;
  VYK_ASSERT(ProcessItem(static_cast<int32_t>(Message.WParam)), "Application: unknown event item");
  // Mouse messages that wait go before the next queued event, unless a native modal loop
  // runs or a window other than a form holds the mouse capture.
  if (Message.Msg >= wmUser && Window == FHandle && NativeModalCount.load() == 0 &&
      (FormCaptureWindow != 0 || WndAPI()->GetCapture() == 0))
    ProcessMessagesRange(wmMouseFirst, wmMouseLast);
}

void TPlatformApplication::ShowCurrentException() {
  try {
    if (TWindowHandle C = WndAPI()->GetCapture()) WndAPI()->SendMessage(C, wmCancelMode, 0, 0);
  } catch (...) {
    ReportSwallowedException("Application: cancelling the mouse capture");
  }
  // Taken after the nested handler above has ended, so it is the caller's exception again and not
  // one from the cancel.
  const std::exception_ptr E = std::current_exception();
  GetLog()->Log(u"Exception: " + ExceptionText(E));
  try {
    WndAPI()->MessageBox(0, MessageOf(E), FTitle, mbIconError);
  } catch (...) {
    ReportSwallowedException("Application: showing an exception");
  }
}

void TPlatformApplication::DispatchCaught(const TWndMsg& Msg) {
  try {
    WndAPI()->DispatchMessage(Msg);
  } catch (...) {
    ShowCurrentException();
  }
}

void TPlatformApplication::Run() {
  // The flag is tested as well as the quit message, because a nested ProcessMessagesRange may
  // already have taken that message and GetMessage would then wait for nothing.
  while (!FTerminated) {
    TWndMsg M;
    if (!WndAPI()->GetMessage(M)) {
      FTerminated = true;
      break;
    }
    DispatchCaught(M);
  }
  // Event 0: the loop has ended (timers and other GUI-thread services stop).
  try {
    DispatchEvent(this, 0, nullptr);
  } catch (...) {
    ShowCurrentException();
  }
  Finalize();
}

void TPlatformApplication::ProcessMessages() { ProcessMessagesRange(0, 0); }

int32_t TPlatformApplication::ProcessMessagesRange(uint32_t First, uint32_t Last) {
  int32_t N = 0;
  TWndMsg M;
  while (WndAPI()->PeekMessage(M, First, Last, true)) {
    // The peek has already removed the message, so the flag is what tells Run to stop. It is not
    // counted: two messages and then the quit return 2.
    if (M.Msg == wmQuit) {
      FTerminated = true;
      break;
    }
    DispatchCaught(M);
    ++N;
  }
  return N;
}

void TPlatformApplication::Terminate() {
  TApplication::Terminate();
  std::lock_guard<std::mutex> G(FQuitLock);
  // Remembers success only, so a refused post is tried again by the next call, and the lock keeps
  // two threads from both posting.
  if (!FQuitPosted) FQuitPosted = WndAPI()->PostQuitMessage(0);
}

void TPlatformApplication::AddPendingObject(TRefObject* Obj) {
  {
    std::lock_guard<std::mutex> G(FPendingLock);
    FPending.push_back(Obj);
  }
  FPendingChanged->SetEvent();
}

void TPlatformApplication::RemovePendingObject(TRefObject* Obj) {
  {
    std::lock_guard<std::mutex> G(FPendingLock);
    auto It = std::find(FPending.begin(), FPending.end(), Obj);
    VYK_ASSERT(It != FPending.end(), "RemovePendingObject: the object is not pending");
    FPending.erase(It);
  }
  FPendingChanged->SetEvent();
}

int32_t TPlatformApplication::PendingCount() {
  std::lock_guard<std::mutex> G(FPendingLock);
  return static_cast<int32_t>(FPending.size());
}

void TPlatformApplication::Finalize() {
  // FFinalizing stops an item run by the drain from starting a second drain inside it; FFinalized
  // is set too late for that.
  if (Finalized() || FFinalizing) return;
  FFinalizing = true;
  if (ClipbrdNotifiers()) SetClipboardListening(false);
  // The handle is zeroed before the window goes, so items queued from now on are accepted without
  // a post and left to the drain.
  if (TWindowHandle H = FHandle.exchange(0)) WndAPI()->DestroyWindow(H);
  const int64_t Start = TickCount64();
  while (TickCount64() - Start < DrainLimit) {
    ProcessAll();
    if (PendingCount() == 0) break;
    // Pending-list changes set this event but queued items do not, so the wait ends after 100 ms
    // to run those. A signal lost between the wait and the reset is harmless, as the count is read
    // again.
    if (FPendingChanged->WaitFor(100)) FPendingChanged->ResetEvent();
  }
  // New items are refused from here, and the last pass runs those accepted before.
  FFinalized.store(true, std::memory_order_release);
  ProcessAll();
  if (const int32_t Left = PendingCount()) {
    GetLog()->Log(u"Application: " + IntToStr(Left) + u" pending object(s) still busy after " + IntToStr(DrainLimit) +
                  u" ms; the process ends");
    // Skips static destructors and exit handlers, which could tear down what the busy objects
    // still use.
    std::_Exit(ProcessExitCode.load());
  }
}
