/*
 * Converts between nanoseconds since 1970 UTC and local calendar parts, using the C library's time
 * zone rules. Fractions below a millisecond are dropped.
 */
#include "foundation/SystemTime.h"

#include <ctime>

TSystemTime UnixNanosToLocalTime(int64_t Nanos) {
  int64_t Seconds = Nanos / 1000000000;
  int64_t Rest = Nanos % 1000000000;
  // Division rounds toward zero, but the milliseconds must not be negative: -1 gives Seconds 0 and
  // Rest -1, corrected to Seconds -1 and Rest 999999999, thus 999 ms.
  if (Rest < 0) {
    Rest += 1000000000;
    --Seconds;
  }
  const time_t T = static_cast<time_t>(Seconds);
  tm Parts{};
  TSystemTime R;
  // On failure every part stays 0, which is no valid date.
  if (!::localtime_r(&T, &Parts)) return R;
  R.Year = static_cast<uint16_t>(Parts.tm_year + 1900);
  R.Month = static_cast<uint16_t>(Parts.tm_mon + 1);
  R.DayOfWeek = static_cast<uint16_t>(Parts.tm_wday);
  R.Day = static_cast<uint16_t>(Parts.tm_mday);
  R.Hour = static_cast<uint16_t>(Parts.tm_hour);
  R.Minute = static_cast<uint16_t>(Parts.tm_min);
  R.Second = static_cast<uint16_t>(Parts.tm_sec);
  R.Milliseconds = static_cast<uint16_t>(Rest / 1000000);
  return R;
}

int64_t LocalTimeToUnixNanos(const TSystemTime& T) {
  tm Parts{};
  Parts.tm_year = T.Year - 1900;
  Parts.tm_mon = T.Month - 1;
  Parts.tm_mday = T.Day;
  Parts.tm_hour = T.Hour;
  Parts.tm_min = T.Minute;
  Parts.tm_sec = T.Second;
  Parts.tm_isdst = -1;  // as the time zone's rules say for that day
  const time_t Seconds = ::mktime(&Parts);
  return static_cast<int64_t>(Seconds) * 1000000000 + static_cast<int64_t>(T.Milliseconds) * 1000000;
}
