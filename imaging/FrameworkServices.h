#pragma once
// The few services of the window framework that imaging code calls: the screen's pixels per
// inch, the registry and the load-throttle callback. The framework sits above imaging, so each
// service is a hook here that the framework installs (appframe/Screen.h, appframe/Registry.h,
// appframe/LoadThrottle.h); until it does, each answers as a machine without that service
// would: 96 pixels per inch, no registry, loading goes on.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Method.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

// The screen's horizontal and vertical pixels per inch.
using TScreenPixelsPerInchFunc = TPoint (*)();
extern TScreenPixelsPerInchFunc ScreenPixelsPerInchHook;
// The hook's answer; (96, 96) while none is installed.
TPoint ScreenPixelsPerInch();

// Root keys of the registry.
enum TRegistryRoot : uint32_t {
  HKEY_CLASSES_ROOT = 0x80000000u,
  HKEY_CURRENT_USER = 0x80000001u,
  HKEY_LOCAL_MACHINE = 0x80000002u,
};

// One open key of the registry at a time, read only as far as imaging needs it.
class TRegistry : public TRefObject {
 public:
  // Closes any open key, then opens Path under Root with the access of AccessKind (0: read);
  // false when the key cannot be opened.
  virtual bool OpenKey(TRegistryRoot Root, std::u16string_view Path, uint8_t AccessKind) = 0;
  // The string value Name of the open key (an empty Name reads the key's default value), or
  // Default when it cannot be read.
  virtual std::u16string ReadStringDef(std::u16string_view Name, std::u16string_view Default) = 0;
  // Closes the open key, if any.
  virtual void CloseKey() = 0;
};

// Makes a new registry object; the caller releases it.
using TRegistryFactoryFunc = TRef<TRegistry> (*)();
extern TRegistryFactoryFunc RegistryFactory;
// The factory's registry; nil while none is installed (callers then take their defaults).
TRef<TRegistry> NewRegistry();

// The load-throttle callback: long loops call it after each unit of work with an argument of
// their own (the object they load); false asks them to stop.
using TLoadCallBack = TMethod<bool(void* Arg)>;
// Installs Callback (an empty method: loading always goes on). Any thread may install while
// others call.
void SetLoadCallBack(const TLoadCallBack& Callback);
TLoadCallBack GetLoadCallBack();
// Calls the installed callback with Arg; true when there is none.
bool LoadCallBack(void* Arg);
