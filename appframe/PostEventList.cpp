/*
 * Queues events from many threads and runs them on the owner thread. Enqueue links an item and
 * NotifyOwner passes on its id; ProcessItem or ProcessAll later unlinks the item and gives it to
 * RunItem, which calls the notifiers, the handlers and then CompleteItem. Whoever unlinks an item
 * under FQueueLock owns it alone, which settles races between a refused post and a drain. The
 * notifier chain and the dispatch state have no lock and belong to the owner thread.
 */
#include "appframe/PostEventList.h"

#include <climits>

#include "appframe/DisposeFailure.h"
#include "foundation/Assert.h"
#include "foundation/Swallowed.h"

TPostEventListEx::TPostEventListEx(int32_t BucketCount, int32_t FirstId) : TPostEventList(BucketCount, FirstId) {}

void TPostEventListEx::Dispose() {
  TEventItem* Item;
  {
    // The chain is cut off under the lock but completed outside it, since freeing a parameter can
    // run code that uses the queue.
    std::lock_guard<std::mutex> G(FQueueLock);
    Item = FHead;
    FHead = FTail = nullptr;
  }
  while (Item) {
    TEventItem* Next = Item->Next;
    CompleteItem(Item);
    Item = Next;
  }
  bool Foreign = false;
  while (TNotifyItem* N = FNotifiers) {
    FNotifiers = N->Next;
    N->Next = nullptr;
    if (auto* E = dynamic_cast<TEventNotifier*>(N)) {
      // Without an owner, the notifier's own Dispose no longer searches this chain.
      E->FOwner = nullptr;
    } else {
      Foreign = true;
    }
  }
  TPostEventList::Dispose();
  // Reported last, so a foreign notifier does not stop the rest of the clean-up.
  if (Foreign) VYK_DISPOSE_FAIL(u"TPostEventListEx: a notifier that is no TEventNotifier was still linked");
}

bool TPostEventListEx::IsOwnerThread() { return IsMainThread(); }

int32_t TPostEventListEx::Enqueue(int32_t Code, TRefObject* Param, bool AtHead, TRef<TEvent> WaitEvent) {
  auto* Item = new TEventItem;
  Item->Code = Code;
  Item->Param = Param;
  Item->WaitEvent = std::move(WaitEvent);
  std::lock_guard<std::mutex> G(FQueueLock);
  Item->ItemId = FNextItemId;
  FNextItemId = FNextItemId == INT_MAX ? 0 : FNextItemId + 1;
  if (AtHead) {
    Item->Next = FHead;
    FHead = Item;
    if (!FTail) FTail = Item;
  } else {
    if (FTail) FTail->Next = Item;
    else FHead = Item;
    FTail = Item;
  }
  // Read while the lock is held; once it is released, the owner may run and delete the item.
  return Item->ItemId;
}

TEventItem* TPostEventListEx::TakeItem(int32_t ItemId) {
  std::lock_guard<std::mutex> G(FQueueLock);
  TEventItem* Prev = nullptr;
  for (TEventItem* P = FHead; P; Prev = P, P = P->Next) {
    if (P->ItemId != ItemId) continue;
    if (Prev) Prev->Next = P->Next;
    else FHead = P->Next;
    // When the last item goes, the tail moves back to its predecessor, or to nil if the queue is
    // now empty.
    if (FTail == P) FTail = Prev;
    P->Next = nullptr;
    return P;
  }
  return nullptr;
}

void TPostEventListEx::FreeEventItem(TEventItem* Item) {
  if (!Item) return;
  TRefObject* Param = Item->Param;
  delete Item;
  if (Param) {
    try {
      RefRelease(Param);
    } catch (...) {
      ReportSwallowedException("TPostEventListEx: freeing an event parameter");
    }
  }
}

int32_t TPostEventListEx::QueuedCount() {
  std::lock_guard<std::mutex> G(FQueueLock);
  int32_t N = 0;
  for (TEventItem* P = FHead; P; P = P->Next) ++N;
  return N;
}

// A refused item that is no longer queued was run by a drain, so the result is true and Param is
// already dealt with.
bool TPostEventListEx::Post(int32_t Code, TRefObject* Param) {
  const int32_t Id = Enqueue(Code, Param, false);
  if (NotifyOwner(Id)) return true;
  // Taken back unrun. When the owner ran it meanwhile (a drain), it is gone already.
  TEventItem* Item = TakeItem(Id);
  if (!Item) return true;
  VYK_ASSERT(Item->Code == Code && Item->Param == Param, "TPostEventListEx.Post: taken back a foreign item");
  FreeEventItem(Item);
  return false;
}

