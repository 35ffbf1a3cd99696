/*
 * Hands numbered messages from other threads to the thread that drains the queue. Post and Send
 * append under FLock and signal FArrived; ProcessMessages pops under the lock but dispatches
 * outside it, so a handler may post again. Each queued item carries one reference for the queue,
 * which CompleteMessage drops after dispatch or on Close.
 */
#include "appframe/ThreadEventList.h"

#include <chrono>

#include "foundation/Assert.h"
#include "foundation/Swallowed.h"

namespace {

// Lets the sender of a finished message go and drops the queue's reference.
void CompleteMessage(TThreadEventList::TMessageItem* Item) {
  // The event is set first, because the release may free the item along with its hold on the
  // event.
  if (Item->WaitEvent) Item->WaitEvent->SetEvent();
  RefRelease(Item);
}

}  // namespace

TThreadEventList::TMessageItem::TMessageItem(int32_t Id, TRefObject* Param, TRef<TEvent> WaitEvent)
    : WaitEvent(std::move(WaitEvent)), Id(Id), Param(Param) {}

void TThreadEventList::TMessageItem::Dispose() {
  WaitEvent = nullptr;
  if (TRefObject* P = Param) {
    Param = nullptr;
    RefRelease(P);
  }
  TRefObject::Dispose();
}

TThreadEventList::TThreadEventList() : TPostEventList(1024, 1) {}

void TThreadEventList::Dispose() {
  Close();
  TPostEventList::Dispose();
}

bool TThreadEventList::Post(int32_t Id, TRefObject* Param) {
  auto* Item = new TMessageItem(Id, Param, nullptr);
  {
    std::lock_guard<std::mutex> G(FLock);
    if (!FClosed) {
      FMessages.push_back(Item);
      FArrived.notify_all();
      Wake(false);
      return true;
    }
  }
  RefRelease(Item);  // and with it Param
  return false;
}

void TThreadEventList::Send(int32_t Id, TRefObject* Param) {
  TRef<TEvent> Done = MakeRef<TEvent>();
  TRef<TMessageItem> Item(new TMessageItem(Id, Param, Done));  // the sender's reference
  {
    std::lock_guard<std::mutex> G(FLock);
    if (FClosed) {
      // Param is cleared on the way out, since disposing of the item would otherwise release an
      // object the caller keeps.
      Item->Param = nullptr;
      return;
    }
    // With no owner bound, the stored id is the default one, which equals no running thread, so
    // this check never fires.
    if (OwnerThread() == std::this_thread::get_id()) {
      Item->Param = nullptr;
      VYK_FAIL("TThreadEventList.Send: the owner thread sends to its own mailbox");
    }
    RefAddRef(Item.Get());  // the queue's
    FMessages.push_back(Item.Get());
    FArrived.notify_all();
    Wake(true);
  }
  Done->WaitFor(InfiniteWait);
  // Dispatched, or dropped by Close: either way the queue no longer uses Param.
  Item->Param = nullptr;
}

TRef<TThreadEventList::TMessageItem> TThreadEventList::Pop() {
  std::lock_guard<std::mutex> G(FLock);
  if (FClosed || FMessages.empty()) return nullptr;
  TMessageItem* Item = FMessages.front();
  FMessages.pop_front();
  return TRef<TMessageItem>(Item);
}

void TThreadEventList::ProcessMessages() {
  while (TRef<TMessageItem> Item = Pop()) {
    // Detached because CompleteMessage releases this reference itself; left in Item, it would be
    // released twice.
    TMessageItem* P = Item.Detach();
    try {
      DispatchEvent(this, P->Id, P->Param);
    } catch (...) {
      CompleteMessage(P);
      throw;
    }
    CompleteMessage(P);
  }
}

void TThreadEventList::DispatchEvent(TCustomEventList* Sender, int32_t Id, TRefObject* Param) {
  (void)Sender;
  bool Handled = false;
  if (OnEvent) {
    try {
      OnEvent(this, Id, Param, Handled);
    } catch (...) {
      ReportSwallowedException("Mailbox event handler");
      // A handler that set Handled and then raised still leaves the message to the registered
      // handlers.
      Handled = false;
    }
  }
  if (!Handled) TPostEventList::DispatchEvent(this, Id, Param);
}

void TThreadEventList::Close() {
  std::deque<TMessageItem*> Dropped;
  {
    std::lock_guard<std::mutex> G(FLock);
    if (FClosed) return;
    FClosed = true;
    // Swapping under the lock gives each item to either Pop or Close, never both. A message
    // already popped is not dropped: its sender waits until the handler ends.
    Dropped.swap(FMessages);
    FArrived.notify_all();
  }
  // Outside the lock: freeing a parameter may post to this mailbox again.
  for (TMessageItem* Item : Dropped) {
    try {
      CompleteMessage(Item);
    } catch (...) {
      ReportSwallowedException("Closing a mailbox");
    }
  }
}

bool TThreadEventList::IsClosed() {
  std::lock_guard<std::mutex> G(FLock);
  return FClosed;
}

int32_t TThreadEventList::Count() {
  std::lock_guard<std::mutex> G(FLock);
  return static_cast<int32_t>(FMessages.size());
}

bool TThreadEventList::WaitForMessage(uint32_t Timeout) {
  std::unique_lock<std::mutex> L(FLock);
  const auto Arrived = [this] { return FClosed || !FMessages.empty(); };
  if (Arrived()) return true;
  FWaitingFor = Timeout > MaxTimedWait ? InfiniteWait : Timeout;
  bool Woken = true;
  if (Timeout > MaxTimedWait)
    FArrived.wait(L, Arrived);
  else
    Woken = FArrived.wait_for(L, std::chrono::milliseconds(Timeout), Arrived);
  FWaitingFor = 0;
  // Woken is the condition's final value, so a message that arrives just as the time runs out is
  // not counted.
  if (!Woken) ++FTimedOut;
  return Woken;
}

int64_t TThreadEventList::TimedOutWaits() {
  std::lock_guard<std::mutex> G(FLock);
  return FTimedOut;
}

uint32_t TThreadEventList::WaitingFor() {
  std::lock_guard<std::mutex> G(FLock);
  // FWaitingFor stays set until the woken owner has the lock again, so the queue and the closed
  // flag are checked first.
  return FClosed || !FMessages.empty() ? 0 : FWaitingFor;
}
