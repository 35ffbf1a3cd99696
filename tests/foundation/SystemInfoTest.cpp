/*
 * Checks what the program learns from its surroundings: the system version, locale ids and the
 * locale record, lead bytes of code pages, the screen saver service and conversion of file times.
 * The pure functions are run over tables, while the others read state shared by the process, such
 * as environment variables, the default code page, the time zone and the installed service. Tests
 * that change such state set it up before the call under test and put it back afterwards, so that
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "foundation/CodePages.h"
#include "foundation/OSVersion.h"
#include "foundation/ScreenSaverUtils.h"
#include "foundation/SystemTime.h"
#include "foundation/WinVersion.h"
#include "support/ScopedEnv.h"

TEST(SystemInfo, VersionClasses) {
  // Class numbers do not grow with the version: 3.51 is class 6 but 4.0 is class 1, so they must
  // not be compared by size. The service pack decides only in some rows: "A" lifts 4.10 from 3 to
  // 4, while 4.89 with "B" stays at 3.
  struct {
    int32_t Major, Minor;
    const char16_t* ServicePack;
    int32_t Class;
  } const Cases[] = {
      {2, 0, u"", 0},   {3, 51, u"", 6},  {4, 0, u"", 1},    {4, 10, u"", 3},   {4, 10, u"A", 4},
      {4, 89, u"B", 3}, {4, 90, u"", 5},  {5, 0, u"", 7},    {5, 1, u"", 8},    {5, 2, u"", 9},
      {6, 0, u"", 10},  {6, 1, u"", 11},  {6, 2, u"", 12},   {6, 3, u"", 13},   {10, 0, u"", 13},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(WinVersionClass(C.Major, C.Minor, C.ServicePack), C.Class) << C.Major << "." << C.Minor;
  // This system reports 10.0 on the NT platform.
  EXPECT_EQ(GetWinVersion(), 13);
  EXPECT_EQ(OSPlatform, OSPlatformNT);
  EXPECT_EQ(OSMajorVersion, 10);
  EXPECT_EQ(OSMinorVersion, 0);
}

TEST(SystemInfo, LocaleIdsOfPosixNames) {
  // The language sits in the low 10 bits and the region above them: 0x0807 is 2 * 1024 + 7. What
  // follows "." or "@" does not count, and 0 means that the name gives no id.
  struct {
    const char* Name;
    int32_t LocaleID;
  } const Cases[] = {
      {"ru_RU.UTF-8", 0x0419}, {"de_CH.UTF-8", 0x0807}, {"de_DE", 0x0407},     {"de", 0x0407},
      {"de_BE.UTF-8", 0x0407},  // a region without its own id takes the language's
      {"en_GB.UTF-8@euro", 0x0809}, {"en_US", 0x0409},  {"nl_NL.UTF-8", 0x0413}, {"nl_BE", 0x0813},
      {"zh_TW.Big5", 0x0404},  {"ja_JP.eucJP", 0x0411}, {"ko_KR.UTF-8", 0x0412}, {"sk_SK", 0x041B},
      {"hi_IN", 0},            {"C", 0},                {"POSIX", 0},            {"C.UTF-8", 0},
      {"", 0},                 {"_", 0},                {"deu", 0},
  };
  for (const auto& C : Cases) EXPECT_EQ(LocaleIDFromPosixName(C.Name), C.LocaleID) << C.Name;
}

TEST(SystemInfo, LocaleRecordFromTheEnvironment) {
  // The first variable with a non-empty value decides, in the order of these fields, even when it
  // leads to no id: "C" in LC_ALL gives the default 1033 although LANG names German.
  struct {
    const char* All;
    const char* Messages;
    const char* Lang;
    int32_t LocaleID, Primary, Sub;
  } const Cases[] = {
      {nullptr, nullptr, "ru_RU.UTF-8", 0x0419, 25, 1},
      {nullptr, "de_CH.UTF-8", "ru_RU.UTF-8", 0x0807, 7, 2},
      {"fr_CA.UTF-8", "de_CH.UTF-8", "ru_RU.UTF-8", 0x0C0C, 12, 3},
      {"", "", "it_CH", 0x0810, 16, 2},  // empty values do not count
      {nullptr, nullptr, "hi_IN.UTF-8", 1033, 9, 1},
      {nullptr, nullptr, nullptr, 1033, 9, 1},
      {"C", nullptr, "de_DE", 1033, 9, 1},
  };
  for (const auto& C : Cases) {
    TScopedEnv All("LC_ALL", C.All), Messages("LC_MESSAGES", C.Messages), Lang("LANG", C.Lang);
    TSysLocale L;
    // No row expects -1, so a record that was left unfilled fails the check.
    L.LocaleID = -1;
    GetSysLocale(L);
    EXPECT_EQ(L.LocaleID, C.LocaleID) << (C.Lang ? C.Lang : "-");
    EXPECT_EQ(L.PrimaryLanguage, C.Primary) << (C.Lang ? C.Lang : "-");
    EXPECT_EQ(L.SubLanguage, C.Sub) << (C.Lang ? C.Lang : "-");
    EXPECT_TRUE(L.MiddleEast);
  }
}

TEST(SystemInfo, DoubleByteCodePagesAreFarEast) {
  struct {
    int CodePage;
    bool FarEast;
    // The bytes are the ends of the lead byte ranges and their neighbours: 932 has two ranges,
    // 0x81..0x9F and 0xE0..0xFC, with single bytes between them.
    std::vector<uint8_t> Lead, NotLead;
  } const Cases[] = {
      {1252, false, {}, {0x81, 0xE0}},
      {932, true, {0x81, 0x9F, 0xE0, 0xFC}, {0x80, 0xA0, 0xDF, 0xFD, 0x41}},
      {936, true, {0x81, 0xFE}, {0x80, 0xFF}},
  };
  for (const auto& C : Cases) {
    ASSERT_TRUE(SetDefaultAnsiCodePage(C.CodePage));
    TSysLocale L;
    GetSysLocale(L);
    EXPECT_EQ(L.FarEast, C.FarEast) << C.CodePage;
    for (const uint8_t B : C.Lead) EXPECT_TRUE(L.LeadBytes.Contains(B)) << C.CodePage << " " << int(B);
    for (const uint8_t B : C.NotLead) EXPECT_FALSE(L.LeadBytes.Contains(B)) << C.CodePage << " " << int(B);
  }
  // The last row leaves 936 in force for the whole process, which would change conversions in
  // later tests.
  SetDefaultAnsiCodePage(DefaultAnsiCodePageFallback);
}

TEST(SystemInfo, ScreenSaverService) {
  TScreenSaverUtils* Default = GetScreenSaverUtils();
  ASSERT_NE(Default, nullptr);
  EXPECT_FALSE(Default->BeginSaverMode());
  EXPECT_FALSE(Default->EndSaverMode());
  EXPECT_FALSE(Default->InSaverMode());
  EXPECT_EQ(GetScreenSaverUtils(), Default);

  class TRunning : public TScreenSaverUtils {
   public:
    explicit TRunning(bool& Gone) : FGone(Gone) {}
    bool InSaverMode() override { return true; }
    void Dispose() override {
      // Noted before the base call, which may end the object. The flag is a reference, so it can
      // still be read after the service is gone.
      FGone = true;
      TScreenSaverUtils::Dispose();
    }

   private:
    bool& FGone;
  };
  bool Gone = false;
  SetScreenSaverUtils(MakeRef<TRunning>(Gone));
  EXPECT_TRUE(GetScreenSaverUtils()->InSaverMode());
  SetScreenSaverUtils(nullptr);  // frees the installed service
  EXPECT_TRUE(Gone);
  // Removing the service does not leave a null pointer: callers get one that answers false again.
  EXPECT_FALSE(GetScreenSaverUtils()->InSaverMode());
}

namespace {
// Puts the process's time zone back after a test that sets TZ (the variable itself first).
struct TTimeZoneReset {
  ~TTimeZoneReset() { ::tzset(); }
};
}  // namespace

TEST(SystemInfo, FileTimesInLocalTime) {
  // Must stand before Zone: destructors run in reverse order, so TZ gets its old value first and
  // tzset then reads that.
  TTimeZoneReset Reset;
  TScopedEnv Zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  ::tzset();
  // Local time is UTC plus one hour, plus two in summer: 12:00 UTC in July reads 14:00. Negative
  // times round down to the second, so -1.5 s is second 58 with 500 ms, and Sunday is day 0.
  struct {
    int64_t Nanos;
    TSystemTime Local;  // Year, Month, DayOfWeek, Day, Hour, Minute, Second, Milliseconds
  } const Cases[] = {
      {0, {1970, 1, 4, 1, 1, 0, 0, 0}},
      {-1500000000, {1970, 1, 4, 1, 0, 59, 58, 500}},  // half a second before 1970 in UTC
      {1719835200250000000, {2024, 7, 1, 1, 14, 0, 0, 250}},  // summer time
  };
  for (const auto& C : Cases) {
    const TSystemTime T = UnixNanosToLocalTime(C.Nanos);
    EXPECT_EQ(std::vector<int>({T.Year, T.Month, T.DayOfWeek, T.Day, T.Hour, T.Minute, T.Second, T.Milliseconds}),
              std::vector<int>({C.Local.Year, C.Local.Month, C.Local.DayOfWeek, C.Local.Day, C.Local.Hour,
                                C.Local.Minute, C.Local.Second, C.Local.Milliseconds}))
        << C.Nanos;
    // The way back is exact because every row is a whole number of milliseconds, the finest unit
    // the record holds.
    EXPECT_EQ(LocalTimeToUnixNanos(C.Local), C.Nanos);
  }
}