void TPostEventListEx::Send(int32_t Code, TRefObject* Param) {
  if (IsOwnerThread()) {
    // Runs directly, as waiting here would block the thread that has to run the item. A handler's
    // exception reaches the caller, while RunItem would discard it.
    DispatchEvent(this, Code, Param);
    return;
  }
  std::lock_guard<std::mutex> S(FSendLock);
  // The item carries its own event from the start, so even a drain that runs it before the
  // owner is told leaves Param with the caller and lets the caller go.
  TRef<TEvent> Done = MakeRef<TEvent>();
  const int32_t Id = Enqueue(Code, Param, true, Done);
  if (NotifyOwner(Id)) {
    Done->WaitFor(InfiniteWait);
    return;
  }
  if (TEventItem* Item = TakeItem(Id)) {
    // Param still belongs to the caller, so it is cleared before the item is freed.
    Item->Param = nullptr;
    FreeEventItem(Item);
  } else {
    // The owner took it meanwhile (a drain) and is running it.
    Done->WaitFor(InfiniteWait);
  }
}

void TPostEventListEx::NotifyBefore(TDispatchContext& Saved, int32_t Code, TRefObject* Param) {
  Saved = {FDepth, FCurrentCode, FCurrentNotifier};
  TNotifyItem* Head = FNotifiers;
  try {
    // Remembers the head's index so that NotifyAfter starts at the same notifier; -1 means that
    // nothing is told afterwards.
    FCurrentNotifier = NotifyChain(Head, nkBefore, Code, Param) ? Head->Index : -1;
  } catch (...) {
    ReportSwallowedException("TPostEventListEx: a notifier before an event");
    FCurrentNotifier = -1;
  }
  FCurrentCode = Code;
  ++FDepth;
}

void TPostEventListEx::NotifyAfter(const TDispatchContext& Saved) {
  VYK_ASSERT(FDepth >= 1, "TPostEventListEx: dispatch depth below 1");
  if (FCurrentNotifier >= 0) {
    // Notifiers added during the dispatch have larger indexes and hear nothing of its end.
    TNotifyItem* First = FNotifiers;
    while (First && First->Index > FCurrentNotifier) First = First->Next;
    try {
      NotifyChain(First, nkAfter, FCurrentCode, nullptr);
    } catch (...) {
      ReportSwallowedException("TPostEventListEx: a notifier after an event");
    }
  }
  // Handlers may run further items, so the outer dispatch gets its own state back.
  FDepth = Saved.Depth;
  FCurrentCode = Saved.Code;
  FCurrentNotifier = Saved.Notifier;
}

void TPostEventListEx::CompleteItem(TEventItem* Item) {
  if (Item->WaitEvent) {
    // Keeps FreeEventItem from releasing the sender's Param. The sender may drop it once SetEvent
    // lets it go, so no handler may still need it.
    Item->Param = nullptr;
    Item->WaitEvent->SetEvent();
  }
  FreeEventItem(Item);
}

void TPostEventListEx::RunItem(TEventItem* Item) {
  TDispatchContext Saved;
  NotifyBefore(Saved, Item->Code, Item->Param);
  try {
    DispatchEvent(this, Item->Code, Item->Param);
  } catch (...) {
    ReportSwallowedException("Posted event discarded an exception");
  }
  try {
    NotifyAfter(Saved);
  } catch (...) {
    // The item is completed even on this path, or a waiting sender would never wake.
    CompleteItem(Item);
    throw;
  }
  CompleteItem(Item);
}

bool TPostEventListEx::ProcessItem(int32_t ItemId) {
  TEventItem* Item = TakeItem(ItemId);
  if (!Item) return false;
  RunItem(Item);
  return true;
}

void TPostEventListEx::ProcessAll() {
  for (;;) {
    TEventItem* Item;
    {
      // The lock covers only the unlinking, so handlers can post while they run; what they add is
      // run by this same loop.
      std::lock_guard<std::mutex> G(FQueueLock);
      Item = FHead;
      if (!Item) return;
      FHead = Item->Next;
      if (!FHead) FTail = nullptr;
      Item->Next = nullptr;
    }
    RunItem(Item);
  }
}

TEventNotifier::TEventNotifier(TPostEventListEx* Owner) : FOwner(Owner) {
  VYK_ASSERT(Owner != nullptr, "TEventNotifier: nil owner");
  AddNotifyItem(this, Owner->Notifiers());
}

void TEventNotifier::Dispose() {
  TPostEventListEx* Owner = FOwner;
  FOwner = nullptr;
  Method = nullptr;
  // A notifier whose queue was disposed first has no owner and counts as found.
  const bool Found = !Owner || RemoveNotifyItem(this, Owner->Notifiers());
  TCallbackNotifyItem::Dispose();
  if (!Found) VYK_DISPOSE_FAIL(u"AppPostman: Notifier not found");
}
