/*
 * Maps a version to its class by testing majors in ascending order: 6.1 gives 10 + 1 = 11, while
 * 6.3 falls through to 13.
 */
#include "foundation/WinVersion.h"

#include "foundation/OSVersion.h"

int32_t WinVersionClass(int32_t Major, int32_t Minor, std::u16string_view ServicePack) {
  if (Major < 3) return 0;
  if (Major == 3) return 6;
  if (Major == 4) {
    if (Minor < 10) return 1;
    if (Minor >= 90) return 5;
    return ServicePack == u"A" ? 4 : 3;
  }
  if (Major == 5) return Minor == 0 ? 7 : (Minor == 1 ? 8 : 9);
  if (Major == 6 && Minor <= 2) return 10 + Minor;
  return 13;
}

int32_t GetWinVersion() { return WinVersionClass(OSMajorVersion, OSMinorVersion, OSServicePack); }
