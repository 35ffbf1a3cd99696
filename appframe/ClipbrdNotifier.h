#pragma once
// TClipbrdNotifier: one observer of clipboard changes. All notifiers form one list (GUI
// thread), newest first; while the list is not empty the platform application's window
// listens for clipboard changes, and each change notifies every notifier, the oldest first.
#include "appframe/Application.h"

class TClipbrdNotifier : public TRefObject {
 public:
  // Links the notifier; the first one starts the listening.
  TClipbrdNotifier();
  // Unlinks it; the last one stops the listening.
  void Dispose() override;
  // Calls Method with the notifier as Sender.
  virtual void Notify();

  TNotifyMethod Method;
  TClipbrdNotifier* Next = nullptr;
};

// The newest notifier, nil when there is none.
TClipbrdNotifier* ClipbrdNotifiers();
// Notifies every notifier, the oldest first (each held while it runs).
void NotifyClipbrdNotifiers();
