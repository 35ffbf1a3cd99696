#pragma once
// TDesktopChangeHook: a subscriber to switches of the input desktop (to a secure desktop and
// back). All hooks form one list, newest first, on the GUI thread. Linux has no such event:
// the list is kept, but nothing ever calls NotifyDesktopChange, so subscribers stay silent,
// as they do wherever the system hook cannot be installed.
#include "appframe/Application.h"

class TDesktopChangeHook : public TRefObject {
 public:
  // Links the hook at the head of the list. The creator sets Method.
  TDesktopChangeHook();
  // Unlinks it.
  void Dispose() override;

  TNotifyMethod Method;  // called with the hook as Sender
  TDesktopChangeHook* Next = nullptr;
};

// The newest hook, nil when there is none.
TDesktopChangeHook* DesktopChangeHooks();
// GUI thread, on a desktop switch: calls every hook's Method, the newest first; a hook let
// go of during the walk is not called.
void NotifyDesktopChange();
