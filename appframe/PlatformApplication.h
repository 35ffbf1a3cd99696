#pragma once
// TPlatformApplication: the application over the window backend (appframe/wnd/WndAPI.h). Queued
// events reach the GUI thread as a private message (from the hook manager) posted to the
// application's message-only window; Run is the message loop; Terminate posts the quit
// message; Finalize drains the queue and waits for the pending objects before the
// application may be freed.
#include <mutex>
#include <string>
#include <vector>

#include "appframe/Application.h"
#include "appframe/HookManager.h"
#include "foundation/Locks.h"

class TPlatformApplication : public TApplication {
 public:
  // How long Finalize waits for pending objects before it ends the process.
  static constexpr uint32_t DefaultDrainLimit = 30000;

  // Asserts that no platform application exists; hooks the event message.
  TPlatformApplication();
  // Asserts "Application MUST be finalesed before destroy!" when Finalize did not run.
  void Dispose() override;

  // Makes the application window.
  void Initialize() override;
  // Until the quit message: waits for a message and dispatches it; an exception a message
  // raises is shown and the loop goes on. Then dispatches event 0 (the loop has ended) and
  // finalizes.
  void Run() override;
  void ProcessMessages() override;
  // Handles the waiting messages numbered First..Last (0, 0: all); taking the quit message
  // sets Terminated and stops. Returns how many were handled.
  virtual int32_t ProcessMessagesRange(uint32_t First, uint32_t Last);
  // Any thread: the first call posts the quit message.
  void Terminate() override;
  bool Terminated() override { return FTerminated.load(std::memory_order_acquire); }
  // GUI thread: destroys the window, runs the queue until no object is pending (at most
  // DrainLimit ms; beyond it the process ends with ProcessExitCode), then refuses further
  // events and runs what is left. Later calls do nothing.
  void Finalize() override;
  bool Finalized() const { return FFinalized.load(std::memory_order_acquire); }

  std::u16string GetTitle() override;
  void SetTitle(const std::u16string& Text) override;
  void AddPendingObject(TRefObject* Obj) override;
  void RemovePendingObject(TRefObject* Obj) override;
  int32_t PendingCount();

  // The application window (message-only), 0 before Initialize and after Finalize.
  TWindowHandle Handle() const { return FHandle; }
  virtual void CreateHandle();
  // Starts or stops clipboard-change notifications for the window.
  virtual void SetClipboardListening(bool On);

  // GUI thread, inside a catch block: lets the mouse capture go, writes the exception to the
  // log and shows it.
  void ShowCurrentException();

  uint32_t DrainLimit = DefaultDrainLimit;

 protected:
  // Posts the event message with ItemId to the window. False (logged) before the window
  // exists, once finalized, or when the window system refuses the post. Without a window
  // after it existed (during the drain) the item waits for the drain.
  bool NotifyOwner(int32_t ItemId) override;

 private:
  intptr_t WindowProc(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam);
  void PostedEventHook(TWindowHandle Window, TMessage& Message, bool& Handled);
  void DispatchCaught(const TWndMsg& Msg);

  std::mutex FPendingLock;
  std::vector<TRefObject*> FPending;  // not owned
  TRef<TEvent> FPendingChanged = MakeRef<TEvent>();
  std::atomic<bool> FFinalized{false};
  bool FFinalizing = false;
  uint32_t FEventMessage = 0;
  std::atomic<TWindowHandle> FHandle{0};
  std::atomic<bool> FHandleMade{false};  // the window was made (it may be gone again)
  std::u16string FTitle;
  std::atomic<bool> FTerminated{false};  // read by any thread
  std::mutex FQuitLock;
  bool FQuitPosted = false;
};

// The current platform application, nil when none exists.
TPlatformApplication* PlatformApplication();
// The private message number that carries queued events (allocated by InitializeApplication).
uint32_t ApplicationEventMessage();
// The process's exit code, used when the shutdown has to end the process.
extern std::atomic<int32_t> ProcessExitCode;

// Start-up: allocates the event message (the hook manager must exist) and installs the
// application factory, which (when no platform application exists) frees the current
// application, creates a TPlatformApplication and initializes it, and the timer factory,
// which makes thread timers on Application() that stop when its loop ends.
void InitializeApplication();
// Frees the current platform application.
void FinalizeApplication();
