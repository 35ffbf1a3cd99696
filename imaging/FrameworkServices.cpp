#include "imaging/FrameworkServices.h"

#include <mutex>

TScreenPixelsPerInchFunc ScreenPixelsPerInchHook = nullptr;
TRegistryFactoryFunc RegistryFactory = nullptr;

TPoint ScreenPixelsPerInch() {
  if (ScreenPixelsPerInchHook) return ScreenPixelsPerInchHook();
  return {96, 96};
}

TRef<TRegistry> NewRegistry() {
  if (RegistryFactory) return RegistryFactory();
  return nullptr;
}

namespace {

// The callback is two words (code and object), so it is read and written under a lock: a
// loader thread must never call one callback's code with another's object.
std::mutex& CallBackLock() {
  static std::mutex Lock;
  return Lock;
}
TLoadCallBack CurrentCallBack;

}  // namespace

void SetLoadCallBack(const TLoadCallBack& Callback) {
  std::lock_guard<std::mutex> Guard(CallBackLock());
  CurrentCallBack = Callback;
}

TLoadCallBack GetLoadCallBack() {
  std::lock_guard<std::mutex> Guard(CallBackLock());
  return CurrentCallBack;
}

bool LoadCallBack(void* Arg) {
  const TLoadCallBack Callback = GetLoadCallBack();
  return !Callback || Callback(Arg);
}
