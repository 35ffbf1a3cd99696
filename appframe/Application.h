#pragma once
// TApplication: the single owner of the GUI thread's event queue and message loop, a
// posted-event queue whose owner is the GUI thread. Any thread hands it work as posted events
// or as posted calls (PostCall: a method run on the GUI thread with its sender, value and
// data). The platform's application (PlatformApplication.h) gives it its loop; the rest of the
// program sees only Application().
#include <atomic>
#include <cstdint>
#include <string>

#include "appframe/PostEventList.h"
#include "appframe/wnd/WndAPI.h"
#include "foundation/Method.h"

// Called with (Sender, Value, Data).
using TCallMethod = TMethod<void(TRefObject* Sender, int32_t Value, TRefObject* Data)>;
// Called with (Sender).
using TNotifyMethod = TMethod<void(TRefObject* Sender)>;

// One posted call. Data belongs to the handle and is freed with it.
class TCallHandle : public TRefObject {
 public:
  TCallHandle(const TCallMethod& Method, TRefObject* Sender, int32_t Value, TRefObject* Data);
  void Dispose() override;

  TCallMethod Method;
  TRefObject* Sender;  // not owned
  int32_t Value;
  TRefObject* Data;
};

class TApplication : public TPostEventListEx {
 public:
  // Asserts that no application exists; this one becomes Application().
  TApplication();
  void Dispose() override;

  // Any thread: Method(Sender, Value, Data) is to run on the GUI thread. The result is the
  // caller's reference to the call, nil when the call could not be posted (Data is freed
  // then). Fire and forget: ignore it; the call gives the reference back once it ran. To
  // cancel, free it on the GUI thread before the call ran (the call then does nothing and
  // Data is freed); a caller that keeps it must forget it when the call runs.
  TCallHandle* PostCall(const TCallMethod& Method, TRefObject* Sender, int32_t Value, TRefObject* Data);

  virtual void Finalize() = 0;
  virtual bool Terminated() = 0;
  virtual std::u16string GetTitle() = 0;
  virtual void SetTitle(const std::u16string& Text) = 0;
  virtual void Initialize() = 0;
  virtual void Run() = 0;
  virtual void ProcessMessages() = 0;
  // Any thread. The first call sets Terminating and calls OnTerminate; later calls do nothing.
  virtual void Terminate();
  // Any thread: objects the shutdown waits for.
  virtual void AddPendingObject(TRefObject* Obj) = 0;
  virtual void RemovePendingObject(TRefObject* Obj) = 0;

  bool Terminating() const { return FTerminating.load(std::memory_order_acquire); }
  int32_t CallEventId() const { return FCallEventId; }
  TNotifyMethod OnTerminate;

 protected:
  // Removes the call handler and stops being Application(); for a descendant's constructor
  // that fails.
  void Unregister();

 private:
  void CallHandler(TCustomEventList* Sender, int32_t Id, TRefObject* Param);

  std::atomic<bool> FTerminating{false};
  int32_t FCallEventId = 0;
};

// The current application, nil when none exists.
TApplication* Application();

// The application factory, installed at start-up (InitializeApplication); the main program
// calls CreateApplication once.
using TCreateApplicationProc = void (*)();
extern TCreateApplicationProc CreateApplicationHook;
// Calls the factory; an assertion when none is installed.
void CreateApplication();

// Native modal loops (popup menus, system dialogs) running on the GUI thread now.
extern std::atomic<int32_t> NativeModalCount;
// The form window that took the mouse capture, 0 when none (GUI thread).
extern TWindowHandle FormCaptureWindow;
