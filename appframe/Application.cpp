#include "appframe/Application.h"

#include "foundation/Assert.h"

namespace {
std::atomic<TApplication*> CurrentApplication{nullptr};
}

TCreateApplicationProc CreateApplicationHook = nullptr;
std::atomic<int32_t> NativeModalCount{0};
TWindowHandle FormCaptureWindow = 0;

TApplication* Application() { return CurrentApplication.load(std::memory_order_acquire); }

void CreateApplication() {
  VYK_ASSERT(CreateApplicationHook != nullptr, "No application factory installed");
  CreateApplicationHook();
}

TCallHandle::TCallHandle(const TCallMethod& Method, TRefObject* Sender, int32_t Value, TRefObject* Data)
    : Method(Method), Sender(Sender), Value(Value), Data(Data) {}

void TCallHandle::Dispose() {
  Method = nullptr;
  Sender = nullptr;
  Value = 0;
  TRefObject* D = Data;
  Data = nullptr;
  if (D) RefRelease(D);
  TRefObject::Dispose();
}

TApplication::TApplication() : TPostEventListEx(1024, 1) {
  VYK_ASSERT(Application() == nullptr, "An application exists already");
  FCallEventId = RegisterHandler(MakeMethod<&TApplication::CallHandler>(this));
  CurrentApplication.store(this, std::memory_order_release);
}

void TApplication::Unregister() {
  RemoveHandler(FCallEventId, MakeMethod<&TApplication::CallHandler>(this));
  TApplication* Self = this;
  CurrentApplication.compare_exchange_strong(Self, nullptr, std::memory_order_acq_rel);
}

void TApplication::Dispose() {
  Unregister();
  TPostEventListEx::Dispose();
}

TCallHandle* TApplication::PostCall(const TCallMethod& Method, TRefObject* Sender, int32_t Value,
                                    TRefObject* Data) {
  auto* Handle = new TCallHandle(Method, Sender, Value, Data);  // the queue's reference
  RefAddRef(Handle);                                              // the caller's
  // The post's own result tells whether it was taken: once it is queued the GUI thread may
  // run the call and let the handle go before this line is reached.
  if (Post(FCallEventId, Handle)) return Handle;
  Handle->Free();
  return nullptr;
}

void TApplication::CallHandler(TCustomEventList* Sender, int32_t Id, TRefObject* Param) {
  VYK_ASSERT(Sender == this, "Posted call: foreign sender");
  VYK_ASSERT(Id == FCallEventId, "Posted call: wrong event id");
  auto* Handle = dynamic_cast<TCallHandle*>(Param);
  VYK_ASSERT(Handle != nullptr, "Posted call: no call handle");
  // A count of 1 is the queue's reference alone: the caller cancelled the call.
  if (Handle->RefCount() <= 1) return;
  // The call gives the caller's reference back, also when the method raises.
  struct TGiveBack {
    TCallHandle* Handle;
    ~TGiveBack() {
      if (Handle->RefCount() > 1) RefRelease(Handle);
    }
  } GiveBack{Handle};
  if (Handle->Method) Handle->Method(Handle->Sender, Handle->Value, Handle->Data);
}

void TApplication::Terminate() {
  if (FTerminating.exchange(true, std::memory_order_acq_rel)) return;
  if (OnTerminate) OnTerminate(this);
}
