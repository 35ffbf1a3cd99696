/*
 * Gives fixed platform version values and works out the system locale from the environment.
 * GetSysLocale maps the POSIX locale name to a numeric ID through a table and splits that ID into
 * its language parts. The lead-byte ranges come separately, from the default ANSI code page.
 */
#include "foundation/OSVersion.h"

#include <cstdlib>
#include <string>

#include "foundation/CodePages.h"

const int32_t OSPlatform = OSPlatformNT;
const int32_t OSMajorVersion = 10;
const int32_t OSMinorVersion = 0;
const int32_t OSBuildNumber = 0;
const std::u16string_view OSServicePack = u"";

namespace {

// A row with an empty territory answers for territories the table does not list.
struct TLocaleDef {
  const char* Language;   // ISO 639-1
  const char* Territory;  // ISO 3166-1; "" for the language's default
  int32_t LocaleID;
};

// The program's own languages (with the regional forms its language names tell apart) and
// the ones whose fonts the text layer prefers.
constexpr TLocaleDef Locales[] = {
    {"en", "", 0x0409},   {"en", "US", 0x0409}, {"en", "GB", 0x0809}, {"en", "AU", 0x0C09},
    {"en", "CA", 0x1009}, {"en", "NZ", 0x1409}, {"en", "IE", 0x1809}, {"en", "ZA", 0x1C09},
    {"en", "JM", 0x2009}, {"en", "BZ", 0x2809}, {"en", "TT", 0x2C09}, {"ru", "", 0x0419},
    {"fr", "", 0x040C},   {"fr", "BE", 0x080C}, {"fr", "CA", 0x0C0C}, {"fr", "CH", 0x100C},
    {"fr", "LU", 0x140C}, {"de", "", 0x0407},   {"de", "CH", 0x0807}, {"de", "AT", 0x0C07},
    {"de", "LU", 0x1007}, {"de", "LI", 0x1407}, {"it", "", 0x0410},   {"it", "CH", 0x0810},
    {"ko", "", 0x0412},   {"nl", "", 0x0413},   {"nl", "BE", 0x0813}, {"sl", "", 0x0424},
    {"es", "", 0x0C0A},   {"sk", "", 0x041B},   {"zh", "", 0x0804},   {"zh", "TW", 0x0404},
    {"zh", "CN", 0x0804}, {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004}, {"ja", "", 0x0411},
};

struct TLeadByteRanges {
  int CodePage;
  uint8_t Ranges[2][2];  // low and high byte; a 0, 0 pair ends the list
};

constexpr TLeadByteRanges DoubleByteCodePages[] = {
    {932, {{0x81, 0x9F}, {0xE0, 0xFC}}},
    {936, {{0x81, 0xFE}, {0, 0}}},
    {949, {{0x81, 0xFE}, {0, 0}}},
    {950, {{0x81, 0xFE}, {0, 0}}},
};

// The first variable that is set and not empty wins. The view points into the environment's own
// storage, so it must be used before the environment changes.
std::string_view LocaleVariable() {
  for (const char* Name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* V = std::getenv(Name);
    if (V && *V) return V;
  }
  return {};
}

}  // namespace

// "de_AT.UTF-8" is cut to "de_AT" and gives 0x0C07; "de_XX" falls back to the plain "de" row,
// 0x0407; "C" matches no row and gives 0.
int32_t LocaleIDFromPosixName(std::string_view Name) {
  Name = Name.substr(0, Name.find_first_of(".@"));
  const size_t Sep = Name.find('_');
  const std::string_view Language = Name.substr(0, Sep);
  const std::string_view Territory = Sep == std::string_view::npos ? std::string_view() : Name.substr(Sep + 1);
  int32_t Fallback = 0;
  for (const TLocaleDef& L : Locales) {
    if (Language != L.Language) continue;
    if (Territory == L.Territory) return L.LocaleID;
    // Only remembered, since an exact territory may follow in a later row.
    if (!*L.Territory) Fallback = L.LocaleID;
  }
  return Fallback;
}

void GetSysLocale(TSysLocale& Locale) {
  Locale = TSysLocale();
  if (const int32_t Id = LocaleIDFromPosixName(LocaleVariable())) {
    Locale.LocaleID = Id;
    if ((Id & 0xFFFF) != 0) {
      // The low ten bits are the language, the six above them the regional form: 0x0C07 splits
      // into 7 and 3.
      Locale.PrimaryLanguage = Id & 0x3FF;
      Locale.SubLanguage = (Id >> 10) & 0x3F;
    }
  }
  Locale.MiddleEast = OSPlatform == OSPlatformNT && OSMajorVersion > 4;
  // FarEast and LeadBytes follow this code page, not the ID found above.
  const int CodePage = DefaultAnsiCodePage();
  for (const TLeadByteRanges& D : DoubleByteCodePages) {
    if (D.CodePage != CodePage) continue;
    Locale.FarEast = true;
    for (const auto& R : D.Ranges) {
      if (R[0] == 0 && R[1] == 0) break;
      Locale.LeadBytes.IncludeRange(R[0], R[1]);
    }
  }
}
