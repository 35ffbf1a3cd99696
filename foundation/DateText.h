#pragma once
// Dates and times as text: a date by a mask of day, month and year runs ("DD.MM.YYYY"), the
// time parts by flags, with day and month names that start-up may replace by the locale's.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/SystemTime.h"

// English by default; written once at start-up before other threads run.
extern std::array<std::u16string, 12> ShortMonthNames;
extern std::array<std::u16string, 12> LongMonthNames;
extern std::array<std::u16string, 7> ShortDayNames;  // Sunday first
extern std::array<std::u16string, 7> LongDayNames;

// Time parts for FormatTime.
enum : uint32_t { tfHours = 1, tfMinutes = 2, tfSeconds = 4, tfMilliseconds = 8 };

// The date by Mask (empty: "DD.MM.YYYY"). Runs of D, M and Y letters (either case) stand for
// the day, month and year: 1 letter the plain number, 3 the short name, 4 the long name, any
// other count that many last digits (a year: 2 its last two digits, else the whole year).
// Text between double or single quotes is kept as it is. A long month name after other text
// takes the genitive form of Cyrillic names ("1 мая", but "Май 2024").
std::u16string FormatDate(const TSystemTime& Time, const std::u16string& Mask = {});
// The chosen parts as hh:mm:ss.zzz, each after its separator unless it comes first.
std::u16string FormatTime(const TSystemTime& Time, uint32_t Flags);
std::u16string FormatDateAndTime(const TSystemTime& Time, const std::u16string& Mask, uint32_t Flags);

bool IsLeapYear(int Year);
// Days of Month (1..12) in Year.
int DaysInMonth(int Year, int Month);
// Days from the start of the calendar: 1 January of year 1 is day 1.
int64_t DayNumber(int Year, int Month, int Day);
// 0 for Sunday .. 6 for Saturday, from the date (not from Time.DayOfWeek).
int DayOfWeek(const TSystemTime& Time);
// The first 1-based position from Start up to Last whose character is not in Set, or Last+1.
int SpanChars(const std::u16string& S, const std::u16string& Set, int Start, int Last);

// The current local date and time.
void LocalTimeNow(TSystemTime& Time);
