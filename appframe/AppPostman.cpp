/*
 * Carries messages from worker threads to the GUI thread through the application's event queue. A
 * box wraps code and parameter in a message; PostMessage lists and queues it, while SendMessage
 * hands it over unlisted and waits. Both end in Deliver, which takes the message off the list and
 * calls the box's receiver between two rounds of notifiers. The postman's monitor covers the list
 * and the registration, but Deliver does not hold it across the receiver's call.
 */
#include "appframe/AppPostman.h"

#include <algorithm>

#include "appframe/DisposeFailure.h"
#include "foundation/Assert.h"
#include "foundation/Swallowed.h"

namespace {

TAppPostman* GlobalPostman = nullptr;

}  // namespace

TAppPostman::TMessageItem::TMessageItem(int32_t Code, TRefObject* Param, TAppPostBox* Box)
    : Code(Code), Param(Param), Box(ShareRef(Box)) {}

void TAppPostman::TMessageItem::Dispose() {
  if (TRefObject* P = Param) {
    Param = nullptr;
    RefRelease(P);
  }
  Box = nullptr;
  TRefObject::Dispose();
}

TAppPostman::TAppPostman() = default;

void TAppPostman::Dispose() {
  // Notifiers hold the postman, so none can be left; unlink defensively.
  while (TNotifyItem* N = FNotifiers) {
    FNotifiers = N->Next;
    N->Next = nullptr;
  }
  // The stored pointer is first compared with the live application, so one that has gone since is
  // not called.
  if (FEventApp && FEventApp == Application())
    FEventApp->RemoveHandler(FEventId, MakeMethod<&TAppPostman::Deliver>(this));
  const bool Empty = FMessages.empty();
  FMessages.clear();
  const std::u16string Name = ClassName();
  TMonitor::Dispose();
  // Reported last, from a flag and a name saved earlier, so the cleanup is complete even if this
  // raises.
  if (!Empty) VYK_DISPOSE_FAIL(u"Invalid Messages List at " + Name + u".Dispose");
}

TRef<TAppPostBox> TAppPostman::CreateBox(const TPostReceiver& Receiver) {
  TMonitorGuard G(*this);
  return MakeRef<TAppPostBox>(this, Receiver);
}

TApplication* TAppPostman::Target() {
  TApplication* App = Application();
  if (!App || App->Terminated()) return nullptr;
  // Registration happens on first use and again when a new application replaces the old one; the
  // id belongs to one application.
  if (FEventApp != App) {
    FEventId = App->AllocEventId();
    App->AddHandler(FEventId, MakeMethod<&TAppPostman::Deliver>(this));
    FEventApp = App;
  }
  return App;
}

bool TAppPostman::PostMessage(TMessageItem* Msg) {
  TMonitorGuard G(*this);
  TApplication* App = Target();
  if (!App) return false;
  FMessages.push_back(Msg);
  // The queue frees what it refuses: an extra reference keeps Msg for the caller then.
  RefAddRef(Msg);
  if (App->Post(FEventId, Msg)) {
    // Delivery waits for this monitor, so the queue's reference is still there.
    RefRelease(Msg);
    return true;
  }
  Forget(Msg);
  return false;
}

void TAppPostman::SendMessage(TMessageItem* Msg) {
  TApplication* App;
  int32_t Id;
  {
    TMonitorGuard G(*this);
    App = Target();
    Id = FEventId;
  }
  // Called outside the monitor: Deliver needs it in Forget on the GUI thread, and holding it here
  // while waiting would deadlock.
  if (App) App->Send(Id, Msg);
}

int32_t TAppPostman::Undelivered() {
  TMonitorGuard G(*this);
  return static_cast<int32_t>(FMessages.size());
}

void TAppPostman::Forget(TMessageItem* Msg) {
  TMonitorGuard G(*this);
  const auto It = std::find(FMessages.begin(), FMessages.end(), Msg);
  // A sent message was never listed, and a second call after an error finds nothing; both are
  // normal.
  if (It != FMessages.end()) FMessages.erase(It);
}

void TAppPostman::Deliver(TCustomEventList*, int32_t Id, TRefObject* Param) {
  auto* Msg = dynamic_cast<TMessageItem*>(Param);
  VYK_ASSERT(Msg != nullptr, "AppPostman: a delivery without a message");
  try {
    NotifyChain(FNotifiers, nkBefore, Id, Msg);
    Forget(Msg);
    Msg->Box->Receive(Msg->Code, Msg->Param);
    Msg->Handled = true;
  } catch (...) {
    // Needed when a notifier raised before the first Forget ran.
    Forget(Msg);
    try {
      // The closing round runs after a failure too; an error of its own is swallowed so that the
      // first one goes on.
      NotifyChain(FNotifiers, nkAfter, Id, nullptr);
    } catch (...) {
      ReportSwallowedException("AppPostman: a notifier after a delivery");
    }
    throw;
  }
  NotifyChain(FNotifiers, nkAfter, Id, nullptr);
}

TAppPostBox::TAppPostBox(TAppPostman* Postman, const TPostReceiver& Receiver)
    : FPostman(ShareRef(Postman)), FReceiver(Receiver) {}

void TAppPostBox::Dispose() {
  FPostman = nullptr;
  TPostBox::Dispose();
}

bool TAppPostBox::Accept(int32_t Code, TRefObject* Param) {
  if (!FReceiver) return false;
  auto* Msg = new TAppPostman::TMessageItem(Code, Param, this);
  if (FPostman->PostMessage(Msg)) return true;
  // TPostBox::Post releases Param of a refused post.
  Msg->Param = nullptr;
  Msg->Free();
  return false;
}

bool TAppPostBox::Send(int32_t Code, TRefObject* Param) {
  // Made before the closed check, so that Param is released with the message on that path too.
  TRef<TAppPostman::TMessageItem> Msg(new TAppPostman::TMessageItem(Code, Param, this));
  // Nobody would receive it; a closing owner may be waiting for this very thread.
  if (Closed()) return false;
  FPostman->SendMessage(Msg.Get());
  return Msg->Handled;
}

void TAppPostBox::DoClose() { FReceiver = nullptr; }

void TAppPostBox::Receive(int32_t Code, TRefObject*& Param) {
  TMonitorGuard G(*this);
  if (FReceiver) FReceiver(Code, Param);
}

TPostmanEventNotifier::TPostmanEventNotifier(TAppPostman* Owner) {
  VYK_ASSERT(Owner != nullptr, "TPostmanEventNotifier: nil owner");
  FOwner = ShareRef(Owner);
  AddNotifyItem(this, Owner->Notifiers());
}

void TPostmanEventNotifier::Dispose() {
  Method = nullptr;
  // No owner means the constructor's assertion stopped it before linking. The owner is released
  // only after unlinking, as the chain's head lives inside it.
  const bool Found = !FOwner || RemoveNotifyItem(this, FOwner->Notifiers());
  FOwner = nullptr;
  TCallbackNotifyItem::Dispose();
  if (!Found) VYK_DISPOSE_FAIL(u"AppPostman: Notifier not found");
}

TAppPostman* AppPostman() { return GlobalPostman; }

void InitializeAppPostman() {
  if (!GlobalPostman) GlobalPostman = new TAppPostman;
}

void FinalizeAppPostman() { FreeAndNil(GlobalPostman); }
