#pragma once
// TSystemTime: a calendar date and time split into its parts, as file times and the date
// texts use it.
#include <cstdint>

struct TSystemTime {
  uint16_t Year = 0;
  uint16_t Month = 0;      // 1..12
  uint16_t DayOfWeek = 0;  // 0 = Sunday
  uint16_t Day = 0;        // 1..31
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint16_t Milliseconds = 0;
};

// A time given in nanoseconds since 1970-01-01 UTC, in the local time zone.
TSystemTime UnixNanosToLocalTime(int64_t Nanos);
// The moment a local calendar time names, in nanoseconds since 1970-01-01 UTC (the day of
// the week is not consulted).
int64_t LocalTimeToUnixNanos(const TSystemTime& T);
