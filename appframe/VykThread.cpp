/*
 * Runs a step loop on its own thread and ties the mailbox's life to it. Start raises the started
 * flag, Execute drives Init, Step and Done, and a scope guard undoes the thread's state on every
 * exit. Terminate may come from another thread, so the flag is atomic.
 */
#include "appframe/VykThread.h"

#include "foundation/Swallowed.h"
#include "foundation/TextConv.h"

TVykThread::TVykThread(std::u16string Name) : TThread(std::move(Name)), FMailbox(MakeRef<TThreadEventList>()) {
  FMailbox->OnEvent = MakeMethod<&TVykThread::HandleEvent>(this);
}

bool TVykThread::Start() {
  // Set before the thread runs, so that a loop that ends at once leaves it cleared.
  FStarted.store(true, std::memory_order_release);
  const bool Ok = TThread::Start();
  if (!Ok) FStarted.store(false, std::memory_order_release);
  return Ok;
}

void TVykThread::Terminate() {
  FMailbox->Close();
  TThread::Terminate();
}

void TVykThread::TerminateAndWait() {
  Terminate();
  // The loop's own thread would wait for itself forever.
  if (FMailbox->OwnerThread() != std::this_thread::get_id()) WaitFor(InfiniteWait);
}

void TVykThread::HandleEvent(TThreadEventList*, int32_t, TRefObject*, bool&) {}

void TVykThread::Done() { FStarted.store(false, std::memory_order_release); }

void TVykThread::Execute() {
  FMailbox->SetOwnerThread(std::this_thread::get_id());
  struct TLoopEnd {
    TVykThread* Self;
    // Runs during unwinding too, and clears Started even when an overridden Done does not call the
    // inherited one.
    ~TLoopEnd() {
      Self->FStarted.store(false, std::memory_order_release);
      Self->FMailbox->Close();
      Self->FMailbox->SetOwnerThread(std::thread::id());
    }
  } LoopEnd{this};
  Init();
  while (!Terminated()) Step();
  try {
    Done();
  } catch (...) {
    const std::string Where = "Thread \"" + ToUtf8(Name()) + "\" (" + ToUtf8(ClassName()) + ".Done)";
    ReportSwallowedException(Where.c_str());
  }
}
