/*
 * Checks how dates and times are turned into text by a mask or by part flags, and the calendar
 * arithmetic that goes with it. Expected values belong to fixed dates, apart from the clock test,
 * which compares loosely with the system's local time. Month names come from the shared
 * LongMonthNames table, which the Russian test swaps for its own duration.
 */
#include "foundation/DateText.h"

#include <gtest/gtest.h>

#include <ctime>
#include <tuple>

namespace {

// The weekday is left out here, so the day names expected below have to be worked out from year,
// month and day.
TSystemTime Date(int Y, int M, int D, int H = 0, int Mi = 0, int S = 0, int Ms = 0) {
  TSystemTime T;
  T.Year = static_cast<uint16_t>(Y);
  T.Month = static_cast<uint16_t>(M);
  T.Day = static_cast<uint16_t>(D);
  T.Hour = static_cast<uint16_t>(H);
  T.Minute = static_cast<uint16_t>(Mi);
  T.Second = static_cast<uint16_t>(S);
  T.Milliseconds = static_cast<uint16_t>(Ms);
  return T;
}

// Puts Russian month names in place for the scope.
struct TRussianMonths {
  // Initialized before the constructor body runs, so it holds the names from before the swap.
  // Without the restore, a later test expecting "March" would get the Russian name.
  std::array<std::u16string, 12> Saved = LongMonthNames;
  TRussianMonths() {
    LongMonthNames = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                      u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
  }
  ~TRussianMonths() { LongMonthNames = Saved; }
};

}  // namespace

TEST(DateText, FormatDateMasks) {
  struct TCase {
    TSystemTime Time;
    const char16_t* Mask;
    const char16_t* Expected;
  };
  const TSystemTime March5 = Date(2024, 3, 5);  // a Tuesday
  // The length of a run picks the form: Y and YYYY give the full year, YY two digits, DDD and DDDD
  // the short and long weekday. A run of five D or M goes back to the number, padded to the run's
  // length, so day 5 becomes 00005.
  const TCase Cases[] = {
      {March5, u"", u"05.03.2024"},
      {March5, u"D.M.YY", u"5.3.24"},
      {March5, u"YYYYY", u"2024"},
      {March5, u"DDD", u"Tue"},
      {March5, u"dddd, d mmm yyyy", u"Tuesday, 5 Mar 2024"},
      {March5, u"DdD", u"Tue"},  // mixed case is one run
      {March5, u"DDDDD/MMMMM", u"00005/00003"},
      {Date(2024, 12, 25), u"D.M.Y", u"25.12.2024"},
      {Date(2005, 1, 9), u"YY-MM-DD", u"05-01-09"},
      {March5, u"MMMM YYYY", u"March 2024"},
      {March5, u"\"Day\" D", u"Day 5"},        // quoted letters stay as they are
      {March5, u"'YMD' Y", u"YMD 2024"},
      {March5, u"\"\"D", u"\"5"},              // two quotes give one
      {March5, u"D \"MM", u"5 \"MM"},          // an unclosed quote keeps the rest
      {March5, u"D — Ü", u"5 — Ü"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FormatDate(C.Time, C.Mask), C.Expected) << "mask: " << ::testing::PrintToString(std::u16string(C.Mask));
}

TEST(DateText, RussianLongMonthTakesTheGenitiveAfterOtherText) {
  TRussianMonths Russian;
  struct TCase {
    int Month;
    const char16_t* Mask;
    const char16_t* Expected;
  };
  const TCase Cases[] = {
      {5, u"D MMMM YYYY", u"1 мая 2024"},     // й -> я, small first letter
      {5, u"MMMM YYYY", u"Май 2024"},         // at the start: nominative
      {1, u"D MMMM", u"1 января"},            // ь -> я
      {3, u"D MMMM", u"1 марта"},             // т takes а
      {6, u"D MMMM", u"1 июня"},              // ь -> я
  };
  for (const TCase& C : Cases) EXPECT_EQ(FormatDate(Date(2024, C.Month, 1), C.Mask), C.Expected);
  // Index 4 is May. The TRussianMonths destructor undoes this change too, since it restores the
  // whole array.
  LongMonthNames[4] = u"May";
  EXPECT_EQ(FormatDate(Date(2024, 5, 1), u"D MMMM"), u"1 May");  // other scripts pass unchanged
}

TEST(DateText, FormatTimeParts) {
  const TSystemTime T = Date(2024, 3, 5, 9, 5, 7, 42);
  // 15 selects all four parts. Separators stand between parts that are present, so milliseconds
  // alone come without the dot.
  EXPECT_EQ(FormatTime(T, 15), u"09:05:07.042");
  EXPECT_EQ(FormatTime(T, tfMinutes | tfSeconds), u"05:07");
  EXPECT_EQ(FormatTime(T, tfMilliseconds), u"042");
  EXPECT_EQ(FormatTime(T, 0), u"");
  EXPECT_EQ(FormatDateAndTime(Date(2026, 12, 13, 12, 50, 12, 345), u"", 15), u"13.12.2026 12:50:12.345");
}

TEST(DateText, CalendarArithmetic) {
  // Saturday is 6 and Monday is 1, so the count starts from Sunday as 0.
  EXPECT_EQ(DayOfWeek(Date(2000, 1, 1)), 6);
  EXPECT_EQ(DayOfWeek(Date(1, 1, 1)), 1);
  EXPECT_EQ(DayOfWeek(Date(2024, 3, 5)), 2);
  EXPECT_EQ(DayOfWeek(Date(2024, 2, 29)), 4);
  EXPECT_EQ(DayNumber(2024, 3, 1) - DayNumber(2024, 2, 28), 2);  // leap day between
  EXPECT_EQ(DayNumber(2023, 3, 1) - DayNumber(2023, 2, 28), 1);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  const std::tuple<int, int, int> Months[] = {
      {2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2023, 1, 31}, {2023, 4, 30}, {2023, 12, 31},
  };
  for (const auto& [Year, Month, Days] : Months) EXPECT_EQ(DaysInMonth(Year, Month), Days) << Year << "-" << Month;
}

TEST(DateText, SpanChars) {
  // Positions count from 1, and the result is the first position past the run: 4 for the x after
  // DdD. With no match at the start the result is the start itself, and a run that fills the text
  // gives its length plus one.
  EXPECT_EQ(SpanChars(u"DdDx", u"Dd", 1, 4), 4);
  EXPECT_EQ(SpanChars(u"DDDD", u"D", 2, 3), 4);  // stops at Last
  EXPECT_EQ(SpanChars(u"xD", u"D", 1, 2), 1);
  EXPECT_EQ(SpanChars(u"DD", u"D", 1, 2), 3);
}

TEST(DateText, LocalTimeNowMatchesTheSystemDate) {
  const time_t Before = time(nullptr);
  TSystemTime T;
  LocalTimeNow(T);
  tm L{};
  localtime_r(&Before, &L);
  // Only the year can be compared safely around midnight of New Year's Eve.
  EXPECT_NEAR(T.Year, L.tm_year + 1900, 1);
  EXPECT_GE(T.Month, 1);
  EXPECT_LE(T.Month, 12);
  EXPECT_EQ(T.DayOfWeek, DayOfWeek(T));
  EXPECT_LT(T.Milliseconds, 1000);
}
