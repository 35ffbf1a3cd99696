#pragma once
// The running system as the program's callers ask for it: the version globals and the locale
// record. This system reports itself as the NT platform, version 10.0 (build 0, no service
// pack), so every caller takes its newest-system path. The locale comes from the POSIX locale
// variables (LC_ALL, LC_MESSAGES, LANG, the first one set) mapped to the Windows locale id of
// the languages the program has texts or fonts for; any other language reads as 1033.
#include <cstdint>
#include <string_view>

#include "foundation/CharSet.h"

constexpr int32_t OSPlatformNT = 2;
extern const int32_t OSPlatform;
extern const int32_t OSMajorVersion;
extern const int32_t OSMinorVersion;
extern const int32_t OSBuildNumber;
extern const std::u16string_view OSServicePack;

// What the text layer needs to know of the user's language and scripts.
struct TSysLocale {
  int32_t LocaleID = 1033;
  int32_t PrimaryLanguage = 9;  // bits 0-9 of the locale id
  int32_t SubLanguage = 1;      // bits 10-15 of the locale id
  bool FarEast = false;         // the default code page is a double-byte one
  bool MiddleEast = false;      // right-to-left languages are enabled
  TCharSet LeadBytes;           // the default code page's lead bytes; empty unless FarEast
};

void GetSysLocale(TSysLocale& Locale);

// The Windows locale id of a POSIX locale name such as "de_CH.UTF-8@euro"; 0 for a
// language without one here (and for "C", "POSIX" and an empty name).
int32_t LocaleIDFromPosixName(std::string_view Name);
