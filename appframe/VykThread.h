#pragma once
// TVykThread: a thread with a mailbox that runs a step loop: Init, then Step until it is
// terminated, then Done. Descendants pace the loop in Step: they drain the mailbox with
// ProcessMessages, then sleep in its WaitForMessage until their next step is due or a message
// comes (Terminate closes the mailbox, which ends that wait). However the loop ends
// (Terminate, an exception from Init or Step), the mailbox ends closed, so no sender ever
// waits on a thread that is gone.
#include <atomic>
#include <string>

#include "appframe/ThreadEventList.h"
#include "foundation/Thread.h"

class TVykThread : public TThread {
 public:
  // The mailbox's OnEvent is this thread's HandleEvent. Teardown is TThread's (terminate,
  // wait); the mailbox goes with the object's memory, which outlives a thread that did not
  // stop in time.
  explicit TVykThread(std::u16string Name = {});

  // Starts the loop; Started tells whether it did.
  virtual bool Start();
  // Closes the mailbox (letting every waiting sender go), then asks the loop to end. Any
  // thread, the loop's own included.
  void Terminate() override;
  // Terminate, then waits for the thread without a time-out (on the loop's own thread it
  // does not wait).
  virtual void TerminateAndWait();

  TThreadEventList* Mailbox() const { return FMailbox.Get(); }
  // From Start until the loop ended.
  bool Started() const { return FStarted.load(std::memory_order_acquire); }

 protected:
  // Mailbox messages before the registered handlers see them (nothing here).
  virtual void HandleEvent(TThreadEventList* Sender, int32_t Id, TRefObject* Param, bool& Handled);
  virtual void Init() {}
  // After the last Step; its exceptions are reported and dropped. Clears Started.
  virtual void Done();
  virtual void Step() = 0;

  // Init, Step until terminated, Done. An exception from Init or Step skips Done and ends
  // the thread (TThread reports it to the log); the mailbox is closed on every way out.
  void Execute() override;

 private:
  TRef<TThreadEventList> FMailbox;
  std::atomic<bool> FStarted{false};
};
