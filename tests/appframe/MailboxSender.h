#pragma once
// A thread that sends one message to a mailbox; Returned is set once Send came back. The
// destructor joins the thread.
#include <thread>

#include "appframe/ThreadEventList.h"

class TMailboxSender {
 public:
  TMailboxSender(TThreadEventList* Mailbox, int32_t Id, TRefObject* Param = nullptr)
      : FThread([=, this] {
          Mailbox->Send(Id, Param);
          Returned->SetEvent();
        }) {}
  ~TMailboxSender() { FThread.join(); }
  TMailboxSender(const TMailboxSender&) = delete;
  TMailboxSender& operator=(const TMailboxSender&) = delete;

  TRef<TEvent> Returned = MakeRef<TEvent>();

 private:
  std::thread FThread;
};
