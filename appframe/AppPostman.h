#pragma once
// The app postman: worker threads hand messages (a code and an object) to receivers that
// live on the GUI thread. A receiver owns a post box bound to one of its methods; any thread
// posts into the box (returns at once) or sends (returns once delivered), and the postman
// delivers on the GUI thread through the application's queue, telling its notifiers before
// and after each delivery. A message owns its parameter until the receiver takes it.
#include <cstdint>
#include <vector>

#include "appframe/Application.h"
#include "appframe/NotifyItem.h"
#include "foundation/Monitor.h"
#include "foundation/Ref.h"

class TAppPostBox;

// A receiver, called on the GUI thread with (Code, Param); one that keeps Param sets it to
// nil, otherwise it is released with the message.
using TPostReceiver = TMethod<void(int32_t Code, TRefObject*& Param)>;

// The delivery service; its monitor guards the undelivered messages and the registration
// with the application.
class TAppPostman : public TMonitor {
 public:
  // One message on its way to a box: releases Param (unless taken) and the box when freed.
  class TMessageItem : public TRefObject {
   public:
    TMessageItem(int32_t Code, TRefObject* Param, TAppPostBox* Box);
    void Dispose() override;

    bool Handled = false;
    int32_t Code;
    TRefObject* Param;
    TRef<TAppPostBox> Box;
  };

  TAppPostman();
  // Every posted message must have been delivered ("Invalid Messages List at ...").
  void Dispose() override;

  // Any thread: a box that delivers to Receiver.
  TRef<TAppPostBox> CreateBox(const TPostReceiver& Receiver);
  // Any thread. Queues Msg for delivery; true when the application's queue took it (and
  // with it the caller's reference). False, Msg still the caller's, when there is no
  // application, it has terminated or its queue refuses events.
  bool PostMessage(TMessageItem* Msg);
  // Any thread. Delivers Msg and returns once it was delivered (at once on the GUI thread);
  // returns without delivering when no application takes it. The caller keeps Msg.
  void SendMessage(TMessageItem* Msg);

  // The notifier chain (GUI thread): told (0, event id, message) before and (1, event id,
  // nil) after every delivery.
  TNotifyItem*& Notifiers() { return FNotifiers; }
  // Posted messages not yet delivered.
  int32_t Undelivered();

 private:
  // Under the monitor: the application messages go to, registered for delivery; nil when
  // none takes messages.
  TApplication* Target();
  // The delivery handler (GUI thread).
  void Deliver(TCustomEventList* Sender, int32_t Id, TRefObject* Param);
  void Forget(TMessageItem* Msg);

  TNotifyItem* FNotifiers = nullptr;
  std::vector<TMessageItem*> FMessages;  // not owned: the queue holds them
  int32_t FEventId = 0;
  TApplication* FEventApp = nullptr;  // where FEventId is registered
};

// A receiver's post box: the TPostBox whose posts the postman delivers on the GUI thread.
// Closing it clears the receiver: messages still on their way are then dropped with their
// parameters, and no receiver is called once Close has returned.
class TAppPostBox : public TPostBox {
 public:
  TAppPostBox(TAppPostman* Postman, const TPostReceiver& Receiver);
  void Dispose() override;

  // Any thread: delivers and returns whether the receiver was reached. Param passes to the
  // message: it is released afterwards unless the receiver took it, also when nothing was
  // delivered. A closed box returns false at once.
  bool Send(int32_t Code, TRefObject* Param) override;

 protected:
  bool Accept(int32_t Code, TRefObject* Param) override;
  void DoClose() override;

 private:
  friend class TAppPostman;
  // GUI thread: calls the receiver, if any, holding the box so that Close waits for it.
  void Receive(int32_t Code, TRefObject*& Param);

  TRef<TAppPostman> FPostman;
  TPostReceiver FReceiver;  // guarded by the box
};

// A notifier in a postman's chain; it holds the postman.
class TPostmanEventNotifier : public TCallbackNotifyItem {
 public:
  // Links itself at the head of Owner's chain; a nil Owner is an assertion.
  explicit TPostmanEventNotifier(TAppPostman* Owner);
  // Unlinks itself: absence is the assertion "AppPostman: Notifier not found".
  void Dispose() override;

 private:
  TRef<TAppPostman> FOwner;
};

// The global postman, nil before InitializeAppPostman and after FinalizeAppPostman.
TAppPostman* AppPostman();
void InitializeAppPostman();
void FinalizeAppPostman();
