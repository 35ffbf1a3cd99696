#include "viewer/CurrentShowOptions.h"

#include "foundation/IniFile.h"
#include "foundation/Locks.h"
#include "show/ShowColorManagement.h"
#include "show/ShowLocator.h"

std::u16string CurrentShowString(std::u16string_view Key, std::u16string_view Default) {
  TRef<TVykShowLocator> Show = CurrentShow();
  if (!Show || !Show->Project()) return std::u16string(Default);
  TEnterGuard<TCriticalSection> Hold(Show->ProjectLock());
  return Show->Project()->ReadString(u"Main", Key, Default);
}

int32_t CurrentShowInt(std::u16string_view Key, int32_t Default) {
  TRef<TVykShowLocator> Show = CurrentShow();
  if (!Show || !Show->Project()) return Default;
  TEnterGuard<TCriticalSection> Hold(Show->ProjectLock());
  return Show->Project()->ReadInteger(u"Main", Key, Default);
}

bool CurrentShowBool(std::u16string_view Key, bool Default) {
  TRef<TVykShowLocator> Show = CurrentShow();
  if (!Show || !Show->Project()) return Default;
  TEnterGuard<TCriticalSection> Hold(Show->ProjectLock());
  return Show->Project()->ReadBool(u"Main", Key, Default);
}
