/*
 * Turns dates and times into text and does the calendar arithmetic behind it. FormatDate rewrites
 * a copy of the mask from left to right, measuring each letter run with SpanChars and replacing it
 * with a number or a name; the weekday comes from DayNumber through DayOfWeek. FormatTime walks a
 * table of parts instead. The name tables are shared by all threads without a lock, so they must
 * not change once formatting may run elsewhere.
 */
#include "foundation/DateText.h"

#include <ctime>

#include "foundation/NumberText.h"

std::array<std::u16string, 12> ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
std::array<std::u16string, 12> LongMonthNames = {u"January", u"February", u"March",     u"April",
                                                  u"May",     u"June",     u"July",      u"August",
                                                  u"September", u"October", u"November", u"December"};
std::array<std::u16string, 7> ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
std::array<std::u16string, 7> LongDayNames = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                               u"Thursday", u"Friday", u"Saturday"};

namespace {

const int DaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct TTimePart {
  uint32_t Flag;
  const char16_t* Separator;
  int Digits;
  uint16_t TSystemTime::*Field;
};
const TTimePart TimeParts[] = {
    {tfHours, u"", 2, &TSystemTime::Hour},
    {tfMinutes, u":", 2, &TSystemTime::Minute},
    {tfSeconds, u":", 2, &TSystemTime::Second},
    {tfMilliseconds, u".", 3, &TSystemTime::Milliseconds},
};

// A number run of N letters: 1 the plain number, else its last N digits with leading zeros.
std::u16string NumberRun(int Value, int N) {
  if (N == 1) return IntToStr(Value);
  std::u16string S = IntToStrPad(Value, N, u'0');
  return S.substr(S.size() - N);
}

// The genitive of a Cyrillic long month name: й/ь become я, т takes а, capital made small.
std::u16string Genitive(std::u16string Name) {
  if (!Name.empty()) {
    char16_t& Last = Name.back();
    // So "Май" becomes "мая" and "Март" becomes "марта"; names in Latin letters pass unchanged.
    if (Last == u'\u0439' || Last == u'\u044C') Last = u'\u044F';
    else if (Last == u'\u0442') Name += u'\u0430';
    if (Name[0] >= u'\u0410' && Name[0] <= u'\u042F') Name[0] = static_cast<char16_t>(Name[0] + 0x20);
  }
  return Name;
}

// Handles a quote at position I of Work: the quotes go, the text between them stays.
// Returns the position after the literal text, or npos when the quote has no partner.
size_t SkipQuoted(std::u16string& Work, size_t I) {
  const char16_t Q = Work[I];
  if (I + 1 < Work.size() && Work[I + 1] == Q) {
    Work.erase(I, 1);  // a doubled quote stands for one
    return I + 1;
  }
  const size_t Close = Work.find(Q, I + 1);
  if (Close == std::u16string::npos) return std::u16string::npos;
  Work.erase(Close, 1);
  Work.erase(I, 1);
  return Close - 1;
}

}  // namespace

bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

int DaysInMonth(int Year, int Month) { return DaysPerMonth[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0); }

int64_t DayNumber(int Year, int Month, int Day) {
  const int64_t Y = Year - 1;
  // Whole years before this one, with their leap days: for 2024 that is 738395 + 505 - 20 + 5 =
  // 738885, so 1 January 2024 is day 738886.
  int64_t N = Y * 365 + Y / 4 - Y / 100 + Y / 400;
  for (int M = 1; M < Month && M <= 12; ++M) N += DaysInMonth(Year, M);
  return N + Day;
}

int DayOfWeek(const TSystemTime& Time) {
  // Day 1 is a Monday, so a remainder of 0 means Sunday; 738886 leaves 1, a Monday. The added 7
  // keeps the index from going negative for year 0.
  return static_cast<int>(((DayNumber(Time.Year, Time.Month, Time.Day) % 7) + 7) % 7);
}

int SpanChars(const std::u16string& S, const std::u16string& Set, int Start, int Last) {
  int P = Start;
  bool Progress = true;
  // A pass tries each character of Set once, so mixed runs need several: "dDd" against "Dd" gives
  // up one letter in the first pass and two in the second.
  while (Progress) {
    Progress = false;
    for (char16_t C : Set) {
      while (P <= Last && P <= static_cast<int>(S.size()) && S[P - 1] == C) {
        ++P;
        Progress = true;
      }
      if (P > Last) return P;
    }
  }
  return P;
}

std::u16string FormatDate(const TSystemTime& Time, const std::u16string& Mask) {
  std::u16string Work = Mask.empty() ? std::u16string(u"DD.MM.YYYY") : Mask;
  size_t I = 0;
  while (I < Work.size()) {
    const char16_t C = Work[I];
    if (C == u'"' || C == u'\'') {
      I = SkipQuoted(Work, I);
      // An unpaired quote ends the work: it and the rest of the mask stay as written.
      if (I == std::u16string::npos) break;
      continue;
    }
    const char16_t Upper = (C >= u'a' && C <= u'z') ? static_cast<char16_t>(C - 0x20) : C;
    if (Upper != u'D' && Upper != u'M' && Upper != u'Y') {
      ++I;
      continue;
    }
    const char16_t Set[] = {Upper, static_cast<char16_t>(Upper + 0x20), 0};
    const int Last = static_cast<int>(Work.size());
    const int N = SpanChars(Work, Set, static_cast<int>(I) + 1, Last) - (static_cast<int>(I) + 1);
    std::u16string Text;
    if (Upper == u'D') {
      if (N == 3) Text = ShortDayNames[DayOfWeek(Time)];
      else if (N == 4) Text = LongDayNames[DayOfWeek(Time)];
      else Text = NumberRun(Time.Day, N);
    } else if (Upper == u'M') {
      // A month outside 1 to 12 takes the January name rather than index past the table.
      const int M = (Time.Month >= 1 && Time.Month <= 12) ? Time.Month - 1 : 0;
      if (N == 3) Text = ShortMonthNames[M];
      else if (N == 4) Text = I == 0 ? LongMonthNames[M] : Genitive(LongMonthNames[M]);
      else Text = NumberRun(Time.Month, N);
    } else {
      Text = N == 2 ? NumberRun(Time.Year % 100, 2) : IntToStr(Time.Year);
    }
    Work.replace(I, N, Text);
    // Stepping over the inserted text keeps the M and y of "May" from being read as mask letters.
    I += Text.size();
  }
  return Work;
}

std::u16string FormatTime(const TSystemTime& Time, uint32_t Flags) {
  std::u16string S;
  bool First = true;
  for (const TTimePart& P : TimeParts) {
    if (!(Flags & P.Flag)) continue;
    // Minutes 7 and milliseconds 45 alone give "07.045".
    if (!First) S += P.Separator;
    S += IntToStrPad(Time.*P.Field, P.Digits, u'0');
    First = false;
  }
  return S;
}

std::u16string FormatDateAndTime(const TSystemTime& Time, const std::u16string& Mask, uint32_t Flags) {
  return FormatDate(Time, Mask) + u" " + FormatTime(Time, Flags);
}

void LocalTimeNow(TSystemTime& Time) {
  timespec Now{};
  clock_gettime(CLOCK_REALTIME, &Now);
  Time = UnixNanosToLocalTime(static_cast<int64_t>(Now.tv_sec) * 1000000000 + Now.tv_nsec);
}
