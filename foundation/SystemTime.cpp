#include "foundation/SystemTime.h"

#include <ctime>

TSystemTime UnixNanosToLocalTime(int64_t Nanos) {
  int64_t Seconds = Nanos / 1000000000;
  int64_t Rest = Nanos % 1000000000;
  if (Rest < 0) {
    Rest += 1000000000;
    --Seconds;
  }
  const time_t T = static_cast<time_t>(Seconds);
  tm Parts{};
  TSystemTime R;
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
