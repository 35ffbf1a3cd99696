#pragma once
// Posted-event queues. TPostEventList adds posting (fire and forget) and sending (wait until
// done) to the event list; TPostEventListEx keeps a queue that any thread fills and whose
// owner thread, told by NotifyOwner that an item waits, runs the items one by one, with a
// chain of notifiers around each. TEventNotifier is a notifier in such a queue's chain.
#include <cstdint>
#include <mutex>

#include "appframe/EventList.h"
#include "appframe/NotifyItem.h"
#include "foundation/Locks.h"
#include "foundation/Ref.h"

class TPostEventList : public TEventList {
 public:
  using TEventList::TEventList;
  // Queues event Code for the owner. Param (may be nil) passes to the queue, which frees it
  // once the event ran, or at once when the event cannot be queued (the result is false).
  virtual bool Post(int32_t Code, TRefObject* Param) = 0;
  // Runs event Code to completion before returning; the caller keeps Param.
  virtual void Send(int32_t Code, TRefObject* Param) = 0;
};

// One queued event. A sent item carries the event its sender waits on and never frees Param.
struct TEventItem {
  int32_t ItemId = 0;
  int32_t Code = 0;
  TRefObject* Param = nullptr;
  TRef<TEvent> WaitEvent;
  TEventItem* Next = nullptr;
};

class TPostEventListEx : public TPostEventList {
 public:
  TPostEventListEx(int32_t BucketCount, int32_t FirstId);
  // Frees the items still queued (a waiting sender is let go) and detaches the notifiers,
  // every one of which must be a TEventNotifier. The owner drains the queue first.
  void Dispose() override;

  // Appends the event and tells the owner. When the owner no longer accepts events the item
  // and Param are freed and the result is false.
  bool Post(int32_t Code, TRefObject* Param) override;
  // On the owner thread the handlers run at once. Elsewhere the event goes to the head of
  // the queue and the caller waits, one sender at a time, until the owner ran it; when the
  // owner no longer accepts events it is taken back unrun (Param stays the caller's).
  void Send(int32_t Code, TRefObject* Param) override;
  // The owner thread: the main thread.
  virtual bool IsOwnerThread();

  // Owner thread: takes the item ItemId out of the queue and runs it, with the notifiers
  // told before and after; a handler's exception is reported and discarded. False when no
  // such item is queued.
  bool ProcessItem(int32_t ItemId);
  // Owner thread: runs queued items from the head until the queue is empty, each taken
  // out of the queue in one step with its id.
  void ProcessAll();
  // Items in the queue now.
  int32_t QueuedCount();

  // Head of the notifier chain (owner thread).
  TNotifyItem*& Notifiers() { return FNotifiers; }

 protected:
  // Must arrange that the owner thread later calls ProcessItem(ItemId); false when the
  // owner no longer accepts events.
  virtual bool NotifyOwner(int32_t ItemId) = 0;
  // Queues an item (at the head or the tail) under the queue lock; returns its id.
  int32_t Enqueue(int32_t Code, TRefObject* Param, bool AtHead, TRef<TEvent> WaitEvent = nullptr);
  // The unlinked item, nil when it is not queued.
  TEventItem* TakeItem(int32_t ItemId);
  // Frees the item and the Param it still holds.
  static void FreeEventItem(TEventItem* Item);

  // Id of the next queued item; after 2147483647 comes 0. Guarded by the queue lock.
  int32_t FNextItemId = 0;

 private:
  struct TDispatchContext {
    int32_t Depth;
    int32_t Code;
    int32_t Notifier;
  };
  void NotifyBefore(TDispatchContext& Saved, int32_t Code, TRefObject* Param);
  void NotifyAfter(const TDispatchContext& Saved);
  // Runs an item taken out of the queue, then completes it.
  void RunItem(TEventItem* Item);
  // Lets a waiting sender go (Param stays with it) and frees the item.
  static void CompleteItem(TEventItem* Item);

  std::mutex FQueueLock;  // the item chain and FNextItemId
  std::mutex FSendLock;   // one waiting sender at a time
  TEventItem* FHead = nullptr;
  TEventItem* FTail = nullptr;
  TNotifyItem* FNotifiers = nullptr;
  // What the current dispatch told the notifiers (owner thread).
  int32_t FDepth = 0;
  int32_t FCurrentCode = 0;
  int32_t FCurrentNotifier = -1;
};

// A notifier in the chain of its Owner queue, linked by its constructor.
class TEventNotifier : public TCallbackNotifyItem {
 public:
  explicit TEventNotifier(TPostEventListEx* Owner);
  // Unlinks itself from its Owner's chain: absence is the assertion
  // "AppPostman: Notifier not found".
  void Dispose() override;
  TPostEventListEx* Owner() const { return FOwner; }

 private:
  friend class TPostEventListEx;
  TPostEventListEx* FOwner;
};
