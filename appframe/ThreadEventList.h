#pragma once
// TThreadEventList: the mailbox of a worker thread. Any thread posts (fire and forget) or
// sends (waits until done) numbered messages with an object parameter; the owner thread
// drains the mailbox when it chooses, normally once per step of its loop, and between steps
// may sleep in WaitForMessage, which a message or the close ends. Closing the mailbox drops
// what is queued and lets every waiting sender go; a closed mailbox never opens again.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "appframe/PostEventList.h"
#include "foundation/Locks.h"
#include "foundation/Ref.h"

class TThreadEventList;
// Called with (Sender: the mailbox, Id, Param, Handled); setting Handled keeps the message
// from the registered handlers.
using TMailboxMethod = TMethod<void(TThreadEventList* Sender, int32_t Id, TRefObject* Param, bool& Handled)>;

class TThreadEventList : public TPostEventList {
 public:
  // One queued message. A sent message is referenced by the queue and by its sender and
  // carries the event the sender waits on; freeing a message frees the Param it still holds.
  class TMessageItem : public TRefObject {
   public:
    TMessageItem(int32_t Id, TRefObject* Param, TRef<TEvent> WaitEvent);
    void Dispose() override;

    TRef<TEvent> WaitEvent;
    int32_t Id;
    TRefObject* Param;
  };

  TThreadEventList();
  // Closes the mailbox, then drops the handlers.
  void Dispose() override;

  // Any thread. Queues the message; false, with Param freed, once the mailbox is closed.
  bool Post(int32_t Id, TRefObject* Param) override;
  // Any thread but the owner. Queues the message and waits until the owner dispatched it,
  // or until the mailbox closed (the message then never runs). Returns at once on a closed
  // mailbox; a send from the owner thread, which could never return, is an assertion. The
  // caller keeps Param.
  void Send(int32_t Id, TRefObject* Param) override;

  // Owner thread: the oldest message, taken out of the queue; nil when none or closed.
  TRef<TMessageItem> Pop();
  // Owner thread: dispatches the queued messages oldest first, including those queued
  // meanwhile, until the mailbox is empty or closed. Each message is completed (its sender
  // let go) also when a handler raises; the exception then leaves after that message.
  void ProcessMessages();
  // OnEvent first (its exceptions are reported and dropped); unless it set Handled, the
  // handlers registered for Id.
  void DispatchEvent(TCustomEventList* Sender, int32_t Id, TRefObject* Param) override;

  // Frees the queued posted messages, lets every waiting sender go and refuses whatever
  // comes later. Any thread; later calls do nothing.
  void Close();
  bool IsClosed();
  // Messages waiting now.
  int32_t Count();
  // Owner thread: returns once a message waits or the mailbox is closed (true), or after
  // Timeout ms without either (false; InfiniteWait: no time-out). A loop that waits here
  // between its steps wakes for nothing else.
  bool WaitForMessage(uint32_t Timeout);
  // The owner's waits that ended by their time-out, so far (each one a wake-up that no
  // message caused).
  int64_t TimedOutWaits();
  // The time-out of the wait the owner sleeps in now: InfiniteWait when it waits for a
  // message alone; 0 when it does not wait, or a message or the close already ended its wait.
  uint32_t WaitingFor();
  // The thread that drains the mailbox, when one is bound to it (a step-loop thread binds
  // itself while its loop runs); none by default.
  void SetOwnerThread(std::thread::id Owner) { FOwner.store(Owner, std::memory_order_release); }
  std::thread::id OwnerThread() const { return FOwner.load(std::memory_order_acquire); }

  TMailboxMethod OnEvent;

 protected:
  // Called under the mailbox's lock after a message was queued; IsSend tells a sent one.
  virtual void Wake(bool IsSend) { (void)IsSend; }

 private:
  std::mutex FLock;  // FMessages, FClosed and the wait's state
  std::condition_variable FArrived;  // a message was queued or the mailbox closed
  std::deque<TMessageItem*> FMessages;  // each holds the queue's reference
  bool FClosed = false;
  uint32_t FWaitingFor = 0;
  int64_t FTimedOut = 0;
  std::atomic<std::thread::id> FOwner{};
};
