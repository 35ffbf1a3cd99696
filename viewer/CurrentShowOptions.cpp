/*
 * Reads single options of the currently open show. The three typed functions pass their reader to
 * ReadCurrentShow, which alone finds the show, takes its lock and falls back to the default.
 */
#include "viewer/CurrentShowOptions.h"

#include "foundation/IniFile.h"
#include "foundation/Locks.h"
#include "show/ShowColorManagement.h"
#include "show/ShowLocator.h"

namespace {

// Read(project) under the open show's project lock; Default without a show or its project.
template <class T, class F>
T ReadCurrentShow(T Default, F Read) {
  TRef<TVykShowLocator> Show = CurrentShow();
  if (!Show || !Show->Project()) return Default;
  // Declared after Show, so the lock is given up before the reference to the show is released.
  TEnterGuard<TCriticalSection> Hold(Show->ProjectLock());
  return Read(*Show->Project());
}

}  // namespace

std::u16string CurrentShowString(std::u16string_view Key, std::u16string_view Default) {
  return ReadCurrentShow(std::u16string(Default),
                         [&](TIniFile& P) { return P.ReadString(u"Main", Key, Default); });
}

int32_t CurrentShowInt(std::u16string_view Key, int32_t Default) {
  return ReadCurrentShow(Default, [&](TIniFile& P) { return P.ReadInteger(u"Main", Key, Default); });
}

bool CurrentShowBool(std::u16string_view Key, bool Default) {
  return ReadCurrentShow(Default, [&](TIniFile& P) { return P.ReadBool(u"Main", Key, Default); });
}
