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

// A raw key handle of the registry: a root key (TRegistryRoot) or a key opened below one.
using THKey = uintptr_t;

// The access mask of each access kind: 0 read, 1 write, 2 all access, 3 none.
constexpr uint32_t RegistryAccessMasks[4] = {0x20019, 0x20006, 0xF003F, 0};
// The most bytes ReadString takes from one value; a larger value is refused (logged).
constexpr int32_t MaxRegistryValueSize = 1 << 20;

// One open key of the registry at a time, read as far as the program needs it, over raw
// operations that a platform's registry supplies.
class TRegistry : public TRefObject {
 public:
  // Closes the open key.
  void Dispose() override;
  // Closes any open key, then opens Path under Root with the access of AccessKind (0: read);
  // false when the key cannot be opened (an access kind beyond the table included).
  virtual bool OpenKey(TRegistryRoot Root, std::u16string_view Path, uint8_t AccessKind);
  // The string value Name of the open key (an empty Name reads the key's default value), or
  // Default when it cannot be read.
  virtual std::u16string ReadStringDef(std::u16string_view Name, std::u16string_view Default);
  // Closes the open key, if any.
  virtual void CloseKey();
  // The size in bytes of value Name of the open key; -1 without an open key or such a value.
  int32_t ValueSize(std::u16string_view Name);
  // False (Value unchanged) without the value; a value of fewer than 3 bytes reads as '';
  // otherwise its characters without the terminating one. A failing read gives '' and false.
  // The value's type is not checked.
  bool ReadString(std::u16string_view Name, std::u16string& Value);

  // Raw operations; true on success.
  virtual bool OpenKeyEx(THKey Key, std::u16string_view SubKey, uint32_t Access, THKey& NewKey) = 0;
  virtual bool CloseKeyHandle(THKey Key) = 0;
  // The value's type and data. Data nil: only DataSize (bytes) is answered; otherwise at most
  // DataSize bytes are written and DataSize becomes the value's size.
  virtual bool QueryValue(THKey Key, std::u16string_view Name, uint32_t& Type, uint8_t* Data,
                          uint32_t& DataSize) = 0;

  THKey Key = 0;
  bool KeyOpen = false;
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
